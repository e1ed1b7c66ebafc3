// Source file names and the include stack that hands out source characters one at a time.
#pragma once
#include <map>
#include <string>
#include <vector>


struct Compiler;

constexpr int END_OF_FILE = 256;

// The reading state of a source file, set aside while an included file is read.
struct SourceReading {
    std::vector<unsigned char> buffer;
    int nextPos = 0;
    int bufferCount = 0;
    bool lastBlock = false;
    int currentChar = 0;
    bool atEnd = false;
    int fileNumber = 0;
    int line = 0;
    int column = 0;
    bool lineStart = false;
    bool savedSystemMode = false;
};

// The reading state of the current source, the names of all opened sources and the system mode.
struct SourceState {
    SourceReading reading;
    std::vector<int> stack;  // slots of the open sources, the main source first
    std::vector<SourceReading> suspended;  // the reading states of the including sources
    std::map<std::string, std::string> texts;  // sources held in memory by full name, read instead of the disk
    bool systemMode = true;
    std::string editorBaseName = "kiteg32";
};

// Pushes a source file (or a text held in memory under its name) on the include stack and reads its first
// character; false when it could not be opened.
bool open_source(Compiler& c, const std::string& name, int file, int line, int column);
// Advances to the next source character (256 at the end of the main source).
void next_char(Compiler& c);
// Consumes one line end (CR, LF or CR LF) at the current character.
void take_line_end(Compiler& c);
// Reads the rest of a line, at most size-1 characters, and consumes its line end.
std::string read_line(Compiler& c, std::size_t size);
