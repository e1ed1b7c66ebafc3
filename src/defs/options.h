// The `name = value` options that open menus and help definitions.
#pragma once

struct Lexer;

// Whether a token can begin an option (the keywords keydef and proc name options of menus).
bool begins_option(int code);
// Passes over the value of a rejected option: '=' and the rest of its line.
void skip_option_value(Lexer& lex);
