#include "tools/installed_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "symbols/config.h"
#include "tools/format.h"

namespace {

// Where a configuration area (or an interface block's head) is found, and what it must hold there.
struct AreaRule {
    Area area;                         // the area its faults count in
    std::array<std::uint8_t, 2> kinds;  // the kinds it may carry
    const char* kindsText;             // those kinds as fault texts name them
    bool recordsInstallations;         // whether its fields 58 to 73 record the editor's installations
};

// A settings file is the whole area with kind 1; an editor's area has kind 5, or FE when burned with -~; an
// interface block's head is the compiler's own area (kind 5). Only an editor's area records installations.
constexpr AreaRule SETTINGS_RULE = {Area::ConfigArea, {CONFIG_KIND_INTERFACE, CONFIG_KIND_INTERFACE}, "01", false};
constexpr AreaRule EDITOR_RULE = {Area::ConfigArea, {CONFIG_KIND_DEFAULT, CONFIG_KIND_ALTERNATE}, "05 or fe", true};
constexpr AreaRule BLOCK_RULE = {Area::InterfaceBlock, {CONFIG_KIND_DEFAULT, CONFIG_KIND_DEFAULT}, "05", false};

// The fields an area records its editor's installations in: size before the interface, dates, block size.
constexpr std::size_t RECORDS_FIRST = CONFIG_EXECUTABLE_SIZE;
constexpr std::size_t RECORDS_END = CONFIG_SOURCE_NAME;
// The word between the head and the string slots, and a string slot's capacity and length fields.
constexpr std::size_t HEAD_PAD = CONFIG_HEAD_SIZE;
constexpr std::size_t SLOT_LENGTH = 2;
constexpr std::size_t SLOT_TEXT = 4;

// Whether the bytes at a position begin a configuration area (FF FF and the signature).
bool mark_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes.size() >= at && bytes.size() - at >= CONFIG_MARK.size() &&
           std::equal(CONFIG_MARK.begin(), CONFIG_MARK.end(), bytes.begin() + static_cast<long>(at));
}

// The position of the first area mark in the bytes, or npos.
std::size_t find_mark(std::span<const std::uint8_t> bytes) {
    auto found = std::search(bytes.begin(), bytes.end(), CONFIG_MARK.begin(), CONFIG_MARK.end());
    return found == bytes.end() ? std::string::npos : static_cast<std::size_t>(found - bytes.begin());
}

// The kind byte must be one that the area may carry where it is found.
void check_kind(std::span<const std::uint8_t> head, const AreaRule& rule, Faults& faults) {
    const std::uint8_t kind = head[CONFIG_KIND];
    if (std::find(rule.kinds.begin(), rule.kinds.end(), kind) == rule.kinds.end())
        add_fault(faults, rule.area, CONFIG_KIND, FaultKind::Header, text("kind %02x is not %s", kind, rule.kindsText));
}

// The source name must end with a zero inside its field.
void check_source_name(std::span<const std::uint8_t> head, const AreaRule& rule, Faults& faults) {
    const auto name = head.subspan(CONFIG_SOURCE_NAME, CONFIG_SOURCE_NAME_SIZE);
    if (std::find(name.begin(), name.end(), 0) == name.end())
        add_fault(faults, rule.area, CONFIG_SOURCE_NAME, FaultKind::Header,
                  text("the source name has no terminating zero in its %02x bytes", CONFIG_SOURCE_NAME_SIZE));
}

// An area outside an editor records no installation: its fields 58 to 73 stay 0.
void check_no_records(std::span<const std::uint8_t> head, const AreaRule& rule, Faults& faults) {
    for (std::size_t at = RECORDS_FIRST; at < RECORDS_END; ++at)
        if (head[at] != 0)
            return add_fault(faults, rule.area, at, FaultKind::Installation,
                             text("byte %04zx is %02x: only an editor's area records installations", at, head[at]));
}

// The fields of a head that every area and block carries: its kind, its source name, and no installation
// records where it records none.
void check_head(std::span<const std::uint8_t> head, const AreaRule& rule, Faults& faults) {
    check_kind(head, rule, faults);
    check_source_name(head, rule, faults);
    if (!rule.recordsInstallations) check_no_records(head, rule, faults);
}

// The string slots by their offsets, each once.
std::map<int, const ConfigVariable*> string_slots() {
    std::map<int, const ConfigVariable*> rows;
    for (const ConfigVariable& row : config_variables())
        if (row.slot.kind == CS_STRING && row.slot.offset >= 0) rows.emplace(row.slot.offset, &row);
    return rows;
}

// A string slot holds its own capacity, a length within it and a zero after the text.
void check_string_slot(std::span<const std::uint8_t> area, const ConfigVariable& row, Faults& faults) {
    const auto at = static_cast<std::size_t>(row.slot.offset);
    const std::uint32_t capacity = load_u16(area.data(), at), length = load_u16(area.data(), at + SLOT_LENGTH);
    if (capacity != static_cast<std::uint32_t>(row.slot.capacity))
        add_fault(faults, Area::ConfigArea, at, FaultKind::Settings,
                  text("the slot of %s holds capacity %04x, not %04x", row.name, capacity, row.slot.capacity));
    else if (length > capacity)
        add_fault(faults, Area::ConfigArea, at + SLOT_LENGTH, FaultKind::Settings,
                  text("the length %04x of %s exceeds its capacity %04x", length, row.name, capacity));
    else if (area[at + SLOT_TEXT + length] != 0)
        add_fault(faults, Area::ConfigArea, at + SLOT_TEXT + length, FaultKind::Settings,
                  text("the text of %s has no terminating zero after its %04x bytes", row.name, length));
}

