#include "parser/preprocessor.h"

#include <iterator>
#include <string_view>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/scoped_value.h"
#include "compiler.h"
#include "base/chars.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "parser/expressions.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/variables.h"
#include "symbols/vocabulary.h"

namespace {

// The directives, numbered by their place in DIRECTIVE_NAMES.
enum Directive {
    DIR_NONE = -1,
    DIR_INCLUDE,
    DIR_DEFINE,
    DIR_IFDEF,
    DIR_IFNDEF,
    DIR_IFEXIST,
    DIR_IFNEXIST,
    DIR_IF,
    DIR_ELSE,
    DIR_ENDIF,
    DIR_ERROR,
    DIR_WARNING,
    DIR_WARN,
    DIR_MESSAGE,
    DIR_COUNT,
};

// Directive names in look-up order.
constexpr std::string_view DIRECTIVE_NAMES[] = {
    "include", "define", "ifdef", "ifndef", "ifexist", "ifnexist", "if",
    "else",    "endif",  "error", "warning", "warn",   "message",
};
static_assert(std::size(DIRECTIVE_NAMES) == DIR_COUNT);

// The longest directive name read after '#'.
constexpr std::size_t DIRECTIVE_NAME_LIMIT = 64;

// The directive of a name in any letter case, or DIR_NONE.
Directive find_directive(std::string_view name) {
    for (int index = 0; index < DIR_COUNT; ++index)
        if (equal_nocase(name, DIRECTIVE_NAMES[index])) return static_cast<Directive>(index);
    return DIR_NONE;
}

// Whether a directive opens a conditional section.
bool opens_section(Directive directive) { return directive >= DIR_IFDEF && directive <= DIR_IF; }

// file_name: string | '[' string ']' (the bracketed name is taken in the main source's directory)
std::string read_file_name(Compiler& c) {
    bool bracketed = test_next(c, TK_LBRACKET);
    if (c.lex.current.code != TK_STRING_LIT) report_here(c.session, Msg::FILENAME_EXPECTED);
    std::string name = c.lex.current.text.str();
    if (!bracketed) return name;
    next_token(c.lex);
    if (c.lex.current.code != TK_RBRACKET) report_here(c.session, Msg::FILENAME_EXPECTED);
    return directory_of(c.session.options.sourceName) + name;
}

// include_directive: include file_name
void include_file(Compiler& c) {
    next_token(c.lex);
    const SourcePlace start = token_place(c.lex);
    std::string name = read_file_name(c);
    open_source(c.lex, name, start.file, start.line, start.column);
    next_token(c.lex);
}

// define_directive: define name (one-character string | constant_expression)
void define_constant(Compiler& c) {
    next_token(c.lex);
    declare_constant_value(c);
}

// Enters a conditional section: compiles it when the condition holds, else skips to its #else or #endif.
void enter_section(Compiler& c, const Token& hash, bool condition) {
    if (!condition) {
        skip_section(c, hash.line, hash.column, true);
        return;
    }
    next_token(c.lex);
    ++c.lex.openConditionals;
}

// ifdef_directive: (ifdef | ifndef) name ['.' member]
void test_symbol(Compiler& c, const Token& hash, bool wanted) {
    next_token(c.lex);
    bool found = sym_lookup_current(c, true) != nullptr;
    enter_section(c, hash, found == wanted);
}

// ifexist_directive: (ifexist | ifnexist) file_name
void test_file(Compiler& c, const Token& hash, bool wanted) {
    next_token(c.lex);
    enter_section(c, hash, file_exists(read_file_name(c)) == wanted);
}

// if_directive: if constant_expression (where defined '(' name ')' tests a symbol)
void test_condition(Compiler& c, const Token& hash) {
    c.lex.definedKeyword = true;
    next_token(c.lex);
    std::int32_t value = 0;
    {
        ScopedValue quiet(c.lex.reportUnknown, false);
        value = parse_constant_expression(c);
    }
    c.lex.definedKeyword = false;
    if (value != 0) ++c.lex.openConditionals;
    else skip_section(c, hash.line, hash.column, true);
}

// Closes the innermost open section; without one the directive is unmatched.
void close_section(Compiler& c, const Token& hash, Msg unmatched) {
    if (c.lex.openConditionals > 0) --c.lex.openConditionals;
    else report_at(c.session, unmatched, hash.file, hash.line, hash.column);
}

// else_directive: else (met while compiling: the rest of the section up to its #endif is skipped)
void skip_else(Compiler& c, const Token& hash) {
    skip_section(c, hash.line, hash.column, false);
    close_section(c, hash, Msg::NO_IF_DIRECTIVE);
}

// endif_directive: endif
void end_section(Compiler& c, const Token& hash) {
    close_section(c, hash, Msg::UNMATCHED_IF);
    next_token(c.lex);
}

// text_directive: (error | warn | message) token
void report_text(Compiler& c, Msg id) {
    next_token(c.lex);
    report_here(c.session, id, {c.lex.current.text});
    next_token(c.lex);
}

// Takes a directive met in skipped text, the current token being its name; returns the new nesting
// depth, 0 when the section ends at it.
int skipped_directive(Compiler& c, const Token& hash, int depth, bool stopAtElse) {
    Directive directive = find_directive(c.lex.current.text);
    if (opens_section(directive)) return depth + 1;
    if (directive == DIR_ELSE && stopAtElse && depth == 1) return 0;
    if (directive == DIR_ENDIF) {
        if (depth == 1) --c.lex.openConditionals;
        return depth - 1;
    }
    if (directive == DIR_NONE) report_at(c.session, Msg::UNKNOWN_DIRECTIVE, hash.place(), {c.lex.current.text});
    return depth;
}

// Passes over the tokens of a skipped section up to its end (or, with stopAtElse, its #else or #elseif).
void skip_to_section_end(Compiler& c, int line, int column, bool stopAtElse) {
    ++c.lex.openConditionals;
    for (int depth = 1; depth > 0;) {
        if (c.lex.current.code == TK_EOF) {
            const SourceReading& r = c.lex.reading;
            report_at(c.session, Msg::EOF_IN, r.fileNumber, r.line, r.column, {"'#if'", line, column});
            break;
        }
        if (c.lex.current.code != TK_HASH) {
            next_token(c.lex);
            continue;
        }
        Token hash = c.lex.current;
        if (next_token(c.lex) != TK_EOF) depth = skipped_directive(c, hash, depth, stopAtElse);
    }
}

}  // namespace

