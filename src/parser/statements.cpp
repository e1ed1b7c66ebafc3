#include "parser/statements.h"

#include <array>
#include <cstdint>

#include "base/diagnostics.h"
#include "base/scoped_value.h"
#include "codegen/codegen.h"
#include "codegen/debug_records.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/preprocessor.h"
#include "parser/calls.h"
#include "parser/control.h"
#include "parser/expressions.h"
#include "parser/value_functions.h"
#include "symbols/builtins.h"
#include "symbols/symbols.h"

namespace {

// The declaration contexts, as bits, in which a token ends a statement list.
constexpr int IN_ALL = 0x7F;
constexpr int IN_KEYDEF = 1 << CONTEXT_KEYDEF;
constexpr int IN_CMDMAP = 1 << CONTEXT_CMDMAP;
constexpr int IN_BLOCKS_WITH_END = 1 << CONTEXT_PROCEDURE | IN_KEYDEF | IN_CMDMAP;

// A token that ends a statement list, and the contexts in which it does.
struct ListEnd {
    int token;
    int contexts;
};

// Every token that ends a statement list.
constexpr ListEnd LIST_ENDS[] = {
    {TK_ELSE, IN_ALL},        {TK_ELSEIF, IN_ALL},     {TK_WHEN, IN_ALL},       {TK_OTHERWISE, IN_ALL},
    {TK_UNTIL, IN_ALL},       {TK_ENDIF, IN_ALL},      {TK_ENDWHILE, IN_ALL},   {TK_ENDLOOP, IN_ALL},
    {TK_ENDFOR, IN_ALL},      {TK_ENDDO, IN_ALL},      {TK_ENDCASE, IN_ALL},    {TK_DLL, IN_ALL},
    {TK_BINARY, IN_ALL},      {TK_RPAREN, IN_ALL},     {TK_EOF, IN_ALL},        {TK_END, IN_BLOCKS_WITH_END},
    {TK_LBRACKET, IN_CMDMAP}, {TK_MENU, IN_KEYDEF},    {TK_MENUBAR, IN_KEYDEF}, {TK_PROC, IN_KEYDEF},
    {TK_CONFIG, IN_KEYDEF},   {TK_KEYDEF, IN_KEYDEF},  {TK_PUBLIC, IN_KEYDEF},  {TK_PROTECTED, IN_KEYDEF},
    {TK_STRING, IN_KEYDEF},   {TK_INTEGER, IN_KEYDEF}, {TK_CONSTANT, IN_KEYDEF}, {TK_DATADEF, IN_KEYDEF},
    {TK_HELPDEF, IN_KEYDEF},  {TK_FORWARD, IN_KEYDEF}, {TK_KEY, IN_KEYDEF},
};

// The contexts in which each token code ends a statement list (0: in none), looked up once per statement.
constexpr std::array<std::uint8_t, 128> LIST_END_CONTEXTS = [] {
    std::array<std::uint8_t, 128> table{};
    for (const ListEnd& end : LIST_ENDS) table[static_cast<std::size_t>(end.token)] = static_cast<std::uint8_t>(end.contexts);
    return table;
}();

// selection: '[' index (':' length | '..' end | ) ']', pushing the index and the length
void parse_target_selection(Compiler& c) {
    next_token(c.lex);
    ExprValue index, length;
    parse_numeric_expression(c, index);
    emit_push(c.code);
    if (test_next(c, TK_COLON)) {
        parse_numeric_expression(c, length);
    } else if (c.lex.current.code == TK_RBRACKET) {
        emit_load_int(c.code, 1);
    } else if (test_next(c, TK_DOTDOT)) {
        emit_push(c.code);
        parse_numeric_expression(c, length);
        emit_opcode(c.code, OP_SUB);
        emit_opcode(c.code, OP_DEC);
    } else {
        report_syntax_error(c.lex);
    }
    emit_push(c.code);
    expect_punctuation(c, TK_RBRACKET);
}

// element: '[' index ']' of an integer array, pushing the element's address
void parse_target_element(Compiler& c, const Symbol& target) {
    emit_address_of(c.code, target.global, target.offset);
    emit_push(c.code);
    expect_punctuation(c, TK_LBRACKET);
    ExprValue index;
    parse_numeric_expression(c, index);
    expect_punctuation(c, TK_RBRACKET);
    emit_op_word(c.code, OP_INDEX, target.elementCount * 4);
    emit_push(c.code);
}

// Pushes what the store needs below the value: a reference, or a string's address.
void prepare_target(Compiler& c, const Symbol& target) {
    bool isArray = target.type & TYPE_ARRAY;
    if ((target.type & TYPE_REFERENCE) && !isArray) {
        emit_load_slot(c.code, target.global, target.offset);
        emit_push(c.code);
    } else if (is_stringish(target.type)) {
        if (target.type == T_STRPARAM) report_here(c.session, Msg::REASSIGN_CONSTANT_PARAMETER);
        emit_address_of(c.code, target.global, target.offset);
        emit_push(c.code);
    }
}

// Stores a string value into a `var string` parameter through its reference and hidden length slot.
void store_string_reference(Compiler& c, const Symbol& target, Opcode op) {
    emit_push(c.code);
    emit_load_slot(c.code, false, target.offset - VAR_STRING_LENGTH_SLOT);
    emit_opcode(c.code, op);
}

// Stores the value into a string target, whole or into the selected part.
void store_string(Compiler& c, const Symbol& target, ExprValue& value, bool indexed) {
    bool reference = target.type & TYPE_REFERENCE;
    bool character = value.type == T_CHAR;
    if (indexed) {
        to_string(c, value);
        if (reference) store_string_reference(c, target, OP_STSUBSTRREF);
        else emit_op_byte(c.code, OP_STSUBSTR, target.size);
    } else if (reference) {
        store_string_reference(c, target, character ? OP_STCHARREF : OP_STSTRREF);
    } else {
        emit_op_byte(c.code, character ? OP_STCHAR : OP_STSTR, target.size);
    }
}

// Stores the value into the target by the target's type; 347 for a target that takes no value.
void store_value(Compiler& c, const Symbol& target, ExprValue& value, bool indexed) {
    bool isArray = target.type & TYPE_ARRAY;
    if (is_stringish(target.type)) store_string(c, target, value, indexed);
    else if (is_numeric(target.type) && (!isArray || indexed)) emit_store_variable(c.code, target.global, target.offset, target.type & TYPE_REFERENCE);
    else report_here(c.session, Msg::INVALID_ASSIGNMENT);
}

// assignment_statement: variable ['[' selection ']'] '=' expression
void parse_assignment_statement(Compiler& c) {
    Symbol* target = nullptr;
    {
        ScopedValue unmarked(c.syms.markUsed, false);
        target = find_assignable_variable(c);
    }
    next_token(c.lex);
    if (target) {
        parse_assignment(c, *target, true);
        return;
    }
    expect_punctuation(c, TK_ASSIGN);
    ExprValue ignored;
    parse_expression(c, ignored);
}

// label_or_unknown: name ':' defines a label; any other unknown name is 335
void parse_unknown_name(Compiler& c) {
    Token name = c.lex.current;
    next_token(c.lex);
    if (c.lex.current.code != TK_COLON) {
        report_at(c.session, Msg::UNDEFINED_SYMBOL, name.place(), {name.text});
        return;
    }
    place_label(c, name.text, name.file, name.line, name.column);
    next_token(c.lex);
}

// label: name ':' (a label used by an earlier goto, or defined twice)
void parse_label(Compiler& c) {
    const Token& name = c.lex.current;
    place_label(c, name.text, name.file, name.line, name.column);
    next_token(c.lex);
    expect_punctuation(c, TK_COLON);
}

// identifier_statement: label ':' | call | assignment
void parse_identifier_statement(Compiler& c) {
    Symbol* symbol = sym_lookup_unmarked(c.syms, current_name(c.lex));
    if (!symbol) {
        if (const BuiltinCommand* row = builtin_lookup(current_name(c.lex), c.lex.systemMode)) compile_builtin_call(c, *row);
        else parse_unknown_name(c);
    } else if (symbol->kind == SYM_LABEL) {
        parse_label(c);
    } else if (symbol->kind == SYM_PROC || symbol->kind == SYM_MENU) {
        symbol->flags |= SF_USED;
        compile_proc_call(c, *symbol);
    } else if (symbol->kind == SYM_DATA) {
        if ((symbol->type & TYPE_REFERENCE) && !(symbol->type & TYPE_ARRAY)) symbol->flags |= SF_USED;
        parse_assignment_statement(c);
    } else {
        report_here(c.session, Msg::INVALID_USE, {c.lex.current.text});
        next_token(c.lex);
    }
}

// goto_statement: goto label
void parse_goto(Compiler& c) {
    next_token(c.lex);
    if (c.lex.current.code == TK_IDENT) {
        goto_label(c, OP_JMP);
        next_token(c.lex);
    } else {
        report_expected(c, "label identifier");
    }
    c.parse.exitMark = true;
}

// return_value: expression of the procedure's result type [',' statements] (the list in system sources)
void parse_return_value(Compiler& c) {
    ExprValue value;
    if (c.parse.resultType == T_INT) parse_numeric_expression(c, value);
    else parse_string_expression(c, value);
    if (!c.lex.systemMode || !test_next(c, TK_COMMA)) return;
    emit_push(c.code);
    std::int32_t savedBase = raise_temp_base(c);
    parse_statements(c);
    restore_temp_base(c, savedBase);
    emit_opcode(c.code, OP_POP);
}

// return_statement: return '(' [return_value] ')'
void parse_return(Compiler& c) {
    ScopedValue plain(c.parse.plainJumps, true);
    next_token(c.lex);
    expect_punctuation(c, TK_LPAREN);
    if (c.parse.resultType != T_NONE) parse_return_value(c);
    expect_punctuation(c, TK_RPAREN);
    emit_opcode(c.code, OP_RET);
    c.parse.exitMark = true;
}

// halt_statement: halt
void parse_halt(Compiler& c) {
    next_token(c.lex);
    emit_opcode(c.code, OP_HALT);
    c.parse.exitMark = true;
}

// Reports a token that cannot start a statement, then passes over it.
void report_statement_error(Compiler& c) {
    report_syntax_error(c.lex);
    next_token(c.lex);
}

// statement: one statement, chosen by its first token
void parse_statement(Compiler& c) {
    switch (c.lex.current.code) {
        case TK_IDENT: parse_identifier_statement(c); break;
        case TK_IF: parse_if(c); break;
        case TK_WHILE: parse_while(c); break;
        case TK_REPEAT: parse_repeat(c); break;
        case TK_LOOP: parse_loop(c); break;
        case TK_FOR: parse_for(c); break;
        case TK_DO: parse_do(c); break;
        case TK_CASE: parse_case(c); break;
        case TK_GOTO: parse_goto(c); break;
        case TK_BREAK: parse_break(c); break;
        case TK_CONTINUE: parse_continue(c); break;
        case TK_RETURN: parse_return(c); break;
        case TK_HALT: parse_halt(c); break;
        case TK_HASH: do_directive(c); break;
        case TK_IIF: parse_iif_statement(c); break;
        default: report_statement_error(c); break;
    }
}

}  // namespace

