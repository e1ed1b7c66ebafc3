/*
 * Keeps case-insensitive tables of declared names: each is an open-addressing hash over symbols
 * stored in fixed-size blocks and chained in declaration order. sym_declare and sym_find both
 * probe through hash_slot, and grow_slots keeps every hash at most half full before a declaration,
 * so each probe reaches an empty slot. At the end of a scope sym_check_scope reports unused or
 * undefined names, then empties a local table or moves it into keptScopes. sym_collect_publics
 * walks the global table into the publics byte block, whose header is patched once the records are
 * in.
 */
#include "symbols/symbols.h"

#include <algorithm>

#include "base/chars.h"
#include "base/diagnostics.h"
#include "base/little_endian.h"
#include "base/scoped_value.h"
#include "symbols/builtins.h"
#include "symbols/name_hash.h"
#include "symbols/publics_types.h"

namespace {

constexpr std::size_t PUBLICS_LIMIT = 8000;

// Appends one public record: size, offset, kind, eight zero bytes, name length and name.
void add_public(SymbolTables& s, std::string_view name, std::int32_t offset, std::uint8_t kind) {
    std::vector<std::uint8_t>& table = s.publics;
    // The check counts the record about to go in, so reaching the limit exactly is already
    // reported.
    if (table.size() + PUBLIC_RECORD_HEAD + name.size() >= PUBLICS_LIMIT) report_nowhere(s.session, Msg::TOO_MANY_PUBLICS);
    put_u16(table, static_cast<std::uint32_t>(PUBLIC_RECORD_HEAD - PUBLIC_OFFSET + name.size()));
    put_u16(table, static_cast<std::uint32_t>(offset));
    table.push_back(kind);
    table.insert(table.end(), PUBLIC_NAME_LENGTH - PUBLIC_RESERVED, 0);
    table.push_back(static_cast<std::uint8_t>(name.size()));
    table.insert(table.end(), name.begin(), name.end());
}

// Adds the public procedures of a table in name order.
void collect_public_procedures(SymbolTables& s, const SymbolTable& table, int& count) {
    std::vector<const Symbol*> publics;
    for (const Symbol* symbol = table.first; symbol != nullptr; symbol = symbol->next)
        if ((symbol->flags & SF_PUBLIC) && !equal_nocase(symbol->name, "Main")) publics.push_back(symbol);
    // A table never holds two names differing only by case, because hash_slot matches
    // case-insensitively, so this unstable sort still yields one fixed order.
    std::sort(publics.begin(), publics.end(),
              [](const Symbol* a, const Symbol* b) { return compare_nocase(a->name, b->name) < 0; });
    for (const Symbol* symbol : publics) {
        add_public(s, symbol->name, symbol->offset, (symbol->flags & SF_PROTECTED) ? PUBLIC_KIND_PROTECTED : PUBLIC_KIND_PLAIN);
        ++count;
    }
}

// The end-of-scope messages of one symbol.
void check_symbol(SymbolTables& s, const Symbol& symbol) {
    if ((symbol.flags & SF_CONST) || s.declaringForward) return;
    if (!(symbol.flags & SF_USED)) {
        // The assigned-but-unused message is kept for data; any other unused symbol gets
        // DECLARED_NOT_USED even if it was assigned.
        Msg id = (symbol.flags & SF_ASSIGNED) && symbol.kind == SYM_DATA ? Msg::ASSIGNED_NOT_USED : Msg::DECLARED_NOT_USED;
        report_at(s.session, id, symbol.declared, {sym_qualified_name(symbol)});
    } else if (!(symbol.flags & SF_ASSIGNED)) {
        report_at(s.session, Msg::DECLARED_NOT_DEFINED, symbol.declared,
                  {sym_qualified_name(symbol)});
    }
}

}  // namespace

// The slot of a name in a table's hash: the one that holds its symbol, or the empty one where it would go.
static Symbol** hash_slot(SymbolTable& table, std::string_view name, std::uint32_t hash) {
    std::size_t mask = table.slots.size() - 1;
    // Linear probing needs an empty slot to stop on a miss; grow_slots leaves at least half the
    // slots empty.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Symbol*& slot = table.slots[at];
        if (slot == nullptr || (slot->hash == hash && equal_nocase(slot->name, name))) return &slot;
    }
}

// Doubles a table's hash when one more symbol would fill it beyond half.
static void grow_slots(SymbolTable& table) {
    // With 64 slots, 31 symbols pass (32 * 2 = 64), but the 32nd doubles the hash to 128; an empty
    // hash gets 64 slots on the first declaration.
    if ((table.count + 1) * 2 <= table.slots.size()) return;
    std::vector<Symbol*> old = std::move(table.slots);
    table.slots.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    for (Symbol* symbol : old)
        if (symbol) *hash_slot(table, symbol->name, symbol->hash) = symbol;
}

