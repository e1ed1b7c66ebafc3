// Fuzz target: arbitrary bytes read as a compiled macro file by the dump tool's listing and by the verifier.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/dump.h"
#include "tools/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::string listing, error;
    dump_compiled_file(bytes, listing, error);
    verify_bytes(std::span<const std::uint8_t>(data, size));
    return 0;
}
