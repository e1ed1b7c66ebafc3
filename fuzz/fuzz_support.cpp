#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <unistd.h>

#include "base/diagnostics.h"
#include "compiler.h"
#include "driver/driver.h"
#include "symbols/vocabulary.h"

namespace {

// The private directory of this fuzzing process, made once.
const std::filesystem::path& private_directory() {
    static const std::filesystem::path dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("quollc-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

// The line that begins each further source of an input compiled in memory, followed by the source's name.
constexpr std::string_view SOURCE_MARK = "\n--- file ";

// Takes the further sources off the end of an input and holds each in memory under its name in the private
// directory; what is left is the main source.
void hold_further_sources(HeldSources& sources, std::string& text) {
    std::size_t at = text.find(SOURCE_MARK);
    for (std::size_t mark = at; mark != std::string::npos;) {
        std::size_t nameAt = mark + SOURCE_MARK.size();
        std::size_t lineEnd = std::min(text.find('\n', nameAt), text.size());
        std::size_t next = text.find(SOURCE_MARK, lineEnd);
        std::size_t bodyAt = std::min(lineEnd + 1, text.size());
        std::size_t bodyEnd = next == std::string::npos ? text.size() : next + 1;
        sources.hold((private_directory() / text.substr(nameAt, lineEnd - nameAt)).string(), text.substr(bodyAt, bodyEnd - bodyAt));
        mark = next;
    }
    if (at != std::string::npos) text.resize(at + 1);
}

}  // namespace

int compile_bytes(const std::uint8_t* data, std::size_t size, const std::string& extension,
                  const std::vector<std::string>& options) {
    std::filesystem::path source = private_directory() / ("input" + extension);
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<std::string> args = {"quollc", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(source.string());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    CollectedOutput console;
    Compiler c;
    c.session.consumer = &console;
    return compiler_run(c, static_cast<int>(args.size()), argv.data());
}

int compile_in_memory(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CollectedOutput console;
    Compiler c;
    c.session.consumer = &console;
    c.session.diag.bannerShown = true;
    c.session.options.sourceName = (private_directory() / "input.s").string();
    HeldSources sources;
    hold_further_sources(sources, text);
    sources.hold(c.session.options.sourceName, text);
    start_vocabulary(c.syms);
    run_unit(c, SourceInput{&sources, false});
    return c.session.exitCode;
}
