/*
 * Builds a text listing of a compiled file: header, text, keys, publics, code and debug sections,
 * then the faults found. The listing reuses the result of check_compiled_file, so its layout, its
 * code walk and its faults come from the same reading the verifier uses. The code section follows
 * the walk's reached items in offset order and shows the bytes between them as hex rows labelled
 * data. disassemble instead decodes a byte range in one straight sweep with no walk, and
 * dump_debug_file lists a file that holds only debug information.
 */
#include "tools/dump.h"

#include <algorithm>

#include "symbols/config.h"
#include "tools/dump_debug.h"
#include "tools/file_check.h"
#include "tools/format.h"
#include "tools/records.h"

namespace {

// Bytes shown on one row of hex data.
constexpr std::size_t ROW_BYTES = 16;
// Where the lines under a code item begin.
const std::string DETAIL = "          ";
// The names of the publics kinds and of the command map's options.
constexpr const char* PUBLIC_KINDS[] = {"public", "main", "protected"};
// Records are only indexed into this table when their kind is below PUBLIC_KIND_COUNT, so the
// table must have one name per kind.
static_assert(std::size(PUBLIC_KINDS) == PUBLIC_KIND_COUNT);
// Indexed by option position; the entry at COMMAND_MAP_FLAGS is skipped in the option line because
// the flags are printed on the map's first line.
constexpr const char* OPTION_NAMES[COMMAND_MAP_OPTIONS] = {"default", "prologue", "epilogue", "startup",
                                                           "cleanup", "flags",    "keydef"};

// A 16-bit offset that may be absent (FFFF).
std::string word_offset_text(std::uint16_t value) { return value == OPTION_NONE ? std::string("none") : text("%04x", value); }

// Rows of hex bytes, each led by its offset from `base`, a new row at every offset in `breaks`.
std::string hex_rows(const std::uint8_t* data, std::size_t from, std::size_t to, const std::string& label,
                     const std::map<std::size_t, Entry>& breaks = {}) {
    std::string out;
    for (std::size_t at = from; at < to;) {
        std::size_t end = std::min(to, at + ROW_BYTES);
        // A row ends after ROW_BYTES, at `to`, or at the next break, whichever comes first.
        // upper_bound takes the first break after `at`, so a break at `at` itself never gives an
        // empty row. Example: from 10 to 30 with a break at 14 gives rows 10–14, 14–24 and 24–30.
        auto next = breaks.upper_bound(at);
        if (next != breaks.end() && next->first < end) end = next->first;
        // Without a label the first character of the hex text is dropped; with a label it is kept
        // after the label.
        out += text("  %04zx  ", at) + label + hex_bytes(data + at, end - at).substr(label.empty() ? 1 : 0) + "\n";
        at = end;
    }
    return out;
}

// A binding value: a command, a code offset, or the raw value that is neither.
std::string binding_text(std::uint32_t value) {
    // Below 90 is a command; from 100 on the value is a code offset plus 100, so 134 shows as code
    // 0034. Values from 90 to ff are shown raw.
    if (value < 0x90) return command_name(static_cast<int>(value)) + text(" (%02x)", value);
    if (value >= 0x100) return text("code %04x", value - 0x100);
    return text("value %02x", value);
}

// A quick-key character as the listing shows it.
std::string quick_text(std::uint8_t ch) { return ch == 0 ? std::string("none") : quoted(&ch, 1); }

// The header section.
std::string header_section(const CompiledLayout& layout) {
    std::string out =
        text("header\n  kind: %s\n  version: %04x\n", layout.kind == FileKind::Interface ? "interface" : "macro", layout.version);
    for (std::size_t i = 0; i < layout.specials.size(); ++i)
        out += text("  %s: ", special_name(i)) + offset_text(layout.specials[i]) + "\n";
    // Only the interface's configuration area holds these two offsets; a macro header keeps its
    // text sizes in those bytes.
    if (layout.kind == FileKind::Interface)
        out += "  KeyAssignments: " + offset_text(layout.keyAssignments) + "\n  PromptKeys: " + offset_text(layout.promptKeys) +
               "\n";
    return out + text("  sizes: text %04zx (first %04zx), keys %04zx, publics %04zx, code %04zx\n", layout.text.size,
                      layout.firstText, layout.keys.size, layout.publics.size, layout.code.size);
}

// The text section: the first line, then the compressed lines (as hex when they do not decode).
std::string text_section(const std::vector<std::uint8_t>& bytes, const CompiledLayout& layout) {
    std::string out = "text\n";
    const std::uint8_t* block = bytes.data() + layout.text.at;
    // A first line of zero bytes prints nothing.
    if (layout.firstText > 0) out += "  " + quoted(block, layout.firstText) + "\n";
    // When the later lines do not decode, they are shown as hex, with offsets counted from the
    // start of the text block.
    if (!layout.laterTextRead) return out + hex_rows(block, layout.firstText, layout.text.size, "");
    for (const std::string& line : layout.laterText) out += "  " + quoted(line) + "\n";
    return out;
}

// The entries of a key list, sub-lists under their prefix keys.
std::string key_list_text(const std::vector<KeyEntry>& list, const std::string& indent) {
    std::string out;
    for (const KeyEntry& key : list) {
        if (!key.prefix) {
            out += indent + key_name(key.key) + " -> " + binding_text(key.value) + "\n";
            continue;
        }
        out += indent + key_name(key.key) + text(" -> sub-list at %04zx, name ", key.subAt) + quoted(key.subName) + "\n";
        // Each sub-list level is indented two more spaces under its prefix key.
        out += key_list_text(key.sub, indent + "  ");
    }
    return out;
}

// The keys section: the block as hex, then its tables decoded when they could be read.
std::string keys_section(const std::vector<std::uint8_t>& bytes, const CompiledLayout& layout) {
    std::string out = "keys\n" + hex_rows(bytes.data() + layout.keys.at, 0, layout.keys.size, "");
    // When the tables could not be read, only the hex rows above are listed. Tables are numbered
    // from 1, in hex.
    for (std::size_t i = 0; i < layout.keyTables.size() && layout.keysRead; ++i) {
        const KeyTable& table = layout.keyTables[i];
        out += text("  table %zx at %04zx, %04zx bytes, %s\n", i + 1, table.at, table.length, table.named ? "keydef" : "main");
        out += table.unbound ? "    no bindings\n" : key_list_text(table.entries, "    ");
    }
    return out;
}

// The publics section, when the file has one.
std::string publics_section(const CompiledLayout& layout) {
    // The layout forces an interface's publics size to 0, so the whole section is left out.
    if (layout.kind == FileKind::Interface) return "";
    std::string out = "publics\n";
    for (const PublicRecord& record : layout.publicRecords)
        out +=
            "  " + record.name + " " + (record.kind < PUBLIC_KIND_COUNT ? PUBLIC_KINDS[record.kind] : "kind?") + text(" %04x\n", record.offset);
    return out;
}

// The lines of one menu item.
std::string menu_item_text(const MenuRecord& menu, std::size_t index) {
    const MenuItem& item = menu.items[index];
    // Item numbers count from 1, in hex.
    std::string line = DETAIL + text("item %zx: flags %08x", index + 1, item.flags);
    if (item.hasFlagsCode) line += text(", flags code %04x", item.flagsCode);
    line += ", text " + quoted(item.text) + ", quick key " + quick_text(item.quick);
    // Items of a menu bar carry a second quick key, shown after the slash.
    if (menu.bar) line += "/" + quick_text(item.upperQuick);
    line += text(" at %02x", item.position);
    if (item.hasHelp) line += ", help " + quoted(item.help);
    if (item.hasValue) line += text(", value code %04x width ", item.valueCode) + signed_hex(item.valueWidth, 2);
    if (item.hasBinding) line += ", command " + binding_text(item.binding);
    if (item.hasKeyText) line += ", key text " + word_offset_text(item.keyText);
    return line + "\n";
}

// A menu record with its items.
std::string menu_text(std::span<const std::uint8_t> code, std::size_t at) {
    MenuRecord menu;
    std::string why;
    // The reason text is discarded; the listing shows whatever fields the read filled in.
    read_menu_record(code, at, menu, why);
    std::string out = text("  %04zx  menu record: flags %04x, %02x items, width %02x, history %02x, x %04x, y %04x\n", at,
                           menu.flags, menu.count, menu.width, menu.history, menu.x, menu.y);
    out += DETAIL + "name " + quoted(menu.name) + ", title " + quoted(menu.title) + "\n";
    if (menu.hasHistoryCode) out += DETAIL + text("history code %04x\n", menu.historyCode);
    for (std::size_t i = 0; i < menu.items.size(); ++i) out += menu_item_text(menu, i);
    return out;
}

// A command map with its options and entries.
std::string command_map_text(std::span<const std::uint8_t> code, std::size_t at) {
    CommandMapRecord map;
    std::string why;
    read_command_map(code, at, map, why);
    std::string out =
        text("  %04zx  command map: %02zx entries, flags %04x\n", at, map.values.size(), map.options[COMMAND_MAP_FLAGS]);
    std::string options;
    for (std::size_t i = 0; i < COMMAND_MAP_OPTIONS; ++i)
        if (i != COMMAND_MAP_FLAGS)
            options += std::string(options.empty() ? "" : ", ") + OPTION_NAMES[i] + " " + word_offset_text(map.options[i]);
    out += DETAIL + options + "\n";
    // commands[i] and values[i] form one entry, and both are shown through binding_text.
    for (std::size_t i = 0; i < map.values.size(); ++i)
        out += DETAIL + binding_text(map.commands[i]) + " -> " + binding_text(map.values[i]) + "\n";
    return out;
}

// A help definition with its title and lines.
std::string help_text(std::span<const std::uint8_t> code, std::size_t at) {
    HelpRecord help;
    std::string why;
    read_help_record(code, at, help, why);
    std::string out = text("  %04zx  help definition: flags %04x, height %02x, width %02x, history %02x, x %04x, y %04x\n", at,
                           help.flags, help.height, help.width, help.history, help.x, help.y);
    out += DETAIL + "title " + quoted(help.title) + "\n";
    for (const std::string& line : help.lines) out += DETAIL + quoted(line) + "\n";
    return out;
}

// A compressed line block with its lines.
std::string lines_text(std::span<const std::uint8_t> code, std::size_t at) {
    std::vector<std::string> lines;
    std::size_t length = 0;
    // The block's length is not used here; the item's size comes from the walk.
    read_line_block(code.subspan(at), lines, length);
    std::string out = text("  %04zx  compressed lines: %02zx lines\n", at, lines.size());
    for (const std::string& line : lines) out += DETAIL + quoted(line) + "\n";
    return out;
}

// One reached instruction, a definition's offset marked as such.
std::string instruction_line(std::span<const std::uint8_t> code, const CodeWalk& walk, const Instruction& ins) {
    std::string line = text("  %04zx  ", ins.at) + instruction_text(code, ins);
    auto reference = walk.references.find(ins.at);
    if (reference == walk.references.end()) return line + "\n";
    // Any other expectation is shown as a data definition.
    const char* what = reference->second == Expect::Block        ? "procedure"
                       : reference->second == Expect::KeyTable   ? "key table"
                       : reference->second == Expect::CommandMap ? "command map"
                       : reference->second == Expect::Menu       ? "menu"
                       : reference->second == Expect::Help       ? "help definition"
                                                                 : "data definition";
    return line + " (" + what + ")\n";
}

// One reached item of the code.
std::string item_text(std::span<const std::uint8_t> code, const CodeWalk& walk, std::size_t at, const CodeItem& item) {
    switch (item.kind) {
        case ItemKind::Instruction: return instruction_line(code, walk, walk.instructions.at(at));
        case ItemKind::Menu: return menu_text(code, at);
        case ItemKind::CommandMap: return command_map_text(code, at);
        // One byte less than the item, which drops the key text's terminating zero.
        case ItemKind::KeyText: return text("  %04zx  key text ", at) + quoted(code.data() + at, item.size - 1) + "\n";
        // Shows the key table offset that the word holds.
        case ItemKind::KeyTableWord: return text("  %04zx  key table word: table %04x\n", at, load_u16(code.data(), at));
        case ItemKind::Help: return help_text(code, at);
        case ItemKind::Lines: return lines_text(code, at);
    }
    // Only reached for a value outside the enumerators.
    return "";
}

// The code section: reached items in order, the bytes between them as data.
std::string code_section(std::span<const std::uint8_t> code, const CodeWalk& walk) {
    std::string out = "code\n";
    std::size_t covered = 0;
    for (const auto& [at, item] : walk.items) {
        // Bytes before this item that the items so far do not cover are shown as data, with a new
        // row at each global or library entry that an instruction names.
        if (at > covered) out += hex_rows(code.data(), covered, at, "data", walk.data);
        out += item_text(code, walk, at, item);
        // Taking the maximum keeps `covered` from moving back when an item lies inside an earlier
        // one. Example: an item at 10 of size 4 sets covered to 14; a next item at 18 first gets
        // 14–18 as data.
        covered = std::max(covered, at + item.size);
    }
    // The bytes after the last item, to the end of the code.
    return out + hex_rows(code.data(), covered, code.size(), "data", walk.data);
}

}  // namespace

