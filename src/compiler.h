// The run: every piece of compiler state, grouped by subsystem and passed by reference.
#pragma once
#include <string>
#include <vector>

#include "base/state.h"
#include "codegen/state.h"
#include "defs/state.h"
#include "frontend/state.h"
#include "parser/state.h"
#include "symbols/state.h"

// The compiler's internal version, written into the banner and every compiled file.
constexpr int INTERNAL_VERSION = 12462;

// The run modes that the command line selects.
enum RunMode {
    MODE_INTERACTIVE = 0,
    MODE_COMPILE = 1,
    MODE_MULTIPLE = 2,
    MODE_SHOW_DEFINES = 3,
    MODE_USAGE = 201,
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
};

// The `$` text lines: the first one, and the later ones as 16-bit length and text.
struct TextLines {
    bool haveFirst = false;
    std::string first;
    std::string store;
};

struct Compiler {
    CompilerOptions options;
    int exitCode = 0;
    bool exitDone = false;
    DiagnosticState diag;
    FileTable files;
    SourceState source;
    LexState lex;
    SymbolState syms;
    CodeState code;
    MapRecords map;
    DebugRecords debug;
    ParseState parse;
    TextLines text;
    ConfigState config;
    KeyState keys;
    MenuState menus;
};
