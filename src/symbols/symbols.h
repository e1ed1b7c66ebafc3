// Symbols: the case-insensitive tables of declared names with their declaration order.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/name_hash.h"
#include "symbols/state.h"

// Options of sym_declare.
constexpr int DECLARE_GLOBAL = 1;
constexpr int DECLARE_QUIET = 2;

// Declares a name at a place of a source; an existing one is returned with `found` set (and 327 unless
// DECLARE_QUIET). A built-in command's name is reserved (restricted ones only in system source mode).
Symbol* sym_declare(SymbolTables& s, const NameKey& name, SymbolTable& table, int options, SourcePlace place,
                    bool systemMode, bool* found = nullptr);
// Finds a name in one table, marking it used when the switch is on.
Symbol* sym_find(SymbolTables& s, const NameKey& name, SymbolTable& table);
// Finds a name in the local table, then in the global one.
Symbol* sym_lookup(SymbolTables& s, const NameKey& name);
// Finds a name in the local table, then in the global one, without marking it used.
Symbol* sym_lookup_unmarked(SymbolTables& s, const NameKey& name);
// The name of a symbol for messages: a register member is named "register.member".
std::string sym_qualified_name(const Symbol& symbol);
// Reports the names never used, assigned but never used, or used but never defined; empties a local table.
void sym_check_scope(SymbolTables& s, SymbolTable& table, bool global);
// Visits the symbols of a table in declaration order, the members of a register record right after it.
template <class Visit>
void sym_for_each(const SymbolTable& table, Visit visit) {
    for (const Symbol* symbol = table.first; symbol != nullptr; symbol = symbol->next) {
        visit(*symbol);
        if (symbol->type == T_REGISTER && symbol->members)
            for (const Symbol* member = symbol->members->first; member != nullptr; member = member->next) visit(*member);
    }
}

// Builds the publics block: "++main++" when the unit has code, then every public procedure by name.
// `hasCode` tells whether any code block was compiled or an opcode is still remembered.
void sym_collect_publics(SymbolTables& s, bool hasCode);
