// The lexer: source characters become tokens; raw text on request for `$` lines and key literals.
#pragma once
#include <cstdint>
#include <string>

struct Compiler;

// Every code a token carries.
enum TokenCode {
    TK_INVALID = 0,
    TK_IDENT = 1,
    TK_LBRACKET = 2,
    TK_LPAREN = 3,
    TK_TILDE = 4,
    TK_NOT = 5,
    TK_MOD = 6,
    TK_SLASH = 7,
    TK_STAR = 8,
    TK_MINUS = 9,
    TK_PLUS = 10,
    TK_SHR = 11,
    TK_SHL = 12,
    TK_GT = 13,
    TK_GE = 14,
    TK_LE = 15,
    TK_LT = 16,
    TK_NE = 17,
    TK_EQEQ = 18,
    TK_AMP = 19,
    TK_CARET = 20,
    TK_BAR = 21,
    TK_IN = 22,
    TK_AND = 23,
    TK_OR = 24,
    TK_ASSIGN = 25,
    TK_COMMA = 26,
    TK_BY = 28, TK_DO, TK_IF, TK_ABS, TK_ASC, TK_CHR, TK_DLL, TK_END, TK_FOR, TK_IIF, TK_MAX, TK_MIN,
    TK_STR, TK_VAR, TK_CASE, TK_ELSE, TK_GOTO, TK_HALT, TK_LOOP, TK_MENU, TK_PROC, TK_WHEN, TK_BREAK,
    TK_COLOR, TK_ENDDO, TK_ENDIF, TK_UNTIL, TK_WHILE, TK_BINARY, TK_CFGINT, TK_CFGSTR, TK_CHRSET,
    TK_CMDMAP, TK_CONFIG, TK_ELSEIF, TK_ENDFOR, TK_KEYDEF, TK_LENGTH, TK_PUBLIC, TK_REPEAT, TK_RETURN,
    TK_SIZEOF, TK_STRING, TK_TABSET, TK_DATADEF, TK_ENDCASE, TK_ENDLOOP, TK_FORWARD, TK_HELPDEF,
    TK_INTEGER, TK_KEYNAME, TK_MENUBAR, TK_CONSTANT, TK_CONTINUE, TK_ENDWHILE, TK_REGISTER,
    TK_ENDCONFIG, TK_OTHERWISE, TK_PROTECTED,
    TK_DEFINED = 87,
    TK_EOF = 89,
    TK_COLON = 90,
    TK_SEMICOLON = 91,
    TK_KEY = 92,
    TK_STRING_LIT = 93,
    TK_NUMBER = 94,
    TK_RPAREN = 95,
    TK_RBRACKET = 96,
    TK_DOT = 98,
    TK_DOTDOT = 99,
    TK_DOLLAR = 100,
    TK_HASH = 102,
};
static_assert(TK_WHILE == 55 && TK_CMDMAP == 60 && TK_STRING == 70 && TK_FORWARD == 75 && TK_PROTECTED == 86);

constexpr std::size_t TOKEN_TEXT_LIMIT = 1024;

// A token: its text, code, value and the position of its first character.
struct Token {
    std::string text;
    int length = 0;  // characters of text; 0 for numbers
    int code = TK_INVALID;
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
    int openConditionals = 0;  // conditional sections open, counted across files
};

// Reads the next token into the current token and returns its code.
int next_token(Compiler& c);
// Reads a run of letters, digits and '_' into the token text, keeping at most `limit` characters.
void read_word(Compiler& c, std::size_t limit);
// Passes over the current character (unless it ends the line) and reads the raw rest of the line.
void read_text_line(Compiler& c);
// Reads the text of a key literal up to its closing '>'.
void read_key_literal(Compiler& c);
// The first source character whose class gives a token code by default, or 0 when none does.
char punctuation_char(int code);
