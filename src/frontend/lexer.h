// The lexer: source characters become tokens; raw text on request for `$` lines and key literals.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/state.h"
#include "symbols/name_hash.h"
#include "symbols/token_codes.h"

// Reads the next token into the current token and returns its code.
int next_token(Lexer& lex);
// Reads a run of letters, digits and '_' into the token text, keeping at most `limit` characters.
void read_word(Lexer& lex, std::size_t limit);
// Passes over the current character (unless it ends the line) and reads the raw rest of the line.
void read_text_line(Lexer& lex);
// Where the current token began.
SourcePlace token_place(const Lexer& lex);
// The current token's text as a name to look up, with the hash the lexer made of it (a word's text only).
NameKey current_name(const Lexer& lex);
// Reads the text of a key literal (at most 1023 characters) up to its closing '>'.
void read_key_literal(Lexer& lex);
// Reports the current token as out of place: 346 for an invalid character, 326 at the end of the file, else 333.
void report_syntax_error(Lexer& lex);
// The first source character whose class gives a token code by default, or 0 when none does.
char punctuation_char(int code);
