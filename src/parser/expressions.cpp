/*
 * Compiles expressions by precedence climbing over a table indexed by token code, emitting code
 * while it parses. parse_expression reads an operand and then binary steps. Each step goes to a
 * membership test, a string operator or a numeric operator, and parse_operand_above gathers only
 * tighter-binding operators into the right side. Apart from and/or, the left value is pushed while
 * the right one is compiled. When both sides are constant, the code is cut back to ExprValue.start
 * and replaced by the folded value. and/or become conditional jumps fixed up in the context's jump
 * table.
 */
#include "parser/expressions.h"

#include <array>
#include <cstdint>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/parser.h"

namespace {

// What an operator token can be.
enum OperatorFlag { OPF_UNARY = 1, OPF_BINARY = 2, OPF_BOOLEAN = 4 };

// One operator: its token, flags, precedence level (smaller binds tighter), integer and string opcodes.
struct OperatorInfo {
    int token;
    int flags;
    int level;
    int opcode;
    // Only the comparison rows set this. emit_comparison uses it when both sides are strings.
    int stringOpcode = 0;
};

// The operators by token code; the codes below 27 that are not operators have empty rows.
constexpr OperatorInfo OPERATORS[] = {
    {TK_INVALID, 0, 0, 0},
    {TK_IDENT, 0, 0, 0},
    {TK_LBRACKET, 0, 1, 0},
    {TK_LPAREN, 0, 1, 0},
    {TK_TILDE, OPF_UNARY, 2, OP_BITNOT},
    {TK_NOT, OPF_UNARY | OPF_BOOLEAN, 2, OP_NOT},
    {TK_MOD, OPF_BINARY, 3, OP_MOD},
    {TK_SLASH, OPF_BINARY, 3, OP_DIV},
    {TK_STAR, OPF_BINARY, 3, OP_MUL},
    {TK_MINUS, OPF_UNARY | OPF_BINARY, 5, OP_SUB},
    {TK_PLUS, OPF_UNARY | OPF_BINARY, 5, OP_ADD},
    {TK_SHR, OPF_BINARY, 6, OP_SHR},
    {TK_SHL, OPF_BINARY, 6, OP_SHL},
    {TK_GT, OPF_BINARY | OPF_BOOLEAN, 7, OP_IGT, OP_SGT},
    {TK_GE, OPF_BINARY | OPF_BOOLEAN, 7, OP_IGE, OP_SGE},
    {TK_LE, OPF_BINARY | OPF_BOOLEAN, 7, OP_ILE, OP_SLE},
    {TK_LT, OPF_BINARY | OPF_BOOLEAN, 7, OP_ILT, OP_SLT},
    {TK_NE, OPF_BINARY | OPF_BOOLEAN, 8, OP_INE, OP_SNE},
    {TK_EQEQ, OPF_BINARY | OPF_BOOLEAN, 8, OP_IEQ, OP_SEQ},
    {TK_AMP, OPF_BINARY, 9, OP_BITAND},
    {TK_CARET, OPF_BINARY, 10, OP_BITXOR},
    {TK_BAR, OPF_BINARY, 11, OP_BITOR},
    {TK_IN, OPF_BINARY, 12, 0},
    {TK_AND, OPF_BINARY | OPF_BOOLEAN, 13, 0},
    {TK_OR, OPF_BINARY | OPF_BOOLEAN, 14, 0},
    {TK_ASSIGN, OPF_BINARY, 15, 0},
    {TK_COMMA, 0, 16, 0},
};

// Whether every row sits at the index of its token.
constexpr bool rows_in_order() {
    // Together with the static_assert below, a row out of place becomes a compile error, and
    // operator_of depends on this to index by token code.
    for (std::size_t i = 0; i < std::size(OPERATORS); ++i)
        if (OPERATORS[i].token != static_cast<int>(i)) return false;
    return true;
}
static_assert(rows_in_order());

// The row of a token, or nullptr when the token is no operator.
const OperatorInfo* operator_of(int token) {
    // Because every row sits at its token code, a lookup is just a bounds check and an index.
    if (token < 0 || token >= static_cast<int>(std::size(OPERATORS))) return nullptr;
    return &OPERATORS[token];
}

// Whether a token is a binary operator.
bool is_binary(int token) {
    const OperatorInfo* info = operator_of(token);
    return info && (info->flags & OPF_BINARY);
}

// The precedence level of a token (0 for tokens that are no operators).
int level_of(int token) {
    const OperatorInfo* info = operator_of(token);
    return info ? info->level : 0;
}

// Whether a type error should be reported: a failed operand (type 0) was reported already.
bool mismatched(int type, bool (*wanted)(int)) { return type != 0 && !wanted(type); }

// The value of a 32-bit shift count: modulo 32, and 0 for a count above 32.
int shift_count(std::int32_t count) { return count > 32 ? 0 : count & 31; }

// An operator as a binary operation keeps it: its token code and where it stands.
struct OperatorToken {
    int code;
    SourcePlace place;
};

// Reports a diagnostic at an operator's token.
void report_at_token(Compiler& c, Msg id, const OperatorToken& at) {
    report_at(c.session, id, at.place.file, at.place.line, at.place.column);
}

// Truncating division and remainder with the sign of the dividend; 0 and warning 103 for a zero divisor.
std::int32_t fold_division(Compiler& c, const OperatorToken& at, std::int32_t a, std::int32_t b) {
    int op = at.code == TK_SLASH ? OP_DIV : OP_MOD;
    if (b == 0) {
        report_at_token(c, Msg::DIVISION_BY_ZERO, at);
        return 0;
    }
    // A divisor of -1 is handled through unsigned negation, so a / -1 never runs as a signed
    // division. The lowest int therefore stays itself, and the remainder is 0.
    if (b == -1) return op == OP_DIV ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)) : 0;
    return op == OP_DIV ? a / b : a % b;
}

