// The debug section ("-v"): a 50-byte header, then the debugger records as length-prefixed hexadecimal text.
#pragma once
#include <cstdint>
#include <vector>

struct DebugRecords;
struct Session;

// The whole section: header, counts, files, procedures, variables (procedure by procedure, then the globals), lines.
std::vector<std::uint8_t> debug_section(const Session& session, const DebugRecords& debug);
