// The state records of the symbols: the symbol tables, the keyword table and the unit's settings.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "symbols/types.h"

struct HashTable;
struct SymbolTable;

// One declared name.
struct Symbol {
    Symbol* left = nullptr;
    Symbol* right = nullptr;
    Symbol* next = nullptr;
    int kind = SYM_NONE;
    int type = T_NONE;
    bool global = false;
    int flags = 0;
    int sourceFile = 0;  // the debugger's number of the source file current at the declaration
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
    int declFile = 0;
    int declLine = 0;
    int declColumn = 0;
    std::string name;
};

// A tree of symbols ordered by name without regard to case, plus the declaration-order list.
struct SymbolTable {
    Symbol* root = nullptr;
    Symbol* first = nullptr;
    Symbol* last = nullptr;
    std::vector<std::unique_ptr<Symbol>> owned;
};

// Releases the keyword table with the compiler.
struct HashTableDeleter {
    void operator()(HashTable* table) const;
};
using HashTablePtr = std::unique_ptr<HashTable, HashTableDeleter>;

// The global and local tables, the mark-used switch and the publics table.
struct SymbolState {
    SymbolTable global;
    SymbolTable local;
    bool markUsed = true;
    bool declaringForward = false;  // a forward declaration is being compiled
    bool declaringPublic = false;  // a public or protected declaration is being compiled
    HashTablePtr keywords;
    std::vector<std::uint8_t> publics;  // the publics block: 4-byte header, then the records
};

// What config blocks leave for the output: the unit's settings and whether the output is an interface.
struct ConfigState {
    std::vector<std::uint8_t> area;  // the default area until config blocks change it, set when a unit starts
    bool interfaceUnit = false;
};
