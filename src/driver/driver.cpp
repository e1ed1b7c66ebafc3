#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "base/file_names.h"
#include "compiler.h"
#include "defs/help_definitions.h"
#include "defs/key_definitions.h"
#include "defs/menus.h"
#include "driver/command_line.h"
#include "base/chars.h"
#include "parser/preprocessor.h"
#include "install/config_block.h"
#include "output/compiled_file.h"
#include "parser/procedures.h"
#include "parser/variables.h"
#include "platform/platform.h"
#include "symbols/predefined.h"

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

// The longest text line after the first that the compressed text block can hold.
constexpr std::size_t TEXT_RECORD_LIMIT = 255;

// Loads the built-in vocabulary before the command line is read.
void start_up(Compiler& c) {
    start_vocabulary(c);
    if (!platform::stdout_is_terminal()) c.options.noPrompt = true;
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
                if (!prompt_name(c, "Filename of interface file: ", c.options.sourceName)) return false;
                derive_editor_name(c);
                if (prompt_name(c, "Filename of The Larkspur Editor:  ", c.options.editorName)) derive_editor_name(c);
                return true;
            case 'c':
                return prompt_name(c, "Name of source file to compile: ", c.options.sourceName);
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

// text_line: '$' raw-text line-end
void compile_text_line(Compiler& c) {
    Token dollar = c.lex.current;
    read_text_line(c);
    std::string_view text = c.lex.current.text;
    if (c.text.haveFirst && text.size() > TEXT_RECORD_LIMIT) {
        report_at(c, Msg::STRING_TRUNCATED, dollar.file, dollar.line, dollar.column);
        text = text.substr(0, TEXT_RECORD_LIMIT);
    }
    store_text_line(c, text);
    next_token(c);
}

// Reports the token that cannot start a top-level declaration.
void report_top_level_error(Compiler& c) {
    const Token& t = c.lex.current;
    if (t.code == TK_INVALID) report_here(c, Msg::INVALID_CHARACTER, {t.text, static_cast<unsigned char>(t.text[0])});
    else if (t.code == TK_EOF) report_here(c, Msg::UNEXPECTED_EOF);
    else report_here(c, Msg::SYNTAX_ERROR);
}

// declaration: one top-level construct, handed to its compiler
void compile_declaration(Compiler& c) {
    switch (c.lex.current.code) {
        case TK_DOLLAR: compile_text_line(c); break;
        case TK_PROC: parse_procedure(c, T_NONE); break;
        case TK_FORWARD: parse_forward(c); break;
        case TK_PUBLIC: parse_public(c, false); break;
        case TK_PROTECTED: parse_public(c, true); break;
        case TK_DLL: parse_library_block(c); break;
        case TK_BINARY: parse_binary_block(c); break;
        case TK_INTEGER: declare_integers(c, true); break;
        case TK_STRING: declare_strings(c, true); break;
        case TK_CONSTANT: declare_constants(c); break;
        case TK_REGISTER: declare_register(c); break;
        case TK_HASH: do_directive(c); break;
        case TK_CONFIG: compile_config_block(c); break;
        case TK_HELPDEF: compile_help_or_data_definition(c, SYM_HELPDEF); break;
        case TK_DATADEF: compile_help_or_data_definition(c, SYM_DATADEF); break;
        case TK_KEY: compile_key_line(c); break;
        case TK_KEYDEF: compile_keydef_block(c); break;
        case TK_CMDMAP: compile_cmdmap(c); break;
        case TK_MENU: case TK_MENUBAR: compile_menu(c); break;
        default: report_top_level_error(c); break;
    }
}

// top_level: { declaration } end-of-file
void compile_top_level(Compiler& c) {
    next_token(c);
    while (!c.source.stack.empty() || c.lex.current.code != TK_EOF) {
        c.code.context = CONTEXT_GLOBAL;
        compile_declaration(c);
    }
    if (c.lex.openConditionals != 0) report_here(c, Msg::UNMATCHED_IF);
}

// The passes over the whole unit after its last declaration.
void finish_unit(Compiler& c) {
    c.code.context = CONTEXT_GLOBAL;
    sym_collect_publics(c, c.parse.codeBlockCompiled || last_opcode(c) >= 0);
    write_key_tables(c);
    sym_check_scope(c, c.syms.global, true);
    fixup_resolve_program(c);
    fill_menu_key_texts(c);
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

void store_text_line(Compiler& c, std::string_view text) {
    if (!c.text.haveFirst) {
        c.text.haveFirst = true;
        c.text.first = text;
        return;
    }
    std::size_t length = text.size();
    c.text.store += static_cast<char>(length & 0xFF);
    c.text.store += static_cast<char>((length >> 8) & 0xFF);
    c.text.store += text;
}

void compile_unit(Compiler& c) {
    if (c.options.burnIn || c.options.separateFiles) {
        if (Symbol* symbol = sym_find(c, "_UI_MACRO_", c.syms.global)) symbol->value = 1;
    }
    code_init(c);
    fixup_reset(c.code.program);
    derive_source_name(c);
    int slot = open_source(c, c.options.sourceName, 0, 0, 0);
    c.files.mainSourceSlot = slot;
    c.files.mainSourceOpened = slot >= 0;
    console_line(c, "");
    console_file_line(c, 0);
    derive_output_names(c);
    if (!c.options.burnIn) platform::remove_on_interrupt(STALE_OUTPUT_KEY, c.options.outputName);
    open_map(c);
    compile_top_level(c);
    finish_unit(c);
    // The map file is complete here and stays on disk from now on.
    if (c.files.mapSlot >= 0) set_delete_on_close(c, c.files.mapSlot, false);
    if (!c.options.cBinding && c.diag.errorCount == 0 && !c.options.burnIn) write_compiled_file(c);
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
