// The lexer's face: the current token and the flags the preprocessor sets.
#pragma once
#include <cstdint>
#include <string>

struct Compiler;

// A token: its text, code, value and the position of its first character.
struct Token {
    std::string text;
    int code = 0;
    std::int32_t value = 0;
    int file = 0;
    int line = 0;
    int column = 0;
    int debugFile = 0;
};

// The lexer's state: current and saved token, and the preprocessor's flags.
struct LexState {
    Token current;
    Token saved;
    int pending = 0;
    bool skipping = false;
    bool reportUnknown = true;
};
