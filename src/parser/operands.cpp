/*
 * Compiles one operand of an expression into code that leaves its value in the accumulator, and
 * describes the operand in an ExprValue: its type, whether it is constant, its value or text, and
 * its length. parse_operand chooses a parser from the current token. Identifiers lead to variables
 * (with register members and substrings), to procedure or menu calls, or to built-in commands.
 * Numbers, strings, keys, unary operators and parenthesized expressions are handled directly. A
 * constant operand keeps its value, so a unary operator can fold it and rewrite the load already
 * emitted. A failed operand is reported and then loaded as the constant 0, so parsing continues.
 */
#include <algorithm>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/key_reading.h"
#include "parser/calls.h"
#include "parser/expressions.h"
#include "parser/parser.h"
#include "parser/statements.h"
#include "parser/value_functions.h"
#include "symbols/builtins.h"
#include "symbols/symbols.h"

namespace {

// The capacity of a substring of a string reached through a reference.
constexpr std::int32_t REFERENCE_CAPACITY = 255;
// The length of a call's string result when its row gives none (procedures, variants, settings).
constexpr std::int32_t CALL_RESULT_LENGTH = 255;

// Gives a failed operand the value 0.
void fail_operand(Compiler& c, ExprValue& v) {
    emit_load_int(c.code, 0);
    // Type 0 marks a failed operand, and parse_unary does not report a mismatch for it a second
    // time.
    v.type = 0;
    v.constant = true;
    v.value = 0;
}

// Sets an integer constant operand that has been emitted.
void set_int_constant(ExprValue& v, std::int32_t value, int type) {
    v.type = type;
    v.constant = true;
    v.value = value;
    // An integer constant takes four bytes; a character literal then overrides this with 1.
    v.length = 4;
}

// The member of a register record named after its '.'; the member name stays current. Null when unknown.
Symbol* select_member(Compiler& c, Symbol& record) {
    // The record itself counts as used and assigned once a member is reached through it.
    record.flags |= SF_USED | SF_ASSIGNED;
    next_token(c.lex);
    expect_punctuation(c, TK_DOT);
    // Without a member table, or without an identifier after the '.', null is returned and the
    // caller reports the name.
    if (!record.members || c.lex.current.code != TK_IDENT) return nullptr;
    return sym_find(c.syms, current_name(c.lex), *record.members);
}

// The data symbol a looked-up name leads to: itself, or for a register record the member selected.
Symbol* resolve_member(Compiler& c, Symbol* symbol) {
    if (symbol && symbol->kind == SYM_DATA && symbol->type == T_REGISTER) return select_member(c, *symbol);
    return symbol;
}

// A variable of a class that is not a constant, consumed; otherwise "<description> expected".
Symbol* expect_class_variable(Compiler& c, bool (*wanted)(int), const char* description) {
    Symbol* symbol = c.lex.current.code == TK_IDENT ? resolve_member(c, sym_lookup(c.syms, current_name(c.lex))) : nullptr;
    // A rejected name is not consumed, so the caller's recovery starts at the same token.
    if (!symbol || symbol->kind != SYM_DATA || (symbol->flags & SF_CONST) || !wanted(symbol->type)) {
        report_expected(c, description);
        return nullptr;
    }
    next_token(c.lex);
    return symbol;
}

// unary: ('~' | not | '-' | '+') operand
void parse_unary(Compiler& c, ExprValue& v) {
    const SourcePlace at = token_place(c.lex);
    int token = c.lex.current.code;
    next_token(c.lex);
    parse_operand(c, v);
    // The mismatch points at the operator, whose place is saved before its operand is parsed.
    if (v.type != 0 && !is_numeric(v.type)) report_at(c.session, Msg::TYPE_MISMATCH, at);
    int type = token == TK_NOT ? T_BOOL : T_INT;
    if (v.constant) {
        // Folding on unsigned values makes negation wrap instead of overflowing. For example,
        // -(-2147483648) stays -2147483648, ~0 gives -1, not 5 gives 0, not 0 gives 1, and '+'
        // leaves the value unchanged.
        auto value = static_cast<std::uint32_t>(v.value);
        value = token == TK_TILDE ? ~value : token == TK_NOT ? (value == 0) : token == TK_MINUS ? 0u - value : value;
        // The load emitted at v.start is rewritten with the folded value, so no operator code is
        // emitted.
        reemit_constant(c.code, v.start, static_cast<std::int32_t>(value));
        set_int_constant(v, static_cast<std::int32_t>(value), type);
        return;
    }
    normalize_boolean(c, v);
    if (token == TK_NOT) emit_opcode(c.code, OP_NOT);
    else if (token == TK_TILDE) emit_unary(c.code, OP_BITNOT);
    else if (token == TK_MINUS) emit_unary(c.code, OP_NEG);
    // A non-constant '+' emits no code but still makes a character or boolean operand an integer.
    v.type = type;
}

// substring: '[' index (':' length | '..' last | ) ']', the string's address in the accumulator; without a
// length or last position it is the one character at the index
void parse_substring(Compiler& c, ExprValue& v, const Symbol& var) {
    // A string reached through a reference has no known size, so its capacity is 255; this
    // capacity stays whenever the bounds are not constants.
    std::int32_t declared = (var.type & TYPE_ADDRESS) ? REFERENCE_CAPACITY : var.size;
    std::int32_t capacity = declared;
    next_token(c.lex);
    // The string's address, then the index, then a length are pushed before OP_SUBSTR.
    emit_push(c.code);
    ExprValue index;
    parse_numeric_expression(c, index);
    emit_push(c.code);
    if (c.lex.current.code == TK_RBRACKET) {
        emit_load_int(c.code, 1);
        emit_push(c.code);
        // For a single character, a constant index of 1 or more gives capacity 1, and a zero or
        // negative index gives 0.
        if (index.constant) capacity = index.value <= 0 ? 0 : 1;
    } else if (test_next(c, TK_COLON)) {
        ExprValue count;
        parse_numeric_expression(c, count);
        emit_push(c.code);
        // With constant bounds the capacity is the count capped at 255, or 0 when either bound is
        // not positive; for example, [3:300] gives 255.
        if (index.constant && count.constant)
            capacity = index.value <= 0 || count.value <= 0 ? 0 : std::min(count.value, REFERENCE_CAPACITY);
    } else if (test_next(c, TK_DOTDOT)) {
        std::int32_t again = c.code.size;
        emit_push(c.code);
        ExprValue last;
        parse_numeric_expression(c, last);
        if (index.constant && last.constant) {
            // With constant bounds, the extra push and the code of the last expression are cut and
            // replaced by a single constant load.
            code_cut(c.code, again);
            emit_load_int(c.code, last.value);
            // The span is computed in 64 bits so extreme bounds cannot overflow. For example,
            // [3..7] spans 7 - 3 + 1 = 5, giving capacity 5, while [7..3] spans -3, giving
            // capacity 0.
            std::int64_t span = static_cast<std::int64_t>(last.value) - index.value + 1;
            capacity = index.value <= 0 || last.value <= 0 || span <= 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(span, 255));
        } else {
            emit_opcode(c.code, OP_SUB);
            emit_opcode(c.code, OP_NEG);
            emit_opcode(c.code, OP_INC);
        }
        emit_push(c.code);
    } else {
        report_syntax_error(c.lex);
    }
    expect_punctuation(c, TK_RBRACKET);
    // The result goes to a temporary of this capacity, and the capacity becomes the operand's
    // length.
    alloc_temp(c, capacity);
    emit_op_byte(c.code, OP_SUBSTR, capacity);
    v.length = capacity;
}

