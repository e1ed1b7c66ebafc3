#include "tools/records.h"

#include <algorithm>

#include "base/compress.h"
#include "tools/format.h"
#include "base/little_endian.h"

namespace {

// The marker byte that begins a menu record and one that begins a help definition.
constexpr std::uint8_t MENU_MARKER = 0xF7;
constexpr std::uint8_t HELP_MARKER = 0x00;
// Bytes of a menu record's and a help definition's fixed header.
constexpr std::size_t RECORD_HEADER = 10;
// Menu flags and item flags that decide which fields a record holds.
constexpr std::uint16_t MENU_HISTORY_CODE = 0x0002;
constexpr std::uint16_t MENU_BAR = 0x0020;
constexpr std::uint16_t MENU_SHOW_KEYS = 0x0100;
constexpr std::uint32_t ITEM_HELP = 0x01000000u;
constexpr std::uint32_t ITEM_COMMAND = 0x02000000u;
constexpr std::uint32_t ITEM_VALUE = 0x04000000u;
constexpr std::uint32_t ITEM_FLAGS_CODE = 0x10000000u;
// Bytes of a compressed line block before its codes: the record count and the 14 frequent bytes.
constexpr std::size_t LINE_BLOCK_HEAD = 16;
// Bytes of a command map before its command numbers.
constexpr std::size_t COMMAND_MAP_HEADER = 2 + 2 * COMMAND_MAP_OPTIONS;

// A bounds-checked cursor over the code; every read fails once the code ends.
struct Cursor {
    std::span<const std::uint8_t> code;
    std::size_t pos;
    bool ok = true;

    bool need(std::size_t count) { return ok = ok && fits(code.size(), pos, count); }
    std::uint8_t byte() { return need(1) ? code[pos++] : 0; }
    std::uint16_t word() {
        if (!need(2)) return 0;
        pos += 2;
        return static_cast<std::uint16_t>(load_u16(code.data(), pos - 2));
    }
    std::uint32_t dword() {
        if (!need(4)) return 0;
        pos += 4;
        return load_u32(code.data(), pos - 4);
    }
    // A text of a length byte and that many bytes.
    std::string counted() {
        const std::size_t length = byte();
        if (!need(length)) return "";
        pos += length;
        return std::string(code.begin() + static_cast<long>(pos - length), code.begin() + static_cast<long>(pos));
    }
};

// Reads one item record of a menu; the cursor fails when it runs past the code.
MenuItem read_menu_item(Cursor& in, std::uint16_t menuFlags) {
    MenuItem item;
    item.flags = in.dword();
    item.hasFlagsCode = item.flags & ITEM_FLAGS_CODE;
    if (item.hasFlagsCode) item.flagsCode = in.word();
    item.position = in.byte();
    item.text = in.counted();
    item.hasHelp = item.flags & ITEM_HELP;
    if (item.hasHelp) item.help = in.counted();
    item.hasValue = item.flags & ITEM_VALUE;
    if (item.hasValue) item.valueCode = in.word(), item.valueWidth = static_cast<std::int8_t>(in.byte());
    item.hasBinding = item.flags & ITEM_COMMAND;
    if (item.hasBinding) item.binding = in.word();
    item.hasKeyText = item.hasBinding && (menuFlags & MENU_SHOW_KEYS);
    if (item.hasKeyText) item.keyText = in.word();
    return item;
}

// Reads the header fields of a menu record or help definition after the marker.
template <class Record>
void read_record_header(Cursor& in, Record& out, std::uint8_t& countOrHeight) {
    out.flags = in.word();
    countOrHeight = in.byte();
    out.width = in.byte();
    out.history = in.byte();
    out.x = in.word();
    out.y = in.word();
}

// The lines of a compressed block as the records that were compressed: a 16-bit length before each line.
std::string line_records(const std::vector<std::string>& lines) {
    std::string records;
    for (const std::string& line : lines) {
        put_u16(records, static_cast<std::uint32_t>(line.size()));
        records += line;
    }
    return records;
}

// Whether the head of a compressed line block could have been written by the compressor: at least one record,
// no more records than the bytes can hold, and frequent bytes that are distinct until the counts ran out (from
// there on all 0). A cheap test that spares decoding bytes that cannot be a block.
bool plausible_line_block(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < LINE_BLOCK_HEAD) return false;
    const std::size_t count = load_u16(bytes.data(), 0);
    if (count == 0 || count > bytes.size() - LINE_BLOCK_HEAD) return false;
    std::array<bool, 256> seen{};
    bool exhausted = false;
    for (std::size_t i = 2; i < LINE_BLOCK_HEAD; ++i) {
        const std::uint8_t pick = bytes[i];
        exhausted = exhausted || seen[pick];
        if (exhausted && pick != 0) return false;
        seen[pick] = true;
    }
    return true;
}

}  // namespace