// The compile-time value of a binary operator on two constants; 347 for one that cannot be folded.
std::int32_t fold(Compiler& c, const OperatorToken& at, std::int32_t a, std::int32_t b) {
    // Multiplication, addition, subtraction and left shift work on unsigned copies so that
    // overflow wraps. For example, the largest int plus 1 folds to the lowest int.
    auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    switch (at.code) {
        case TK_STAR: return static_cast<std::int32_t>(ua * ub);
        case TK_SLASH:
        case TK_MOD: return fold_division(c, at, a, b);
        case TK_PLUS: return static_cast<std::int32_t>(ua + ub);
        case TK_MINUS: return static_cast<std::int32_t>(ua - ub);
        // The count goes through shift_count. Example: b = 5 shifts by 5, while b = 32 and b = 40
        // both shift by 0.
        case TK_SHL: return static_cast<std::int32_t>(ua << shift_count(b));
        case TK_SHR: return a >> shift_count(b);
        case TK_LT: return a < b;
        case TK_GT: return a > b;
        case TK_LE: return a <= b;
        case TK_GE: return a >= b;
        case TK_EQEQ: return a == b;
        case TK_NE: return a != b;
        case TK_AMP: return a & b;
        case TK_CARET: return a ^ b;
        case TK_BAR: return a | b;
        // Folded and/or give 0 or 1 from the truth of both constants.
        case TK_AND: return a != 0 && b != 0;
        case TK_OR: return a != 0 || b != 0;
        default: report_at_token(c, Msg::INVALID_CONSTANT_OPERATOR, at); return 0;
    }
}

// Replaces a value's code by an integer constant.
void make_constant(Compiler& c, ExprValue& v, std::int32_t value, int type) {
    reemit_constant(c.code, v.start, value);
    v.type = type;
    v.constant = true;
    v.pending = false;
    v.value = value;
    v.length = 4;
}

