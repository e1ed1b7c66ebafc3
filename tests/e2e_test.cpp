// Runs the end-to-end cases of tests/cases: each case writes its files into a fresh directory, runs
// the compiler there with its arguments and standard input, and compares the console, exit code and files.
// Every compiled file, separate interface file and editor executable a case leaves behind must pass the verifier,
// unless the case names it "unverified".
// A case whose commands end with exit code 77 (when it expects another) is skipped, its console saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/verify.h"

namespace fs = std::filesystem;

namespace {

// The exit code by which a case's commands say that it cannot run here.
constexpr int SKIP_EXIT_CODE = 77;

// One case: input files, arguments, standard input and the expectations.
struct Case {
    std::string name;
    std::string origin;
    std::map<std::string, std::string> files;
    std::string args;
    std::string input;
    int exitCode = 0;
    std::string output;
    bool checkOutput = false;
    std::string contains;
    std::map<std::string, std::string> expectedFiles;
    std::vector<std::string> absentFiles;
    std::vector<std::string> unverifiedFiles;  // files the case damages or makes up on purpose
};

// Cases print as their name and origin.
void PrintTo(const Case& c, std::ostream* out) { *out << c.origin << " " << c.name; }

// Drops the blank lines that end a section: they only separate it from the next one.
void trim_section(std::string& text) {
    while (text.size() >= 2 && text.substr(text.size() - 2) == "\n\n") text.pop_back();
    if (text == "\n") text.clear();
}

// Reads every case of every .case file in the cases directory.
std::vector<Case> load_cases() {
    std::vector<Case> cases;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(QUOLLC_CASES_DIR))
        if (entry.path().extension() == ".case") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        std::ifstream in(path);
        std::string line;
        std::string* body = nullptr;
        int lineNumber = 0;
        while (std::getline(in, line)) {
            ++lineNumber;
            if (line.rfind("=== ", 0) == 0) {
                cases.push_back({});
                cases.back().name = path.stem().string() + ": " + line.substr(4);
                cases.back().origin = path.filename().string() + ":" + std::to_string(lineNumber);
                body = nullptr;
                continue;
            }
            if (cases.empty()) continue;
            Case& c = cases.back();
            if (line.rfind("--- ", 0) == 0) {
                std::istringstream words(line.substr(4));
                std::string kind, what;
                words >> kind >> what;
                if (kind == "file") body = &c.files[what];
                else if (kind == "args") body = &c.args;
                else if (kind == "stdin") body = &c.input;
                else if (kind == "stdout") c.checkOutput = true, body = &c.output;
                else if (kind == "contains") body = &c.contains;
                else if (kind == "exit") c.exitCode = std::stoi(what), body = nullptr;
                else if (kind == "expect") body = &c.expectedFiles[what];
                else if (kind == "absent") c.absentFiles.push_back(what), body = nullptr;
                else if (kind == "unverified") c.unverifiedFiles.push_back(what), body = nullptr;
                else ADD_FAILURE() << "unknown section '" << line << "' in " << path;
                continue;
            }
            if (body) *body += line + "\n";
        }
    }
    for (Case& c : cases) {
        for (std::string* text : {&c.args, &c.input, &c.output, &c.contains}) trim_section(*text);
        for (auto* files : {&c.files, &c.expectedFiles})
            for (auto& [name, text] : *files) trim_section(text);
    }
    return cases;
}

// The whole content of a file, or a marker when it is missing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces every $DIR (the case's directory), $BIN (the compiler) and $SRC (the source tree) in a text.
std::string expand(std::string text, const std::string& dir) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"$DIR", dir}, {"$BIN", QUOLLC_BINARY}, {"$SRC", QUOLLC_SOURCE_DIR}}) {
        for (std::size_t pos; (pos = text.find(key)) != std::string::npos;) text.replace(pos, key.size(), value);
    }
    return text;
}

// Whether the verifier reads a file a case leaves: a compiled file (".mac"), a separate interface or settings
// file, or an editor executable (".exe" in any letter case) that a burn-in may have changed.
bool verified_kind(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char ch) { return std::tolower(ch); });
    const std::string name = path.filename().string();
    return extension == ".mac" || extension == ".exe" || name == "kiteui.dat" || name == "kitecfg.dat";
}

// Verifies every compiled file and installed interface below the case's directory that the case does not name as
// unverified.
void verify_compiled_files(const fs::path& dir, const Case& c) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!verified_kind(entry.path()) || !entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), dir).string();
        if (std::find(c.unverifiedFiles.begin(), c.unverifiedFiles.end(), name) != c.unverifiedFiles.end()) continue;
        std::string faults;
        for (const std::string& line : verify_file(entry.path().string())) faults += line + "\n";
        EXPECT_EQ(faults, "") << name << " does not pass the verifier";
    }
}

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, Runs) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.origin);
    fs::path dir = fs::temp_directory_path() / ("quollc-e2e-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                                std::to_string(std::hash<std::string>{}(c.name)));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string where = fs::canonical(dir).string();
    for (const auto& [name, content] : c.files) {
        fs::create_directories((dir / name).parent_path());
        std::string text = expand(content, where);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".bin") text = text.substr(0, text.size() - 1);
        std::ofstream(dir / name, std::ios::binary) << text;
        if (name.size() > 3 && name.substr(name.size() - 3) == ".sh") fs::permissions(dir / name, fs::perms::owner_all);
    }
    std::ofstream(dir / ".stdin", std::ios::binary) << c.input;
    std::string args = expand(c.args, where);
    if (!args.empty() && args.back() == '\n') args.pop_back();
    std::string binDir = fs::path(QUOLLC_BINARY).parent_path().string();
    std::string command = "cd '" + where + "' && export PATH='" + binDir + "':\"$PATH\" && (" + args + ") < .stdin > .stdout 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    if (WEXITSTATUS(status) == SKIP_EXIT_CODE && c.exitCode != SKIP_EXIT_CODE) {
        std::string reason = read_file(dir / ".stdout");
        fs::remove_all(dir);
        GTEST_SKIP() << reason;
    }
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << command;
    if (c.checkOutput) {
        EXPECT_EQ(read_file(dir / ".stdout"), expand(c.output, where));
    }
    std::string console = read_file(dir / ".stdout");
    std::erase(console, '\r');
    std::istringstream wanted(expand(c.contains, where));
    for (std::string line; std::getline(wanted, line);)
        EXPECT_NE(console.find(line), std::string::npos) << "console lacks: " << line << "\n" << console;
    for (const auto& [name, content] : c.expectedFiles) EXPECT_EQ(read_file(dir / name), expand(content, where)) << name;
    for (const std::string& name : c.absentFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
    verify_compiled_files(dir, c);
    if (!HasFailure()) fs::remove_all(dir);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(load_cases()), case_name);

}  // namespace
