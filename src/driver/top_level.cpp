#include "driver/top_level.h"

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "codegen/code_map.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "defs/help_definitions.h"
#include "defs/key_definitions.h"
#include "defs/menus.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "install/config_block.h"
#include "install/install.h"
#include "output/c_binding.h"
#include "output/compiled_file.h"
#include "output/map_file.h"
#include "parser/names.h"
#include "parser/preprocessor.h"
#include "parser/procedures.h"
#include "parser/variables.h"
#include "platform/platform.h"
#include "symbols/config.h"
#include "symbols/symbols.h"
#include "base/little_endian.h"

namespace {

// The longest text line after the first that the compressed text block can hold.
constexpr std::size_t TEXT_RECORD_LIMIT = 255;

// Stores the text of a `$` line: the first in its own area, the rest as length and text.
void store_text_line(Compiler& c, std::string_view text) {
    if (!c.text.haveFirst) {
        c.text.haveFirst = true;
        c.text.first = text;
        return;
    }
    std::size_t length = text.size();
    put_u16(c.text.store, static_cast<std::uint32_t>(length));
    c.text.store += text;
}

// forward_declaration: forward (procedure_head | public procedure_head | menu | keydef name | ...)
void compile_forward(Compiler& c) {
    c.syms.declaringForward = true;
    std::int32_t mark = c.code.size;
    next_token(c.lex);
    switch (c.lex.current.code) {
        case TK_PROC:
        case TK_INTEGER:
        case TK_STRING:
            parse_procedure_head(c);
            break;
        case TK_KEYDEF:
            next_token(c.lex);
            sym_declare_routine(c, SYM_KEYDEF, T_NONE);
            break;
        case TK_PUBLIC:
            if (c.session.options.cBinding) {
                report_here(c.session, Msg::ROUTINE_EXPECTED);
                break;
            }
            next_token(c.lex);
            c.syms.declaringPublic = true;
            parse_procedure_head(c);
            c.syms.declaringPublic = false;
            break;
        case TK_DATADEF:
        case TK_HELPDEF:
            declare_definition_header(c);
            break;
        case TK_MENU:
        case TK_MENUBAR:
            declare_menu_header(c);
            break;
        default:
            report_here(c.session, Msg::ROUTINE_EXPECTED);
    }
    code_discard(c.code, mark);
    c.syms.declaringForward = false;
}

// text_line: '$' raw-text line-end
void compile_text_line(Compiler& c) {
    const SourcePlace dollar = token_place(c.lex);
    read_text_line(c.lex);
    std::string_view text = c.lex.current.text;
    if (c.text.haveFirst && text.size() > TEXT_RECORD_LIMIT) {
        report_at(c.session, Msg::STRING_TRUNCATED, dollar);
        text = text.substr(0, TEXT_RECORD_LIMIT);
    }
    store_text_line(c, text);
    next_token(c.lex);
}

// declaration: one top-level construct, handed to its compiler
void compile_declaration(Compiler& c) {
    switch (c.lex.current.code) {
        case TK_DOLLAR: compile_text_line(c); break;
        case TK_PROC: parse_procedure(c, T_NONE); break;
        case TK_FORWARD: compile_forward(c); break;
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
        default: report_syntax_error(c.lex); break;
    }
}

// top_level: { declaration } end-of-file
void compile_top_level(Compiler& c) {
    next_token(c.lex);
    while (!c.lex.stack.empty() || c.lex.current.code != TK_EOF) {
        c.parse.context = CONTEXT_GLOBAL;
        compile_declaration(c);
    }
    if (c.lex.openConditionals != 0) report_here(c.session, Msg::UNMATCHED_IF);
}

// The passes over the whole unit after its last declaration.
void finish_unit(Compiler& c) {
    c.parse.context = CONTEXT_GLOBAL;
    sym_collect_publics(c.syms, c.parse.codeBlockCompiled || last_opcode(c.code) >= 0);
    map_set_total(c.code, MAP_PUBLICS, static_cast<std::int64_t>(c.syms.publics.size()));
    write_key_tables(c.code, c.keys, c.syms.global);
    debug_scope_variables(c, c.syms.global, 0);
    sym_check_scope(c.syms, c.syms.global, true);
    fixup_resolve_program(c.code);
    fill_menu_key_texts(c.code, c.keys, c.menus);
}

// Sets up the code buffer, the program table and the default settings; tells interface units by _UI_MACRO_.
void start_unit(Compiler& c) {
    if (c.session.options.burnIn || c.session.options.separateFiles) {
        if (Symbol* symbol = sym_find(c.syms, "_UI_MACRO_", c.syms.global)) symbol->value = 1;
    }
    code_init(c.code);
    fixup_reset(c.code.program);
    c.config.area = default_config_area();
}

// Names the outputs and claims them (none may be a source or another output), arranges that an interrupt removes
// a stale compiled file, and creates the map file.
void prepare_outputs(Compiler& c) {
    derive_output_names(c.session);
    bool compiled = c.session.options.cBinding || !c.session.options.burnIn;
    if (compiled) claim_output(c.session, c.session.options.outputName);
    if (c.session.options.cBinding) claim_output(c.session, c.session.options.headerName);
    if (writes_debug_file(c.session)) claim_output(c.session, debug_file_name(c.session));
    if (!c.session.options.burnIn) platform::remove_on_interrupt(STALE_OUTPUT_KEY, c.session.options.outputName);
    open_map(c.session);
}

// Claims the files an install replaces, then writes and keeps the map file (also after errors); then, when the
// unit compiled cleanly, the C binding, the installed interface or the compiled file.
void write_outputs(Compiler& c) {
    const FinishedUnit unit{c.code, c.syms, c.config, c.keys};
    if (c.session.options.burnIn && !c.session.options.cBinding) claim_installed_files(c.session, unit);
    write_map_file(c.session, c.code.map);
    if (c.session.diag.errorCount != 0) return;
    if (c.session.options.cBinding) write_c_binding(c.session, c.code, c.syms, c.keys);
    else if (c.session.options.burnIn) install_interface(c.session, unit);
    else write_compiled_file(c.session, c.text, unit);
}

}  // namespace

void compile_source(Compiler& c, const SourceInput& input) {
    start_unit(c);
    derive_source_name(c.session, c.lex.systemMode);
    c.lex.sources = input.sources;
    c.session.files.mainSourceOpened = open_source(c.lex, c.session.options.sourceName, 0, 0, 0);
    console_line(c.session, "");
    console_file_line(c.session, 0);
    if (input.outputs) prepare_outputs(c);
    compile_top_level(c);
    finish_unit(c);
    if (input.outputs) write_outputs(c);
}