bool ends_statement_list(const Compiler& c) {
    const auto code = static_cast<std::size_t>(c.lex.current.code);
    return code < LIST_END_CONTEXTS.size() && ((LIST_END_CONTEXTS[code] >> c.parse.context) & 1);
}

void parse_statements(Compiler& c) {
    NestingGuard guard(c);
    while (!ends_statement_list(c)) {
        release_statement_temps(c);
        if (c.lex.current.code != TK_LOOP && c.lex.current.code != TK_REPEAT) debug_line_here(c);
        parse_statement(c);
    }
}

void debug_line_here(Compiler& c) {
    debug_line(c.code, c.lex.current.file, c.lex.current.line, c.code.size);
}

void parse_assignment(Compiler& c, Symbol& target, bool indexAllowed) {
    ScopedValue plain(c.parse.plainJumps, true);
    const SourcePlace start = token_place(c.lex);
    bool indexed = indexAllowed && c.lex.current.code == TK_LBRACKET && (is_stringish(target.type) || (target.type & TYPE_ARRAY));
    if (indexed && is_stringish(target.type)) parse_target_selection(c);
    else if (indexed) parse_target_element(c, target);
    expect_punctuation(c, TK_ASSIGN);
    prepare_target(c, target);
    ExprValue value;
    parse_expression(c, value);
    if (is_numeric(value.type)) normalize_boolean(c, value);
    store_value(c, target, value, indexed);
    if (value.type != 0 && type_class(value.type) != type_class(target.type))
        report_at(c.session, Msg::TYPE_MISMATCH, start);
    target.flags |= SF_INIT | SF_DEFINED | SF_ASSIGNED;
    c.parse.comparisonMark = false;
}
