// The parser's face: declaration state, code blocks, and the token expectations every construct uses.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

struct Compiler;
struct Symbol;

// The state of one code block: where it starts and what its frame holds.
struct BlockState {
    std::int32_t start = 0;
    std::int32_t paramSize = 0;
    std::int32_t localSize = 0;
    std::int32_t tempBase = 0;
    std::int32_t tempSize = 0;
    std::int32_t tempHigh = 0;
    std::int32_t codeSize = 0;
    std::int32_t tempLast = 0;  // frame offset of the latest temporary
};

// Where `break` and `continue` of the innermost loop go.
struct LoopContext {
    std::int32_t breakLabel = 0;  // label id of the loop's end, 0 outside every loop
    std::int32_t continueLabel = 0;  // label id of a forward continue target, 0 when none
    int continueMarker = -1;  // block-table entry of a backward continue target, -1 when none
};

// What the declaration parsers share across one compilation.
struct ParseState {
    bool external = false;  // a dll or binary block: headers only, external passing kinds
    bool cForm = true;  // the procedure being declared uses the C calling form
    bool codeBlockCompiled = false;  // any code block (procedure or key assignment) was opened
    bool keyAssignmentCompiled = false;
    BlockState block;
    LoopContext loop;
    bool exitMark = false;  // a break, goto, halt or return was compiled (read by `loop`)
    int inTemp = 0;  // capacity of the temporary holding the string value just compiled, 0 when none
    bool comparisonMark = false;  // set by each expression start and binary operator, cleared by an assignment
    int resultType = 0;  // result type of the procedure compiled last, for `return`
    std::int32_t globalDataSize = 0;  // bytes of global variables, for the map file
    int nesting = 0;  // operands and statement lists being compiled, one inside the other
};

// The deepest nesting of operands and statement lists; deeper source is a fatal error, not a stack overflow.
constexpr int NESTING_LIMIT = 256;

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