// Emits the code of a numeric operator for two operands that are not both constant.
void emit_numeric_operator(Compiler& c, const OperatorToken& at, ExprValue& left, const ExprValue& right, std::int32_t label) {
    int token = at.code;
    const OperatorInfo& info = OPERATORS[token];
    // Operators flagged boolean give T_BOOL and the others T_INT. Some cases below override this.
    int type = (info.flags & OPF_BOOLEAN) ? T_BOOL : T_INT;
    left.pending = false;
    switch (token) {
        case TK_PLUS:
        case TK_MINUS:
            emit_add_sub(c.code, static_cast<Opcode>(info.opcode), right.start);
            break;
        case TK_NE:
            // When emit_int_equality returns true, the result keeps the left operand's type
            // instead of T_BOOL.
            if (emit_int_equality(c.code, OP_INE, right.start)) type = left.type;
            break;
        case TK_EQEQ:
            emit_int_equality(c.code, OP_IEQ, right.start);
            break;
        case TK_AND:
        case TK_OR:
            // The jump emitted before the right operand is placed here, so the right side is
            // skipped when the left one decides the result.
            fixup_place(jump_table(c), label, c.code.size);
            // If either side is T_INT, the result may not be 0/1. It is then marked pending, and
            // normalize_boolean adds TOBOOL before another operator uses it.
            left.pending = left.type == T_INT || right.type == T_INT;
            type = left.pending ? T_INT : T_BOOL;
            break;
        case TK_ASSIGN:
            report_at_token(c, Msg::INVALID_OPERATION, at);
            break;
        default:
            emit_opcode(c.code, info.opcode);
    }
    left.type = type;
    left.constant = false;
    left.length = 4;
}

// numeric_operator: left op right, with and/or as jumps and both constant sides folded.
void parse_numeric_operator(Compiler& c, ExprValue& left) {
    const OperatorToken at{c.lex.current.code, token_place(c.lex)};
    int token = at.code;
    bool logical = token == TK_AND || token == TK_OR;
    std::int32_t label = 0;
    // and/or emit their conditional jump instead of pushing the left value. Other operators first
    // make a pending left value 0/1 and then push it, so the operator finds it on the stack.
    if (logical) {
        label = emit_context_jump(c, token == TK_AND ? OP_JF : OP_JT, NEW_LABEL, false);
    } else {
        normalize_boolean(c, left);
        emit_push(c.code);
    }
    next_token(c.lex);
    ExprValue right;
    // Only operators that bind tighter join the right side. In a - b * c, b * c is taken, but in a
    // - b + c the + has an equal level and stops, so chains of one level group to the left.
    parse_operand_above(c, right, level_of(token));
    if (mismatched(right.type, is_numeric)) report_at_token(c, Msg::TYPE_MISMATCH, at);
    // With both sides constant, a logical operator's jump fixup is popped and the operand code is
    // replaced by the folded value. For example, 7 / 2 gives 3.
    if (left.constant && right.constant) {
        if (logical) fixup_pop(c.code, jump_table(c));
        std::int32_t value = fold(c, at, left.value, right.value);
        make_constant(c, left, value, (OPERATORS[token].flags & OPF_BOOLEAN) ? T_BOOL : T_INT);
        return;
    }
    if (!logical) normalize_boolean(c, right);
    emit_numeric_operator(c, at, left, right, label);
}

