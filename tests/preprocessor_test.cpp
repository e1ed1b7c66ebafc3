// Directives: conditional sections and their skipping, included files, defined constants, messages, switches.
#include <gtest/gtest.h>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "parser/preprocessor.h"
#include "parser/variables.h"
#include "support.h"

namespace {

// A compiler that runs a main source the way the top level does: directives are done, register
// declarations declared, and the text of every other token is collected.
struct Preprocessing : QuietCompiler {
    // Temporary directory that holds main.s and every file a case writes; `$DIR` in sources, file
    // texts and expected console text stands for its path.
    TempDir dir;
    // Text of each token that reaches step without being a directive or register declaration,
    // joined by single spaces in read order, e.g. "a c" when `#if 1` keeps a and c.
    std::string seen;
    std::vector<int> codes;
    // Set when a fatal error throws CompilerExit; the tokens and console output gathered up to
    // that point are kept.
    bool stopped = false;
    Preprocessing() : QuietCompiler(true) { code_init(c.code); }
    // Replaces every $DIR by the directory's name.
    std::string expand(std::string text) const {
        // Each pass replaces the first remaining `$DIR` (4 characters), so "'$DIR/a.s'" becomes
        // the quoted path inside the directory.
        for (std::size_t pos; (pos = text.find("$DIR")) != std::string::npos;) text.replace(pos, 4, dir.path.string());
        return text;
    }
    std::string write(const std::string& name, const std::string& text) const { return dir.write(name, expand(text)); }
    // Compiles main.s with that text up to its end or a fatal error.
    Preprocessing& run(const std::string& text) {
        // main.s lives in the temporary directory, so bracketed names such as ['inc.s'] are looked
        // up in that same directory.
        c.session.options.sourceName = write("main.s", text);
        try {
            open_source(c.lex, c.session.options.sourceName, 0, 0, 0);
            // next_token is called once before the loop so that current holds the first token;
            // each step either consumes its token or lets a directive consume it, and TK_EOF
            // arrives only after every included source has ended.
            for (next_token(c.lex); c.lex.current.code != TK_EOF;) step();
        } catch (const CompilerExit&) {
            // Fatal diagnostics leave by exception; catching it lets check_runs tell a stopped run
            // (open -1) from one that reached end of file.
            stopped = true;
        }
        return *this;
    }
    // One top-level step.
    void step() {
        // Directives, including whole skipped sections, are consumed by do_directive, so nothing
        // inside a skipped section is ever collected here.
        if (c.lex.current.code == TK_HASH) return do_directive(c);
        // Registers are declared so that `#ifdef r.ax` can look up their members.
        if (c.lex.current.code == TK_REGISTER) return declare_register(c);
        seen += (seen.empty() ? "" : " ") + c.lex.current.text.str();
        codes.push_back(c.lex.current.code);
        next_token(c.lex);
    }
};

// A source, the tokens compiled from it, the console, and the sections left open (-1: the run stopped).
struct Run {
    const char* source;
    const char* seen;
    const char* console;
    // Expected value of openConditionals after the run; -1 instead expects the run to have
    // stopped.
    int open;
};

// Runs each case in a fresh compiler, with files written beforehand.
void check_runs(std::initializer_list<Run> runs, std::initializer_list<std::pair<const char*, const char*>> files = {}) {
    for (const Run& run : runs) {
        // A fresh compiler for each case, so symbols, open sections, sources and files never carry
        // over between cases.
        Preprocessing p;
        for (const auto& [name, text] : files) p.write(name, text);
        p.run(run.source);
        EXPECT_EQ(p.seen, run.seen) << run.source;
        // The expected console text is expanded too, so messages that print file paths can be
        // compared.
        EXPECT_EQ(p.out, p.expand(run.console)) << run.source;
        EXPECT_EQ(p.stopped, run.open < 0) << run.source;
        // For a stopped run the count is compared with itself, so only the stopped flag is
        // checked.
        EXPECT_EQ(p.c.lex.openConditionals, run.open < 0 ? p.c.lex.openConditionals : run.open) << run.source;
    }
}

// A false #if skips up to the matching #else or #endif, together with any nested sections inside
// it. A second #else flips the state again ("b d"). Directive names ignore case. A taken section
// still open at end of file leaves the count at 1 with no diagnostic.
TEST(PreprocessorSections, NestingAndSkipping) {
    check_runs({
        {"#if 1\na\n#else\nb\n#endif\nc", "a c", "", 0},
        {"#if 0\na\n#else\nb\n#endif\nc", "b c", "", 0},
        {"#if 1\n#if 0\na\n#endif\nb\n#endif\nc", "b c", "", 0},
        {"#if 0\n#if 1\na\n#else\nb\n#endif\nc\n#else\nd\n#endif\ne", "d e", "", 0},
        {"#if 0\na\n#else\nb\n#else\nc\n#endif\nd", "b d", "", 0},
        {"#if 0\n#ifdef x\n#else\n#endif\n#ifndef x\n#ifexist 'x'\n#ifnexist 'x'\n#endif\n#endif\n#endif\n#else\na\n#endif", "a", "", 0},
        {"#IFDEF True\na\n#ElSe\nb\n#EndIf\nc", "a c", "", 0},
        {"#ifndef Nope\na\n#endif\n#ifndef WIN32\nb\n#endif\nc", "a c", "", 0},
        {"#if 1\na", "a", "", 1},
    });
}

// Skipped text is only scanned for a # that begins a line, possibly after blanks and with blanks
// before the name; strings, comments and malformed tokens in it are neither lexed nor reported.
TEST(PreprocessorSections, SkippedTextNeedNotBeValidSource) {
    check_runs({
        {"#ifdef Nope\n'open string\n0x1G ? _NOPE_ @ {\n<Ctrl\n  #   endif\nc", "c", "", 0},
        {"#if 0\n'#endif' /* #endif */ // #endif\n#endif\nc", "c", "", 0},
        {"#if 0\n#include 'nope.s'\n#error 'x'\n#define 1 2\n#warning x\n#warn\n#message\n#endif\nc", "c", "", 0},
        {"#if 1\na\n#else\n_NOPE_ ?\n#endif", "a", "", 0},
    });
}

// Tokens after a section ends are lexed normally, and their errors give their true line and
// column.
TEST(PreprocessorSections, TokensAroundSectionsAreReadNormally) {
    check_runs({
        {"#if 0\n#endif\n'open\n", "", "Error   2330  (3,1)      String not terminated\n", -1},
        {"#if 1\n#else\n#endif\n'open\n", "", "Error   2330  (4,1)      String not terminated\n", -1},
        {"#if 0\n#else\n'open\n", "", "Error   2330  (3,1)      String not terminated\n", -1},
        {"#ifdef True\n_NOPE_\n#endif", "_NOPE_", "Error   2203  (2,1)      Unknown keyword '_NOPE_'\n", 0},
        {"#ifdef Nope\n#endif\n_NOPE_", "_NOPE_", "Error   2203  (3,1)      Unknown keyword '_NOPE_'\n", 0},
    });
}

// An unknown directive outside a section is only a note, and its words are read as ordinary
// tokens. Inside a skipped section, a stray #else or #endif, or end of file inside a section,
// stops the run. End of file is reported against the #if, or against the last #else if there was
// one, e.g. (3,3).
TEST(PreprocessorSections, Mismatches) {
    check_runs({
        {"#foo bar", "foo bar", "Note    0007  (1,1)      Unknown compiler directive '#foo'\n", 0},
        {"#if 0\n  # foo\n#endif", "", "Error   2323  (2,3)      Unknown compiler directive '#foo'\n", -1},
        {"a\n#else\nb\n#endif\nc", "a", "Error   2323  (2,1)      No #if directive\n", -1},
        {"a\n#endif\nb", "a", "Error   2323  (2,1)      Unmatched #if/#endif directives\n", -1},
        {"#if 0\na\n", "", "Error   2326  (3,1)      Unexpected end of file in '#if' started at (1,1)\n", -1},
        {"#if 1\na\n  #else\nb", "a", "Error   2326  (4,2)      Unexpected end of file in '#if' started at (3,3)\n", -1},
        {"#if 0\n#", "", "Error   2326  (2,2)      Unexpected end of file in '#if' started at (1,1)\n", -1},
    });
}

// The section count spans files. An #else or #endif in an included file acts on the includer's
// #if, and an included file may leave a section for the includer to close. An #endif with no open
// #if stops the run and prints its file.
TEST(PreprocessorSections, CountIsSharedAcrossFiles) {
    check_runs({{"#if 1\n#include '$DIR/else.s'\ny\n#endif\nz", "a z", "", 0},
                {"#include '$DIR/open.s'\na\n#endif\nb", "x a b", "", 0},
                {"#include '$DIR/skip.s'\ny\n#endif\nz", "z", "", 0},
                {"#include '$DIR/close.s'\nz", "",
                 "File: $DIR/close.s\nError   2323  (1,1)      Unmatched #if/#endif directives\n", -1}},
               {{"else.s", "a\n#else\nx\n"}, {"open.s", "#if 1\nx\n"}, {"skip.s", "#if 0\nx\n"}, {"close.s", "#endif\n"}});
}

// Quoted names are used as given, while bracketed names resolve in the main directory even from
// sub/inner.s. Tokens after the filename on the same line come after the included text ("a b c").
TEST(PreprocessorFiles, IncludeForms) {
    check_runs({{"#include '$DIR/inc.s' b\nc", "a b c", "", 0},
                {"#include ['inc.s']\nb", "a b", "", 0},
                {"#include '$DIR/sub/inner.s'\nb", "a x b", "", 0},
                {"#include '$DIR/empty.s'\nb", "b", "", 0}},
               {{"inc.s", "a"}, {"sub/inner.s", "#include ['inc.s'] x"}, {"empty.s", ""}});
    Preprocessing p;
    p.write("inc.s", "a");
    p.run("#include ['inc.s']\n#include '$DIR/inc.s'");
    std::vector<std::string> names;
    // Every inclusion appends a source, even a repeat of the same file, and the main source comes
    // first.
    for (const SourceFile& source : p.c.session.sources) names.push_back(source.name);
    EXPECT_EQ(names, (std::vector<std::string>{p.c.session.options.sourceName, p.expand("$DIR/inc.s"), p.expand("$DIR/inc.s")}));
}

TEST(PreprocessorFiles, IncludeErrors) {
    // The column points where the filename was expected; each of these errors stops the run.
    check_runs({
        {"#include '$DIR/nope.s'", "", "Error   2305  (1,10)     Error opening file '$DIR/nope.s'\n", -1},
        {"\n  #include ['nope.s']", "", "Error   2305  (2,12)     Error opening file '$DIR/nope.s'\n", -1},
        {"#include nope", "", "Error   2322  (1,10)     filename expected\n", -1},
        {"#include ['a.s' x", "", "Error   2322  (1,17)     filename expected\n", -1},
        {"#include [x]", "", "Error   2322  (1,11)     filename expected\n", -1},
        {"#include\n", "", "Error   2322  (2,1)      filename expected\n", -1},
        {"#ifexist 7", "", "Error   2322  (1,10)     filename expected\n", -1},
    });
}

TEST(PreprocessorFiles, NineSourcesFit) {
    // Depth 8 means main plus eight includes, nine sources, and "deep" is read. At depth 9 the
    // tenth source fails with "Too many files open" and nothing is collected.
    for (int depth : {8, 9}) {
        Preprocessing p;
        for (int level = 1; level <= depth; ++level) {
            std::string next = level == depth ? "deep" : "#include ['i" + std::to_string(level + 1) + ".s']\n";
            p.write("i" + std::to_string(level) + ".s", next);
        }
        p.run("#include ['i1.s']\n");
        EXPECT_EQ(p.seen, depth == 8 ? "deep" : "") << depth;
        EXPECT_EQ(p.out.find("Too many files open") != std::string::npos, depth == 9) << p.out;
    }
}

TEST(PreprocessorFiles, SourcesIncludedInACircleStopWhereTheTenthWouldOpen) {
    // One source or two in a circle, read from the disk or held in memory; without a line end after the directive
    // that closes the circle, the source that holds it has ended before the directive is carried out.
    struct Case {
        const char* main;
        const char* other;
        // When set, both texts are registered in memory with sources.hold under their resolved
        // paths instead of b.s being written to disk.
        bool held;
    };
    const Case cases[] = {
        {"#include ['main.s']\n", "", false}, {"#include ['main.s']", "", false},
        {"#include ['main.s']\n", "", true},  {"#include ['main.s']", "", true},
        {"#include ['b.s']\n", "#include ['main.s']\n", false}, {"#include ['b.s']", "#include ['main.s']", true},
    };
    for (const Case& k : cases) {
        Preprocessing p;
        if (k.held) {
            p.sources.hold(p.expand("$DIR/main.s"), k.main);
            p.sources.hold(p.expand("$DIR/b.s"), k.other);
        } else {
            p.write("b.s", k.other);
        }
        p.run(k.main);
        // However the circle is formed, the run stops at position (0,0) with nine sources
        // recorded.
        EXPECT_EQ(p.out, "Error   2317  (0,0)      Too many files open\n") << k.main << " held " << k.held;
        EXPECT_EQ(p.c.session.sources.size(), 9u) << k.main << " held " << k.held;
    }
}

TEST(PreprocessorFiles, IfExist) {
    // Only existing regular files count: a directory ('sub') and a name starting with a dot
    // ('.hidden') are treated as absent.
    check_runs({{"#ifexist ['inc.s']\na\n#else\nb\n#endif", "a", "", 0},
                {"#ifexist '$DIR/inc.s'\na\n#else\nb\n#endif", "a", "", 0},
                {"#ifexist ['nope.s']\na\n#else\nb\n#endif", "b", "", 0},
                {"#ifexist ['sub']\na\n#else\nb\n#endif", "b", "", 0},
                {"#ifexist ['.hidden']\na\n#else\nb\n#endif", "b", "", 0},
                {"#ifnexist ['nope.s']\na\n#else\nb\n#endif", "a", "", 0},
                {"#ifnexist ['inc.s']\na\n#else\nb\n#endif", "b", "", 0}},
               {{"inc.s", ""}, {"sub/x.s", ""}, {".hidden", ""}});
}

TEST(PreprocessorDefine, Values) {
    // The value is evaluated when the #define is read; 'A' gives its character code 65, and
    // earlier constants can be used, e.g. Limit + 1 gives 11.
    const std::tuple<const char*, const char*, std::int32_t> cases[] = {
        {"#define Limit 10", "Limit", 10},
        {"#define Ch 'A'", "Ch", 65},
        {"#define Expr (2 + 3) * 4", "Expr", 20},
        {"#define Limit 10\n#define Next Limit + 1", "Next", 11},
        {"#define Quiet _QUIET_", "Quiet", 1},
    };
    for (const auto& [source, name, value] : cases) {
        Preprocessing p;
        p.run(source);
        // Looked up in the global table, the default context.
        const Symbol* symbol = sym_find(p.c.syms, name, p.c.syms.global);
        ASSERT_NE(symbol, nullptr) << source;
        EXPECT_EQ(symbol->value, value) << source;
        EXPECT_EQ(symbol->type, T_INT) << source;
        EXPECT_TRUE(symbol->flags & SF_CONST) << source;
        EXPECT_EQ(p.out, "") << source;
    }
    // Only the first name and value are taken; ", B 2" is read as ordinary tokens.
    check_runs({{"#define Limit 10\n#if Limit == 10\na\n#else\nb\n#endif", "a", "", 0},
                {"#define A 1, B 2", ", B 2", "", 0}});
}

TEST(PreprocessorDefine, InAProcedureIsLocal) {
    Preprocessing p;
    // In a procedure context the constant goes into the local table and never into the global one.
    p.c.parse.context = CONTEXT_PROCEDURE;
    p.run("#define Inner 3");
    ASSERT_NE(sym_find(p.c.syms, "Inner", p.c.syms.local), nullptr);
    EXPECT_EQ(sym_find(p.c.syms, "Inner", p.c.syms.global), nullptr);
}

TEST(PreprocessorIfdef, RegisterMembers) {
    // A register member test needs a dot; "r ax" stops the run at the member name's column.
    check_runs({
        {"register r\n#ifdef r.ax\na\n#endif\n#ifdef r.nope\nb\n#endif\n#ifndef r.nope\nc\n#endif", "a c", "", 0},
        {"register r\n#ifdef r ax\n#endif", "", "Error   2336  (2,10)     '.' expected\n", -1},
    });
}

TEST(PreprocessorIf, DefinedAndUnknownConstants) {
    // defined() works inside #if expressions. An unknown keyword at the start of the expression
    // gives a single error and selects the #else branch, while "1 + _NOPE_" is accepted without a
    // diagnostic.
    check_runs({
        {"#if defined(True)\na\n#endif", "a", "", 0},
        {"#if defined(Nope)\na\n#else\nb\n#endif", "b", "", 0},
        {"#define Limit 1\n#if defined(Limit) and not defined(Low)\na\n#endif", "a", "", 0},
        {"#if _NOPE_ + _ALSO_\na\n#else\nb\n#endif", "b", "Error   2203  (1,5)      Unknown keyword '_NOPE_'\n", 0},
        {"#if 1 + _NOPE_\na\n#endif", "a", "", 0},
    });
    Preprocessing p;
    p.run("#if defined(x)\n#endif\ndefined");
    // Outside a directive, defined is just an identifier token.
    EXPECT_EQ(p.codes, std::vector<int>{TK_IDENT});
}

TEST(PreprocessorMessages, TextsAndSwitches) {
    // #warning Name 0/1 switches a directive's output on or off, with names in any case. Switching
    // off messagedirective also silences the note for an unknown directive. An unknown switch name
    // is an error that does not stop the run.
    check_runs({
        {"#message 'hello'", "", "Note    0007  (1,10)     Message directive: hello\n", 0},
        {"#warn Max", "", "Warning 1109  (1,7)      Warn directive: Max\n", 0},
        {"#error 'stop here'\na", "", "Error   2350  (1,8)      Error directive: stop here\n", -1},
        {"#warning WarnDirective 0\n#warn 'x'\n#warning WARNDIRECTIVE 1\n#warn 'y'", "",
         "Warning 1109  (4,7)      Warn directive: y\n", 0},
        {"#WARNING messagedirective 0\n#message 'x'\n#foo", "foo", "", 0},
        {"#warning Bogus 0\na", "a", "Error   2229  (1,10)     Unknown warning parameter 'Bogus'\n", 0},
    });
    // Exit code by severity: a message leaves 0, a warning 1, an error 2.
    const std::pair<const char*, int> exits[] = {{"#message 'm'", 0}, {"#warn 'w'", 1}, {"#error 'e'", 2}};
    for (const auto& [source, exitCode] : exits) {
        Preprocessing p;
        p.run(source);
        EXPECT_EQ(p.c.session.exitCode, exitCode) << source;
    }
}

}  // namespace
