#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "base/chars.h"
#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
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
    start_vocabulary(c.syms);
    if (!platform::stdout_is_terminal()) c.session.options.noPrompt = true;
}

// Prompts for a file name and takes the answer in as written; false when the answer is empty.
bool prompt_file_name(Compiler& c, std::string_view prompt, std::string& name) {
    if (!prompt_name(c.session, prompt, name)) return false;
    take_written_name(name);
    return true;
}

// The console menu; returns false when the run ends with nothing done.
bool run_menu(Compiler& c) {
    for (;;) {
        console_line(c.session, "B - Burnin/Configure editor");
        console_line(c.session, "C - Compile stand-alone Macro");
        console_line(c.session, "? - Show command-line parameters");
        console_line(c.session, "");
        std::string answer = "?";
        if (!c.session.options.noPrompt && prompt_line(c.session, "Choice: ", answer, 10) == 0) return false;
        console_line(c.session, "");
        switch (to_lower(static_cast<unsigned char>(answer[0]))) {
            case '?':
                c.session.options.showSyntax = true;
                return true;
            case 'b':
                c.session.options.burnIn = true;
                if (!prompt_file_name(c, "Filename of interface file: ", c.session.options.sourceName)) return false;
                derive_editor_name(c.session);
                if (prompt_file_name(c, "Filename of The Larkspur Editor:  ", c.session.options.editorName))
                    derive_editor_name(c.session);
                return true;
            case 'c':
                return prompt_file_name(c, "Name of source file to compile: ", c.session.options.sourceName);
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
            if (!run_menu(c)) return;
            if (c.session.options.showSyntax) {
                print_usage(c);
                return;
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
            if (c.session.exitCode == 0) c.session.exitCode = 2;
            print_usage(c);
            break;
    }
}

// Deletes a file of an earlier run that this run's output would have replaced; a missing one is no failure.
void remove_stale_file(Session& s, const std::string& name) {
    bool missing = false;
    if (!name.empty() && !platform::delete_file(name, &missing) && !missing)
        report_nowhere(s, Msg::ERROR_ERASING, {name});
}

// Deletes the stale outputs left by an earlier run when this compile failed (the new ones, written to work
// files, never took their names): the compiled file, with the header of a C binding, and a map file that this
// run created but did not finish.
void remove_stale_output(Session& s) {
    if (!s.files.mainSourceOpened || s.exitCode != 2 || s.files.outputRefused) return;
    if (s.files.mapSlot >= 0 && !s.files.mapKept) remove_stale_file(s, s.options.mapName);
    if (s.options.burnIn) return;
    remove_stale_file(s, s.options.outputName);
    if (s.options.cBinding) remove_stale_file(s, s.options.headerName);
}

}  // namespace

void print_usage(Compiler& c) { console_write(c.session, SYNTAX_TEXT); }

void compile_unit(Compiler& c) { compile_source(c); }

void end_run(Session& s) {
    close_all(s);
    platform::keep_on_interrupt(STALE_OUTPUT_KEY);
    try {
        remove_stale_output(s);
    } catch (const CompilerExit&) {
        // The failed deletion is reported and the exit code settled.
    }
    console_end_line(s);
    platform::flush_stdout();
}

bool run_unit(Compiler& c, const SourceInput& input) {
    bool finished = true;
    try {
        compile_source(c, input);
    } catch (const CompilerExit&) {
        finished = false;
    }
    end_run(c.session);
    return finished;
}

int compiler_run(Compiler& c, int argc, char** argv) {
    try {
        try {
            start_up(c);
            run_mode(c, argc, argv);
        } catch (const std::bad_alloc&) {
            report_nowhere(c.session, Msg::OUT_OF_MEMORY);
        }
    } catch (const CompilerExit&) {
        // The fatal report is out and the exit code settled; the run ends as any other.
    }
    end_run(c.session);
    return c.session.exitCode;
}

int compiler_main(int argc, char** argv) {
    platform::install_interrupt_cleanup();
    Compiler c;
    return compiler_run(c, argc, argv);
}
