/*
 * Parses procedure declarations, library (dll) and binary blocks, and opens and closes the code
 * block that each compiled body sits in. A procedure head reads its parameters recursively: each
 * one gets a signature slot and a frame offset once the parameters after it are done. Its body is
 * then read between open_code_block and close_code_block, which share the single BlockState in
 * c.parse.block. Library entries reuse the head parser but drop its code, then emit placeholder
 * links that parse_library_block patches to a name table written after the block's end.
 */
#include "parser/procedures.h"

#include <algorithm>
#include <vector>

#include "base/diagnostics.h"
#include "codegen/code_map.h"
#include "codegen/codegen.h"
#include "codegen/debug_records.h"
#include "compiler.h"
#include "base/chars.h"
#include "frontend/lexer.h"
#include "parser/expressions.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/statements.h"
#include "parser/variables.h"
#include "symbols/builtins.h"
#include "symbols/symbols.h"

namespace {

// A parameter type as written: its type word, symbol kind and passing kinds (normal, external).
struct ParameterType {
    int token;
    int type;
    int kind;
    int passing;
    int externalPassing;
    bool systemOnly;
};

// The parameter types a procedure head accepts.
constexpr ParameterType PARAMETER_TYPES[] = {
    {TK_INTEGER, T_INT, SYM_DATA, PK_INT, PK_LONG, false},
    {TK_STRING, T_STRPARAM, SYM_DATA, PK_STRING, PK_LONG, false},
    {TK_KEYDEF, T_KEYDEF_PTR | T_DEFINITION_PARAM, SYM_KEYDEF, PK_INT, PK_INT, true},
    {TK_CMDMAP, T_CMDMAP_PTR | T_DEFINITION_PARAM, SYM_CMDMAP, PK_INT, PK_INT, true},
    {TK_DATADEF, T_DATADEF_PTR | T_DEFINITION_PARAM, SYM_DATADEF, PK_INT, PK_INT, true},
    {TK_HELPDEF, T_HELPDEF_PTR | T_DEFINITION_PARAM, SYM_HELPDEF, PK_INT, PK_INT, true},
};
// With var, integers and strings take reference types and passing kinds; var applies to no other
// type word.
constexpr ParameterType VAR_INTEGER = {TK_INTEGER, T_VARINT, SYM_DATA, PK_VAR_INT, PK_LONG, false};
constexpr ParameterType VAR_STRING = {TK_STRING, T_VARSTR, SYM_DATA, PK_VAR_STRING, PK_STRREF, false};

// The passing-kind modifiers written as ':name' after a parameter.
constexpr std::initializer_list<const char*> MODIFIERS = {"byte", "word", "long", "strval", "cstrval", "strptr", "strref", "strptrref"};
constexpr int MODIFIER_KINDS[] = {PK_BYTE, PK_WORD, PK_LONG, PK_STRVAL, PK_CSTRVAL, PK_STRPTR, PK_STRREF, PK_STRPTRREF};
// Index of "strptr" in MODIFIERS, which replaces the two kinds that parse_modifier refuses.
constexpr int MODIFIER_STRPTR = 5;

// The parameter list being read: the signature filled from its end and the next frame offset.
struct ParameterList {
    std::vector<int> signature;
    // The first parameter slot sits at frame offset 12; parse_parameter_list subtracts it to get
    // the bytes the parameters take.
    std::int32_t nextOffset = 12;
};

// parameter_type: [var] (integer | string) | keydef | cmdmap | datadef | helpdef
ParameterType parse_parameter_type(Compiler& c) {
    // Taken before test_next so that, after var, the fallback row still carries the var token.
    int token = c.lex.current.code;
    if (test_next(c, TK_VAR)) {
        if (c.lex.current.code == TK_INTEGER) return VAR_INTEGER;
        if (c.lex.current.code == TK_STRING) return VAR_STRING;
    } else {
        // Definition types match only in system sources.
        for (const ParameterType& row : PARAMETER_TYPES)
            if (row.token == token && (!row.systemOnly || c.lex.systemMode)) return row;
    }
    report_here(c.session, Msg::INVALID_PARAMETER_TYPE);
    // An all-zero row lets the caller go on declaring the name; the caller's next_token passes
    // over the bad type word.
    return {token, 0, 0, 0, 0, false};
}

// modifier: ':' (byte | word | long | strval | cstrval | strptr | strref | strptrref)
int parse_modifier(Compiler& c) {
    Token name = c.lex.current;
    int index = match_word_required(c, MODIFIERS);
    // The kind values 12 and 13 are reported at the modifier's name and read as strptr instead.
    if (MODIFIER_KINDS[index] == 12 || MODIFIER_KINDS[index] == 13) {
        report_at(c.session, Msg::INCOMPATIBLE_MODIFIER, name.place(), {name.text});
        index = MODIFIER_STRPTR;
    }
    return MODIFIER_KINDS[index];
}

// parameter: parameter_type name [modifier] [',' parameter]
void parse_parameter(Compiler& c, ParameterList& list, int index) {
    ParameterType type = parse_parameter_type(c);
    next_token(c.lex);
    // In a library block no body follows to use a parameter, so it is marked used from the start.
    int flags = SF_INIT | SF_DEFINED | SF_ASSIGNED | (c.parse.external ? SF_USED : 0);
    Symbol* symbol = sym_declare_current(c, 0);
    symbol->kind = type.kind;
    symbol->type = type.type;
    symbol->flags = flags;
    expect_identifier(c, "variable");
    int passing = c.parse.external ? type.externalPassing : type.passing;
    if (test_next(c, TK_COLON)) passing = parse_modifier(c);
    if (test_next(c, TK_COMMA)) {
        // A comma directly before ')' is a syntax error, but parsing goes on as if a parameter
        // followed.
        if (c.lex.current.code == TK_RPAREN) report_syntax_error(c.lex);
        parse_parameter(c, list, index + 1);
    } else {
        // Only the last parameter sizes the signature: slot 0 holds the count, then one type and
        // passing pair per parameter at 2*(index+1); slot 1 stays 0.
        list.signature.assign(2 * static_cast<std::size_t>(index + 2), 0);
        list.signature[0] = index + 1;
    }
    list.signature[2 * static_cast<std::size_t>(index + 1)] = type.type;
    list.signature[2 * static_cast<std::size_t>(index + 1) + 1] = passing;
    bool varString = type.type == T_VARSTR;
    // Offsets are handed out after the recursion returns, so the last parameter lies nearest
    // offset 12. For (integer a, var string s): s gets 16 and nextOffset becomes 20; a gets 20,
    // nextOffset 24, so the size is 12. A var string takes 8 bytes, and its symbol sits in the
    // upper 4.
    symbol->offset = list.nextOffset + (varString ? 4 : 0);
    list.nextOffset += varString ? 8 : 4;
}

// parameter_list: '(' [parameter] ')'
std::int32_t parse_parameter_list(Compiler& c, Symbol& procedure) {
    ParameterList list;
    expect_punctuation(c, TK_LPAREN);
    // With no parameters the signature stays empty and the size is 0, so open_code_block emits no
    // PARAMS.
    if (c.lex.current.code != TK_RPAREN) parse_parameter(c, list, 0);
    expect_punctuation(c, TK_RPAREN);
    procedure.signature = list.signature;
    procedure.size = list.nextOffset - 12;
    return procedure.size;
}

// A name of a library or entry point: a constant string whose code is dropped.
std::string read_constant_text(Compiler& c) {
    std::string text;
    parse_constant_string_copy(c, text);
    return text;
}

// One procedure of a library block: its symbol, entry name and the offset of its form byte.
struct LibraryEntry {
    Symbol* symbol;
    std::string entry;
    std::int32_t formOffset;
};

// library_procedure: procedure_head [':' entry_name]
LibraryEntry parse_library_procedure(Compiler& c) {
    std::int32_t mark = c.code.size;
    Symbol* symbol = parse_procedure_head(c);
    // The head compiles a whole empty code block; it is thrown away, and only the symbol is kept.
    code_discard(c.code, mark);
    std::string entry = symbol->name;
    if (test_next(c, TK_COLON)) entry = read_constant_text(c);
    symbol->flags |= SF_EXTERNAL | SF_DEFINED | SF_ASSIGNED | SF_USED;
    // The routine's address is the form byte below, followed by a long that parse_library_block
    // patches to the entry name's offset.
    place_routine(c.code, *symbol, c.code.size);
    LibraryEntry result{symbol, entry, c.code.size};
    emit_byte(c.code, 0);
    emit_long(c.code, 0);
    return result;
}

// binary_file: ['['] string, the file a binary block names ("" when it names none); the string stays current
std::string binary_file_name(Compiler& c) {
    test_next(c, TK_LBRACKET);
    // The string is not consumed; the caller's skip loop passes over it.
    return c.lex.current.code == TK_STRING_LIT ? c.lex.current.text.str() : "";
}

// Gives the debugger records a variable whose scope ended: any non-constant data symbol but a register record.
void debug_scope_variable(Compiler& c, const Symbol& symbol, int procedure) {
    if (symbol.kind != SYM_DATA || (symbol.flags & SF_CONST) || symbol.type == T_REGISTER) return;
    // Only string-like variables report a size; others report 0.
    std::int32_t size = is_stringish(symbol.type) ? symbol.size : 0;
    debug_variable(c.code, {symbol.declared.file, procedure, symbol.offset, symbol.type, size, sym_qualified_name(symbol)});
}

// Emits a name with its terminating NUL.
void emit_name(Compiler& c, const std::string& name) {
    emit_bytes(c.code, name);
    emit_byte(c.code, 0);
}

}  // namespace

