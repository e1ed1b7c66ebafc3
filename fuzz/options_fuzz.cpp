// Fuzz target: the first byte chooses the options and the kind of source, the rest is the source.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::uint8_t choice = data[0];
    std::vector<std::string> options;
    if (choice & 0x01) options.push_back("-m");
    if (choice & 0x02) options.push_back("-v");
    if (choice & 0x04) options.push_back("-a");
    if (choice & 0x08) options.push_back("-i");
    if (choice & 0x10) options.push_back("-dFUZZ=0x10");
    const char* extension = (choice & 0x20) ? ".si" : (choice & 0x40) ? ".ui" : ".s";
    compile_bytes(data + 1, size - 1, extension, options);
    return 0;
}