// One item of a membership list: equality, or a range test lo..hi; the left value is on the stack.
void parse_membership_item(Compiler& c, const ExprValue& left, std::int32_t slot) {
    ExprValue item;
    parse_operand_above(c, item, level_of(TK_IN));
    // A failed operand (type 0) on either side has been reported already and is not reported
    // again.
    if (left.type != 0 && item.type != 0 && type_class(item.type) != type_class(left.type))
        report_here(c.session, Msg::TYPE_MISMATCH);
    if (!test_next(c, TK_DOTDOT)) {
        emit_item_equality(c, left, item);
        return;
    }
    // For lo..hi the first test is not (left < lo), and a false result jumps to the end. Then left
    // is reloaded from its slot and not (hi < left) is tested. For 5 in 1..9 both tests give 1,
    // while 5 in 6..9 fails at the first test.
    emit_comparison(c, TK_LT, left, item);
    emit_opcode(c.code, OP_NOT);
    std::int32_t failure = emit_context_jump(c, OP_JF, NEW_LABEL, false);
    ExprValue high;
    parse_operand_above(c, high, level_of(TK_IN));
    emit_push(c.code);
    // Describes left as it is reloaded into the accumulator from the current offset, so
    // emit_comparison can convert it from here.
    ExprValue reloaded{c.code.size, left.type, false, false, left.length, 0, {}};
    emit_load_slot(c.code, false, slot);
    emit_comparison(c, TK_LT, high, reloaded);
    emit_opcode(c.code, OP_NOT);
    fixup_place(jump_table(c), failure, c.code.size);
}

// membership: left in item {',' item}, item: expression ['..' expression]
void parse_membership(Compiler& c, ExprValue& left) {
    normalize_boolean(c, left);
    std::int32_t saved = 0;
    // Left is stored in a slot kept across statement releases, because every item needs it again.
    // The temp base is restored once the list ends.
    std::int32_t slot = reserve_temp_slot(c, saved);
    emit_store_variable(c.code, false, slot, false);
    std::int32_t end = NEW_LABEL;
    // Each item pushes left and then tests it. After a comma, a true result takes OP_JT to a label
    // chained through all items, and otherwise left is reloaded for the next item. So x in 1, 3 is
    // done as soon as x == 1.
    do {
        emit_push(c.code);
        next_token(c.lex);
        parse_membership_item(c, left, slot);
        if (c.lex.current.code != TK_COMMA) break;
        end = emit_context_jump(c, OP_JT, end, false);
        emit_load_slot(c.code, false, slot);
    } while (true);
    // With a single item no jump was emitted, and end is still NEW_LABEL.
    if (end != NEW_LABEL) fixup_place(jump_table(c), end, c.code.size);
    restore_temp_base(c, saved);
    left.type = T_BOOL;
    left.constant = false;
    left.pending = false;
    left.length = 4;
}

// binary_step: op operand { tighter_op operand }, applied to the value compiled so far
void parse_binary_step(Compiler& c, ExprValue& left) {
    int token = c.lex.current.code;
    // Any binary operator sets this mark, and parse_condition reports an expression that ends with
    // it unset.
    c.parse.comparisonMark = true;
    if (token == TK_IN) parse_membership(c, left);
    else if (is_stringish(left.type)) parse_string_operator(c, left, token);
    else parse_numeric_operator(c, left);
}

}  // namespace

void emit_comparison(Compiler& c, int op, const ExprValue& left, ExprValue& right) {
    const OperatorInfo& info = OPERATORS[op];
    bool strings = is_stringish(left.type) && is_stringish(right.type);
    // Numeric operands, or two characters, use the integer opcode. Otherwise the right value is
    // made a string in the accumulator. A character on the left is swapped into the accumulator,
    // converted and swapped back.
    if (!strings || (left.type == T_CHAR && right.type == T_CHAR)) {
        emit_opcode(c.code, info.opcode);
        return;
    }
    to_string(c, right);
    if (left.type == T_CHAR) {
        emit_opcode(c.code, OP_SWAP);
        ExprValue moved = left;
        // The start moves to the current offset so that the conversion acts on code from here on,
        // not on left's code emitted earlier.
        moved.start = c.code.size;
        to_string(c, moved);
        emit_opcode(c.code, OP_SWAP);
    }
    emit_opcode(c.code, info.stringOpcode);
}

void emit_item_equality(Compiler& c, const ExprValue& left, ExprValue& item) {
    // Example: a character variable against the item "a" compares as characters, so the left value
    // is not converted to a string.
    if (left.type == T_CHAR && item.type == T_STRING && item.constant && item.text.size() == 1) to_character(c, item);
    emit_comparison(c, TK_EQEQ, left, item);
}

