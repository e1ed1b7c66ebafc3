// The debug section ("-v"): a 50-byte header, then the debugger records as length-prefixed hexadecimal text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Compiler;

// The longest record text its one-byte length can give.
constexpr std::size_t DEBUG_RECORD_LIMIT = 255;

// One record: its length byte and its text, the numbers followed by a name or path. A text beyond 255 characters
// keeps its numbers and as much of the end of the name or path as fits.
std::string debug_record(std::string_view numbers, std::string_view text = {});
// The whole section: header, counts, files, procedures, variables (procedure by procedure, then the globals), lines.
std::vector<std::uint8_t> debug_section(const Compiler& c);
