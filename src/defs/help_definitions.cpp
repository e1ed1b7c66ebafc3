#include "defs/help_definitions.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/scoped_value.h"
#include "codegen/code_map.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "defs/options.h"
#include "base/chars.h"
#include "frontend/lexer.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/preprocessor.h"
#include "base/compress.h"
#include "parser/expressions.h"
#include "symbols/symbols.h"
#include "base/little_endian.h"

namespace {

// The fixed fields of a compiled help definition: marker, flags, height, width, history, x, y.
constexpr std::int32_t HELP_HEADER_SIZE = 10;
constexpr std::int32_t HEADER_FLAGS = 1;
constexpr std::int32_t HEADER_HEIGHT = 3;
constexpr std::int32_t HEADER_WIDTH = 4;
constexpr std::int32_t HEADER_X = 6;
constexpr std::int32_t HEADER_Y = 8;
// Menu flags a help definition can carry: x is 0, y is 0.
constexpr int FLAG_NO_X = 0x0040;
constexpr int FLAG_NO_Y = 0x0080;
// The longest title or line: the title has a one-byte length, and the compressed form keeps a line's low length byte.
constexpr std::size_t TEXT_LIMIT = 255;
// The largest value of the one-byte fields.
constexpr std::int32_t BYTE_LIMIT = 255;
// The help definition whose line block the configuration area points at.
constexpr std::string_view KEY_ASSIGNMENTS = "KeyAssignments";

// The header fields that the options of a help definition set.
enum HelpField { FIELD_TITLE, FIELD_WIDTH, FIELD_HEIGHT, FIELD_X, FIELD_Y };

// One option of a help definition: its name (any letter case) and the field it sets.
struct HelpOption {
    const char* name;
    HelpField field;
};

constexpr HelpOption HELP_OPTIONS[] = {
    {"title", FIELD_TITLE}, {"width", FIELD_WIDTH}, {"x", FIELD_X}, {"y", FIELD_Y}, {"height", FIELD_HEIGHT},
};

// The tokens that begin a top-level declaration; a line list that lacks its `end` stops at them.
constexpr int DECLARATION_STARTS[] = {
    TK_MENU, TK_MENUBAR, TK_PROC, TK_CONFIG, TK_KEYDEF, TK_CMDMAP, TK_PUBLIC, TK_PROTECTED, TK_INTEGER,
    TK_STRING, TK_CONSTANT, TK_REGISTER, TK_DATADEF, TK_HELPDEF, TK_FORWARD, TK_DLL, TK_BINARY,
};

// The option values of a help definition while they are read.
struct HelpHeader {
    std::string title;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// What the lines of a definition gave: how many there were and the length of the longest.
struct DefinitionLines {
    std::int32_t count = 0;
    std::int32_t longest = 0;
};

// The row of a help option name, or null.
const HelpOption* find_help_option(const Token& t) {
    if (t.code != TK_IDENT) return nullptr;
    for (const HelpOption& option : HELP_OPTIONS)
        if (equal_nocase(t.text, option.name)) return &option;
    return nullptr;
}

// Whether a token ends the line list: `end`, the end of the source, or the start of another declaration.
bool ends_lines(int code) {
    if (code == TK_END || code == TK_EOF) return true;
    return std::find(std::begin(DECLARATION_STARTS), std::end(DECLARATION_STARTS), code) != std::end(DECLARATION_STARTS);
}

// text: constant_string of at most 255 characters (longer ones are truncated with warning 105); its code is removed
std::string read_text(Compiler& c) {
    const SourcePlace start = token_place(c.lex);
    std::string text;
    parse_constant_string_copy(c, text);
    if (text.size() > TEXT_LIMIT) {
        report_at(c.session, Msg::STRING_TRUNCATED, start);
        text.resize(TEXT_LIMIT);
    }
    return text;
}

// byte_value: constant_expression from 0 to 255 (223 otherwise; the low byte is kept)
std::int32_t read_byte_value(Compiler& c) {
    const SourcePlace start = token_place(c.lex);
    std::int32_t value = parse_constant_expression(c);
    if (value < 0 || value > BYTE_LIMIT) report_at(c.session, Msg::VALUE_OUT_OF_RANGE, start);
    return value & 0xFF;
}

// help_option: title '=' constant_string | (width | height | x | y) '=' constant_expression
void parse_help_option(Compiler& c, HelpHeader& header) {
    Token name = c.lex.current;
    const HelpOption* option = find_help_option(name);
    next_token(c.lex);
    if (option == nullptr) {
        report_at(c.session, Msg::UNKNOWN_MENU_OPTION, name.place(), {name.text});
        skip_option_value(c.lex);
        return;
    }
    expect_punctuation(c, TK_ASSIGN);
    switch (option->field) {
        case FIELD_TITLE: header.title = read_text(c); break;
        case FIELD_WIDTH: header.width = read_byte_value(c); break;
        case FIELD_HEIGHT: header.height = read_byte_value(c); break;
        case FIELD_X: header.x = parse_constant_expression(c) & 0xFFFF; break;
        case FIELD_Y: header.y = parse_constant_expression(c) & 0xFFFF; break;
    }
}

// help_options: { help_option | directive }
void parse_help_options(Compiler& c, HelpHeader& header) {
    while (begins_option(c.lex.current.code) || c.lex.current.code == TK_HASH) {
        if (c.lex.current.code == TK_HASH) do_directive(c);
        else parse_help_option(c, header);
    }
}

// Whether the current token is still the one that was current before.
bool same_token(const Lexer& lex, const Token& before) {
    const Token& t = lex.current;
    return t.file == before.file && t.line == before.line && t.column == before.column && t.code == before.code;
}

// definition_lines: { constant_string | directive } up to end; the lines are appended to the code compressed
DefinitionLines collect_definition_lines(Compiler& c) {
    std::string records;
    DefinitionLines lines;
    while (!ends_lines(c.lex.current.code)) {
        if (c.lex.current.code == TK_HASH) {
            do_directive(c);
            continue;
        }
        Token before = c.lex.current;
        std::string text = read_text(c);
        if (same_token(c.lex, before)) next_token(c.lex);
        put_u16(records, static_cast<std::uint32_t>(text.size()));
        records += text;
        ++lines.count;
    }
    CompressedText packed = compress_records(records);
    emit_bytes(c.code, std::string_view(reinterpret_cast<const char*>(packed.bytes.data()), packed.bytes.size()));
    lines.longest = packed.longest;
    return lines;
}

// Writes the header of a help definition at its offset, the width and height defaulting to what the lines need.
void patch_help_header(CodeBuffer& code, std::int32_t at, const HelpHeader& header, const DefinitionLines& lines) {
    int flags = (header.x == 0 ? FLAG_NO_X : 0) | (header.y == 0 ? FLAG_NO_Y : 0);
    patch_word(code, at + HEADER_FLAGS, flags);
    patch_byte(code, at + HEADER_HEIGHT, header.height != 0 ? header.height : std::min(lines.count, BYTE_LIMIT));
    patch_byte(code, at + HEADER_WIDTH, header.width != 0 ? header.width : lines.longest & 0xFF);
    patch_word(code, at + HEADER_X, header.x);
    patch_word(code, at + HEADER_Y, header.y);
}

// help_head: { help_option } reserved header, title; KeyAssignments is marked used (the editor reads it)
HelpHeader compile_help_head(Compiler& c, Symbol& symbol) {
    HelpHeader header;
    parse_help_options(c, header);
    emit_bytes(c.code, std::string(HELP_HEADER_SIZE, '\0'));
    emit_byte(c.code, static_cast<std::int32_t>(header.title.size()));
    emit_bytes(c.code, header.title);
    symbol.value = c.code.size;
    if (equal_nocase(symbol.name, KEY_ASSIGNMENTS)) symbol.flags |= SF_USED;
    return header;
}

}  // namespace

void compile_help_or_data_definition(Compiler& c, int kind) {
    c.parse.context = CONTEXT_DEFINITION;
    std::int32_t start = c.code.size;
    next_token(c.lex);
    Symbol* symbol = sym_declare_routine(c, kind, T_NONE);
    place_routine(c.code, *symbol, start);
    symbol->flags |= SF_DEFINED | SF_ASSIGNED;
    HelpHeader header;
    if (kind == SYM_HELPDEF) header = compile_help_head(c, *symbol);
    DefinitionLines lines = collect_definition_lines(c);
    if (kind == SYM_HELPDEF) patch_help_header(c.code, start, header, lines);
    expect_end(c, symbol->name);
    map_entry(c.code, kind, symbol->name, c.code.size - start, 0);
    console_progress(c.session);
}

void declare_definition_header(Compiler& c) {
    int kind = c.lex.current.code == TK_HELPDEF ? SYM_HELPDEF : SYM_DATADEF;
    next_token(c.lex);
    sym_declare_routine(c, kind, T_NONE);
}

std::int32_t key_assignments_offset(SymbolTables& syms) {
    const Symbol* symbol = nullptr;
    {
        ScopedValue unmarked(syms.markUsed, false);
        symbol = sym_find(syms, KEY_ASSIGNMENTS, syms.global);
    }
    if (symbol == nullptr || symbol->kind != SYM_HELPDEF || !(symbol->flags & SF_DEFINED)) return -1;
    return symbol->value;
}