void normalize_boolean(Compiler& c, ExprValue& v) {
    if (!v.pending) return;
    emit_opcode(c.code, OP_TOBOOL);
    v.pending = false;
}

void parse_operand_above(Compiler& c, ExprValue& v, int level) {
    parse_operand(c, v);
    while (is_binary(c.lex.current.code) && level_of(c.lex.current.code) < level) parse_binary_step(c, v);
}

int parse_expression(Compiler& c, ExprValue& v) {
    // The outer inTemp is saved and zeroed for this expression, then put back at the end, so a
    // nested expression leaves the caller's value as it was.
    int savedInTemp = c.parse.inTemp;
    c.parse.inTemp = 0;
    c.parse.comparisonMark = true;
    v.pending = false;
    parse_operand(c, v);
    while (is_binary(c.lex.current.code)) parse_binary_step(c, v);
    c.parse.inTemp = savedInTemp;
    return v.type;
}

int parse_numeric_expression(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    parse_expression(c, v);
    if (mismatched(v.type, is_numeric)) report_at(c.session, Msg::NUMERIC_EXPRESSION_EXPECTED, start);
    return v.type;
}

std::int32_t parse_constant_expression(Compiler& c) {
    Token start = c.lex.current;
    ExprValue v;
    parse_numeric_expression(c, v);
    // Fixups inside the cut range are disabled and the code is cut back to v.start, so only the
    // value survives. A non-constant expression gives 0 after the report.
    if (!v.constant) report_at(c.session, Msg::CONSTANT_EXPRESSION_EXPECTED, start.place());
    fixup_disable(jump_table(c), v.start - 1, c.code.size + 1);
    code_cut(c.code, v.start);
    return v.constant ? v.value : 0;
}

std::int32_t parse_string_length(Compiler& c) {
    const SourcePlace start = token_place(c.lex);
    std::int32_t length = parse_constant_expression(c);
    // An out-of-range length is reported but still returned as it is.
    if (length < 0 || length > 255) report_at(c.session, Msg::INVALID_STRING_LENGTH, start);
    return length;
}

std::int32_t parse_string_expression(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    parse_expression(c, v);
    if (mismatched(v.type, is_stringish)) report_at(c.session, Msg::TYPE_MISMATCH, start);
    to_string(c, v);
    return v.length;
}

std::int32_t parse_constant_string(Compiler& c, std::string& text) {
    const SourcePlace start = token_place(c.lex);
    ExprValue v;
    parse_string_expression(c, v);
    if (!v.constant) report_at(c.session, Msg::CONSTANT_STRING_REQUIRED, start);
    // A non-constant expression gives empty text and length 0. Its code stays emitted.
    text = v.constant ? v.text : std::string();
    return static_cast<std::int32_t>(text.size());
}

std::int32_t parse_constant_string_copy(Compiler& c, std::string& text) {
    // The start is taken before parsing, so the cut removes the string's whole code.
    std::int32_t start = c.code.size;
    std::int32_t length = parse_constant_string(c, text);
    fixup_disable(jump_table(c), start - 1, c.code.size + 1);
    code_cut(c.code, start);
    return length;
}

void parse_character_expression(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    parse_expression(c, v);
    if (mismatched(v.type, is_stringish)) report_at(c.session, Msg::TYPE_MISMATCH, start);
    to_character(c, v);
}

int parse_string_or_numeric(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    parse_expression(c, v);
    if (v.type != 0 && !is_numeric(v.type) && !is_stringish(v.type))
        report_at(c.session, Msg::EXPRESSION_EXPECTED, start);
    // A character value becomes a string here, while numeric values go through to_string as they
    // are.
    to_string(c, v);
    return v.type;
}

void parse_condition(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    parse_numeric_expression(c, v);
    // The check relies on comparisonMark as left by parse_expression and the binary steps it ran.
    if (!c.parse.comparisonMark) report_at(c.session, Msg::COMPARISON_REQUIRED, start);
}
