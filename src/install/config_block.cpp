#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/little_endian.h"
#include "compiler.h"
#include "base/chars.h"
#include "frontend/lexer.h"
#include "parser/parser.h"
#include "parser/preprocessor.h"
#include "install/config_block.h"
#include "parser/settings_access.h"
#include "parser/expressions.h"
#include "parser/variables.h"
#include "symbols/config.h"
#include "symbols/symbols.h"

namespace {

// The flags that keep a variable out of config blocks.
constexpr int CF_CONFIG_FORBIDDEN = CF_NOT_IN_CONFIG | CF_SET_COMMAND | CF_QUERY_COMMAND;
// The console line after "Value out of range", its numbers in full 32 bits (a maximum of 65535 does not fit 16).
constexpr const char* RANGE_LINE = "min %ld  max %ld  actual %ld\n";
// The named constants a MouseBlockType value begins with (written _LINE_ and so on, underscores ignored); the value
// 1 << i is stored as i.
constexpr const char* MOUSE_BLOCK_NAMES[] = {"inclusive", "noninclusive", "line", "column"};
// The variables with a rule of their own.
constexpr std::string_view VIDEO_MODE = "StartupVideoMode";
constexpr std::string_view MOUSE_BLOCK_TYPE = "MouseBlockType";
constexpr std::string_view KBD_PATH = "KbdPath";
constexpr std::string_view DEFAULT_EXT = "DefaultExt";

// Whether a token is one of the named constants a MouseBlockType value must begin with.
bool is_mouse_block_name(const Token& t) {
    std::string name = t.text.str();
    std::erase(name, '_');
    return t.code == TK_NUMBER && std::any_of(std::begin(MOUSE_BLOCK_NAMES), std::end(MOUSE_BLOCK_NAMES),
                                              [&](const char* known) { return equal_nocase(name, known); });
}

// mouse_block_value: constant_expression beginning with _INCLUSIVE_, _NON_INCLUSIVE_, _LINE_ or _COLUMN_; 1, 2, 4, 8 give 0..3
std::int32_t parse_mouse_block_type(Compiler& c) {
    Token start = c.lex.current;
    if (!is_mouse_block_name(start)) report_here(c.session, Msg::BAD_MOUSE_BLOCK_TYPE);
    std::int32_t value = parse_constant_expression(c);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(MOUSE_BLOCK_NAMES)); ++i)
        if (value == 1 << i) return i;
    report_at(c.session, Msg::BAD_MOUSE_BLOCK_TYPE, start.place());
    return 0;
}

// number_value: constant_expression, reported with its range when outside it
std::int32_t parse_number_value(Compiler& c, const ConfigVariable& row) {
    if (row.name == MOUSE_BLOCK_TYPE) return parse_mouse_block_type(c);
    const SourcePlace start = token_place(c.lex);
    std::int32_t value = parse_constant_expression(c);
    const ConfigRange& range = row.range;
    if (range.present && (value < range.minimum || value > range.maximum)) {
        report_at(c.session, Msg::VALUE_OUT_OF_RANGE, start);
        console_write(c.session, format_message(RANGE_LINE, {range.minimum, range.maximum, value}));
    }
    return value;
}

// Stores an integer or boolean setting: StartupVideoMode as 32 bits, a word slot as the low 16 bits.
void store_number(ConfigState& config, const ConfigVariable& row, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    if (row.name == VIDEO_MODE) {
        store_u16(config.area, CONFIG_VIDEO_MODE_HIGH, bits >> 16);
        store_u16(config.area, CONFIG_VIDEO_MODE_LOW, bits & 0xFFFF);
    } else if (row.slot.kind == CS_WORD) {
        store_u16(config.area, static_cast<std::size_t>(row.slot.offset), bits & 0xFFFF);
    }
}

// text_value: constant string; KbdPath gains a closing backslash, DefaultExt is lower-cased
std::string parse_text_value(Compiler& c, const ConfigVariable& row) {
    const SourcePlace start = token_place(c.lex);
    std::string text;
    parse_constant_string_copy(c, text);
    if (row.name == KBD_PATH && !text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
    if (row.slot.kind == CS_STRING && text.size() > static_cast<std::size_t>(row.slot.capacity)) {
        report_at(c.session, Msg::STRING_TRUNCATED, start);
        text.resize(static_cast<std::size_t>(row.slot.capacity));
    }
    if (row.name == DEFAULT_EXT)
        std::transform(text.begin(), text.end(), text.begin(), [](char ch) { return static_cast<char>(to_lower(ch)); });
    return text;
}

// Stores a string setting: length, text and a zero filling the rest of the slot.
void store_text(ConfigState& config, const ConfigVariable& row, const std::string& text) {
    if (row.slot.kind != CS_STRING) return;
    auto at = static_cast<std::size_t>(row.slot.offset);
    store_u16(config.area, at + 2, static_cast<std::uint32_t>(text.size()));
    auto field = config.area.begin() + static_cast<std::ptrdiff_t>(at + 4);
    std::fill_n(field, row.slot.capacity + 1, std::uint8_t{0});
    std::copy(text.begin(), text.end(), field);
}

// config_assignment: Name '=' value
void compile_config_assignment(Compiler& c) {
    const ConfigVariable& row = expect_config_variable(c);
    if ((row.flags & CF_CONFIG_FORBIDDEN) && row.name != VIDEO_MODE) report_here(c.session, Msg::OPTION_IN_CONFIG);
    next_token(c.lex);
    expect_punctuation(c, TK_ASSIGN);
    switch (row.type) {
        case T_BOOL:
        case T_INT: store_number(c.config, row, parse_number_value(c, row)); break;
        case T_STRING: store_text(c.config, row, parse_text_value(c, row)); break;
        default: report_here(c.session, Msg::INVALID_CONFIG_TYPE);
    }
}

// config_item: constant_declaration | directive | config_assignment
void compile_config_item(Compiler& c) {
    switch (c.lex.current.code) {
        case TK_CONSTANT: declare_constants(c); break;
        case TK_HASH: do_directive(c); break;
        default: compile_config_assignment(c);
    }
}

}  // namespace

void compile_config_block(Compiler& c) {
    const SourcePlace start = token_place(c.lex);
    c.config.hasBlock = true;
    if (!(c.lex.systemMode && c.session.options.configNotInterface)) {
        c.config.interfaceUnit = true;
        if (c.code.size != 0) report_here(c.session, Msg::DECLARATIONS_BEFORE_CONFIG);
    }
    c.parse.context = CONTEXT_CONFIG;
    next_token(c.lex);
    while (c.lex.current.code != TK_ENDCONFIG && c.lex.current.code != TK_EOF) compile_config_item(c);
    if (c.lex.current.code == TK_EOF) report_here(c.session, Msg::EOF_IN, {"'config'", start.line, start.column});
    next_token(c.lex);
    sym_check_scope(c.syms, c.syms.local, false);
    console_progress(c.session);
}