std::string list_faults(const Faults& faults) {
    // Without faults the listing has no faults heading at all.
    if (faults.empty()) return "";
    std::string out = "faults\n";
    for (const Fault& fault : faults) out += "  " + fault_text(fault) + "\n";
    return out;
}

std::string list_blocks(const std::vector<std::uint8_t>& bytes, const FileCheck& check) {
    const CompiledLayout& layout = check.layout;
    const std::span<const std::uint8_t> code(bytes.data() + layout.code.at, layout.code.size);
    // The code listing is built first because list_debug_section takes it; the debug section
    // begins right after the code block.
    const std::string codeListing = code_section(code, check.walk);
    return keys_section(bytes, layout) + publics_section(layout) + codeListing +
           list_debug_section(bytes, layout.code.at + layout.code.size, codeListing);
}

std::string disassemble(const std::uint8_t* code, std::size_t size) {
    const std::span<const std::uint8_t> bytes(code, size);
    std::string listing;
    // Sweeps from offset 0 by each decoded instruction's size.
    for (std::size_t at = 0; at < size;) {
        Instruction ins;
        FaultKind kind;
        std::string why;
        if (decode_instruction(bytes, at, ins, kind, why))
            listing += text("  %04zx  ", at) + instruction_text(bytes, ins) + "\n";
        else
            listing += text("  %04zx  db %02x\n", at, code[at]), ins.size = 1;
        at += ins.size;
    }
    return listing;
}

std::string dump_debug_file(const std::vector<std::uint8_t>& bytes) {
    std::string header = "header\n  kind: debug information\n";
    // The version is shown only when the file is long enough to hold its field.
    if (fits(bytes.size(), CONFIG_VERSION, 2)) header += text("  version: %04x\n", load_u16(bytes.data(), CONFIG_VERSION));
    // The whole file is checked as a debug section that starts at offset 0.
    return header + list_debug_records(bytes) + list_faults(check_debug_section(bytes, 0));
}

bool dump_compiled_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error) {
    const FileCheck check = check_compiled_file(bytes);
    if (!check.located) {
        // When the code block cannot be located, the last fault explains why, or a general message
        // is used if there are none; `listing` is left unchanged.
        error = check.faults.empty() ? "not a compiled macro file" : check.faults.back().text;
        return false;
    }
    // Sections in file order: header, text, keys, publics, code and debug, then every fault from
    // the check.
    listing = header_section(check.layout) + text_section(bytes, check.layout) + list_blocks(bytes, check) +
              list_faults(check.faults);
    return true;
}