Symbol* parse_procedure(Compiler& c, int resultType) {
    expect_keyword(c, TK_PROC);
    Token name = c.lex.current;
    c.parse.cForm = true;
    // In a library block, a leading pascal or _pascal before the name selects the non-C form and
    // is passed over.
    if (c.parse.external && (equal_nocase(name.text, "pascal") || equal_nocase(name.text, "_pascal"))) {
        c.parse.cForm = false;
        next_token(c.lex);
        name = c.lex.current;
    }
    bool existed = false;
    Symbol* procedure = sym_declare_routine(c, SYM_PROC, resultType, &existed);
    if (c.parse.cForm) procedure->flags |= SF_CFORM;
    else procedure->flags &= ~SF_CFORM;
    // Copied first, because parse_parameter_list overwrites the signature of an earlier
    // declaration.
    std::vector<int> oldSignature = procedure->signature;
    open_code_block(c, parse_parameter_list(c, *procedure));
    // A name declared before is a redeclaration inside a library block, or anywhere its parameter
    // list differs.
    if (existed && (c.parse.external || oldSignature != procedure->signature))
        report_at(c.session, Msg::REDECLARATION, name.place(), {name.text});
    // Forward and library declarations have no body, but their block is still opened and closed.
    bool withBody = !c.syms.declaringForward && !c.parse.external;
    if (withBody) {
        c.parse.context = CONTEXT_PROCEDURE;
        procedure->flags |= SF_DEFINED | SF_ASSIGNED;
        procedure->offset = c.parse.block.start;
        // The debugger number is taken before the locals, so close_code_block can record them
        // under it.
        c.parse.block.debugProcedure = debug_new_procedure(c.code);
        c.parse.resultType = resultType;
        declare_locals(c);
        parse_statements(c);
    }
    close_code_block(c, procedure->name, resultType);
    if (withBody) {
        const BlockState& block = c.parse.block;
        map_entry(c.code, MAP_PROC, procedure->name, block.codeSize, block.frameSize, procedure->flags & SF_PUBLIC);
        debug_procedure(c.code, {name.file, block.debugProcedure, block.start, c.code.size - 1, resultType, SYM_PROC,
                            procedure->name});
        console_progress(c.session);
    }
    return procedure;
}