// array_element: name '[' index ']' (system sources)
void parse_array_element(Compiler& c, const Symbol& var) {
    emit_address_of(c.code, var.global, var.offset);
    emit_push(c.code);
    expect_punctuation(c, TK_LBRACKET);
    ExprValue index;
    parse_numeric_expression(c, index);
    expect_punctuation(c, TK_RBRACKET);
    emit_op_word(c.code, OP_INDEX, var.elementCount);
    // Only the element's value is left in the accumulator; the caller sets the operand's type and
    // length.
    emit_opcode(c.code, OP_DEREF);
}

// A constant symbol: its value as an integer or string constant.
void load_constant_symbol(Compiler& c, ExprValue& v, const Symbol& var) {
    if (is_stringish(var.type)) {
        emit_load_string(c.code, var.stringValue, in_code(c));
        v.type = T_STRING;
        v.constant = true;
        v.text = var.stringValue;
        v.length = static_cast<std::int32_t>(var.stringValue.size());
        return;
    }
    emit_load_int(c.code, var.value);
    set_int_constant(v, var.value, var.type & TYPE_VALUE_BITS);
}

// A string variable: its address, then an optional substring.
void load_string_variable(Compiler& c, ExprValue& v, const Symbol& var) {
    // A reference holds the string's address in its slot, so the slot is loaded; a plain string
    // has its own storage, so that storage's address is taken.
    if (var.type & TYPE_ADDRESS) emit_load_slot(c.code, var.global, var.offset);
    else emit_address_of(c.code, var.global, var.offset);
    v.type = T_STRING;
    v.length = (var.type & TYPE_ADDRESS) ? REFERENCE_CAPACITY : var.size;
    if (c.lex.current.code == TK_LBRACKET) parse_substring(c, v, var);
}

