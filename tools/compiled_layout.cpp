#include "tools/compiled_layout.h"

#include <algorithm>

#include "symbols/config.h"
#include "symbols/publics_types.h"
#include "output/compiled_file.h"
#include "tools/dump_debug.h"
#include "tools/format.h"
#include "tools/records.h"

namespace {

// Header fields of a compiled macro after the fields it shares with the configuration area.
constexpr std::size_t TEXT_SIZE_FIELD = 44;
constexpr std::size_t FIRST_TEXT_FIELD = 46;
// The pairs of (16-bit size, 32-bit offset) that locate the key, publics and code blocks.
constexpr std::size_t KEY_PAIR = CONFIG_SECTIONS;
constexpr std::size_t PUBLICS_PAIR = KEY_PAIR + CONFIG_SECTION_ENTRY_SIZE;
constexpr std::size_t CODE_PAIR = PUBLICS_PAIR + CONFIG_SECTION_ENTRY_SIZE;
// The longest first text line that the text block of an interface may begin with.
constexpr std::size_t FIRST_TEXT_LIMIT = 1024;

// Whether the file begins with the mark that compiled files and configuration areas share.
bool has_mark(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= CONFIG_MARK.size() && std::equal(CONFIG_MARK.begin(), CONFIG_MARK.end(), bytes.begin());
}

// Reads the kind byte and the header size it implies; false with a fault when the file is no compiled file.
// (A settings file and an installed interface block of kind 05 are read as installed interfaces, not here.)
bool read_kind(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults) {
    if (!has_mark(bytes))
        return add_fault(faults, Area::File, 0, FaultKind::Format, "not a compiled macro file (no signature)"), false;
    if (bytes.size() <= CONFIG_KIND)
        return add_fault(faults, Area::File, 0, FaultKind::Truncated, "the file ends inside its header"), false;
    const std::uint8_t kind = bytes[CONFIG_KIND];
    if (kind != CONFIG_KIND_MACRO && kind != CONFIG_KIND_INTERFACE)
        return add_fault(faults, Area::Header, CONFIG_KIND, FaultKind::Format,
                         text("kind %02x is that of no compiled macro (00), interface (01) or interface block (05)", kind)),
               false;
    out.kind = kind == CONFIG_KIND_MACRO ? FileKind::Macro : FileKind::Interface;
    out.headerSize = out.kind == FileKind::Macro ? HEADER_SIZE : CONFIG_AREA_SIZE;
    if (bytes.size() < out.headerSize)
        return add_fault(faults, Area::File, 0, FaultKind::Truncated,
                         text("the file ends inside its header (%04zx of %04zx bytes)", bytes.size(), out.headerSize)),
               false;
    return true;
}

// Checks that a header field of `width` bytes holds what the blocks say it must.
void expect_field(Faults& faults, Area area, std::size_t at, int width, std::uint32_t value, std::uint32_t wanted,
                  const char* what) {
    if (value != wanted)
        add_fault(faults, area, at, FaultKind::Header,
                  text("%s is %0*x, not %0*x", what, 2 * width, value, 2 * width, wanted));
}

// Reads the version, the special offsets and the block pairs, checking the offsets against the sizes.
void read_shared_fields(const std::uint8_t* head, CompiledLayout& out, Faults& faults) {
    out.version = load_u16(head, CONFIG_VERSION);
    expect_field(faults, out.head, CONFIG_VERSION, 2, out.version, load_u16(default_config_area().data(), CONFIG_VERSION), "the version");
    for (std::size_t i = 0; i < out.specials.size(); ++i) out.specials[i] = load_u32(head, special_field(i));
    out.keys.size = load_u16(head, KEY_PAIR);
    out.publics.size = load_u16(head, PUBLICS_PAIR);
    out.code.size = load_u16(head, CODE_PAIR);
    if (out.kind == FileKind::Interface)
        expect_field(faults, out.head, PUBLICS_PAIR, 2, static_cast<std::uint32_t>(out.publics.size), 0,
                     "the publics size of an interface");
    if (out.kind == FileKind::Interface) out.publics.size = 0;
    expect_field(faults, out.head, KEY_PAIR + 2, 4, load_u32(head, KEY_PAIR + 2), 0, "the key block's offset");
    expect_field(faults, out.head, PUBLICS_PAIR + 2, 4, load_u32(head, PUBLICS_PAIR + 2), static_cast<std::uint32_t>(out.keys.size),
                 "the publics block's offset");
    expect_field(faults, out.head, CODE_PAIR + 2, 4, load_u32(head, CODE_PAIR + 2),
                 static_cast<std::uint32_t>(out.keys.size + out.publics.size), "the code block's offset");
}

// Reads the text sizes of a macro header, or checks that an area leaves their bytes (its fourth section) 0.
void read_text_fields(const std::uint8_t* head, CompiledLayout& out, Faults& faults) {
    if (out.kind != FileKind::Macro) {
        for (std::size_t at = TEXT_SIZE_FIELD; at < CONFIG_KEY_ASSIGNMENTS; ++at)
            expect_field(faults, out.head, at, 1, head[at], 0, "a byte of the unused section");
        out.keyAssignments = load_u32(head, CONFIG_KEY_ASSIGNMENTS);
        out.promptKeys = load_u32(head, CONFIG_PROMPT_KEYS);
        return;
    }
    out.text.size = load_u16(head, TEXT_SIZE_FIELD);
    out.firstText = load_u32(head, FIRST_TEXT_FIELD);
    if (out.firstText > out.text.size) {
        add_fault(faults, Area::Header, FIRST_TEXT_FIELD, FaultKind::Header,
                  text("the first text line's size %08zx exceeds the text size %04zx", out.firstText, out.text.size));
        out.firstText = out.text.size;
    }
}

// Places the blocks one after the other; false with a fault when the file ends before the code block does.
bool place_blocks(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults) {
    const std::size_t fixed = out.headerSize + out.keys.size + out.publics.size + out.code.size;
    if (out.kind != FileKind::Block)
        out.debug.size = trailing_debug_section(bytes, out.kind == FileKind::Interface ? out.headerSize : fixed);
    const std::size_t filled = bytes.size() - out.debug.size;
    if (out.kind == FileKind::Interface) out.text.size = filled >= fixed ? filled - fixed : 0;
    out.text.at = out.headerSize;
    out.keys.at = out.text.at + out.text.size;
    out.publics.at = out.keys.at + out.keys.size;
    out.code.at = out.publics.at + out.publics.size;
    const std::size_t end = out.code.at + out.code.size;
    out.debug.at = end;
    if (out.debug.size != 0 && end + out.debug.size != bytes.size()) out.debug.size = 0;
    if (end > bytes.size())
        return add_fault(faults, Area::File, 0, FaultKind::Truncated,
                         text("the file ends at %04zx, before its blocks end at %04zx", bytes.size(), end)),
               false;
    if (end + out.debug.size < bytes.size())
        add_fault(faults, Area::File, 0, FaultKind::Trailing, text("%04zx bytes after the code block", bytes.size() - end));
    return true;
}

// Splits an interface's text block into its first line and its compressed lines: the first split whose rest
// is exactly one compressed block, else all of it is the first line.
void split_interface_text(std::span<const std::uint8_t> text, CompiledLayout& out, Faults& faults) {
    for (std::size_t first = 0; first < text.size() && first <= FIRST_TEXT_LIMIT; ++first) {
        if (read_whole_line_block(text.subspan(first), out.laterText)) {
            out.firstText = first, out.laterTextRead = true;
            return;
        }
    }
    out.firstText = text.size(), out.laterTextRead = true;
    if (text.size() > FIRST_TEXT_LIMIT)
        add_fault(faults, Area::Text, 0, FaultKind::Text, "the text block is neither one line nor a line and compressed lines");
}

// Decodes the compressed text lines that follow the first one.
void read_text(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults) {
    const auto block = bytes.subspan(out.text.at, out.text.size);
    if (out.kind == FileKind::Interface) return split_interface_text(block, out, faults);
    const auto later = block.subspan(out.firstText);
    out.laterTextRead = later.empty() || read_whole_line_block(later, out.laterText);
    if (!out.laterTextRead)
        add_fault(faults, Area::Text, out.firstText, FaultKind::Text, "the compressed text lines do not decode");
}

// Reads one publics record at `at` of the block; false with a fault when it does not hold.
bool read_public_record(std::span<const std::uint8_t> block, std::size_t at, PublicRecord& record, Faults& faults) {
    if (!fits(block.size(), at, PUBLIC_RECORD_HEAD) || !fits(block.size(), at + PUBLIC_RECORD_HEAD, block[at + PUBLIC_NAME_LENGTH]))
        return add_fault(faults, Area::Publics, at, FaultKind::Publics, "record runs past the block"), false;
    const std::size_t length = block[at + PUBLIC_NAME_LENGTH];
    if (load_u16(block.data(), at + PUBLIC_SIZE) != PUBLIC_RECORD_HEAD - PUBLIC_OFFSET + length)
        return add_fault(faults, Area::Publics, at, FaultKind::Publics,
                         text("record size %04x does not fit its name of %02zx bytes", load_u16(block.data(), at), length)),
               false;
    record.at = at;
    record.offset = static_cast<std::uint16_t>(load_u16(block.data(), at + PUBLIC_OFFSET));
    record.kind = block[at + PUBLIC_KIND];
    record.name.assign(block.begin() + static_cast<long>(at + PUBLIC_RECORD_HEAD),
                       block.begin() + static_cast<long>(at + PUBLIC_RECORD_HEAD + length));
    if (record.kind >= PUBLIC_KIND_COUNT)
        add_fault(faults, Area::Publics, at, FaultKind::Publics, text("record kind %02x is not 00, 01 or 02", record.kind));
    if (std::any_of(block.begin() + static_cast<long>(at + PUBLIC_RESERVED), block.begin() + static_cast<long>(at + PUBLIC_NAME_LENGTH),
                    [](std::uint8_t b) { return b != 0; }))
        add_fault(faults, Area::Publics, at, FaultKind::Publics, "record has non-zero reserved bytes");
    return true;
}

// Checks that "++main++" is the first record, of the main kind, and names the header's Main.
void check_main_entry(const CompiledLayout& out, std::size_t index, const PublicRecord& record, Faults& faults) {
    const bool named = record.name == MAIN_ENTRY, kind = record.kind == PUBLIC_KIND_MAIN;
    if (named != kind || (named && index != 0))
        add_fault(faults, Area::Publics, record.at, FaultKind::Publics,
                  "\"++main++\" must be the first record and the only one of kind 01");
    const std::uint16_t main = static_cast<std::uint16_t>(out.specials[0] & 0xFFFF);
    if (named && record.offset != main)
        add_fault(faults, Area::Publics, record.at, FaultKind::Publics,
                  text("\"++main++\" names %04x, the header's Main %04x", record.offset, main));
}

// Reads the records of the publics block.
void read_publics(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults) {
    if (out.publics.size == 0) return;
    const auto block = bytes.subspan(out.publics.at, out.publics.size);
    if (block.size() < PUBLICS_HEADER) return add_fault(faults, Area::Publics, 0, FaultKind::Publics, "too short for its header");
    if (load_u16(block.data(), 0) != block.size())
        add_fault(faults, Area::Publics, 0, FaultKind::Publics,
                  text("its size field %04x is not the block's size %04zx", load_u16(block.data(), 0), block.size()));
    std::size_t at = PUBLICS_HEADER;
    const std::size_t count = load_u16(block.data(), 2);
    for (std::size_t n = 0; n < count; ++n) {
        PublicRecord record;
        if (!read_public_record(block, at, record, faults)) return;
        check_main_entry(out, n, record, faults);
        at += PUBLIC_RECORD_HEAD + record.name.size();
        out.publicRecords.push_back(std::move(record));
    }
    if (at != block.size())
        add_fault(faults, Area::Publics, at, FaultKind::Publics, text("%04zx bytes after the last record", block.size() - at));
}

// Places the blocks after the header, then reads the text, the key tables and the publics; false when the code
// block cannot be located.
bool read_blocks(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults) {
    if (!place_blocks(bytes, out, faults)) return false;
    read_text(bytes, out, faults);
    out.keysRead = out.keys.size == 0 || read_key_tables(bytes.subspan(out.keys.at, out.keys.size), out.keyTables, faults);
    read_publics(bytes, out, faults);
    return true;
}

}  // namespace

