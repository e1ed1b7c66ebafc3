// Shared test fixtures: a compiler whose console output is collected, and temporary files.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "compiler.h"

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
