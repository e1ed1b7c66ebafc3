#include "symbols/symbols.h"

#include "compiler.h"
#include "frontend/chars.h"

// The place in the tree where a name hangs: the matching symbol, or the empty child to fill.
static Symbol** tree_slot(SymbolTable& table, std::string_view name) {
    Symbol** place = &table.root;
    while (*place != nullptr) {
        int order = compare_nocase(name, (*place)->name);
        if (order == 0) break;
        place = order < 0 ? &(*place)->left : &(*place)->right;
    }
    return place;
}

Symbol* sym_declare(Compiler& c, std::string_view name, SymbolTable& table, int options, int file, int line,
                    int column, bool* found) {
    Symbol** place = tree_slot(table, name);
    if (found) *found = *place != nullptr;
    if (*place != nullptr) {
        if (!(options & DECLARE_QUIET)) report_at(c, Msg::DUPLICATE_IDENTIFIER, file, line, column, {std::string(name)});
        return *place;
    }
    auto symbol = std::make_unique<Symbol>();
    symbol->global = (options & DECLARE_GLOBAL) != 0;
    symbol->sourceFile = c.lex.current.file;
    symbol->declFile = file;
    symbol->declLine = line;
    symbol->declColumn = column;
    symbol->name = name;
    Symbol* added = symbol.get();
    table.owned.push_back(std::move(symbol));
    if (table.last) table.last->next = added;
    else table.first = added;
    table.last = added;
    *place = added;
    return added;
}

Symbol* sym_find(Compiler& c, std::string_view name, SymbolTable& table) {
    Symbol* symbol = *tree_slot(table, name);
    if (symbol && c.syms.markUsed) symbol->flags |= SF_USED;
    return symbol;
}

Symbol* sym_lookup(Compiler& c, std::string_view name) {
    if (Symbol* local = sym_find(c, name, c.syms.local)) return local;
    return sym_find(c, name, c.syms.global);
}
