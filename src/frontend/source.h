// Source file names and the include stack that hands out source characters one at a time.
#pragma once
#include <string>
#include <vector>

#include "driver/files.h"

struct Compiler;

constexpr int END_OF_FILE = 256;

// The reading state of the current source, the names of all opened sources and the system mode.
struct SourceState {
    SourceReading reading;
    std::vector<int> stack;  // slots of the open sources, the main source first
    std::vector<std::string> fileNames;
    bool systemMode = true;
    std::string editorBaseName = "kiteg32";
};

// Turns a name into a full file name with a default extension (forced, or added when missing).
void make_file_name(Compiler& c, std::string& area, const std::string& source, const char* extension, bool force);
// Removes every double quote from a name.
void strip_quotes(std::string& name);
// The directory part of a path, ending with a separator unless empty.
std::string directory_of(const std::string& path);
void derive_source_name(Compiler& c);
void derive_output_names(Compiler& c);
void derive_map_name(Compiler& c);
void derive_editor_name(Compiler& c);
// Sets the system source mode from a name's extension; returns whether it has an extension.
bool set_system_mode_from(Compiler& c, const std::string& name);

// Pushes a source file on the include stack and reads its first character; returns its slot.
int open_source(Compiler& c, const std::string& name, int file, int line, int column);
// Advances to the next source character (256 at the end of the main source).
void next_char(Compiler& c);
// Consumes one line end (CR, LF or CR LF) at the current character.
void take_line_end(Compiler& c);
// Reads the rest of a line, at most size-1 characters, and consumes its line end.
std::string read_line(Compiler& c, std::size_t size);
// The name recorded for a source file number.
const std::string& source_name(const Compiler& c, int fileNumber);
