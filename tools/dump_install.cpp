#include "tools/dump_install.h"

#include <algorithm>
#include <cstdio>

#include "base/little_endian.h"
#include "symbols/config.h"
#include "tools/dump.h"
#include "tools/installed_check.h"
#include "tools/format.h"

namespace {

// The names of the special offsets at the head of the area.
// The names of the section table's entries.
constexpr const char* SECTION_NAMES[CONFIG_SECTION_COUNT - 1] = {"keys", "publics", "code"};

// A packed DOS date and time as year-month-day hour:minute:second, or "never" when both are 0.
std::string dos_stamp_text(std::uint32_t date, std::uint32_t time) {
    if (date == 0 && time == 0) return "never";
    return text("%04u-%02u-%02u %02u:%02u:%02u", (date >> 9) + 1980, date >> 5 & 15, date & 31, time >> 11, time >> 5 & 63,
                (time & 31) * 2);
}

// The members of a 32-byte bit set as ranges of numbers.
std::string bit_set_text(const std::uint8_t* set) {
    std::string out;
    for (int bit = 0; bit < 256;) {
        if (!(set[bit / 8] >> (bit % 8) & 1)) {
            ++bit;
            continue;
        }
        int last = bit;
        while (last + 1 < 256 && (set[(last + 1) / 8] >> ((last + 1) % 8) & 1)) ++last;
        out += (out.empty() ? "" : " ") + (last == bit ? text("%d", bit) : text("%d-%d", bit, last));
        bit = last + 1;
    }
    return "{" + out + "}";
}

// The value of one setting in an area: a word, a 32-bit StartupVideoMode, a text or a bit set.
std::string setting_text(const std::vector<std::uint8_t>& area, const ConfigVariable& row) {
    std::size_t at = static_cast<std::size_t>(row.slot.offset);
    if (row.slot.kind == CS_STRING && row.initial.kind == CD_BITS) return bit_set_text(&area[at + 4]);
    if (row.slot.kind == CS_STRING) {
        std::size_t length = std::min<std::size_t>(load_u16(area, at + 2), static_cast<std::size_t>(row.slot.capacity));
        return quoted(&area[at + 4], length);
    }
    if (row.slot.kind == CS_COMMAND)
        return text("%ld", static_cast<long>(static_cast<std::int32_t>(load_u16(area, CONFIG_VIDEO_MODE_HIGH) << 16 | load_u16(area, CONFIG_VIDEO_MODE_LOW))));
    return text("%u", load_u16(area, at));
}

// Lists the settings of an area by name, marking those that differ from the compiler's defaults.
std::string list_settings(const std::vector<std::uint8_t>& area) {
    const std::vector<std::uint8_t> defaults = default_config_area();
    std::string out = "settings\n";
    for (const ConfigVariable& row : config_variables()) {
        if (row.slot.offset < 0) continue;
        std::string value = setting_text(area, row);
        out += "  " + std::string(row.name) + " = " + value + (value == setting_text(defaults, row) ? "" : "  (changed)") + "\n";
    }
    return out;
}

// Lists the fields of an area's head: kind, version, special offsets, sections and the installation records.
std::string list_area_head(const std::vector<std::uint8_t>& area) {
    std::string out = text("  kind: %u\n  version: %u\n", area[CONFIG_KIND], load_u16(area, CONFIG_VERSION));
    for (int i = 0; i < CONFIG_SPECIAL_COUNT; ++i)
        out += text("  %s: ", special_name(static_cast<std::size_t>(i))) + offset_text(load_u32(area, CONFIG_SPECIAL_OFFSETS + 4 * static_cast<std::size_t>(i))) + "\n";
    for (int i = 0; i < CONFIG_SECTION_COUNT - 1; ++i) {
        std::size_t entry = CONFIG_SECTIONS + CONFIG_SECTION_ENTRY_SIZE * static_cast<std::size_t>(i);
        out += text("  section %s: %u bytes at %u\n", SECTION_NAMES[i], load_u16(area, entry), load_u32(area, entry + 2));
    }
    out += "  KeyAssignments: " + offset_text(load_u32(area, CONFIG_KEY_ASSIGNMENTS)) + "\n";
    out += "  PromptKeys: " + offset_text(load_u32(area, CONFIG_PROMPT_KEYS)) + "\n";
    out += text("  editor size before the interface: %u\n", load_u32(area, CONFIG_EXECUTABLE_SIZE));
    out += "  settings burned: " + dos_stamp_text(load_u16(area, CONFIG_SETTINGS_DATE), load_u16(area, CONFIG_SETTINGS_TIME)) + "\n";
    out += "  interface burned: " + dos_stamp_text(load_u16(area, CONFIG_INTERFACE_DATE), load_u16(area, CONFIG_INTERFACE_TIME)) + "\n";
    out += text("  interface block size: %u\n", load_u32(area, CONFIG_INTERFACE_SIZE));
    const std::uint8_t* name = &area[CONFIG_SOURCE_NAME];
    out += "  source: " + quoted(name, static_cast<std::size_t>(std::find(name, name + CONFIG_SOURCE_NAME_SIZE, 0) - name)) + "\n";
    return out;
}

// Lists an interface block: its head, then its key tables, publics and code as a compiled file's.
std::string list_interface_block(const std::vector<std::uint8_t>& bytes, const InstalledCheck& check) {
    const std::vector<std::uint8_t> block(bytes.begin() + static_cast<long>(check.blockAt), bytes.end());
    return list_area_head(block) + list_blocks(block, check.block);
}

// Lists an editor executable: where its area lies, the area with its settings, and the appended interface.
std::string list_editor(const std::vector<std::uint8_t>& bytes, const InstalledCheck& check) {
    const std::vector<std::uint8_t> area(bytes.begin() + static_cast<long>(check.areaAt),
                                         bytes.begin() + static_cast<long>(check.areaAt) + CONFIG_AREA_SIZE);
    std::string out = text("editor\n  size: %zu\n  configuration area at %zu\narea\n", bytes.size(), check.areaAt);
    out += list_area_head(area) + list_settings(area);
    if (!check.hasBlock) return out + "no interface appended\n";
    out += text("interface appended at %zu, %zu bytes\n", check.blockAt, bytes.size() - check.blockAt);
    return out + list_interface_block(bytes, check);
}

}  // namespace

bool dump_installed_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error) {
    const InstalledCheck check = check_installed_file(bytes);
    if (!check.located) {
        error = check.faults.empty() ? "not an installed interface" : check.faults.back().text;
        return false;
    }
    switch (check.kind) {
        case InstalledKind::Settings: listing = "settings file\n" + list_area_head(bytes) + list_settings(bytes); break;
        case InstalledKind::InterfaceFile: listing = "interface file\n" + list_interface_block(bytes, check); break;
        case InstalledKind::Editor: listing = list_editor(bytes, check); break;
    }
    listing += list_faults(check.faults);
    return true;
}
