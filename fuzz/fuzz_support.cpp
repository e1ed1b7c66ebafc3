#include "fuzz/fuzz_support.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/diagnostics.h"
#include "compiler.h"
#include "driver/driver.h"
#include "driver/top_level.h"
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
    std::string console;
    Compiler c;
    c.diag.capture = &console;
    return compiler_run(c, static_cast<int>(args.size()), argv.data());
}

int compile_in_memory(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string console;
    Compiler c;
    c.diag.capture = &console;
    c.diag.bannerShown = true;
    c.options.sourceName = (private_directory() / "input.s").string();
    try {
        start_vocabulary(c);
        compile_source(c, SourceInput{&text, false});
    } catch (const CompilerExit& done) {
        return done.code;
    }
    return c.exitCode;
}
