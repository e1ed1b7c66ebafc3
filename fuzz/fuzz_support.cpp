#include "fuzz/fuzz_support.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "compiler.h"
#include "driver/driver.h"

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
