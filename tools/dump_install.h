// Reading installed interfaces back: the settings file (kitecfg.dat), the interface file (kiteui.dat) and an
// editor executable with its configuration area and the interface appended to it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whether the bytes are an installed interface rather than a compiled macro file: a whole configuration area
// of kind 1 alone, an interface block, or a file that carries an area further in.
bool is_installed_file(const std::vector<std::uint8_t>& bytes);
// Lists an installed interface: the area's fields, the settings by name, and the interface block's key tables,
// publics and code; false with the reason in `error` when its structure does not hold.
bool dump_installed_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error);