std::size_t special_field(std::size_t index) { return CONFIG_SPECIAL_OFFSETS + 4 * index; }
std::size_t key_assignments_field() { return CONFIG_KEY_ASSIGNMENTS; }
std::size_t prompt_keys_field() { return CONFIG_PROMPT_KEYS; }

bool read_layout(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults) {
    out = CompiledLayout{};
    if (!read_kind(bytes, out, faults)) return false;
    read_shared_fields(bytes.data(), out, faults);
    read_text_fields(bytes.data(), out, faults);
    return read_blocks(bytes, out, faults);
}

void read_area_head(std::span<const std::uint8_t> head, CompiledLayout& out, Faults& faults) {
    read_shared_fields(head.data(), out, faults);
    read_text_fields(head.data(), out, faults);
}

bool read_block_layout(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults) {
    out = CompiledLayout{};
    out.kind = FileKind::Block, out.head = Area::InterfaceBlock, out.headerSize = CONFIG_HEAD_SIZE;
    if (!has_mark(bytes))
        return add_fault(faults, Area::InterfaceBlock, 0, FaultKind::Format, "the block does not begin with the area's signature"),
               false;
    if (bytes.size() < out.headerSize)
        return add_fault(faults, Area::File, 0, FaultKind::Truncated,
                         text("the interface block ends inside its head (%04zx of %04zx bytes)", bytes.size(), out.headerSize)),
               false;
    read_area_head(bytes, out, faults);
    return read_blocks(bytes, out, faults);
}
