// The state records of the base layer: the open files and the diagnostics.
#pragma once
#include <array>
#include <string>
#include <vector>

// One open file: its name as opened, its handle and whether closing deletes it.
struct FileSlot {
    std::string name;
    bool inUse = false;
    int handle = -1;
    bool deleteOnClose = false;
    std::string workName;  // an output's work file, renamed over the target when it is closed complete
    std::string target;  // the file the work file replaces: the name, or the end of its symbolic links
    bool durable = false;  // the work file reaches the disk before it is renamed over the target
};

constexpr int FILE_SLOT_COUNT = 10;
// The interrupt-cleanup key of a compiled file left by an earlier run, which an interrupted compile removes.
constexpr int STALE_OUTPUT_KEY = FILE_SLOT_COUNT;

// The slots, the highest slot handed out, and the slots of the run's remembered files.
struct FileTable {
    std::array<FileSlot, FILE_SLOT_COUNT> slots;
    int topSlot = 0;
    int outputSlot = -1;
    int headerSlot = -1;
    int mapSlot = -1;
    int editorSlot = -1;
    bool mainSourceOpened = false;
    bool mapKept = false;  // the map file was written whole and stays, also after errors
    std::vector<std::string> inputs;  // every file opened for reading, as named
    std::vector<std::string> outputs;  // every output the run is to write, as named
    bool outputRefused = false;  // an output would have been written over an input: the run deletes nothing
};

// A place in the sources: a file number, line and column (a token's start, kept for reports after reading past it).
struct SourcePlace {
    int file = 0;
    int line = 0;
    int column = 0;
};

constexpr int WARNING_SWITCH_COUNT = 17;

// One reported diagnostic as a record: its number, class (0 note, 1 warning, 2 error), the number shown for it,
// the source file number, line, column and text.
struct DiagnosticRecord {
    int number = 0;
    int severity = 0;
    int code = 0;
    int file = 0;
    int line = 0;
    int column = 0;
    std::string text;
};

// The diagnostic modes: normal, and the lenient one of a burn-in attempt (errors count as warnings, nothing is
// fatal).
constexpr int DIAGNOSTICS_NORMAL = 2;
constexpr int DIAGNOSTICS_LENIENT = 1;

// Diagnostic counters, warning switches and the console's bookkeeping.
struct DiagnosticState {
    int errorCount = 0;
    int diagnosticCount = 0;
    int mode = DIAGNOSTICS_NORMAL;
    bool suppressed[WARNING_SWITCH_COUNT + 1] = {};
    bool bannerShown = false;
    bool lineOpen = false;
    int currentFileShown = 0;
    std::string* capture = nullptr;  // when set, console output is collected here instead of printed
    std::vector<DiagnosticRecord>* sink = nullptr;  // when set, every diagnostic shown is also recorded here
    std::vector<std::string> sourceNames;  // every source opened, by file number
};