Symbol* parse_procedure_head(Compiler& c) {
    int resultType = T_NONE;
    if (test_next(c, TK_INTEGER)) resultType = T_INT;
    else if (test_next(c, TK_STRING)) resultType = T_STRING;
    else if (c.lex.current.code != TK_PROC) {
        report_here(c.session, Msg::DECLARATION_TYPE_EXPECTED);
        next_token(c.lex);
        return parse_procedure(c, resultType);
    }
    return parse_procedure(c, resultType);
}

void open_code_block(Compiler& c, std::int32_t paramSize) {
    c.parse.block = BlockState{};
    c.parse.block.start = c.code.size;
    c.parse.block.paramSize = paramSize;
    // Cleared so that the RET check in close_code_block cannot see the previous block's last
    // opcode.
    c.code.lastOpcode = -1;
    fixup_reset(c.code.block);
    reset_block_temps(c);
    // PARAMS takes 3 bytes, which is why patch_frame_size looks for FRAME 3 bytes further on when
    // there are parameters.
    if (paramSize != 0) emit_op_word(c.code, OP_PARAMS, paramSize);
    emit_op_word(c.code, OP_FRAME, 0);
    c.parse.codeBlockCompiled = true;
}

void close_code_block(Compiler& c, const std::string& name, int resultType) {
    const bool procedure = c.parse.context == CONTEXT_PROCEDURE;
    const Token end = c.lex.current;
    const std::int32_t endCode = c.code.size;
    if (procedure) {
        expect_end(c, name);
        // The end is reached if the last opcode is not RET, or if any jump targets the current
        // end.
        bool reachesEnd = last_opcode(c.code) != OP_RET || fixup_targets(c.code.block, c.code.size);
        if (resultType != T_NONE && reachesEnd) {
            report_at(c.session, Msg::RETURN_VALUE_EXPECTED, end.place());
            // A string procedure gets an empty string as its result, so the final return has a
            // value to give.
            if (resultType == T_STRING) emit_load_string(c.code, "", in_code(c));
        }
    }
    emit_final_return(c.code);
    debug_code_dropped(c.code.debug, c.code.size);
    // The end line is recorded at the end's code position, kept inside the block's code.
    if (procedure) debug_line(c.code, end.file, end.line, std::min(endCode, c.code.size - 1));
    if (c.parse.block.debugProcedure > 0) debug_scope_variables(c, c.syms.local, c.parse.block.debugProcedure);
    sym_check_scope(c.syms, c.syms.local, false);
    fixup_resolve_block(c.code);
    patch_frame_size(c);
    // Taken after patch_frame_size, so a removed FRAME is not counted.
    c.parse.block.codeSize = c.code.size - c.parse.block.start;
}

