// The walk through compiled code from the entries a file names: what lies at each reached offset, and the
// faults met on the way. The listing and the verifier both read a file through this one walk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tools/faults.h"
#include "tools/instructions.h"

// What the place that names an offset expects to find there.
enum class Expect {
    Block,         // the start of a code block (procedure, key binding, menu or command map code)
    Jump,          // the start of an instruction of the same block
    Menu,          // a menu record
    CommandMap,    // a command map's table
    KeyText,       // a menu item's zero-terminated key text
    KeyTableWord,  // a command map's word that holds a key table's offset
    KeyTable,      // a key table, counted in the key-definition block
    Help,          // a help definition
    Lines,         // a compressed line block (a data definition, or the lines of a help definition)
    Data,          // a global variable or a library-table entry: bytes that are never run
};

// A place that names an offset, and what it expects there.
struct Entry {
    long long target = 0;
    Expect expect = Expect::Block;
    Area area = Area::Code;  // where the naming place lies
    std::size_t from = 0;    // its offset in that area
    std::string what;        // how fault texts name it, e.g. "CALL at 0012" or "the header's Main"
    std::size_t width = 0;   // Data: the bytes it covers
};

// What the walk found at a reached offset.
enum class ItemKind { Instruction, Menu, CommandMap, KeyText, KeyTableWord, Help, Lines };

// A reached stretch of the code.
struct CodeItem {
    ItemKind kind;
    std::size_t size;
};

// What the walk is given: the code, the entries the file names, the starts of the key tables (when the
// key-definition block could be read; otherwise references to key tables are not checked) and, when the file
// carries a debug section, where its procedures begin: each runs from its start to the next one's or to the end
// of the code, and no jump may leave it (code before the first start belongs to no procedure).
struct WalkInput {
    std::span<const std::uint8_t> code;
    std::vector<Entry> entries;
    std::set<std::size_t> keyTables;
    bool keyTablesKnown = true;
    std::set<std::size_t> procedureStarts;
};

// What the walk found. Offsets never reached are data.
struct CodeWalk {
    std::map<std::size_t, CodeItem> items;
    std::map<std::size_t, Instruction> instructions;
    std::map<std::size_t, Entry> blocks;       // block starts, each with the first entry that named it
    std::map<std::size_t, Entry> data;         // global variables and library entries that instructions name
    std::map<std::size_t, Expect> references;  // LDLITINT instructions found to pass a definition's offset
};

// Walks the code from the entries; faults go into `faults` (in the code area unless an entry says otherwise).
CodeWalk walk_code(const WalkInput& input, Faults& faults);

// Adds the entry or fault for a binding value (a command below 90, a code offset plus 100 from 100 on).
void add_binding(std::uint32_t value, const Entry& place, std::vector<Entry>& entries, Faults& faults);

// The name of what an item kind holds, as fault texts and the listing say it.
const char* item_kind_name(ItemKind kind);
