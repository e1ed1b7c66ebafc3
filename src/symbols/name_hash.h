// Tables of names hashed at compile time: a name is found without regard to letter case in one probe or a few,
// with no work at start-up.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/chars.h"

// Every byte with its ASCII letters lower-cased.
constexpr std::array<std::uint8_t, 256> FOLDED = [] {
    std::array<std::uint8_t, 256> table{};
    for (int ch = 0; ch < 256; ++ch) table[static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(to_lower(ch));
    return table;
}();

// The hash of the empty name, and the step that takes one more character into a hash.
constexpr std::uint32_t FOLD_HASH_SEED = 2166136261u;
constexpr std::uint32_t fold_hash_step(std::uint32_t hash, unsigned char ch) { return (hash ^ FOLDED[ch]) * 16777619u; }

// The hash of a name with its ASCII letters lower-cased.
constexpr std::uint32_t fold_hash(std::string_view name) {
    std::uint32_t hash = FOLD_HASH_SEED;
    for (char ch : name) hash = fold_hash_step(hash, static_cast<unsigned char>(ch));
    return hash;
}

// A name and the hash of its letter-case-folded text: a name read from the source is hashed once, as the lexer
// reads it, and every table it is looked up in takes that hash.
struct NameKey {
    std::string_view text;
    std::uint32_t hash;
    constexpr NameKey(std::string_view name) : text(name), hash(fold_hash(name)) {}
    constexpr NameKey(const std::string& name) : NameKey(std::string_view(name)) {}
    constexpr NameKey(const char* name) : NameKey(std::string_view(name)) {}
    constexpr NameKey(std::string_view name, std::uint32_t folded) : text(name), hash(folded) {}
};

// A slot of a table of names: the hash and length of a row's name, and the row's index (-1: the slot is empty).
struct NameSlot {
    std::uint32_t hash = 0;
    std::int16_t row = -1;
    std::uint16_t length = 0;
};

// The slots of a table of names; rows with equal names keep their order.
template <std::size_t SLOTS>
struct NameSlots {
    static_assert((SLOTS & (SLOTS - 1)) == 0, "the slot count is a power of two");
    std::array<NameSlot, SLOTS> slot{};
};

// Places every row's name in the slots by open addressing; the table must stay at most half full.
template <std::size_t SLOTS, class Row>
constexpr NameSlots<SLOTS> make_name_slots(std::span<const Row> rows) {
    NameSlots<SLOTS> slots;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view name = rows[i].name;
        std::uint32_t hash = fold_hash(name);
        std::size_t at = hash & (SLOTS - 1);
        while (slots.slot[at].row >= 0) at = (at + 1) & (SLOTS - 1);
        slots.slot[at] = {hash, static_cast<std::int16_t>(i), static_cast<std::uint16_t>(name.size())};
    }
    return slots;
}

// The first row whose name equals a name without regard to letter case, or null.
template <std::size_t SLOTS, class Row>
constexpr const Row* find_name(const NameSlots<SLOTS>& slots, std::span<const Row> rows, NameKey name) {
    for (std::size_t at = name.hash & (SLOTS - 1); slots.slot[at].row >= 0; at = (at + 1) & (SLOTS - 1)) {
        const NameSlot& slot = slots.slot[at];
        const Row& row = rows[static_cast<std::size_t>(slot.row)];
        if (slot.hash == name.hash && slot.length == name.text.size() &&
            equal_nocase(std::string_view(row.name, slot.length), name.text))
            return &row;
    }
    return nullptr;
}
