// quolldump: prints a compiled macro file as a readable listing.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/dump.h"
#include "tools/file_bytes.h"

namespace {

// Prints the listing of one file; the exit code.
int list_file(const char* path) {
    std::vector<std::uint8_t> bytes;
    std::string listing, error;
    if (!read_file_bytes(path, bytes, error) || !dump_compiled_file(bytes, listing, error)) {
        std::fprintf(stderr, "quolldump: %s: %s\n", path, error.c_str());
        return 1;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quolldump <file.mac>\n");
        return 2;
    }
    try {
        return list_file(argv[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quolldump: %s: %s\n", argv[1], failure.what());
        return 1;
    }
}
