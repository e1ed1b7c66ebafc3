// Shared test fixtures: a compiler whose console output is collected, and temporary files.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "codegen/state.h"
#include "compiler.h"
#include "driver/top_level.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "driver/driver.h"
#include "output/compiled_file.h"
#include "parser/procedures.h"
#include "parser/statements.h"
#include "parser/variables.h"
#include "symbols/symbols.h"
#include "symbols/types.h"
#include "symbols/vocabulary.h"
#include "tools/dump.h"

// A compiler whose console output goes to `out` and its diagnostics to `records`, the banner taken as shown.
struct QuietCompiler {
    Compiler c;
    HeldSources sources;  // texts read instead of the disk
    CollectedOutput console;
    std::string& out = console.text;
    std::vector<DiagnosticRecord>& records = console.records;
    explicit QuietCompiler(bool vocabulary = false) {
        c.session.consumer = &console;
        c.session.diag.bannerShown = true;
        c.lex.sources = &sources;
        if (vocabulary) start_vocabulary(c.syms);
    }
};

// Turns off the notes about names declared or assigned but never used, for cases whose fixtures declare more
// than each case uses.
inline void ignore_unused_names(Compiler& c) {
    set_warning_suppressed(c.session, warning_switch_of(diagnostic_row(Msg::DECLARED_NOT_USED).number), true);
    set_warning_suppressed(c.session, warning_switch_of(diagnostic_row(Msg::ASSIGNED_NOT_USED).number), true);
}

// The parts of a compiled unit that its compiled file and installed interface are made from.
inline FinishedUnit finished_unit(Compiler& c) { return {c.code, c.syms, c.config, c.keys}; }

// Compiles a whole unit held in memory through the compiler's own pipeline, writing no output; the name's
// extension chooses the source mode and `prepare` runs on the fresh state first. The unit's "File:" announcement
// is left out of the console. False when a fatal error stopped the compile.
inline bool compile_unit_text(QuietCompiler& q, const std::string& name, const std::string& text,
                              const std::function<void(Compiler&)>& prepare = {}) {
    q.c.session.options.sourceName = name;
    if (prepare) prepare(q.c);
    q.sources.hold(q.c.session.options.sourceName, text);
    bool finished = run_unit(q.c, SourceInput{&q.sources, false});
    const std::string announcement = "\nFile: " + q.c.session.options.sourceName;
    if (q.out.starts_with(announcement)) q.out.erase(0, announcement.size());
    return finished;
}

// A fresh directory for one test, removed with the fixture.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("quollc-unit-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        path = std::filesystem::canonical(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    // Writes a file below the directory and returns its full name.
    std::string write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << text;
        return (path / name).string();
    }
};

// A compiler with its vocabulary reading one source text as its main source.
struct SourceCompiler : QuietCompiler {
    TempDir dir;
    explicit SourceCompiler(const std::string& text) : QuietCompiler(true) {
        open_source(c.lex, dir.write("source.s", text), 0, 0, 0);
    }
};

