#include "tools/key_tables.h"

#include <algorithm>

#include "symbols/keys.h"
#include "tools/format.h"

namespace {

// Bytes of a table's header (length and reserved word) and of its smallest form.
constexpr std::size_t TABLE_HEADER = 4;
constexpr std::size_t TABLE_MINIMUM = 8;
// Bit 15 of a table's length marks a named keydef; bit 31 of a value a prefix key's sub-list.
constexpr std::uint32_t TABLE_NAMED = 0x8000u;
constexpr std::uint32_t SUB_LIST = 0x80000000u;

// Where a table's lists may lie and how far its lists have reached so far.
struct ListBounds {
    std::size_t root;
    std::size_t end;
    std::size_t reached;
};

// The display text of a sub-list's name: its bytes without the terminating zero.
std::string list_name(std::span<const std::uint8_t> area, std::size_t at) {
    const std::size_t length = area[at];
    const std::size_t shown = length > 0 && area[at + length] == 0 ? length - 1 : length;
    return std::string(area.begin() + static_cast<long>(at) + 1, area.begin() + static_cast<long>(at + 1 + shown));
}

// Reads one key list (a sub-list at depth 1); false with a reason when it does not hold.
bool read_key_list(std::span<const std::uint8_t> area, std::size_t at, int depth, ListBounds& bounds,
                   std::vector<KeyEntry>& entries, std::string& why);

// Reads the sub-list of a prefix key entry; false with a reason when it does not hold.
bool read_sub_list(std::span<const std::uint8_t> area, std::size_t listEnd, ListBounds& bounds, KeyEntry& entry,
                   std::string& why) {
    const std::size_t offset = entry.value & ~SUB_LIST;
    entry.prefix = true;
    entry.subAt = bounds.root + offset;
    if (offset >= bounds.end - bounds.root || entry.subAt < listEnd)
        return why = text("sub-list offset %08x of key %04x is out of range", offset, entry.key), false;
    return read_key_list(area, entry.subAt, 1, bounds, entry.sub, why);
}

bool read_key_list(std::span<const std::uint8_t> area, std::size_t at, int depth, ListBounds& bounds,
                   std::vector<KeyEntry>& entries, std::string& why) {
    if (at >= bounds.end) return why = text("list at %04zx lies outside its table", at), false;
    const std::size_t nameLength = area[at];
    if (bounds.end - at < 3 + nameLength) return why = text("list at %04zx runs past its table", at), false;
    if (depth == 0 && nameLength != 0) return why = text("root list at %04zx has a name", at), false;
    const std::size_t countAt = at + 1 + nameLength, count = load_u16(area.data(), countAt), keysAt = countAt + 2;
    if ((bounds.end - keysAt) / 6 < count) return why = text("list at %04zx has more entries than its table holds", at), false;
    const std::size_t valuesAt = keysAt + 2 * count, listEnd = valuesAt + 4 * count;
    bounds.reached = std::max(bounds.reached, listEnd);
    for (std::size_t i = 0; i < count; ++i) {
        KeyEntry entry;
        entry.key = static_cast<std::uint16_t>(load_u16(area.data(), keysAt + 2 * i));
        entry.valueAt = valuesAt + 4 * i;
        entry.value = load_u32(area.data(), entry.valueAt);
        if (entry.value & SUB_LIST) {
            if (depth > 0) return why = text("sub-list at %04zx holds another sub-list", at), false;
            if (!read_sub_list(area, listEnd, bounds, entry, why)) return false;
            entry.subName = list_name(area, entry.subAt);
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

// Reads the table at `at`; false with a reason when it does not hold.
bool read_key_table(std::span<const std::uint8_t> area, std::size_t at, KeyTable& table, std::string& why) {
    if (area.size() - at < TABLE_MINIMUM) return why = text("table at %04zx runs past the block", at), false;
    const std::uint32_t head = load_u16(area.data(), at);
    table.at = at, table.length = head & ~TABLE_NAMED, table.named = head & TABLE_NAMED;
    if (table.length < TABLE_MINIMUM || table.length > area.size() - at)
        return why = text("table at %04zx has length %04zx", at, table.length), false;
    ListBounds bounds{at + TABLE_HEADER, at + table.length, at + TABLE_HEADER};
    table.unbound = table.length == TABLE_MINIMUM && load_u32(area.data(), bounds.root) == 0;
    if (table.unbound) return true;
    if (!read_key_list(area, bounds.root, 0, bounds, table.entries, why)) return false;
    if (bounds.reached != bounds.end)
        return why = text("table at %04zx has %04zx unused bytes", at, bounds.end - bounds.reached), false;
    return true;
}

}  // namespace

std::string key_name(std::uint16_t code) {
    std::string name;
    key_code_text(static_cast<KeyCode>(code), name);
    return name;
}

bool read_key_tables(std::span<const std::uint8_t> area, std::vector<KeyTable>& tables, Faults& faults) {
    if (area.size() < 2) return add_fault(faults, Area::Keys, 0, FaultKind::KeyTable, "no table count"), false;
    const std::size_t count = load_u16(area.data(), 0);
    std::size_t at = 2;
    for (std::size_t n = 0; n < count; ++n) {
        KeyTable table;
        std::string why;
        if (!read_key_table(area, at, table, why)) return add_fault(faults, Area::Keys, at, FaultKind::KeyTable, why), false;
        at += table.length;
        tables.push_back(std::move(table));
    }
    if (at != area.size())
        return add_fault(faults, Area::Keys, at, FaultKind::KeyTable, text("%04zx bytes after the last table", area.size() - at)),
               false;
    return true;
}
