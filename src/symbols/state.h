// The state records of the symbols: the symbol tables, the keyword table and the unit's settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state.h"
#include "symbols/types.h"

struct SymbolTable;

// One declared name.
struct Symbol {
    Symbol* next = nullptr;
    std::uint32_t hash = 0;  // of the name with its letters lower-cased
    int kind = SYM_NONE;
    int type = T_NONE;
    bool global = false;
    int flags = 0;
    bool bindingMember = false;  // declared as a public procedure or a menu under "-a": a member of the C binding
    std::int32_t offset = -1;
    std::int32_t blockStart = 0;
    std::int32_t size = 0;
    std::int32_t elementCount = 0;
    std::int32_t value = 0;
    std::string stringValue;
    std::vector<int> signature;
    std::unique_ptr<SymbolTable> members;
    Symbol* parent = nullptr;
    SourcePlace declared;  // where the name was declared
    std::string name;
};

// The symbols a block of a table's storage holds.
constexpr std::size_t SYMBOL_BLOCK = 32;

// The symbols of a scope in declaration order, found by name without regard to case through a hash. They live
// in blocks that an emptied table keeps for the next scope, so that declaring a symbol seldom allocates.
struct SymbolTable {
    std::vector<Symbol*> slots;  // open addressing; a power of two, at most half full
    Symbol* first = nullptr;
    Symbol* last = nullptr;
    std::size_t count = 0;  // symbols in use
    std::vector<std::unique_ptr<Symbol[]>> blocks;
};


// The symbols' context: the session for reports and options, the global and local tables, the mark-used switch
// and the publics table.
struct SymbolTables {
    Session& session;
    SymbolTable global{};
    SymbolTable local{};
    bool markUsed = true;
    bool declaringForward = false;  // a forward declaration is being compiled
    bool declaringPublic = false;  // a public or protected declaration is being compiled
    std::vector<std::uint8_t> publics{};  // the publics block: 4-byte header, then the records
    std::vector<SymbolTable>* keptScopes = nullptr;  // when set, each closed local scope is kept here
};

// What config blocks leave for the output: the unit's settings and whether the output is an interface.
struct ConfigState {
    std::vector<std::uint8_t> area;  // the default area until config blocks change it, set when a unit starts
    bool interfaceUnit = false;
    bool hasBlock = false;  // the unit has a config block (even one that does not make it an interface)
};
