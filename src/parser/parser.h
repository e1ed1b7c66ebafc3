// The parser's face: declaration state, code blocks, and the token expectations every construct uses.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

struct Compiler;
struct FixupTable;
struct Symbol;
enum Opcode : std::uint8_t;

// The deepest nesting of operands and statement lists; deeper source is a fatal error, not a stack overflow.
constexpr int NESTING_LIMIT = 256;

// Whether a code block is being compiled: a string literal is loaded as code, a one-character literal is a character.
bool in_code(const Compiler& c);
// The table that takes the jumps of the declaration context: the program's at global level, else the block's.
FixupTable& jump_table(Compiler& c);
// Emits a jump into the declaration context's table, plain while plain jumps are on; returns its destination.
std::int32_t emit_context_jump(Compiler& c, Opcode op, std::int32_t destination, bool allowInversion);

// Counts one level of nesting for the lifetime of the guard.
struct NestingGuard {
    Compiler& c;
    explicit NestingGuard(Compiler& compiler);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Error 336 "%s expected" with a description.
void report_expected(Compiler& c, const std::string& description);
// Consumes an identifier, or reports "<description> identifier expected".
void expect_identifier(Compiler& c, const char* description);
// Consumes a punctuation token of the given code, or reports it expected between quotes.
void expect_punctuation(Compiler& c, int code);
// Consumes a keyword token of the given code, or reports it expected (the token stays).
void expect_keyword(Compiler& c, int code);
// Looks the current identifier up as a symbol of a kind, reporting "'<description>' type expected".
Symbol* expect_typed_symbol(Compiler& c, int kind, const char* description);
// Requires `end`, optionally followed on the same line by the declared name.
void expect_end(Compiler& c, const std::string& name);
// Consumes the current token when it has the code; returns whether it did.
bool test_next(Compiler& c, int code);

// The index of the first word of a list equal to the current token's text, or -1.
int match_word(const Compiler& c, std::initializer_list<const char*> words);
// The same, reporting an undefined symbol (taken as 0) when no word matches; always advances.
int match_word_required(Compiler& c, std::initializer_list<const char*> words);
// Consumes the current token when its text is the word; returns whether it was.
bool test_word(Compiler& c, const char* word);
// Reads a colour attribute: [blink|intense] [bright] colour [on colour].
int read_color_attribute(Compiler& c);