bool read_menu_record(std::span<const std::uint8_t> code, std::size_t at, MenuRecord& out, std::string& why) {
    out = MenuRecord{};
    out.at = at;
    if (!fits(code.size(), at, RECORD_HEADER)) return why = "too short for a menu record", false;
    if (code[at] != MENU_MARKER) return why = text("begins with %02x, not the menu marker f7", code[at]), false;
    Cursor in{code, at + 1};
    read_record_header(in, out, out.count);
    out.name = in.counted();
    out.title = in.counted();
    out.bar = out.flags & MENU_BAR;
    const std::size_t keysAt = in.pos;
    in.need(out.bar ? 2u * out.count : out.count);
    in.pos += in.ok ? (out.bar ? 2u * out.count : out.count) : 0;
    out.hasHistoryCode = out.flags & MENU_HISTORY_CODE;
    if (out.hasHistoryCode) out.historyCode = in.word();
    for (std::size_t i = 0; i < out.count && in.ok; ++i) {
        out.items.push_back(read_menu_item(in, out.flags));
        out.items.back().quick = code[keysAt + i];
        if (out.bar) out.items.back().upperQuick = code[keysAt + out.count + i];
    }
    if (!in.ok) return why = "runs past the end of the code", false;
    out.size = in.pos - at;
    return true;
}

bool read_command_map(std::span<const std::uint8_t> code, std::size_t at, CommandMapRecord& out, std::string& why) {
    out = CommandMapRecord{};
    out.at = at;
    if (!fits(code.size(), at, COMMAND_MAP_HEADER)) return why = "too short for a command map", false;
    const std::size_t count = load_u16(code.data(), at);
    out.size = COMMAND_MAP_HEADER + 3 * count;
    if (!fits(code.size(), at, out.size)) return why = text("%04zx entries run past the end of the code", count), false;
    for (std::size_t i = 0; i < COMMAND_MAP_OPTIONS; ++i)
        out.options[i] = static_cast<std::uint16_t>(load_u16(code.data(), at + 2 + 2 * i));
    const std::size_t commandsAt = at + COMMAND_MAP_HEADER, valuesAt = commandsAt + count;
    out.commands.assign(code.begin() + static_cast<long>(commandsAt), code.begin() + static_cast<long>(valuesAt));
    for (std::size_t i = 0; i < count; ++i)
        out.values.push_back(static_cast<std::uint16_t>(load_u16(code.data(), valuesAt + 2 * i)));
    return true;
}

bool read_help_record(std::span<const std::uint8_t> code, std::size_t at, HelpRecord& out, std::string& why) {
    out = HelpRecord{};
    out.at = at;
    if (!fits(code.size(), at, RECORD_HEADER)) return why = "too short for a help definition", false;
    if (code[at] != HELP_MARKER) return why = text("begins with %02x, not the help marker 00", code[at]), false;
    Cursor in{code, at + 1};
    read_record_header(in, out, out.height);
    out.title = in.counted();
    if (!in.ok) return why = "its title runs past the end of the code", false;
    out.hasLines = read_line_block(code.subspan(in.pos), out.lines, out.linesSize);
    out.size = in.pos + out.linesSize - at;
    return true;
}

bool read_line_block(std::span<const std::uint8_t> bytes, std::vector<std::string>& lines, std::size_t& length) {
    lines.clear();
    length = 0;
    if (!plausible_line_block(bytes) || !decompress_records(bytes.data(), bytes.size(), lines) || lines.empty()) return false;
    const CompressedText again = compress_records(line_records(lines));
    if (again.bytes.size() > bytes.size() || !std::equal(again.bytes.begin(), again.bytes.end(), bytes.begin()))
        return lines.clear(), false;
    length = again.bytes.size();
    return true;
}

bool read_whole_line_block(std::span<const std::uint8_t> bytes, std::vector<std::string>& lines) {
    std::size_t length = 0;
    return read_line_block(bytes, lines, length) && length == bytes.size();
}
