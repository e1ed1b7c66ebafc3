// Symbols: the case-insensitive tables of declared names with their declaration order.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/vocabulary.h"

struct Compiler;

// Symbol kinds.
enum SymbolKind {
    SYM_NONE = 0,
    SYM_LABEL = 1,
    SYM_PROC = 2,
    SYM_KEYDEF = 5,
    SYM_CMDMAP = 6,
    SYM_MENU = 7,
    SYM_HELPDEF = 8,
    SYM_DATADEF = 9,
    SYM_DATA = 10,
};

// Type codes (bit sets: 0x10 integer family, 0x20 string family, 0x200 array, 0x400 address, 0x800 reference).
enum TypeCode {
    T_NONE = 0,
    T_BOOL = 17,
    T_INT = 18,
    T_CHAR = 36,
    T_STRING = 40,
    T_REGISTER = 256,
    T_STRPARAM = 1064,
    T_VARINT = 3090,
    T_VARSTR = 3112,
    T_INTARRAY = 3602,
};

// Symbol flags.
enum SymbolFlag {
    SF_CONST = 0x01,
    SF_USED = 0x02,
    SF_INIT = 0x04,
    SF_DEFINED = 0x08,
    SF_ASSIGNED = 0x10,
    SF_PROTECTED = 0x20,
    SF_PUBLIC = 0x40,
    SF_EXTERNAL = 0x80,
    SF_CFORM = 0x100,
};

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
    int sourceFile = 0;
    int debugProc = 0;
    int endOffset = 0;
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

// Options of sym_declare.
constexpr int DECLARE_GLOBAL = 1;
constexpr int DECLARE_QUIET = 2;

// Declares a name; an existing one is returned with `found` set (and 327 unless DECLARE_QUIET).
Symbol* sym_declare(Compiler& c, std::string_view name, SymbolTable& table, int options, int file, int line,
                    int column, bool* found = nullptr);
// Finds a name in one table, marking it used when the switch is on.
Symbol* sym_find(Compiler& c, std::string_view name, SymbolTable& table);
// Finds a name in the local table, then in the global one.
Symbol* sym_lookup(Compiler& c, std::string_view name);
// Finds a name in the local table, then in the global one, without marking it used.
Symbol* sym_lookup_unmarked(Compiler& c, std::string_view name);
// The name of a symbol for messages: a register member is named "register.member".
std::string sym_qualified_name(const Symbol& symbol);
// Reports the names never used, assigned but never used, or used but never defined; empties a local table.
void sym_check_scope(Compiler& c, SymbolTable& table, bool global);
// Builds the publics block: "++main++" when the unit has code, then every public procedure by name.
// `hasCode` tells whether any code block was compiled or an opcode is still remembered.
void sym_collect_publics(Compiler& c, bool hasCode);
