#include <array>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "codegen/code_map.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "defs/key_definitions.h"
#include "frontend/lexer.h"
#include "parser/calls.h"
#include "parser/expressions.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/procedures.h"
#include "parser/statements.h"
#include "symbols/builtins.h"

namespace {

// The options of a command map, in the order of the table's option words.
enum CommandMapOption {
    CMO_DEFAULT,
    CMO_PROLOGUE,
    CMO_EPILOGUE,
    CMO_STARTUP,
    CMO_CLEANUP,
    CMO_FLAGS,
    CMO_KEYDEF,
    CMO_COUNT,
};

// The bytes of a command map table before its command numbers: the count and the options.
constexpr std::int32_t CMDMAP_HEADER_SIZE = 2 + 2 * CMO_COUNT;
static_assert(CMDMAP_HEADER_SIZE == 16);
// The first command number that needs more than one byte.
constexpr int COMMAND_NUMBER_LIMIT = 0x100;
// The value of an option not given (flags: 0).
constexpr std::int32_t OPTION_ABSENT = 0xFFFF;

// One entry of a command map: a built-in command and what it is bound to.
struct CommandMapEntry {
    int command = 0;
    std::uint32_t value = 0;
};

// A command map while its block is compiled.
struct CommandMap {
    std::array<std::int32_t, CMO_COUNT> options{OPTION_ABSENT, OPTION_ABSENT, OPTION_ABSENT, OPTION_ABSENT,
                                                OPTION_ABSENT, 0, OPTION_ABSENT};
    std::vector<CommandMapEntry> entries;
};

// option_call: command_call, compiled as a block of its own that ends in RET; returns the block's offset.
std::int32_t compile_option_call(Compiler& c) {
    open_code_block(c, 0);
    compile_command_call(c);
    close_code_block(c, "", T_NONE);
    return c.parse.block.start;
}

// keydef_option: keydef_name, a word fixed up to the keydef's table offset; returns the word's offset.
std::int32_t compile_keydef_option(Compiler& c) {
    const std::int32_t at = c.code.size;
    Symbol* keydef = expect_typed_symbol(c, SYM_KEYDEF, "KeyDef");
    if (keydef) emit_routine_reference(c, *keydef);
    else emit_word(c.code, OPTION_ABSENT);
    next_token(c.lex);
    return at;
}

// cmdmap_option: (default | prologue | epilogue | startup | cleanup | flags | keydef) '=' value
void compile_cmdmap_option(Compiler& c, CommandMap& map) {
    const int option = match_word_required(c, {"default", "prologue", "epilogue", "startup", "cleanup", "flags", "keydef"});
    expect_punctuation(c, TK_ASSIGN);
    if (option == CMO_FLAGS) map.options[CMO_FLAGS] = parse_constant_expression(c) & 0xFFFF;
    else if (option == CMO_KEYDEF) map.options[CMO_KEYDEF] = compile_keydef_option(c);
    else map.options[static_cast<std::size_t>(option)] = compile_option_call(c);
}

// cmdmap_entry: '[' command ']' statements
void compile_cmdmap_entry(Compiler& c, CommandMap& map) {
    const int command = read_command_number(c.lex);
    expect_punctuation(c, TK_RBRACKET);
    c.parse.resultType = T_NONE;
    open_code_block(c, 0);
    parse_statements(c);
    close_code_block(c, "", T_INT);
    std::int32_t bodyLength = 0;
    map.entries.push_back({command, binding_value_of_body(c.code, c.parse.block.start, bodyLength)});
}

// Writes a command map's table at the current offset and places its symbol there.
void emit_cmdmap_table(CodeBuffer& code, Symbol& symbol, const CommandMap& map) {
    const auto count = static_cast<std::int32_t>(map.entries.size());
    if (!code_room(code, CMDMAP_HEADER_SIZE + 3 * count)) return;
    place_routine(code, symbol, code.size);
    emit_word(code, count);
    for (std::int32_t option : map.options) emit_word(code, option);
    for (const CommandMapEntry& entry : map.entries) emit_byte(code, entry.command);
    for (const CommandMapEntry& entry : map.entries) emit_word_guarded(code, static_cast<std::int32_t>(entry.value));
    code.lastOpcode = -1;
}

}  // namespace

int read_command_number(Lexer& lex) {
    const BuiltinCommand* row = builtin_lookup(lex.current.text.view(), lex.systemMode);
    int number = row ? row->code : -1;
    if (number < 0 || number >= COMMAND_NUMBER_LIMIT) {
        report_here(lex.session, Msg::UNKNOWN_COMMAND, {lex.current.text});
        number = 0;
    }
    next_token(lex);
    return number;
}

void compile_cmdmap(Compiler& c) {
    next_token(c.lex);
    c.parse.context = CONTEXT_CMDMAP;
    const std::string name = c.lex.current.text.str();
    Symbol* symbol = sym_declare_routine(c, SYM_CMDMAP, T_NONE);
    const std::int32_t start = c.code.size;
    c.parse.largestFrame = 0;
    CommandMap map;
    while (c.lex.current.code != TK_LBRACKET && c.lex.current.code != TK_END && c.lex.current.code != TK_EOF)
        compile_cmdmap_option(c, map);
    while (test_next(c, TK_LBRACKET)) compile_cmdmap_entry(c, map);
    emit_cmdmap_table(c.code, *symbol, map);
    expect_end(c, name);
    symbol->flags |= SF_DEFINED | SF_ASSIGNED;
    map_entry(c.code, MAP_CMDMAP, symbol->name, c.code.size - start, c.parse.largestFrame);
    console_progress(c.session);
}
