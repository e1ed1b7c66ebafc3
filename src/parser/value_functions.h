// Value functions and set constants: the keywords abs, asc, chr, length, iif, max, min, str, sizeof, keyname,
// color, chrset, tabset, cfgint and cfgstr, compiled by the parser itself and folded when their arguments allow.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parser/expressions.h"

struct Compiler;
struct ExprValue;

// The bytes of a character or tab set: bit i is bit (i mod 8) of byte (i div 8).
constexpr std::size_t SET_SIZE = 32;

// value_function: keyword '(' arguments ')', the keyword current; fills the operand's value. cfgint and cfgstr
// are handed over only in system sources.
void parse_value_function(Compiler& c, ExprValue& v);
// iif_statement: iif '(' condition ',' value ',' value ')', an expression whose value is not used
void parse_iif_statement(Compiler& c);

// Builds the set of a chrset text ('~' clears from a full set; items are characters with backslash escapes and
// ranges a-b); false when the text is invalid, the set then holding what was built before the fault.
bool character_set(std::string_view text, std::string& set);
// Builds the set of a tabset text (decimal numbers 1 to 255 separated by blanks); false as character_set.
bool tab_set(std::string_view text, std::string& set);
// The text of a number in a base from 2 to 36: signed in base 10, the 32 bits unsigned in the others.
std::string number_text(std::int32_t value, int base);