// The settings of a whole area: the word before the string slots is 0, and every string slot is well-formed.
void check_settings(std::span<const std::uint8_t> area, Faults& faults) {
    if (load_u16(area.data(), HEAD_PAD) != 0)
        add_fault(faults, Area::ConfigArea, HEAD_PAD, FaultKind::Settings,
                  text("the word before the string slots is %04x, not 0", load_u16(area.data(), HEAD_PAD)));
    for (const auto& [at, row] : string_slots()) check_string_slot(area, *row, faults);
}

// Checks a whole configuration area: its head's fields, the section table among them, and (when the compiler
// wrote them) its settings.
void check_area(std::span<const std::uint8_t> area, const AreaRule& rule, bool settings, Faults& faults) {
    CompiledLayout head;
    head.kind = FileKind::Block, head.head = rule.area;
    read_area_head(area, head, faults);
    check_head(area, rule, faults);
    if (settings) check_settings(area, faults);
}

// Whether an editor's area records a settings burn-in: until then its settings are the editor's own.
bool settings_burned(std::span<const std::uint8_t> area) {
    return load_u16(area.data(), CONFIG_SETTINGS_DATE) != 0 || load_u16(area.data(), CONFIG_SETTINGS_TIME) != 0;
}

// Reads an editor's record of its installations: its size before the appended interface (0 until the first
// burn-in) must lie between the area's end and the file's end, and the recorded block size must be what follows
// it. False when the recorded size does not fit the file, so that the block cannot be located.
bool read_editor_records(std::span<const std::uint8_t> bytes, InstalledCheck& check) {
    const auto area = bytes.subspan(check.areaAt, CONFIG_AREA_SIZE);
    const std::size_t recorded = load_u32(area.data(), CONFIG_EXECUTABLE_SIZE), areaEnd = check.areaAt + CONFIG_AREA_SIZE;
    if (recorded != 0 && (recorded < areaEnd || recorded > bytes.size()))
        return add_fault(check.faults, Area::ConfigArea, CONFIG_EXECUTABLE_SIZE, FaultKind::Installation,
                         text("the recorded editor size %04zx does not fit the file: the area ends at %04zx, the file at %04zx",
                              recorded, areaEnd, bytes.size())),
               false;
    check.editorSize = recorded == 0 ? bytes.size() : recorded;
    const std::size_t appended = bytes.size() - check.editorSize, blockSize = load_u32(area.data(), CONFIG_INTERFACE_SIZE);
    if (blockSize != appended)
        add_fault(check.faults, Area::ConfigArea, CONFIG_INTERFACE_SIZE, FaultKind::Installation,
                  text("the recorded interface block size %04zx is not the %04zx bytes after the editor's own %04zx", blockSize,
                       appended, check.editorSize));
    return true;
}

// Reads the interface block at `blockAt`: its blocks and code as a compiled file's, then its head's own fields.
void read_block(std::span<const std::uint8_t> bytes, InstalledCheck& check) {
    check.hasBlock = true;
    check.block = check_interface_block(bytes.subspan(check.blockAt));
    check.located = check.block.located;
    check.faults.insert(check.faults.end(), check.block.faults.begin(), check.block.faults.end());
    if (check.located) check_head(bytes.subspan(check.blockAt, CONFIG_HEAD_SIZE), BLOCK_RULE, check.faults);
}

// Reads an editor: the area found by its signature, its records, and the interface appended after its own bytes.
// The settings are checked once the area records that the compiler burned them in.
void read_editor(std::span<const std::uint8_t> bytes, InstalledCheck& check) {
    check.kind = InstalledKind::Editor;
    check.areaAt = find_mark(bytes);
    if (check.areaAt == std::string::npos)
        return add_fault(check.faults, Area::File, 0, FaultKind::Format, "no configuration area's signature in the file");
    if (bytes.size() - check.areaAt < static_cast<std::size_t>(CONFIG_AREA_SIZE))
        return add_fault(check.faults, Area::File, 0, FaultKind::Truncated,
                         text("the configuration area at %04zx runs past the end of the file at %04zx", check.areaAt,
                              bytes.size()));
    const auto area = bytes.subspan(check.areaAt, CONFIG_AREA_SIZE);
    check_area(area, EDITOR_RULE, settings_burned(area), check.faults);
    if (!read_editor_records(bytes, check)) return;
    check.located = true;
    check.blockAt = check.editorSize;
    if (check.editorSize < bytes.size()) read_block(bytes, check);
}

}  // namespace

bool is_installed_file(std::span<const std::uint8_t> bytes) {
    if (!mark_at(bytes, 0)) return find_mark(bytes) != std::string::npos;
    if (bytes.size() <= static_cast<std::size_t>(CONFIG_KIND)) return false;
    if (bytes[CONFIG_KIND] == CONFIG_KIND_INTERFACE) return bytes.size() == static_cast<std::size_t>(CONFIG_AREA_SIZE);
    return bytes[CONFIG_KIND] == CONFIG_KIND_DEFAULT;
}

InstalledCheck check_installed_file(std::span<const std::uint8_t> bytes) {
    InstalledCheck check;
    if (!mark_at(bytes, 0)) {
        read_editor(bytes, check);
    } else if (bytes.size() == static_cast<std::size_t>(CONFIG_AREA_SIZE) && bytes[CONFIG_KIND] == CONFIG_KIND_INTERFACE) {
        check.kind = InstalledKind::Settings;
        check.located = true;
        check_area(bytes, SETTINGS_RULE, true, check.faults);
    } else {
        check.kind = InstalledKind::InterfaceFile;
        read_block(bytes, check);
    }
    return check;
}
