/*
 * Token-matching helpers that the parser calls wherever it expects something. expect_identifier,
 * expect_punctuation and expect_keyword advance only on a match; otherwise they report at the
 * current place and leave the token for recovery. The word matchers compare the token text
 * ignoring case. NestingGuard tracks parse depth for a scope, and read_color_attribute builds an
 * attribute value from colour words.
 */
#include "base/diagnostics.h"
#include "compiler.h"
#include "base/chars.h"
#include "frontend/lexer.h"
#include "parser/parser.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace {

// The colour words and their indices.
constexpr std::initializer_list<const char*> COLOR_WORDS = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};

}  // namespace

void report_expected(Compiler& c, const std::string& description) { report_here(c.session, Msg::EXPECTED, {description}); }

void expect_identifier(Compiler& c, const char* description) {
    if (c.lex.current.code == TK_IDENT) next_token(c.lex);
    else report_expected(c, std::string(description) + " identifier");
}

void expect_punctuation(Compiler& c, int code) {
    if (c.lex.current.code == code) next_token(c.lex);
    else report_expected(c, std::string("'") + punctuation_char(code) + "'");
}

void expect_keyword(Compiler& c, int code) {
    if (c.lex.current.code == code) {
        next_token(c.lex);
        return;
    }
    const Token& t = c.lex.current;
    // On a mismatch, a token that is some other keyword is reported by its text, and anything else
    // gets a generic message. An empty text never counts as a keyword.
    bool isKeyword = !t.text.empty() && classify_keyword(t.text.view(), c.lex.definedKeyword) != TK_IDENT;
    if (isKeyword) report_here(c.session, Msg::KEYWORD_EXPECTED, {t.text});
    else report_here(c.session, Msg::UNKNOWN_KEYWORD_INTERNAL);
}

Symbol* expect_typed_symbol(Compiler& c, int kind, const char* description) {
    Symbol* symbol = c.lex.current.code == TK_IDENT ? sym_lookup(c.syms, current_name(c.lex)) : nullptr;
    if (symbol == nullptr || symbol->kind != kind) {
        report_here(c.session, Msg::TYPE_EXPECTED, {description});
        return nullptr;
    }
    return symbol;
}

void expect_end(Compiler& c, const std::string& name) {
    int line = c.lex.current.line;
    expect_keyword(c, TK_END);
    // A name after end is checked only when it is an identifier on the same line as end. A wrong
    // name is reported but still consumed.
    if (c.lex.current.code != TK_IDENT || c.lex.current.line != line) return;
    if (!equal_nocase(c.lex.current.text, name)) report_here(c.session, Msg::IDENTIFIER_EXPECTED, {name});
    next_token(c.lex);
}

bool test_next(Compiler& c, int code) {
    if (c.lex.current.code != code) return false;
    next_token(c.lex);
    return true;
}

NestingGuard::NestingGuard(Compiler& compiler) : c(compiler) {
    // The increment stays even when the limit is passed, so the destructor's decrement always
    // balances it.
    if (++c.parse.nesting > NESTING_LIMIT) report_here(c.session, Msg::NESTING_TOO_DEEP, {NESTING_LIMIT});
}

NestingGuard::~NestingGuard() { --c.parse.nesting; }

int match_word(const Compiler& c, std::initializer_list<const char*> words) {
    int index = 0;
    for (const char* word : words) {
        if (equal_nocase(c.lex.current.text, word)) return index;
        ++index;
    }
    return -1;
}

int match_word_required(Compiler& c, std::initializer_list<const char*> words) {
    int index = match_word(c, words);
    if (index < 0) {
        report_here(c.session, Msg::UNDEFINED_SYMBOL, {c.lex.current.text});
        // An unknown word is reported and falls back to index 0. The token is consumed either way,
        // so the caller keeps going.
        index = 0;
    }
    next_token(c.lex);
    return index;
}

bool test_word(Compiler& c, const char* word) {
    if (!equal_nocase(c.lex.current.text, word)) return false;
    next_token(c.lex);
    return true;
}

int read_color_attribute(Compiler& c) {
    int value = 0;
    // Only one of blink or intense is taken, because || stops at the first match. Example: "bright
    // red on blue" gives 0x08, plus 4 for red, plus blue's index 1 shifted left by 4, which is
    // 0x1C.
    if (test_word(c, "blink") || test_word(c, "intense")) value |= 0x80;
    if (test_word(c, "bright")) value |= 0x08;
    value += match_word_required(c, COLOR_WORDS);
    if (test_word(c, "on")) value += match_word_required(c, COLOR_WORDS) << 4;
    return value;
}
