#include <algorithm>
#include <cstring>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/expressions.h"
#include "parser/parser.h"

namespace {

// The capacity of the temporaries that concatenations build their result in.
constexpr std::int32_t CONCAT_CAPACITY = 255;

// The bytes of a constant of the string class (a character counts as one byte).
std::string constant_text(const ExprValue& v) {
    return v.type == T_CHAR ? std::string(1, static_cast<char>(v.value)) : v.text;
}

// Replaces a value's code by a string constant.
void make_string_constant(Compiler& c, ExprValue& v, const std::string& text) {
    reemit_constant(c.code, v.start, text, in_code(c));
    v.type = T_STRING;
    v.constant = true;
    v.text = text;
    v.length = static_cast<std::int32_t>(text.size());
}

// Appends a constant's bytes to a constant of the string class; a string's literal grows in place, so each step
// costs what it adds, however long the string already is.
void append_constant(Compiler& c, ExprValue& left, const std::string& text) {
    if (left.type != T_STRING) return make_string_constant(c, left, constant_text(left) + text);
    const std::size_t kept = left.text.size();
    left.text += text;
    left.length = static_cast<std::int32_t>(left.text.size());
    reemit_extended_string(c.code, left.start, left.text, kept, in_code(c));
}

// Reports, at the operator, an operand that is not of the string class (a failed one was reported already).
void check_string_operand(Compiler& c, const ExprValue& v, const SourcePlace& at) {
    if (v.type != 0 && !is_stringish(v.type)) report_at(c.session, Msg::TYPE_MISMATCH, at);
}

// Orders two strings: bytes as unsigned over the shorter length, then the shorter one first.
int compare_bytes(const std::string& a, const std::string& b) {
    int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (order != 0) return order;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Whether a comparison operator holds for an ordering result.
bool comparison_holds(int token, int order) {
    switch (token) {
        case TK_LT: return order < 0;
        case TK_GT: return order > 0;
        case TK_LE: return order <= 0;
        case TK_GE: return order >= 0;
        case TK_EQEQ: return order == 0;
        default: return order != 0;
    }
}

// Whether a token compares two values (the six comparison tokens are consecutive).
bool is_comparison(int token) { return token >= TK_GT && token <= TK_EQEQ; }
static_assert(TK_GE == TK_GT + 1 && TK_LE == TK_GT + 2 && TK_LT == TK_GT + 3 && TK_NE == TK_GT + 4 && TK_EQEQ == TK_GT + 5);

// concatenation: left '+' operand {'+' operand}, built in a temporary of 255 characters
void parse_concatenation(Compiler& c, ExprValue& left) {
    while (c.lex.current.code == TK_PLUS) {
        const SourcePlace at = token_place(c.lex);
        emit_push(c.code);
        bool reuse = left.type == T_STRING && c.parse.inTemp == CONCAT_CAPACITY;
        TempMark mark;
        if (!reuse) {
            mark = alloc_temp(c, CONCAT_CAPACITY);
            emit_opcode(c.code, OP_SWAP);
            emit_op_byte(c.code, left.type == T_CHAR ? OP_STCHAR : OP_STSTR, CONCAT_CAPACITY);
            emit_push(c.code);
        }
        next_token(c.lex);
        ExprValue right;
        parse_operand(c, right);
        check_string_operand(c, right, at);
        if (left.constant && right.constant) {
            if (!reuse) undo_temp(c, mark);
            append_constant(c, left, constant_text(right));
            continue;
        }
        emit_op_byte(c.code, right.type == T_CHAR ? OP_APPENDCHAR : OP_APPEND, CONCAT_CAPACITY);
        left.type = T_STRING;
        left.constant = false;
        left.text.clear();
        left.length = CONCAT_CAPACITY;
        c.parse.inTemp = CONCAT_CAPACITY;
    }
}

// string_comparison: left compare_operator operand
void parse_string_comparison(Compiler& c, ExprValue& left, int token) {
    const SourcePlace at = token_place(c.lex);
    emit_push(c.code);
    next_token(c.lex);
    ExprValue right;
    parse_operand(c, right);
    check_string_operand(c, right, at);
    if (left.constant && right.constant) {
        std::int32_t holds = comparison_holds(token, compare_bytes(constant_text(left), constant_text(right)));
        reemit_constant(c.code, left.start, holds);
        left.constant = true;
        left.value = holds;
    } else {
        emit_comparison(c, token, left, right);
        left.constant = false;
    }
    left.type = T_BOOL;
    left.text.clear();
    left.length = 4;
}

// Reports an operator that strings do not have, then passes over it and its operand.
void skip_mismatched_operator(Compiler& c, ExprValue& left) {
    report_here(c.session, Msg::TYPE_MISMATCH);
    next_token(c.lex);
    ExprValue right;
    parse_operand(c, right);
    left.type = 0;
    left.constant = false;
}

}  // namespace

void parse_string_operator(Compiler& c, ExprValue& left, int op) {
    if (op == TK_PLUS) parse_concatenation(c, left);
    else if (is_comparison(op)) parse_string_comparison(c, left, op);
    else skip_mismatched_operator(c, left);
}

void to_string(Compiler& c, ExprValue& v) {
    if (v.type != T_CHAR) return;
    if (v.constant) {
        make_string_constant(c, v, constant_text(v));
        return;
    }
    emit_push(c.code);
    alloc_temp(c, 1);
    emit_opcode(c.code, OP_SWAP);
    emit_op_byte(c.code, OP_STCHAR, 1);
    v.type = T_STRING;
    v.length = 1;
}

void to_character(Compiler& c, ExprValue& v) {
    if (v.type != T_STRING) return;
    if (v.constant) {
        v.value = v.text.empty() ? 0 : static_cast<unsigned char>(v.text[0]);
        reemit_constant(c.code, v.start, v.value);
        v.text.clear();
    } else {
        emit_opcode(c.code, OP_INC);
        emit_opcode(c.code, OP_INC);
        emit_opcode(c.code, OP_LDBYTE);
    }
    v.type = T_CHAR;
    v.length = 1;
}
