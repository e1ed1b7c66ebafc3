/*
 * Turns the current identifier token into symbol entries and ties routines and goto labels to code
 * offsets. A reference to a routine that is not yet placed is recorded with fixup_add in the
 * program table, and place_routine settles it later through fixup_place. goto_label and
 * place_label do the same for labels in the block table, in either order.
 */
#include "parser/names.h"

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/parser.h"
#include "symbols/symbols.h"

// A reserved word is reported but still declared under its text, so parsing goes on.
Symbol* sym_declare_current(Compiler& c, int options, bool* found) {
    const Token& t = c.lex.current;
    if (t.code != TK_IDENT) report_here(c.session, Msg::RESERVED_KEYWORD, {t.text});
    SymbolTable& table = (options & DECLARE_GLOBAL) ? c.syms.global : c.syms.local;
    return sym_declare(c.syms, current_name(c.lex), table, options, t.place(), c.lex.systemMode, found);
}

Symbol* sym_declare_routine(Compiler& c, int kind, int type, bool* existed) {
    const Token& t = c.lex.current;
    if (t.code != TK_IDENT) report_here(c.session, Msg::RESERVED_KEYWORD, {t.text});
    bool found = false;
    // Declared quietly so an existing entry is checked below: a definition after a forward
    // declaration must match its kind and type, and a definition after another definition is a
    // duplicate.
    Symbol* symbol = sym_declare(c.syms, current_name(c.lex), c.syms.global, DECLARE_GLOBAL | DECLARE_QUIET, t.place(), c.lex.systemMode, &found);
    if (existed) *existed = found;
    if (found) {
        if (symbol->kind != kind || symbol->type != type) report_here(c.session, Msg::REDECLARATION, {t.text});
        if (!c.syms.declaringForward) {
            if (symbol->flags & (SF_DEFINED | SF_ASSIGNED)) report_here(c.session, Msg::DUPLICATE_IDENTIFIER, {t.text});
            // Menus and key definitions are not placed at the current code offset here.
            if (c.parse.context != CONTEXT_MENU && c.parse.context != CONTEXT_KEYDEF) place_routine(c.code, *symbol, c.code.size);
            symbol->declared = t.place();
        }
    } else {
        symbol->kind = kind;
        symbol->type = type;
        symbol->flags = c.syms.declaringPublic ? SF_PUBLIC : 0;
        symbol->bindingMember = c.session.options.cBinding && (c.syms.declaringPublic || kind == SYM_MENU);
    }
    next_token(c.lex);
    return symbol;
}

Symbol* sym_lookup_current(Compiler& c, bool allowMembers) {
    Symbol* symbol = sym_lookup(c.syms, current_name(c.lex));
    // A symbol that is not a register record with a member table, or a call that does not allow
    // members, returns the symbol as found, null included.
    if (symbol == nullptr || !allowMembers || symbol->type != T_REGISTER || !symbol->members) return symbol;
    symbol->flags |= SF_USED | SF_ASSIGNED;
    next_token(c.lex);
    if (c.lex.current.code == TK_DOT) next_token(c.lex);
    else report_here(c.session, Msg::EXPECTED, {"'.'"});
    return sym_find(c.syms, current_name(c.lex), *symbol->members);
}

std::int32_t emit_routine_reference(Compiler& c, Symbol& symbol) {
    // The value fixup_add returns becomes the symbol's offset, and place_routine later passes it
    // to fixup_place.
    if (!(symbol.flags & SF_DEFINED))
        symbol.offset = fixup_add(c.code, c.code.program, FIXUP_REFERENCE, c.code.size, symbol.offset);
    emit_word_guarded(c.code, symbol.offset);
    return symbol.offset;
}

void place_routine(CodeBuffer& code, Symbol& symbol, std::int32_t offset) {
    if (symbol.offset < 0) fixup_place(code.program, symbol.offset, offset);
    symbol.offset = offset;
}

void place_label(Compiler& c, std::string_view name, int file, int line, int column) {
    constexpr int PLACED = SF_INIT | SF_DEFINED | SF_ASSIGNED;
    Symbol* label = sym_find(c.syms, name, c.syms.local);
    // A name of another kind is a mismatch. A new label is registered at the current size. A label
    // that is already defined is a duplicate. A label left by an earlier goto has its waiting
    // jumps resolved to here.
    if (label && label->kind != SYM_LABEL) {
        report_at(c.session, Msg::TYPE_MISMATCH, file, line, column);
    } else if (!label) {
        label = sym_declare(c.syms, name, c.syms.local, 0, {file, line, column}, c.lex.systemMode);
        label->kind = SYM_LABEL;
        label->type = T_NONE;
        label->flags = PLACED;
        label->offset = fixup_add(c.code, c.code.block, FIXUP_REFERENCE, -1, c.code.size);
    } else if (label->flags & SF_DEFINED) {
        report_at(c.session, Msg::DUPLICATE_LABEL, file, line, column, {std::string(name)});
    } else {
        label->offset = fixup_place(c.code.block, label->offset, c.code.size);
        label->flags |= PLACED;
    }
}

void goto_label(Compiler& c, Opcode op) {
    const Token& token = c.lex.current;
    Symbol* label = sym_find(c.syms, current_name(c.lex), c.syms.local);
    if (label && label->kind != SYM_LABEL) {
        report_here(c.session, Msg::TYPE_MISMATCH);
    } else if (label) {
        emit_context_jump(c, op, label->offset, false);
    } else {
        label = sym_declare(c.syms, current_name(c.lex), c.syms.local, 0, token.place(), c.lex.systemMode);
        label->kind = SYM_LABEL;
        label->type = T_NONE;
        // The label is marked used but not defined, so a later place_label resolves its jumps
        // instead of reporting a duplicate.
        label->flags = SF_USED;
        label->offset = emit_context_jump(c, op, NEW_LABEL, false);
    }
}
