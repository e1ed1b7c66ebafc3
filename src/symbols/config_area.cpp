/*
 * Builds the default configuration area: a zeroed buffer of CONFIG_AREA_SIZE bytes whose head gets
 * the mark, version, kind and absent offsets, and whose word and string slots get each table row's
 * default. The static assertions tie the offsets of config.h to one another, so an edit that
 * breaks their packing stops the build.
 */
#include <algorithm>
#include <cstring>

#include "base/version.h"
#include "base/little_endian.h"
#include "symbols/config.h"

// Four u32 offsets from 10 end at 26, where the section table begins; three 6-byte entries reach
// 44, and the fourth ends at 50.
static_assert(CONFIG_SPECIAL_OFFSETS + 4 * CONFIG_SPECIAL_COUNT == CONFIG_SECTIONS);
static_assert(CONFIG_SECTIONS + (CONFIG_SECTION_COUNT - 1) * CONFIG_SECTION_ENTRY_SIZE == CONFIG_SHARED_END);
static_assert(CONFIG_SECTIONS + CONFIG_SECTION_COUNT * CONFIG_SECTION_ENTRY_SIZE == CONFIG_KEY_ASSIGNMENTS);
static_assert(CONFIG_SOURCE_NAME + CONFIG_SOURCE_NAME_SIZE == CONFIG_HEAD_SIZE);
static_assert(CONFIG_HEAD_SIZE + 2 == CONFIG_STRINGS);
static_assert(CONFIG_STRINGS_END == CONFIG_WORDS);
static_assert(CONFIG_WORDS_LAST + 2 < CONFIG_AREA_SIZE);

namespace {

constexpr std::uint32_t ABSENT = 0xFFFFFFFF;
constexpr int BIT_SET_SIZE = 32;

// Sets bit n of a 32-byte bit set for each member byte n.
void store_bits(std::vector<std::uint8_t>& area, std::size_t at, const char* members) {
    // Member byte n sets bit n % 8 of byte n / 8, so tab stop 40 sets bit 0 of byte 5. A zero byte
    // ends the list, so 0 cannot be a member.
    for (const char* member = members; *member; ++member) {
        unsigned value = static_cast<unsigned char>(*member);
        area[at + value / 8] = static_cast<std::uint8_t>(area[at + value / 8] | 1u << (value % 8));
    }
}

// Writes a string slot's capacity, length and default content.
void store_string_slot(std::vector<std::uint8_t>& area, const ConfigVariable& row) {
    std::size_t at = static_cast<std::size_t>(row.slot.offset);
    store_u16(area, at, static_cast<std::uint32_t>(row.slot.capacity));
    if (row.initial.kind == CD_BITS) {
        store_u16(area, at + 2, BIT_SET_SIZE);
        store_bits(area, at + 4, row.initial.text);
        return;
    }
    // The terminator is not copied; the zero-filled area supplies it.
    std::size_t length = std::strlen(row.initial.text);
    store_u16(area, at + 2, static_cast<std::uint32_t>(length));
    std::copy_n(row.initial.text, length, area.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

}  // namespace

std::vector<std::uint8_t> default_config_area() {
    std::vector<std::uint8_t> area(CONFIG_AREA_SIZE, 0);
    std::copy(CONFIG_MARK.begin(), CONFIG_MARK.end(), area.begin());
    store_u16(area, CONFIG_VERSION, INTERNAL_VERSION);
    area[CONFIG_KIND] = CONFIG_KIND_DEFAULT;
    for (int i = 0; i < CONFIG_SPECIAL_COUNT; ++i) store_u32(area, CONFIG_SPECIAL_OFFSETS + 4 * i, ABSENT);
    store_u32(area, CONFIG_KEY_ASSIGNMENTS, ABSENT);
    store_u32(area, CONFIG_PROMPT_KEYS, ABSENT);
    // Command and unslotted rows are skipped, so StartupVideoMode's bytes at 3757 stay zero.
    for (const ConfigVariable& row : config_variables()) {
        if (row.slot.kind == CS_STRING) store_string_slot(area, row);
        if (row.slot.kind == CS_WORD) store_u16(area, row.slot.offset, static_cast<std::uint32_t>(row.initial.number));
    }
    return area;
}