std::span<const std::string_view> directive_names() { return DIRECTIVE_NAMES; }

void do_directive(Compiler& c) {
    Token hash = c.lex.current;
    read_word(c.lex, DIRECTIVE_NAME_LIMIT);
    switch (find_directive(c.lex.current.text)) {
        case DIR_INCLUDE: include_file(c); break;
        case DIR_DEFINE: define_constant(c); break;
        case DIR_IFDEF: test_symbol(c, hash, true); break;
        case DIR_IFNDEF: test_symbol(c, hash, false); break;
        case DIR_IFEXIST: test_file(c, hash, true); break;
        case DIR_IFNEXIST: test_file(c, hash, false); break;
        case DIR_IF: test_condition(c, hash); break;
        case DIR_ELSE: skip_else(c, hash); break;
        case DIR_ENDIF: end_section(c, hash); break;
        case DIR_ERROR: report_text(c, Msg::ERROR_DIRECTIVE); break;
        case DIR_WARNING: set_warning_switch(c); break;
        case DIR_WARN: report_text(c, Msg::WARN_DIRECTIVE); break;
        case DIR_MESSAGE: report_text(c, Msg::MESSAGE_DIRECTIVE); break;
        default:
            report_at(c.session, Msg::UNKNOWN_DIRECTIVE_NOTE, hash.place(), {c.lex.current.text});
            break;
    }
}

void skip_section(Compiler& c, int line, int column, bool stopAtElse) {
    {
        ScopedValue skipping(c.lex.skipping, true);
        ScopedValue quiet(c.lex.reportUnknown, false);
        skip_to_section_end(c, line, column, stopAtElse);
    }
    next_token(c.lex);
}


void set_warning_switch(Compiler& c) {
    next_token(c.lex);
    int index = warning_switch_named(c.lex.current.text);
    if (index == 0) report_here(c.session, Msg::UNKNOWN_WARNING_PARAMETER, {c.lex.current.text});
    next_token(c.lex);
    std::int32_t value = parse_constant_expression(c);
    if (index != 0) set_warning_suppressed(c.session, index, value == 0);
}