// A fresh symbol from the table's storage, a new block added when the ones it has are full.
static Symbol* new_symbol(SymbolTable& table) {
    // Blocks are never moved or freed here, so symbol pointers held by the hash, the chain and
    // callers stay valid as the table grows.
    const std::size_t block = table.count / SYMBOL_BLOCK;
    if (block == table.blocks.size()) table.blocks.push_back(std::make_unique<Symbol[]>(SYMBOL_BLOCK));
    // Storage kept by empty_table may still hold a symbol of an earlier scope, hence the reset.
    Symbol* symbol = &table.blocks[block][table.count++ % SYMBOL_BLOCK];
    *symbol = Symbol{};
    return symbol;
}

// Empties a table for the next scope, keeping its storage and the room of its hash.
static void empty_table(SymbolTable& table) {
    std::fill(table.slots.begin(), table.slots.end(), nullptr);
    table.first = table.last = nullptr;
    table.count = 0;
}

Symbol* sym_declare(SymbolTables& s, const NameKey& name, SymbolTable& table, int options, SourcePlace place,
                    bool systemMode, bool* found) {
    if (builtin_lookup(name, systemMode)) report_at(s.session, Msg::RESERVED_KEYWORD, place, {std::string(name.text)});
    // Growth must come before hash_slot: rebuilding the slots after it would leave `slot` pointing
    // into the old vector.
    grow_slots(table);
    Symbol** slot = hash_slot(table, name.text, name.hash);
    if (found) *found = *slot != nullptr;
    if (*slot != nullptr) {
        if (!(options & DECLARE_QUIET)) report_at(s.session, Msg::DUPLICATE_IDENTIFIER, place, {std::string(name.text)});
        return *slot;
    }
    Symbol* symbol = new_symbol(table);
    symbol->global = (options & DECLARE_GLOBAL) != 0;
    symbol->declared = place;
    symbol->name = name.text;
    symbol->hash = name.hash;
    if (table.last) table.last->next = symbol;
    else table.first = symbol;
    table.last = symbol;
    *slot = symbol;
    return symbol;
}

Symbol* sym_find(SymbolTables& s, const NameKey& name, SymbolTable& table) {
    // An empty table is answered at once; a table never declared into has no slots, and its mask
    // would wrap to the largest size_t.
    Symbol* symbol = table.count == 0 ? nullptr : *hash_slot(table, name.text, name.hash);
    if (symbol && s.markUsed) symbol->flags |= SF_USED;
    return symbol;
}

Symbol* sym_lookup(SymbolTables& s, const NameKey& name) {
    // A local name hides a global one of the same name, and the hidden global is not marked used.
    if (Symbol* local = sym_find(s, name, s.local)) return local;
    return sym_find(s, name, s.global);
}

Symbol* sym_lookup_unmarked(SymbolTables& s, const NameKey& name) {
    ScopedValue unmarked(s.markUsed, false);
    return sym_lookup(s, name);
}

std::string sym_qualified_name(const Symbol& symbol) {
    if (symbol.parent == nullptr) return symbol.name;
    // A member ax of a register regs gives "regs.ax"; each further parent adds its own prefix.
    return sym_qualified_name(*symbol.parent) + "." + symbol.name;
}

void sym_check_scope(SymbolTables& s, SymbolTable& table, bool global) {
    sym_for_each(table, [&](const Symbol& symbol) { check_symbol(s, symbol); });
    if (global) return;
    if (s.keptScopes) {
        // The blocks move with the table, so symbols in keptScopes stay where they were, while the
        // local table starts over with no storage.
        s.keptScopes->push_back(std::move(table));
        table = SymbolTable{};
    } else {
        empty_table(table);
    }
}

void sym_collect_publics(SymbolTables& s, bool hasCode) {
    // The header starts zeroed and is patched at the end; under a C binding only that zeroed
    // header is left.
    s.publics.assign(PUBLICS_HEADER, 0);
    if (s.session.options.cBinding) return;
    int count = 0;
    if (hasCode) {
        Symbol* main = sym_find(s, "Main", s.global);
        add_public(s, MAIN_ENTRY, main ? main->offset : -1, PUBLIC_KIND_MAIN);
        ++count;
    }
    collect_public_procedures(s, s.global, count);
    std::vector<std::uint8_t>& table = s.publics;
    store_u16(table, PUBLICS_SIZE_FIELD, static_cast<std::uint32_t>(table.size()));
    store_u16(table, PUBLICS_COUNT_FIELD, static_cast<std::uint32_t>(count));
}
