#include "parser/calls.h"

#include <vector>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "base/chars.h"
#include "frontend/lexer.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/settings_access.h"
#include "parser/expressions.h"
#include "symbols/builtins.h"
#include "symbols/symbols.h"

namespace {

// The capacity of the temporary that receives a string procedure's result.
constexpr std::int32_t PROCEDURE_RESULT_CAPACITY = 255;
// Commands from this code on return their string elsewhere; it is then stored into the result temporary.
constexpr int FIRST_COPIED_RESULT_CODE = 0x400;
// The code of Write, which WriteLine runs on its list before its own code.
constexpr int WRITE_CODE = 0x0112;
// The largest repeat count that may be unrolled into copies of the command.
constexpr std::int32_t UNROLL_LIMIT = 255;

// Reserves the temporary that receives a string result of a length and pushes its address.
void reserve_string_result(Compiler& c, std::int32_t length) {
    alloc_temp(c, length);
    emit_push(c.code);
}

// Stores the string a command just returned into that temporary.
void store_string_result(Compiler& c, std::int32_t length) { emit_op_byte(c.code, OP_STSTR, length); }

// The parameter entries of a procedure's signature (a count entry, then type and passing kind per parameter).
std::vector<ParamEntry> signature_params(const Symbol& procedure) {
    std::vector<ParamEntry> params;
    for (std::size_t i = 2; i + 1 < procedure.signature.size(); i += 2)
        params.push_back({procedure.signature[i], procedure.signature[i + 1]});
    return params;
}

// repeat_count: numeric_expression; the command's code runs that many times (LOOP), skipped when it is 0
void compile_repeat(Compiler& c, int code) {
    std::int32_t start = c.code.size;
    ExprValue count;
    parse_numeric_expression(c, count);
    std::int32_t skip = -1;
    if (!count.constant) {
        emit_opcode(c.code, OP_JFS);
        skip = c.code.size;
        emit_byte(c.code, 0);
    }
    emit_push(c.code);
    std::int32_t commandStart = c.code.size;
    emit_code(c.code, code);
    std::int32_t length = c.code.size - commandStart;
    emit_op_byte(c.code, OP_LOOP, -(length + 1));
    if (skip >= 0) patch_byte(c.code, skip, c.code.size - skip);
    bool unroll = count.constant && count.value >= 0 && count.value <= UNROLL_LIMIT;
    if (!unroll || count.value * length >= c.code.size - start) return;
    code_cut(c.code, start);
    for (std::int32_t i = 0; i < count.value; ++i) emit_code(c.code, code);
}

// plain_call: arguments by the descriptor, or a repeat count, then the command's code
int compile_plain_call(Compiler& c, const BuiltinCommand& row) {
    bool stringResult = row.resultType == T_STRING;
    if (stringResult) reserve_string_result(c, row.resultLength);
    if (row.params) {
        compile_arguments(c, builtin_params(row), row.optionalCount, row.name);
        emit_code(c.code, row.code);
    } else if (c.lex.current.code == TK_RPAREN) {
        emit_code(c.code, row.code);
    } else if (row.kind & BK_REPEAT) {
        compile_repeat(c, row.code);
    }
    if (stringResult && row.code >= FIRST_COPIED_RESULT_CODE) store_string_result(c, row.resultLength);
    return row.resultType;
}

// output_call: [output_list]; WriteLine writes its list with Write first, Format's value is the list itself
int compile_output_call(Compiler& c, const BuiltinCommand& row) {
    bool empty = c.lex.current.code == TK_RPAREN;
    if (equal_nocase(row.name, "WriteLine")) {
        if (!empty) {
            compile_output_list(c);
            emit_code(c.code, WRITE_CODE);
        }
    } else if (empty) {
        emit_load_string(c.code, "", in_code(c));
    } else {
        compile_output_list(c);
    }
    if (row.code != 0) emit_code(c.code, row.code);
    return row.resultType;
}

// The part of a built-in call between its parentheses, chosen by the row's kind.
int compile_call_body(Compiler& c, const BuiltinCommand& row) {
    int kind = row.kind & BK_KIND_MASK;
    switch (kind) {
        case BK_PLAIN: case BK_VARIANT: return compile_plain_call(c, row);
        case BK_QUERY: case BK_TOGGLE: case BK_SET: return compile_config_access(c, kind);
        case BK_QUERYINT: case BK_QUERYSTR: case BK_SETINT: case BK_SETSTR: case BK_TOGGLEINT:
            return compile_system_config_access(c, kind);
        case BK_OUTPUT: return compile_output_call(c, row);
        default:
            report_syntax_error(c.lex);
            return T_NONE;
    }
}

// The row a call uses: a variant command with arguments is compiled by the row after it.
const BuiltinCommand& call_row(const Compiler& c, const BuiltinCommand& named) {
    if ((named.kind & BK_KIND_MASK) != BK_VARIANT || c.lex.current.code == TK_RPAREN) return named;
    std::span<const BuiltinCommand> rows = builtin_commands();
    return rows[static_cast<std::size_t>(&named - rows.data()) + 1];
}

// procedure_call: the arguments by the signature, then CALL (EXTBEGIN ... CALLEXT for a library procedure)
void compile_procedure_call(Compiler& c, Symbol& procedure) {
    bool external = procedure.flags & SF_EXTERNAL;
    if (external) emit_opcode(c.code, OP_EXTBEGIN);
    compile_arguments(c, signature_params(procedure), 0, "");
    if (external) {
        emit_op_word(c.code, OP_CALLEXT, procedure.offset);
    } else if (code_room(c.code, 3)) {
        emit_opcode(c.code, OP_CALL);
        emit_routine_reference(c, procedure);
    }
}

// menu_call: [string_expression], the menu called with or without that argument
void compile_menu_call(Compiler& c, Symbol& menu) {
    int op = OP_MENUCALL;
    if (c.lex.current.code != TK_RPAREN) {
        ExprValue argument;
        parse_string_expression(c, argument);
        op = OP_MENUCALLARG;
    }
    if (!code_room(c.code, 3)) return;
    emit_opcode(c.code, op);
    emit_routine_reference(c, menu);
}

}  // namespace

