// Fuzz target: arbitrary bytes read by the dump tool as a compiled macro file, as a file of debugger information
// and as an installed interface, and by the verifier.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/dump.h"
#include "tools/dump_debug.h"
#include "tools/dump_install.h"
#include "tools/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::string listing, error;
    dump_compiled_file(bytes, listing, error);
    verify_bytes(std::span<const std::uint8_t>(data, size));
    if (is_debug_file(bytes)) dump_debug_file(bytes);
    if (is_installed_file(bytes)) dump_installed_file(bytes, listing, error);
    return 0;
}
