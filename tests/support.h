// Shared test fixtures: a compiler whose console output is collected, and temporary files.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "compiler.h"
#include "tools/dump.h"

// A compiler whose console output goes to `out`, the banner taken as shown.
struct QuietCompiler {
    Compiler c;
    std::string out;
    explicit QuietCompiler(bool vocabulary = false) {
        c.diag.capture = &out;
        c.diag.bannerShown = true;
        if (vocabulary) start_vocabulary(c);
    }
};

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
        open_source(c, dir.write("source.s", text), 0, 0, 0);
    }
};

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
