// quolldump: prints a compiled macro file, or an installed interface, as a readable listing.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/dump.h"
#include "tools/dump_install.h"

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
    bool listed = is_installed_file(bytes) ? dump_installed_file(bytes, listing, error) : dump_compiled_file(bytes, listing, error);
    if (!listed) {
        std::fprintf(stderr, "quolldump: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}
