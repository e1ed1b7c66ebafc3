// The state records of the base layer: the open files and the diagnostics.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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
};

// Where a run's console text and diagnostics go: the console itself, or a caller's collector.
class DiagnosticConsumer {
public:
    virtual ~DiagnosticConsumer() = default;
    // Text the run prints, in order.
    virtual void console(std::string_view text) = 0;
    // One diagnostic as a record, once its line is printed.
    virtual void diagnostic(const DiagnosticRecord& record) = 0;
};

// A consumer that keeps everything: the console text and the diagnostics.
struct CollectedOutput final : DiagnosticConsumer {
    std::string text;
    std::vector<DiagnosticRecord> records;
    void console(std::string_view more) override { text.append(more); }
    void diagnostic(const DiagnosticRecord& record) override { records.push_back(record); }
};

// Run-wide settings from the command line or the menu.
struct CompilerOptions {
    bool burnIn = false;
    bool separateFiles = false;
    bool mapFile = false;
    bool debugInfo = false;
    bool noPrompt = false;
    bool quiet = false;
    bool cBinding = false;
    bool showSyntax = false;
    bool fixedSystemMode = false;  // -i: the extension no longer decides the system source mode
    bool configNotInterface = false;  // -c
    bool alternateKind = false;  // -~
    bool exactSource = false;  // sourceName is a file's exact name, as a wildcard matched it
    std::string sourceName;
    std::string outputName;
    std::string headerName;
    std::string mapName;
    std::string editorName;
    std::string editorBaseName = "kiteg32";  // the editor's name without folder and extension, when none is given
};

// A source file as the run opened it: the name it was opened by, whether it was read from the disk (no output of
// the run may be written over it) or held in memory, and for the debugger ("-v") its full path and last-write date
// and time (DOS form, local time).
struct SourceFile {
    std::string name;
    bool onDisk = false;
    std::string path;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// One run of the compiler: its options, exit code, open files, the registry of the sources it opened (a file number
// is an index of `sources`, in the order they were opened: 0 is the main source) and the reporter's state. "Here",
// where a report without a place of its own points, is the start of the token the lexer read last: the lexer tells it.
struct Session {
    CompilerOptions options;
    int exitCode = 0;
    DiagnosticState diag;
    FileTable files;
    std::vector<SourceFile> sources;
    SourcePlace here;
    DiagnosticConsumer* consumer = nullptr;  // null: the console
};
