// The map file ("-m"): one line per finished definition with its code size and stack need, then the totals.
#pragma once
#include <string>
#include <string_view>

struct Compiler;

// The name column of an entry line: a name of up to 65 characters whole (padded to 32), a longer one as "..."
// and its last 62 characters.
std::string map_name_column(std::string_view name);
// The whole text of the map file, CR LF line ends.
std::string map_file_text(const Compiler& c);
// Writes the map file's text to its slot and keeps the file.
void write_map_file(Compiler& c);
