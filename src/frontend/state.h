// The state records of the front end: the sources being read and the lexer's tokens.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "symbols/token_codes.h"

// The reading state of a source file, set aside while an included file is read.
struct SourceReading {
    std::vector<unsigned char> buffer;
    int nextPos = 0;
    int bufferCount = 0;
    bool lastBlock = false;
    int currentChar = 0;
    bool atEnd = false;
    int fileNumber = 0;
    int line = 0;
    int column = 0;
    bool lineStart = false;
    bool savedSystemMode = false;
};

// The reading state of the current source, the names of all opened sources and the system mode.
struct SourceState {
    SourceReading reading;
    std::vector<int> stack;  // slots of the open sources, the main source first
    std::vector<SourceReading> suspended;  // the reading states of the including sources
    std::map<std::string, std::string> texts;  // sources held in memory by full name, read instead of the disk
    bool systemMode = true;
    std::string editorBaseName = "kiteg32";
};

// Where a token began: what a construct keeps of its first token for reports after reading past it.
struct SourcePlace {
    int file = 0;
    int line = 0;
    int column = 0;
};

// A token: its text, code, value and the position of its first character.
struct Token {
    std::string text;
    int length = 0;  // characters of text; 0 for numbers
    int code = TK_INVALID;
    std::int32_t value = 0;
    int file = 0;
    int line = 0;
    int column = 0;
    int debugFile = 0;  // the debugger's number of the source file current when the token began
    std::uint32_t hash = 0;  // a word's letter-case-folded hash (fold_hash of text), for the name look-ups
    bool hashed = false;     // whether hash belongs to the text: set when a word is read, cleared by other text
};

// The lexer's state: the current token and the preprocessor's flags.
struct LexState {
    Token current;
    bool skipping = false;
    bool reportUnknown = true;
    int openConditionals = 0;  // conditional sections open, counted across files
};
