#include "tools/verify.h"

#include "tools/dump_debug.h"
#include "tools/file_bytes.h"
#include "tools/file_check.h"
#include "tools/installed_check.h"

// Files of debugger information and installed interfaces (a settings file, an interface file, an editor with its
// area) are told apart from compiled files as the listing tells them apart.
Faults verify_bytes(std::span<const std::uint8_t> bytes) {
    if (is_debug_file(bytes)) return check_debug_section(bytes, 0);
    return is_installed_file(bytes) ? check_installed_file(bytes).faults : check_compiled_file(bytes).faults;
}

std::vector<std::string> verify_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(path, bytes, error)) return {path + ": " + fault_text({Area::File, 0, FaultKind::Unreadable, error})};
    std::vector<std::string> lines;
    for (const Fault& fault : verify_bytes(bytes)) lines.push_back(path + ": " + fault_text(fault));
    return lines;
}
