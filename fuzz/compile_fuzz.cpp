// Fuzz target: an arbitrary byte string compiled as a macro source.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compile_bytes(data, size, ".s", {});
    return 0;
}
