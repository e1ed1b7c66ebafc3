// Reading a compiled macro file back as a listing: header, text lines, key tables, publics and the code, every
// number in hexadecimal. The code is listed as the walk from the file's entries finds it: instructions and
// records where they are reached, data (hex rows) everywhere else.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/faults.h"

struct FileCheck;

// Lists a compiled macro file, with a closing "faults" section when anything does not hold; false with the
// reason in `error` when the file is no compiled file or its blocks cannot be located.
bool dump_compiled_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error);
// Lists a file that holds only debugger information ("-a -v" on a system source): its header, its records, and a
// closing "faults" section when anything does not hold.
std::string dump_debug_file(const std::vector<std::uint8_t>& bytes);
// Lists a fragment of code from its first byte on, one instruction after the other (a byte that is no
// instruction as "db XX"); for compiled bodies, which hold no data.
std::string disassemble(const std::uint8_t* code, std::size_t size);
// Lists what follows the header of a file that `check` read from `bytes`: the keys, publics, code and debug
// sections of the listing.
std::string list_blocks(const std::vector<std::uint8_t>& bytes, const FileCheck& check);
// The listing's closing section of faults; empty when there are none.
std::string list_faults(const Faults& faults);
