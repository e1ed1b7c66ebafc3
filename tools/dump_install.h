// Reading installed interfaces back: the settings file (kitecfg.dat), the interface file (kiteui.dat) and an
// editor executable with its configuration area and the interface appended to it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/installed_check.h"

// Lists an installed interface: the area's fields, the settings by name, and the interface block's key tables,
// publics and code, with a closing "faults" section when anything does not hold; false with the reason in
// `error` when the area or the block cannot be located.
bool dump_installed_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error);
