// Reading the debugger information back: the section the compiler appends after the code with "-v", and the file of
// its own that holds only that section ("-a -v" on a system source).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/faults.h"

// Lists the debug section that begins at `at` (the end of the code block): counts, files, procedures with their
// variables, the globals, and each line record beside the instruction at its offset, taken from the code
// listing. Says so when the file has no debug section, and why when the section is malformed.
std::string list_debug_section(std::span<const std::uint8_t> bytes, std::size_t at, const std::string& codeListing);
// Lists a file that holds only a debug section as the section above, its line records without instructions.
std::string list_debug_records(std::span<const std::uint8_t> bytes);
// The code offsets where the procedures of a well-formed debug section at `at` begin; empty when there is none.
std::vector<std::uint32_t> debug_procedure_starts(std::span<const std::uint8_t> bytes, std::size_t at);
// The size of a well-formed debug section that ends the bytes and begins at or after `from`, 0 when there is none
// (an interface file records no text size, so its text ends where the code before such a section begins).
std::size_t trailing_debug_section(std::span<const std::uint8_t> bytes, std::size_t from);
// Whether the bytes are a file that holds only a debug section: the header of one (kind 04) at their start.
bool is_debug_file(std::span<const std::uint8_t> bytes);
// Checks the debug section that begins at `at` and runs to the end of the bytes: its header, its records, and that
// each procedure's variables begin after those of the procedures before it. Every fault found, none for a good one.
Faults check_debug_section(std::span<const std::uint8_t> bytes, std::size_t at);
