#include "tools/dump_install.h"

#include <algorithm>
#include <cstdio>

#include "base/little_endian.h"
#include "compiler.h"
#include "output/compiled_file.h"
#include "symbols/config.h"
#include "tools/dump.h"
#include "tools/format.h"

namespace {

// The header of the compiled-file listing that stands for an interface block's contents.
constexpr const char* KEYS_SECTION = "\nkeys\n";
// The names of the special offsets at the head of the area.
constexpr const char* SPECIAL_NAMES[CONFIG_SPECIAL_COUNT] = {"Main", "WhenLoaded", "WhenPurged", "MainMenu"};
// The names of the section table's entries.
constexpr const char* SECTION_NAMES[CONFIG_SECTION_COUNT - 1] = {"keys", "publics", "code"};

// A code offset as the listing shows it, or "none".

// A packed DOS date and time as year-month-day hour:minute:second, or "never" when both are 0.
std::string dos_stamp_text(std::uint32_t date, std::uint32_t time) {
    if (date == 0 && time == 0) return "never";
    return text("%04u-%02u-%02u %02u:%02u:%02u", (date >> 9) + 1980, date >> 5 & 15, date & 31, time >> 11, time >> 5 & 63,
                (time & 31) * 2);
}

// Whether the bytes at a position begin a configuration area (FF FF and the signature).
bool mark_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes.size() - at >= CONFIG_MARK.size() && std::equal(CONFIG_MARK.begin(), CONFIG_MARK.end(), bytes.begin() + static_cast<long>(at));
}

// The position of the first area mark in the bytes, or npos.
std::size_t find_mark(const std::vector<std::uint8_t>& bytes) {
    auto found = std::search(bytes.begin(), bytes.end(), CONFIG_MARK.begin(), CONFIG_MARK.end());
    return found == bytes.end() ? std::string::npos : static_cast<std::size_t>(found - bytes.begin());
}

// A string slot's text as the listing shows it: quoted, escaping what does not print.
std::string quoted(const std::uint8_t* data, std::size_t size) {
    std::string out = "\"";
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t ch = data[i];
        if (ch == '"' || ch == '\\') out += text("\\%c", ch);
        else if (ch >= 32 && ch < 127) out += static_cast<char>(ch);
        else out += text("\\x%02x", ch);
    }
    return out + "\"";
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
        out += text("  %s: ", SPECIAL_NAMES[i]) + offset_text(load_u32(area, CONFIG_SPECIAL_OFFSETS + 4 * static_cast<std::size_t>(i))) + "\n";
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

// The section sizes of an interface block's head, in the order of the block.
std::size_t block_data_size(const std::vector<std::uint8_t>& block) {
    std::size_t size = 0;
    for (int i = 0; i < CONFIG_SECTION_COUNT - 1; ++i) size += load_u16(block, CONFIG_SECTIONS + CONFIG_SECTION_ENTRY_SIZE * static_cast<std::size_t>(i));
    return size;
}

// The key tables, publics and code of an interface block, listed as a compiled file that holds the same blocks.
bool list_block_contents(const std::vector<std::uint8_t>& block, std::string& out, std::string& error) {
    std::vector<std::uint8_t> file(HEADER_SIZE + (block.size() - CONFIG_HEAD_SIZE), 0);
    std::copy(block.begin(), block.begin() + CONFIG_SHARED_END, file.begin());
    std::copy(block.begin() + CONFIG_HEAD_SIZE, block.end(), file.begin() + HEADER_SIZE);
    file[CONFIG_KIND] = CONFIG_KIND_MACRO;
    std::string listing;
    if (!dump_compiled_file(file, listing, error)) return false;
    std::size_t keys = listing.find(KEYS_SECTION);
    out += keys == std::string::npos ? listing : listing.substr(keys + 1);
    return true;
}

// Lists an interface block: its head, then its contents; false when its sections do not fill it exactly.
bool list_interface_block(const std::vector<std::uint8_t>& block, std::string& out, std::string& error) {
    if (block.size() < static_cast<std::size_t>(CONFIG_HEAD_SIZE) || block_data_size(block) != block.size() - CONFIG_HEAD_SIZE) {
        error = text("interface block of %zu bytes does not match its section table", block.size());
        return false;
    }
    out += list_area_head(block);
    return list_block_contents(block, out, error);
}

// Lists an editor executable: where its area lies, the area with its settings, and the appended interface.
bool list_editor(const std::vector<std::uint8_t>& bytes, std::size_t at, std::string& out, std::string& error) {
    if (bytes.size() - at < static_cast<std::size_t>(CONFIG_AREA_SIZE)) {
        error = text("configuration area at %zu runs past the end of the file", at);
        return false;
    }
    std::vector<std::uint8_t> area(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + CONFIG_AREA_SIZE);
    out += text("editor\n  size: %zu\n  configuration area at %zu\narea\n", bytes.size(), at);
    out += list_area_head(area) + list_settings(area);
    std::size_t editorSize = load_u32(area, CONFIG_EXECUTABLE_SIZE);
    if (editorSize == 0 || editorSize == bytes.size()) {
        out += "no interface appended\n";
        return true;
    }
    if (editorSize < at + CONFIG_AREA_SIZE || editorSize > bytes.size()) {
        error = text("recorded editor size %zu does not fit the file", editorSize);
        return false;
    }
    out += text("interface appended at %zu, %zu bytes\n", editorSize, bytes.size() - editorSize);
    return list_interface_block(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(editorSize), bytes.end()), out, error);
}

}  // namespace

bool is_installed_file(const std::vector<std::uint8_t>& bytes) {
    if (!mark_at(bytes, 0)) return find_mark(bytes) != std::string::npos;
    if (bytes.size() <= static_cast<std::size_t>(CONFIG_KIND)) return false;
    if (bytes[CONFIG_KIND] == CONFIG_KIND_MACRO) return false;
    if (bytes[CONFIG_KIND] == CONFIG_KIND_INTERFACE) return bytes.size() == static_cast<std::size_t>(CONFIG_AREA_SIZE);
    return true;
}

bool dump_installed_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error) {
    if (!mark_at(bytes, 0)) return list_editor(bytes, find_mark(bytes), listing, error);
    if (bytes[CONFIG_KIND] == CONFIG_KIND_INTERFACE) {
        listing = "settings file\n" + list_area_head(bytes) + list_settings(bytes);
        return true;
    }
    listing = "interface file\n";
    return list_interface_block(bytes, listing, error);
}
