#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "base/chars.h"
#include "base/diagnostics.h"
#include "base/file_names.h"
#include "compiler.h"
#include "driver/command_line.h"
#include "driver/top_level.h"
#include "platform/platform.h"
#include "symbols/predefined.h"
#include "symbols/vocabulary.h"

namespace {

// The syntax text of the usage run.
constexpr const char* SYNTAX_TEXT =
    "\n"
    "Syntax:  QUOLLC [options] <source> [<source2> <source3> ...]\n"
    "\n"
    "source      - Macro source or interface filename.\n"
    "              If standalone macro, default extension is '.s'\n"
    "              If burning in a new configuration, default extension is '.ui'\n"
    "\n"
    "                               Options\n"
    "\n"
    "-b[Editor]  - Burn-in new interface into the editor\n"
    "              [Editor] is optional filename of Kite executable\n"
    "              Default is 'kite32.exe'\n"
    "-s[Path]    - Same as -b, except the interface is written to disk\n"
    "              [Path] is optional path of where to write the interface\n"
    "-m[Mapfile] - Generate map file\n"
    "              [Mapfile] is optional name of map file\n"
    "              Default is <source> with '.map' extension\n"
    "-dSym[=Val] - Define symbol Sym and optionally define to constant value Val\n"
    "-v          - Generate macro debugger information\n"
    "-!          - No prompting\n"
    "-? or /?    - Show Syntax\n";

// Loads the built-in vocabulary before the command line is read.
void start_up(Compiler& c) {
    start_vocabulary(c);
    if (!platform::stdout_is_terminal()) c.options.noPrompt = true;
}

// Prompts for a file name and takes the answer in as written; false when the answer is empty.
bool prompt_file_name(Compiler& c, std::string_view prompt, std::string& name) {
    if (!prompt_name(c, prompt, name)) return false;
    take_written_name(name);
    return true;
}

// The console menu; returns false when the run ends with nothing done.
bool run_menu(Compiler& c) {
    for (;;) {
        console_line(c, "B - Burnin/Configure editor");
        console_line(c, "C - Compile stand-alone Macro");
        console_line(c, "? - Show command-line parameters");
        console_line(c, "");
        std::string answer = "?";
        if (!c.options.noPrompt && prompt_line(c, "Choice: ", answer, 10) == 0) return false;
        console_line(c, "");
        switch (to_lower(static_cast<unsigned char>(answer[0]))) {
            case '?':
                c.options.showSyntax = true;
                return true;
            case 'b':
                c.options.burnIn = true;
                if (!prompt_file_name(c, "Filename of interface file: ", c.options.sourceName)) return false;
                derive_editor_name(c);
                if (prompt_file_name(c, "Filename of The Larkspur Editor:  ", c.options.editorName))
                    derive_editor_name(c);
                return true;
            case 'c':
                return prompt_file_name(c, "Name of source file to compile: ", c.options.sourceName);
            default:
                break;
        }
    }
}

// Lists the predefined symbols with their values.
void show_defines() {
    for (const PredefinedSymbol& row : predefined_symbols()) {
        std::printf("%s %d\n", row.name, static_cast<int>(row.value));
    }
}

// Runs the mode chosen by the command line.
void run_mode(Compiler& c, int argc, char** argv) {
    RunMode mode = parse_command_line(c, argc, argv);
    switch (mode) {
        case MODE_INTERACTIVE:
            if (!run_menu(c)) exit_compiler(c);
            if (c.options.showSyntax) {
                print_usage(c);
                exit_compiler(c);
            }
            compile_unit(c);
            break;
        case MODE_COMPILE:
            compile_unit(c);
            break;
        case MODE_MULTIPLE:
            compile_multiple(c, argv[0], argc, argv);
            break;
        case MODE_SHOW_DEFINES:
            show_defines();
            break;
        case MODE_USAGE:
            if (c.exitCode == 0) c.exitCode = 2;
            print_usage(c);
            break;
    }
    exit_compiler(c);
}

}  // namespace

void print_usage(Compiler& c) { console_write(c, SYNTAX_TEXT); }

void compile_unit(Compiler& c) {
    compile_source(c);
    exit_compiler(c);
}

int compiler_run(Compiler& c, int argc, char** argv) {
    try {
        try {
            start_up(c);
            run_mode(c, argc, argv);
        } catch (const std::bad_alloc&) {
            report_nowhere(c, Msg::OUT_OF_MEMORY);
        }
    } catch (const CompilerExit& done) {
        return done.code;
    }
    return c.exitCode;
}

int compiler_main(int argc, char** argv) {
    platform::install_interrupt_cleanup();
    Compiler c;
    return compiler_run(c, argc, argv);
}
