// The verifier: checks compiled files and installed interfaces without listing them, one fault line for everything that does not hold.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/faults.h"

// Checks the bytes of a compiled macro file or interface, of a file of debugger information, or of an installed
// interface (kitecfg.dat, kiteui.dat, an editor with its configuration area); every fault found, none for a good file.
Faults verify_bytes(std::span<const std::uint8_t> bytes);

// Checks a file by name: one line per fault, "NAME: AREA OFFSET: KIND: what is wrong" (faults.h), none when
// the file is good. A file that cannot be read gives one "NAME: file: unreadable: why" line.
std::vector<std::string> verify_file(const std::string& path);
