// The key-definition block of a compiled file: its key tables, their lists and sub-lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/faults.h"

// One entry of a key list: a key bound to a value, or a prefix key with its sub-list. Offsets count from the
// start of the key-definition block.
struct KeyEntry {
    std::size_t valueAt = 0;  // where the entry's value lies
    std::uint16_t key = 0;
    std::uint32_t value = 0;
    bool prefix = false;
    std::size_t subAt = 0;
    std::string subName;  // the prefix key's display text, without its terminating zero
    std::vector<KeyEntry> sub;
};

// One key table: the main one or a named keydef's.
struct KeyTable {
    std::size_t at = 0;
    std::size_t length = 0;
    bool named = false;
    bool unbound = false;  // the 4 zero bytes of a table without bindings
    std::vector<KeyEntry> entries;
};

// A key code as its key name, or the number's "0x..." form when it has none.
std::string key_name(std::uint16_t code);

// Reads the key tables of a key-definition block; false, with faults in the keys area, when it is malformed.
bool read_key_tables(std::span<const std::uint8_t> area, std::vector<KeyTable>& tables, Faults& faults);
