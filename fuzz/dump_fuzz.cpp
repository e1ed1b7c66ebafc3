// Fuzz target: arbitrary bytes read as a compiled macro file by the dump tool.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::string listing, error;
    dump_compiled_file(bytes, listing, error);
    return 0;
}
