// Key literals read from the tokens: a key, the keys that begin a key line, a key as an operand.
#pragma once
#include "symbols/keys.h"

struct Compiler;

// Reads the key literal that starts at the current token (a key-literal, '<' or '<=' token), reporting
// unknown keys; on success the token stays on the literal, on failure the next token is current.
bool read_key(Compiler& c, KeyCode& code);
// Reads the one or two keys that begin a key definition line; the second is 0 when absent. Afterwards the
// token after the line's last key is current.
bool read_key_sequence(Compiler& c, KeyCode& first, KeyCode& second);
// Whether a token code can start a key literal.
bool starts_key(int tokenCode);

// A key literal in an expression: reads it at the current token and moves past it; false (code KEY_INVALID)
// when the key is unknown, the error already reported and the token after the literal current.
bool key_literal_value(Compiler& c, int& code);
