// Source file names and the include stack that hands out source characters one at a time.
#pragma once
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
    bool systemMode = true;
    std::string editorBaseName = "kiteg32";
};

// Pushes a source file on the include stack and reads its first character; returns its slot.
int open_source(Compiler& c, const std::string& name, int file, int line, int column);
// Advances to the next source character (256 at the end of the main source).
void next_char(Compiler& c);
// Consumes one line end (CR, LF or CR LF) at the current character.
void take_line_end(Compiler& c);
// Reads the rest of a line, at most size-1 characters, and consumes its line end.
std::string read_line(Compiler& c, std::size_t size);