// variable_operand: name ['.' member] (['[' selection ']'] | '=' expression)
void parse_variable_operand(Compiler& c, ExprValue& v, Symbol* found) {
    // The name's place is saved first, because resolve_member moves past a register record's name.
    const SourcePlace name = token_place(c.lex);
    Symbol* var = resolve_member(c, found);
    if (!var || var->kind != SYM_DATA) {
        report_here(c.session, Msg::VARIABLE_NOT_FOUND, {c.lex.current.text});
        // The unknown name is skipped so that parsing resumes after it.
        next_token(c.lex);
        fail_operand(c, v);
        return;
    }
    next_token(c.lex);
    if (var->flags & SF_CONST) {
        load_constant_symbol(c, v, *var);
        return;
    }
    // A scalar numeric variable followed by '=' is an assignment used as an operand, and the
    // operand is typed integer.
    if (is_numeric(var->type) && !(var->type & TYPE_ARRAY) && c.lex.current.code == TK_ASSIGN) {
        parse_assignment(c, *var, false);
        v.type = T_INT;
        return;
    }
    if (is_stringish(var->type)) {
        load_string_variable(c, v, *var);
    } else {
        if (var->type & TYPE_ARRAY) parse_array_element(c, *var);
        else emit_load_variable(c.code, var->global, var->offset, var->type & TYPE_ADDRESS);
        v.type = is_numeric(var->type) ? T_INT : 0;
        v.length = 4;
    }
    // Use before definition is reported at the name's place after the load is emitted, so the
    // operand is still compiled.
    if (!(var->flags & SF_DEFINED))
        report_at(c.session, Msg::USED_BEFORE_INIT, name, {sym_qualified_name(*var)});
}

// Sets the operand of a call by the call's result type; a string result has the given length.
void set_call_result(ExprValue& v, int type, std::int32_t stringLength) {
    v.type = type;
    v.length = type == T_STRING ? stringLength : type == T_CHAR ? 1 : 4;
}

// identifier_operand: variable | call of a procedure, menu or built-in command
void parse_identifier_operand(Compiler& c, ExprValue& v) {
    Symbol* symbol = sym_lookup(c.syms, current_name(c.lex));
    if (symbol && symbol->kind == SYM_DATA) {
        parse_variable_operand(c, v, symbol);
    } else if (symbol && (symbol->kind == SYM_PROC || symbol->kind == SYM_MENU)) {
        set_call_result(v, compile_proc_call(c, *symbol), CALL_RESULT_LENGTH);
    } else if (const BuiltinCommand* row = symbol ? nullptr : builtin_lookup(current_name(c.lex), c.lex.systemMode)) {
        // A built-in's own result length is used only for a string result; set_call_result ignores
        // the length for other types.
        set_call_result(v, compile_builtin_call(c, *row), row->resultType == T_STRING ? row->resultLength : CALL_RESULT_LENGTH);
    } else {
        // A symbol of another kind, such as a label, is an invalid use; a name with no symbol at
        // all is undefined.
        report_here(c.session, symbol ? Msg::INVALID_USE : Msg::UNDEFINED_SYMBOL, {c.lex.current.text});
        next_token(c.lex);
        fail_operand(c, v);
    }
}

// string_literal: a character constant (one character in code) or a string constant
void parse_string_literal(Compiler& c, ExprValue& v) {
    // The text is copied before next_token replaces the current token.
    const std::string text = c.lex.current.text.str();
    bool code = in_code(c);
    if (code && text.size() == 1) {
        // The cast through unsigned char makes a byte above 127 give a value from 128 to 255
        // instead of a negative one.
        std::int32_t value = static_cast<unsigned char>(text[0]);
        emit_load_int(c.code, value);
        set_int_constant(v, value, T_CHAR);
        v.length = 1;
    } else {
        emit_load_string(c.code, text, code);
        v.type = T_STRING;
        v.constant = true;
        v.text = text;
        v.length = static_cast<std::int32_t>(text.size());
    }
    next_token(c.lex);
}