// Compiles a source file of the given name in-process and returns the bytes of its compiled file; the compile
// must succeed without warnings.
inline std::vector<std::uint8_t> compiled_file_bytes(const std::string& source, const std::string& name = "d.s") {
    TempDir dir;
    std::string path = dir.write(name, source);
    CollectedOutput out;
    Compiler c;
    c.session.consumer = &out;
    c.session.options.quiet = true;
    char program[] = "quollc";
    char* argv[] = {program, path.data(), nullptr};
    EXPECT_EQ(compiler_run(c, 2, argv), 0) << out.text;
    std::ifstream in(dir.path / (name.substr(0, name.rfind('.')) + ".mac"), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The listing of the code from an offset, one instruction a line without the leading blanks.
inline std::string listing_of(const Compiler& c, std::int32_t start) {
    std::istringstream lines(disassemble(c.code.bytes.get() + start, static_cast<std::size_t>(c.code.size - start)));
    std::string line, out;
    while (std::getline(lines, line)) out += line.substr(2, 4) + " " + line.substr(8) + "\n";
    return out;
}

// The instructions alone, joined by " | ".
inline std::string ops(const std::string& listing) {
    std::istringstream lines(listing);
    std::string line, out;
    while (std::getline(lines, line)) out += (out.empty() ? "" : " | ") + line.substr(5);
    return out;
}

// A console line of a diagnostic: kind "Error", "Warning" or "Note" at a line and column.
inline std::string diagnostic(const char* kind, int number, int line, int column, const std::string& text) {
    std::string position = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    position.resize(12, ' ');
    std::string head = kind;
    head.resize(8, ' ');
    int code = number + (number >= 200 ? 2000 : number >= 100 ? 1000 : 0);
    std::string digits = std::to_string(code);
    return head + std::string(4 - digits.size(), '0') + digits + " " + position + text + "\n";
}

// Bytes as lower-case hex pairs separated by blanks.
inline std::string hex(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += (i ? " " : "") + std::string(pair);
    }
    return out;
}

// An annotated expectation without its annotations: '|' separates fields, runs of blanks are one.
inline std::string plain(const std::string& annotated) {
    std::istringstream words(annotated);
    std::string word, out;
    while (words >> word)
        if (word != "|") out += (out.empty() ? "" : " ") + word;
    return out;
}

// The console without progress dots and empty lines.
inline std::string diagnostics_of(const std::string& console) {
    std::istringstream lines(console);
    std::string line, out;
    while (std::getline(lines, line)) {
        line.erase(0, line.find_first_not_of('.'));
        if (!line.empty()) out += line + "\n";
    }
    return out;
}

// A parameter put into the scope of the procedure around a body.
struct BodyParam {
    const char* name;
    int type;
    std::int32_t offset;
};

// How the procedure around a body is compiled: result type, source mode, parameters, work after the globals.
struct BodyOptions {
    int resultType = T_NONE;
    bool system = false;
    std::vector<BodyParam> params = {};
    std::function<void(Compiler&)> prepare = nullptr;
};

// What compiling a body gave: the procedure's listing, the console, whether a fatal error stopped it, the code.
struct BodyCompiled {
    std::string listing;
    std::string console;
    bool stopped = false;
    std::vector<std::uint8_t> code;  // the whole code buffer
    std::int32_t start = 0;  // where the procedure's block begins
};

// Compiles global declarations (variables, constants, empty procedures), then a procedure body up to its `end`;
// the body starts on the line after the globals.
inline BodyCompiled compile_body(const std::string& globals, const std::string& body, const BodyOptions& options = {}) {
    TempDir dir;
    std::string path = dir.write(options.system ? "body.si" : "body.s", globals + "\n$ P\n" + body + "\nend\n");
    BodyCompiled result;
    QuietCompiler q(true);
    Compiler& c = q.c;
    code_init(c.code);
    try {
        open_source(c.lex, path, 0, 0, 0);
        next_token(c.lex);
        while (c.lex.current.code != TK_DOLLAR) {
            if (c.lex.current.code == TK_INTEGER) declare_integers(c, true);
            else if (c.lex.current.code == TK_STRING) declare_strings(c, true);
            else if (c.lex.current.code == TK_CONSTANT) declare_constants(c);
            else parse_procedure(c, T_NONE);
            c.parse.context = CONTEXT_GLOBAL;
        }
        if (options.prepare) options.prepare(c);
        read_text_line(c.lex);
        next_token(c.lex);
        c.parse.resultType = options.resultType;
        result.start = c.code.size;
        open_code_block(c, 0);
        c.parse.context = CONTEXT_PROCEDURE;
        for (const BodyParam& p : options.params) {
            Symbol* symbol = sym_declare(c.syms, p.name, c.syms.local, 0, {0, 1, 1}, false);
            symbol->kind = SYM_DATA, symbol->type = p.type, symbol->offset = p.offset;
            symbol->flags = SF_INIT | SF_DEFINED | SF_ASSIGNED | SF_USED;
        }
        declare_locals(c);
        parse_statements(c);
        close_code_block(c, "P", options.resultType);
    } catch (const CompilerExit&) {
        result.stopped = true;
    }
    result.console = q.out;
    result.listing = listing_of(c, result.start);
    result.code.assign(c.code.bytes.get(), c.code.bytes.get() + c.code.size);
    return result;
}
