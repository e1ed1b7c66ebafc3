// Reading the debug section back: the records the compiler appends after the code with "-v".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Lists the debug section that begins at `at` (the end of the code block): counts, files, procedures with their
// variables, the globals, and each line record beside the instruction at its offset, taken from the code
// listing. Says so when the file has no debug section, and why when the section is malformed.
std::string list_debug_section(const std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& codeListing);
// The code offsets where the procedures of a well-formed debug section at `at` begin; empty when there is none.
std::vector<std::uint32_t> debug_procedure_starts(const std::vector<std::uint8_t>& bytes, std::size_t at);
// The size of a well-formed debug section that ends the bytes and begins at or after `from`, 0 when there is none
// (an interface file records no text size, so its text ends where the code before such a section begins).
std::size_t trailing_debug_section(const std::vector<std::uint8_t>& bytes, std::size_t from);
