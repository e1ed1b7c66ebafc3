#include "tools/verify.h"

#include "tools/file_bytes.h"
#include "tools/file_check.h"

// Compiled macro files and their interface variant are the only formats so far: a burned editor's appended
// block, the separate interface files and the debug section will each be recognised and checked here.
Faults verify_bytes(std::span<const std::uint8_t> bytes) { return check_compiled_file(bytes).faults; }

std::vector<std::string> verify_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(path, bytes, error)) return {path + ": " + fault_text({Area::File, 0, FaultKind::Unreadable, error})};
    std::vector<std::string> lines;
    for (const Fault& fault : verify_bytes(bytes)) lines.push_back(path + ": " + fault_text(fault));
    return lines;
}
