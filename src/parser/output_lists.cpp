#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/calls.h"
#include "parser/expressions.h"
#include "parser/parser.h"

namespace {

// The capacity of the temporary that a list of several items is joined in.
constexpr std::int32_t JOIN_CAPACITY = 255;

// fill: character_expression, after the value so far is pushed
void compile_fill(Compiler& c) {
    emit_push(c.code);
    ExprValue fill;
    parse_character_expression(c, fill);
}

// number_item: expression [':' width [':' fill [':' base]]], formatted into text
void compile_number_item(Compiler& c, ExprValue& value) {
    normalize_boolean(c, value);
    emit_opcode(c.code, OP_PUSHLONG);
    ExprValue width;
    if (test_next(c, TK_COLON)) parse_numeric_expression(c, width);
    else emit_load_int(c.code, 0);
    if (test_next(c, TK_COLON)) {
        compile_fill(c);
        if (test_next(c, TK_COLON)) {
            emit_push(c.code);
            ExprValue base;
            parse_numeric_expression(c, base);
            emit_code(c.code, CODE_ITEM_BASE);
            emit_opcode(c.code, OP_POP);
        }
        emit_code(c.code, CODE_ITEM_FILL);
        emit_opcode(c.code, OP_POP);
    }
    emit_code(c.code, CODE_ITEM_INT);
}

// text_item: string_expression ':' width [':' fill], padded to the width
void compile_text_item(Compiler& c) {
    emit_opcode(c.code, OP_PUSHSTR);
    next_token(c.lex);
    ExprValue width;
    parse_numeric_expression(c, width);
    if (test_next(c, TK_COLON)) {
        compile_fill(c);
        emit_code(c.code, CODE_ITEM_FILL);
        emit_opcode(c.code, OP_POP);
    }
    emit_code(c.code, CODE_ITEM_STRING);
}

// output_item: number_item | text_item | string_expression (345 for a call without a result)
void compile_output_item(Compiler& c) {
    const SourcePlace start = token_place(c.lex);
    ExprValue value;
    int type = parse_string_or_numeric(c, value);
    if (type == T_NONE && !value.constant) report_at(c.session, Msg::EXPRESSION_EXPECTED, start);
    if (is_numeric(type)) compile_number_item(c, value);
    else if (c.lex.current.code == TK_COLON) compile_text_item(c);
}

// Appends one more item (or a blank) to the joined text, storing the first item into a temporary before the second.
void append_output_item(Compiler& c, bool& joined, bool blank) {
    if (!joined) {
        emit_push(c.code);
        alloc_temp(c, JOIN_CAPACITY);
        emit_opcode(c.code, OP_SWAP);
        emit_op_byte(c.code, OP_STSTR, JOIN_CAPACITY);
        joined = true;
    }
    emit_push(c.code);
    if (blank) emit_load_string(c.code, " ", in_code(c));
    else compile_output_item(c);
    emit_op_byte(c.code, OP_APPEND, JOIN_CAPACITY);
}

}  // namespace

void compile_output_list(Compiler& c) {
    compile_output_item(c);
    bool joined = false;
    while (c.lex.current.code == TK_COMMA || c.lex.current.code == TK_SEMICOLON) {
        bool blank = c.lex.current.code == TK_SEMICOLON;
        next_token(c.lex);
        if (blank) append_output_item(c, joined, true);
        append_output_item(c, joined, false);
    }
}