void patch_frame_size(Compiler& c) {
    BlockState& block = c.parse.block;
    // The frame holds the locals plus the highest level the temporaries reached.
    std::int32_t frameSize = block.localSize + block.tempHigh;
    std::int32_t frame = block.start + (block.paramSize != 0 ? 3 : 0);
    block.frameSize = frameSize;
    c.parse.largestFrame = std::max(c.parse.largestFrame, frameSize);
    // An empty frame drops the whole FRAME instruction; otherwise its word, 1 byte after the
    // opcode, gets the size. For example, paramSize 8 and frameSize 0 remove bytes start+3 to
    // start+5.
    if (frameSize == 0) code_remove(c.code, frame, 3);
    else patch_word(c.code, frame + 1, frameSize);
}

void debug_scope_variables(Compiler& c, const SymbolTable& table, int procedure) {
    if (!c.session.options.debugInfo) return;
    sym_for_each(table, [&](const Symbol& symbol) { debug_scope_variable(c, symbol, procedure); });
}

void parse_public(Compiler& c, bool isProtected) {
    const SourcePlace keyword = token_place(c.lex);
    bool systemSource = c.lex.systemMode;  // the source may end while the procedure is read
    // Set only while the head is read, so that just this declaration is public.
    c.syms.declaringPublic = true;
    next_token(c.lex);
    Symbol* procedure = parse_procedure_head(c);
    c.syms.declaringPublic = false;
    // Outside system sources, a public procedure must have no parameters.
    if (!systemSource && procedure->size != 0)
        report_at(c.session, Msg::PUBLIC_PARAMETERS, keyword);
    procedure->flags |= SF_USED | (isProtected ? SF_PROTECTED : 0);
}

void parse_library_block(Compiler& c) {
    c.parse.external = true;
    next_token(c.lex);
    std::string library = read_constant_text(c);
    // A name in angle brackets, such as "<x>", is stored as "x" and changes the header byte; a
    // missing '>' leaves the rest as it is.
    bool angled = !library.empty() && library.front() == '<';
    if (angled) {
        library.erase(0, 1);
        if (!library.empty() && library.back() == '>') library.pop_back();
    }
    std::int32_t header = c.code.size;
    // Header: a flag byte and a long later patched to the library name's offset.
    emit_byte(c.code, angled ? 0xC0 : 0x80);
    emit_long(c.code, 0);
    std::vector<LibraryEntry> entries;
    while (c.lex.current.code != TK_END && c.lex.current.code != TK_EOF) entries.push_back(parse_library_procedure(c));
    expect_keyword(c, TK_END);
    // With no entries the header long stays 0 and no names are written.
    if (!entries.empty()) {
        patch_long(c.code, header + 1, c.code.size);
        emit_name(c, library);
        for (const LibraryEntry& entry : entries) {
            // Each entry's long gets the offset of its name, which is written right after it;
            // C-form entries also get their form byte rewritten.
            patch_long(c.code, entry.formOffset + 1, c.code.size);
            if (entry.symbol->flags & SF_CFORM) patch_byte(c.code, entry.formOffset, 0x20);
            emit_name(c, entry.entry);
        }
    }
    c.parse.external = false;
}

void parse_binary_block(Compiler& c) {
    // Binary blocks are reported as unsupported and skipped up to end, so that compilation can go
    // on.
    report_here(c.session, Msg::NOT_SUPPORTED_IN_WIN32, {"Binary", ""});
    c.parse.external = true;
    const std::int32_t start = c.code.size;
    next_token(c.lex);
    const std::string file = binary_file_name(c);
    while (c.lex.current.code != TK_END && c.lex.current.code != TK_EOF) next_token(c.lex);
    expect_keyword(c, TK_END);
    c.parse.external = false;
    map_entry(c.code, MAP_BINARY, file, c.code.size - start, 0);
}
