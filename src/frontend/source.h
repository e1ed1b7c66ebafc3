// Source file names and the include stack that hands out source characters one at a time.
#pragma once
#include <string>

struct Lexer;

constexpr int END_OF_FILE = 256;
// The most bytes of a source the read buffer takes at a time.
constexpr int READ_BLOCK_SIZE = 16383;

// Pushes a source file (or a text held in memory under its name) on the include stack and reads its first
// character; false when it could not be opened.
bool open_source(Lexer& lex, const std::string& name, int file, int line, int column);
// Advances to the next source character (256 at the end of the main source).
void next_char(Lexer& lex);
// Consumes one line end (CR, LF or CR LF) at the current character.
void take_line_end(Lexer& lex);
// Reads the rest of a line, at most size-1 characters, and consumes its line end.
std::string read_line(Lexer& lex, std::size_t size);
