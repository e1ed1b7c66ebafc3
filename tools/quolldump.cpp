// quolldump: prints a compiled macro file or an installed interface as a readable listing, or verifies compiled
// files and installed interfaces.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/dump.h"
#include "tools/dump_debug.h"
#include "tools/dump_install.h"
#include "tools/file_bytes.h"
#include "tools/verify.h"

namespace {

// Prints how the tool is called and the kinds of fault the verifier reports.
int usage() {
    std::fprintf(stderr,
                 "usage: quolldump <file.mac>            list a compiled file (every number hexadecimal)\n"
                 "       quolldump --verify <file>...    check compiled files and installed interfaces; one line\n"
                 "                                       per fault:\n"
                 "                                       FILE: AREA OFFSET: KIND: what is wrong\n"
                 "kinds of fault:\n");
    for (int kind = 0; kind < static_cast<int>(FaultKind::Count); ++kind)
        std::fprintf(stderr, "  %-16s %s\n", fault_kind_name(static_cast<FaultKind>(kind)),
                     fault_kind_meaning(static_cast<FaultKind>(kind)));
    return 2;
}

// Lists the bytes of a file of any kind the compiler writes; false with the reason when they are none of them.
bool list_bytes(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error) {
    if (is_debug_file(bytes)) return listing = dump_debug_file(bytes), true;
    if (is_installed_file(bytes)) return dump_installed_file(bytes, listing, error);
    return dump_compiled_file(bytes, listing, error);
}

// Prints the listing of one file; the exit code.
int list_file(const char* path) {
    std::vector<std::uint8_t> bytes;
    std::string listing, error;
    bool listed = read_file_bytes(path, bytes, error) && list_bytes(bytes, listing, error);
    if (!listed) {
        std::fprintf(stderr, "quolldump: %s: %s\n", path, error.c_str());
        return 1;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}

// Verifies every file, printing one line per fault; 1 when any file has a fault.
int verify_files(int count, char** paths) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        for (const std::string& line : verify_file(paths[i])) {
            std::printf("%s\n", line.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const bool verify = argc >= 2 && std::strcmp(argv[1], "--verify") == 0;
    if (verify ? argc < 3 : argc != 2 || argv[1][0] == '-') return usage();
    try {
        return verify ? verify_files(argc - 2, argv + 2) : list_file(argv[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quolldump: %s\n", failure.what());
        return 1;
    }
}
