// The run: every piece of compiler state, grouped by subsystem and passed by reference.
#pragma once
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "defs/key_definitions.h"
#include "defs/menus.h"
#include "base/diagnostics.h"
#include "base/files.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "symbols/config.h"
#include "parser/parser.h"
#include "symbols/symbols.h"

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
    std::string sourceName;
    std::string outputName;
    std::string headerName;
    std::string mapName;
    std::string editorName;
};

// Diagnostic counters, warning switches and the console's bookkeeping.
struct DiagnosticState {
    int errorCount = 0;
    int diagnosticCount = 0;
    int mode = 2;  // 2 normal, 1 lenient (errors count as warnings, nothing is fatal)
    bool suppressed[WARNING_SWITCH_COUNT + 1] = {};
    bool bannerShown = false;
    bool lineOpen = false;
    int currentFileShown = 0;
    std::string* capture = nullptr;  // when set, console output is collected here instead of printed
    std::vector<std::string> sourceNames;  // every source opened, by file number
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
    ParseState parse;
    TextLines text;
    ConfigState config;
    KeyState keys;
    MenuState menus;
};
