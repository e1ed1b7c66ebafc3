// Fuzz target: an arbitrary byte string compiled as a macro source held in memory.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compile_in_memory(data, size);
    return 0;
}
