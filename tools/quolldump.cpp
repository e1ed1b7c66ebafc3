// quolldump: prints a compiled macro file as a readable listing.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/dump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quolldump <file.mac>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quolldump: cannot open '%s'\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string listing, error;
    if (!dump_compiled_file(bytes, listing, error)) {
        std::fprintf(stderr, "quolldump: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}
