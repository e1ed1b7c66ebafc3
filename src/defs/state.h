// The state records of the definitions: the key trees and the menus waiting for key texts.
#pragma once
#include <cstdint>
#include <vector>

#include "symbols/key_codes.h"

struct Symbol;

// One key of a key list: bound to a value, or a prefix (BINDING_PREFIX) whose children are the second keys.
struct KeyNode {
    KeyCode key = 0;
    std::uint32_t value = 0;
    std::int32_t bodyLength = 0;  // bytes of the binding's own code, 0 for a direct value or a prefix
    std::vector<KeyNode> children;
};
using KeyList = std::vector<KeyNode>;

// The tree of one keydef.
struct NamedKeyTree {
    const Symbol* owner = nullptr;
    KeyList root;
};

// The key trees of the unit, the one key lines go to, and the key-table area once it is written.
struct KeyState {
    KeyList main;
    std::vector<NamedKeyTree> named;
    const Symbol* current = nullptr;  // the keydef whose block is being compiled, null for the main tree
    std::vector<std::uint8_t> area;
    std::int32_t promptKeys = -1;  // area offset of the PromptKeys table, -1 when the unit has none
};

// A key-text word waiting for the key tables: where it is, its item's width and the binding to look up.
struct MenuKeyNote {
    std::int32_t word = 0;  // code offset of the key-text word
    std::int32_t record = 0;  // code offset of the menu record, whose width byte may grow
    std::int32_t itemWidth = 0;
    std::uint32_t value = 0;
    std::int32_t bodyLength = 0;
    const Symbol* keydef = nullptr;
};

// The menus of the unit: the key-text words that fill_menu_key_texts completes.
struct MenuState {
    std::vector<MenuKeyNote> keyNotes;
};
