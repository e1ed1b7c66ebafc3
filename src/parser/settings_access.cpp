#include "parser/settings_access.h"

#include <iterator>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/expressions.h"
#include "parser/parser.h"
#include "symbols/builtins.h"
#include "symbols/config.h"
#include "symbols/vocabulary.h"

namespace {

// The string length of a setting read through a command: the longest result a built-in command gives.
constexpr int COMMAND_STRING_LENGTH = 255;

// One of the system-source accesses by slot number: its internal code, the value it takes and its result.
struct SystemAccess {
    int kind;
    int code;
    int valueType;  // T_NONE when the access takes no value after the slot number
    int resultType;
};

// QueryInt, QueryStr, SetInt, SetStr and ToggleInt, in the order of their kinds.
constexpr SystemAccess SYSTEM_ACCESSES[] = {
    {BK_QUERYINT, CODE_QUERYINT, T_NONE, T_INT},
    {BK_QUERYSTR, CODE_QUERYSTR, T_NONE, T_STRING},
    {BK_SETINT, CODE_SETINT, T_INT, T_INT},
    {BK_SETSTR, CODE_SETSTR, T_STRING, T_STRING},
    {BK_TOGGLEINT, CODE_TOGGLEINT, T_NONE, T_INT},
};

// Whether every row sits at the index its kind gives.
constexpr bool system_accesses_in_kind_order() {
    for (std::size_t i = 0; i < std::size(SYSTEM_ACCESSES); ++i)
        if (SYSTEM_ACCESSES[i].kind != BK_QUERYINT + static_cast<int>(i)) return false;
    return std::size(SYSTEM_ACCESSES) == BK_TOGGLEINT - BK_QUERYINT + 1;
}
static_assert(system_accesses_in_kind_order());

// Reports 301 "Cannot <access> '<name>'" when the row forbids the access; the name is the current token.
void check_access(Compiler& c, bool forbidden, const char* access) {
    if (forbidden) report_here(c.session, Msg::CANNOT_CONFIG, {access, c.lex.current.text});
}

// integer_value: numeric expression, a pending and/or result made 0 or 1
void parse_integer_value(Compiler& c) {
    ExprValue v;
    parse_numeric_expression(c, v);
    normalize_boolean(c, v);
}

// string_value: string expression
void parse_string_value(Compiler& c) {
    ExprValue v;
    parse_string_expression(c, v);
}

// The value of a setting that is not used here: 0 or the empty string.
void load_unused_value(Compiler& c, int type) {
    if (type == T_STRING) emit_load_string(c.code, "", in_code(c));
    else emit_load_int(c.code, 0);
}

// Reserves a temporary string of a length and pushes its address, as built-in calls with a string result do.
void push_string_result(Compiler& c, int length) {
    alloc_temp(c, length);
    emit_push(c.code);
}

// The value of a setting read through its built-in command; a string lands in a pushed temporary.
void emit_query_command(Compiler& c, const ConfigVariable& row) {
    bool setCommand = (row.flags & CF_SET_COMMAND) != 0;
    if (row.type == T_STRING) push_string_result(c, COMMAND_STRING_LENGTH);
    emit_code(c.code, row.slot.command + (setCommand ? 1 : 0));
}

// A string setting copied into a temporary of the slot's capacity.
void emit_query_string(Compiler& c, const ConfigVariable& row) {
    push_string_result(c, row.slot.capacity);
    emit_op_byte(c.code, OP_QUERYSTRVAR, row.slot.number);
    emit_op_byte(c.code, OP_STSTR, row.slot.capacity);
}

// query_access: Name
int compile_query(Compiler& c, const ConfigVariable& row) {
    bool command = (row.flags & CF_QUERY_COMMAND) != 0;
    check_access(c, (row.flags & CF_NO_QUERY) || ((row.flags & CF_SET_COMMAND) && !command), "Query");
    next_token(c.lex);
    if (command) emit_query_command(c, row);
    else if (row.slot.kind == CS_WORD) emit_op_byte(c.code, OP_QUERYVAR, config_word_index(row.slot.offset));
    else if (row.slot.kind == CS_STRING) emit_query_string(c, row);
    else load_unused_value(c, row.type);
    return row.type;
}

// set_access: Name ',' value
int compile_set(Compiler& c, const ConfigVariable& row) {
    bool command = (row.flags & CF_SET_COMMAND) != 0;
    check_access(c, (row.flags & CF_NO_SET) || ((row.flags & CF_QUERY_COMMAND) && !command), "Set");
    next_token(c.lex);
    expect_punctuation(c, TK_COMMA);
    if (row.type == T_STRING) {
        parse_string_value(c);
        if (row.slot.kind == CS_STRING) emit_op_byte(c.code, OP_SETSTRVAR, row.slot.number);
        return row.type;
    }
    parse_integer_value(c);
    if (command) {
        emit_opcode(c.code, OP_PUSHLONG);
        emit_code(c.code, row.slot.command);
    } else if (row.slot.kind == CS_WORD) {
        emit_op_byte(c.code, OP_SETVAR, config_word_index(row.slot.offset));
    }
    return row.type;
}

// toggle_access: Name (a boolean setting)
int compile_toggle(Compiler& c, const ConfigVariable& row) {
    check_access(c, row.type != T_BOOL, "Toggle");
    next_token(c.lex);
    if (row.slot.kind == CS_WORD) emit_op_byte(c.code, OP_TOGGLEVAR, config_word_index(row.slot.offset));
    else load_unused_value(c, row.type);
    return row.type;
}

// The run-time index of a setting's word slot, or -1 when it has none.
std::int32_t word_index_of(const ConfigVariable& row) {
    return row.slot.offset >= CONFIG_WORDS ? config_word_index(row.slot.offset) : -1;
}

}  // namespace

const ConfigVariable& expect_config_variable(Compiler& c) {
    const Token& name = c.lex.current;
    bool word = name.code == classify_keyword(name.text.view(), c.lex.definedKeyword);
    const ConfigVariable* row = word ? config_lookup(name.text, c.lex.systemMode) : nullptr;
    if (!row) {
        report_here(c.session, Msg::CONFIG_VARIABLE_EXPECTED);
        return config_variables().front();
    }
    if (row->note) report_here(c.session, Msg::NOT_USED_IN_WIN32, {name.text, row->note});
    return *row;
}

int compile_config_access(Compiler& c, int kind) {
    const ConfigVariable& row = expect_config_variable(c);
    switch (kind & BK_KIND_MASK) {
        case BK_QUERY: return compile_query(c, row);
        case BK_SET: return compile_set(c, row);
        default: return compile_toggle(c, row);
    }
}

int compile_system_config_access(Compiler& c, int kind) {
    const SystemAccess& access = SYSTEM_ACCESSES[(kind & BK_KIND_MASK) - BK_QUERYINT];
    parse_integer_value(c);
    emit_opcode(c.code, OP_PUSHLONG);
    if (access.valueType != T_NONE) expect_punctuation(c, TK_COMMA);
    if (access.valueType == T_INT) parse_integer_value(c);
    if (access.valueType == T_STRING) parse_string_value(c);
    emit_code(c.code, access.code);
    return access.resultType;
}

std::int32_t config_index_of(Compiler& c, bool stringNumber) {
    const ConfigVariable& row = expect_config_variable(c);
    std::int32_t index = stringNumber ? row.slot.number : word_index_of(row);
    if (index < 0) report_here(c.session, stringNumber ? Msg::INVALID_CONFIG_STRING : Msg::INVALID_CONFIG_TYPE);
    next_token(c.lex);
    return index;
}