int compile_builtin_call(Compiler& c, const BuiltinCommand& named) {
    if (named.hint) report_here(c.session, Msg::NOT_SUPPORTED_IN_WIN32, {c.lex.current.text, named.hint});
    int savedInTemp = c.parse.inTemp;
    c.parse.inTemp = 0;
    next_token(c.lex);
    expect_punctuation(c, TK_LPAREN);
    int type = compile_call_body(c, call_row(c, named));
    expect_punctuation(c, TK_RPAREN);
    c.parse.inTemp = savedInTemp;
    return type;
}

int compile_proc_call(Compiler& c, Symbol& routine) {
    Token name = c.lex.current;
    next_token(c.lex);
    expect_punctuation(c, TK_LPAREN);
    bool stringResult = routine.kind == SYM_PROC && routine.type == T_STRING;
    if (stringResult) reserve_string_result(c, PROCEDURE_RESULT_CAPACITY);
    if (routine.kind == SYM_PROC) compile_procedure_call(c, routine);
    else if (routine.kind == SYM_MENU) compile_menu_call(c, routine);
    else report_at(c.session, Msg::ROUTINE_NOT_FOUND, name.place(), {name.text});
    expect_punctuation(c, TK_RPAREN);
    if (stringResult) store_string_result(c, PROCEDURE_RESULT_CAPACITY);
    return routine.type;
}

int compile_command_call(Compiler& c) {
    const std::string name = c.lex.current.text.str();
    if (Symbol* symbol = c.lex.current.code == TK_IDENT ? sym_find(c.syms, name, c.syms.global) : nullptr)
        return compile_proc_call(c, *symbol);
    if (const BuiltinCommand* row = builtin_lookup(name, c.lex.systemMode)) return compile_builtin_call(c, *row);
    report_here(c.session, Msg::UNDEFINED_SYMBOL, {name});
    return T_NONE;
}