// defined_operand: defined '(' name ')' (in the condition of an #if directive)
void parse_defined(Compiler& c, ExprValue& v) {
    next_token(c.lex);
    expect_punctuation(c, TK_LPAREN);
    std::int32_t found = sym_lookup_unmarked(c.syms, current_name(c.lex)) != nullptr;
    next_token(c.lex);
    expect_punctuation(c, TK_RPAREN);
    emit_load_int(c.code, found);
    set_int_constant(v, found, T_BOOL);
}

// key_operand: '<' key '>', the key's code as an integer constant
void parse_key_operand(Compiler& c, ExprValue& v) {
    int code = 0;
    // key_literal_value has already reported the unknown key and moved past it.
    if (!key_literal_value(c, code)) {
        fail_operand(c, v);
        return;
    }
    emit_load_int(c.code, code);
    set_int_constant(v, code, T_INT);
}

// parenthesized: '(' expression ')'
void parse_parenthesized(Compiler& c, ExprValue& v) {
    next_token(c.lex);
    parse_expression(c, v);
    expect_punctuation(c, TK_RPAREN);
}

// number: an integer constant, boolean when it is 0 or 1
void parse_number(Compiler& c, ExprValue& v) {
    std::int32_t value = c.lex.current.value;
    emit_load_int(c.code, value);
    // 0 and 1 are typed boolean so they can stand as truth values; for example, 2 stays an
    // integer.
    set_int_constant(v, value, value == 0 || value == 1 ? T_BOOL : T_INT);
    next_token(c.lex);
}

}  // namespace

void parse_operand(Compiler& c, ExprValue& v) {
    // The guard counts this operand's nesting, so deeply nested unary or parenthesized operands
    // end in a fatal error.
    NestingGuard guard(c);
    // The operand's starting code offset is recorded, which reemit_constant later uses to rewrite
    // a constant's load.
    restart_value(v, c.code.size);
    c.parse.inTemp = 0;
    switch (c.lex.current.code) {
        case TK_TILDE: case TK_NOT: case TK_MINUS: case TK_PLUS: parse_unary(c, v); break;
        case TK_IDENT: parse_identifier_operand(c, v); break;
        case TK_LPAREN: parse_parenthesized(c, v); break;
        case TK_NUMBER: parse_number(c, v); break;
        case TK_STRING_LIT: parse_string_literal(c, v); break;
        case TK_DEFINED: parse_defined(c, v); break;
        case TK_CFGINT: case TK_CFGSTR:
            // Configuration values are operands only in system sources; elsewhere they are
            // reported as unknown operands.
            if (c.lex.systemMode) parse_value_function(c, v);
            else report_here(c.session, Msg::UNKNOWN_OPERAND, {c.lex.current.text}), fail_operand(c, v);
            break;
        case TK_LT: case TK_LE: case TK_KEY: parse_key_operand(c, v); break;
        case TK_ABS: case TK_ASC: case TK_CHR: case TK_LENGTH: case TK_IIF: case TK_MAX: case TK_MIN: case TK_STR:
        case TK_SIZEOF: case TK_KEYNAME: case TK_COLOR: case TK_CHRSET: case TK_TABSET:
            parse_value_function(c, v);
            break;
        default:
            report_here(c.session, Msg::UNKNOWN_OPERAND, {c.lex.current.text});
            fail_operand(c, v);
    }
}

Symbol* find_variable(Compiler& c) {
    Symbol* symbol = c.lex.current.code == TK_IDENT ? resolve_member(c, sym_lookup(c.syms, current_name(c.lex))) : nullptr;
    if (symbol && symbol->kind == SYM_DATA) return symbol;
    // The name is reported but not consumed; after a register record, the token is on the member's
    // name.
    report_here(c.session, Msg::VARIABLE_NOT_FOUND, {c.lex.current.text});
    return nullptr;
}

Symbol* find_assignable_variable(Compiler& c) {
    Symbol* symbol = find_variable(c);
    // A constant is found but is rejected as a target of assignment.
    if (!symbol || !(symbol->flags & SF_CONST)) return symbol;
    report_here(c.session, Msg::CONSTANT_NOT_ALLOWED);
    return nullptr;
}

Symbol* expect_string_variable(Compiler& c) { return expect_class_variable(c, is_stringish, "String variable"); }

Symbol* expect_integer_variable(Compiler& c) { return expect_class_variable(c, is_numeric, "Integer variable"); }
