// Expressions: operands, operators and their precedence, typing, constant folding and string temporaries.
#pragma once
#include <cstdint>
#include <string>

struct Compiler;
struct Symbol;

// One operand or sub-expression while it is compiled.
struct ExprValue {
    std::int32_t start = 0;  // code offset where its code begins; folding cuts back to it
    int type = 0;  // T_BOOL, T_INT, T_CHAR, T_STRING, or 0 after a failed operand
    bool pending = false;  // an and/or result that must be made 0/1 (TOBOOL) before another operator uses it
    bool constant = false;
    std::int32_t length = 0;  // characters of a string (declared length of a variable), 1 for a character
    std::int32_t value = 0;  // integer or character value of a constant
    std::string text;  // bytes of a constant string
};

// Starts a value afresh for an operand whose code begins at `start`, as a new ExprValue would (every field
// above), but the text keeps its room.
inline void restart_value(ExprValue& v, std::int32_t start) {
    v.start = start;
    v.type = 0;
    v.pending = v.constant = false;
    v.length = v.value = 0;
    v.text.clear();
}

// The temporary space as it was before an allocation, to undo it.
struct TempMark {
    std::int32_t size = 0;
    std::int32_t high = 0;
    std::int32_t last = 0;
    int inTemp = 0;
};

// expression: operand { binary_operator operand }; returns the type.
int parse_expression(Compiler& c, ExprValue& v);
// operand: { unary_operator } (variable | constant | literal | '(' expression ')' | ...)
void parse_operand(Compiler& c, ExprValue& v);
// The right-hand side of a binary operator of a level: an operand and the operators that bind tighter.
void parse_operand_above(Compiler& c, ExprValue& v, int level);
// numeric_expression: expression of the numeric class (336 otherwise); returns the type.
int parse_numeric_expression(Compiler& c, ExprValue& v);
// constant_expression: a numeric expression known at compile time; its code is removed.
std::int32_t parse_constant_expression(Compiler& c);
// string_length: constant_expression from 0 to 255.
std::int32_t parse_string_length(Compiler& c);
// string_expression: expression of the string class, a character made a string; returns the length.
std::int32_t parse_string_expression(Compiler& c, ExprValue& v);
// constant_string: a string expression known at compile time; its code stays. Returns the length.
std::int32_t parse_constant_string(Compiler& c, std::string& text);
// The same, with the code removed (names of libraries and entry points).
std::int32_t parse_constant_string_copy(Compiler& c, std::string& text);
// character_expression: expression of the string class made a character.
void parse_character_expression(Compiler& c, ExprValue& v);
// string_or_numeric: an expression of either class, a character made a string; returns the type.
int parse_string_or_numeric(Compiler& c, ExprValue& v);
// condition: numeric expression that is not an assignment (226).
void parse_condition(Compiler& c, ExprValue& v);
// Makes a TOBOOL-pending value a plain 0/1.
void normalize_boolean(Compiler& c, ExprValue& v);

// Makes a character value a string (a constant is replaced, a run-time one copied into a temporary).
void to_string(Compiler& c, ExprValue& v);
// Makes a string value a character (its first byte).
void to_character(Compiler& c, ExprValue& v);
// string_operator: concatenation with '+' or comparison, the left operand already compiled.
void parse_string_operator(Compiler& c, ExprValue& left, int op);
// Compares the value on the stack (left's type) with the value in the accumulator (right, just compiled).
void emit_comparison(Compiler& c, int op, const ExprValue& left, ExprValue& right);
// The equality test of a list item (`in`, `when`): a character against a one-character constant string
// compares as characters.
void emit_item_equality(Compiler& c, const ExprValue& left, ExprValue& item);

// The variable named by the current identifier (member access with '.'), left current; 318 otherwise.
Symbol* find_variable(Compiler& c);
// The same for an assignment target: a constant is 210.
Symbol* find_assignable_variable(Compiler& c);
// A string variable that is not a constant, consumed; "String variable expected" otherwise.
Symbol* expect_string_variable(Compiler& c);
// An integer variable that is not a constant, consumed; "Integer variable expected" otherwise.
Symbol* expect_integer_variable(Compiler& c);

// Reserves a temporary of n characters and loads its address; returns the state to undo it.
TempMark alloc_temp(Compiler& c, std::int32_t length);
// Returns the temporary space to the state before an allocation.
void undo_temp(Compiler& c, const TempMark& mark);
// Frees the temporaries of the statement just compiled (down to the base).
void release_statement_temps(Compiler& c);
// Empties the temporary space of a new code block.
void reset_block_temps(Compiler& c);
// Raises the temporary base over everything in use, so that statement releases keep it; returns the old base.
std::int32_t raise_temp_base(Compiler& c);
// Reserves a 4-byte frame slot that statement releases keep; returns its offset. The old base goes to `saved`.
std::int32_t reserve_temp_slot(Compiler& c, std::int32_t& saved);
// Lowers the temporary base back to a value returned by raise_temp_base or reserve_temp_slot.
void restore_temp_base(Compiler& c, std::int32_t saved);
