#include "tools/dump.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <span>

#include "codegen/codegen.h"
#include "symbols/keys.h"
#include "symbols/config.h"
#include "output/compiled_file.h"
#include "base/compress.h"
#include "symbols/builtins.h"
#include "tools/dump_debug.h"

namespace {

// A bounds-checked reader over the file's bytes.
struct Reader {
    const std::vector<std::uint8_t>& bytes;

    bool has(std::size_t at, std::size_t count) const { return at <= bytes.size() && count <= bytes.size() - at; }
    std::uint32_t u16(std::size_t at) const { return bytes[at] | static_cast<std::uint32_t>(bytes[at + 1]) << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

// Formats like printf into a std::string.
template <typename... Args>
std::string text(const char* format, Args... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// A code offset as the listing shows it, or "none" for -1.
std::string offset_text(std::uint32_t value) {
    return value == 0xFFFFFFFFu ? std::string("none") : text("%04x", value);
}

// The name of a built-in command or internal code.
std::string code_name(int code) {
    for (const BuiltinCommand& row : builtin_commands())
        if (row.code == code && code != 0) return row.name;
    switch (code) {
        case CODE_QUERYINT: return "QueryInt";
        case CODE_QUERYSTR: return "QueryStr";
        case CODE_SETINT: return "SetInt";
        case CODE_SETSTR: return "SetStr";
        case CODE_TOGGLEINT: return "ToggleInt";
        case CODE_ITEM_STRING: return "ITEMSTR";
        case CODE_ITEM_INT: return "ITEMINT";
        case CODE_ITEM_BASE: return "ITEMBASE";
        case CODE_ITEM_FILL: return "ITEMFILL";
        default: return text("code %04x", code);
    }
}

// Appends a string's bytes in quotes, escaping what does not print.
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

// Lists one instruction's operands; false when they run past the end.
bool operands(const OpcodeInfo& info, const std::uint8_t* code, std::size_t size, std::size_t& pos, std::string& line) {
    for (const char* letter = info.operands; *letter; ++letter) {
        std::size_t width = (*letter == 'b' || *letter == 'c' || *letter == 'k') ? 1 : *letter == 'd' ? 4 : 2;
        if (pos + width > size) return false;
        std::uint32_t raw = width == 1 ? code[pos] : width == 2 ? (code[pos] | code[pos + 1] << 8)
                                                                 : (code[pos] | code[pos + 1] << 8 | code[pos + 2] << 16 | static_cast<std::uint32_t>(code[pos + 3]) << 24);
        switch (*letter) {
            case 'c': line += text(" %d", static_cast<std::int8_t>(raw)); break;
            case 'i': line += text(" %d", static_cast<std::int16_t>(raw)); break;
            case 'd': line += text(" %d", static_cast<std::int32_t>(raw)); break;
            case 'j': line += text(" -> %04x", static_cast<unsigned>(static_cast<long>(pos) + static_cast<std::int16_t>(raw))); break;
            case 'k': line += text(" -> %04x", static_cast<unsigned>(static_cast<long>(pos) + static_cast<std::int8_t>(raw))); break;
            case 's':
                if (pos + 2 + raw > size) return false;
                line += " " + quoted(code + pos + 2, raw);
                pos += raw;
                break;
            default: line += text(" %u", raw); break;
        }
        pos += width;
    }
    return true;
}

// Little-endian 16-bit word of a byte range at an offset the caller has bounds-checked.
std::uint32_t word_at(const std::uint8_t* data, std::size_t at) { return data[at] | static_cast<std::uint32_t>(data[at + 1]) << 8; }

// A key code as its key name, or its number when it has none.
std::string key_name(std::uint32_t code) {
    std::string name;
    key_code_text(static_cast<KeyCode>(code), name);
    return name;
}

// A binding value as the key tables and menu items store it: a command, a code offset, or the raw number.
std::string binding_text(std::uint32_t value) {
    if (value < 0x90) return code_name(static_cast<int>(value)) + text(" (%02x)", value);
    if (value >= 0x100) return text("code %04x", value - 0x100);
    return text("value %x", value);
}

// Lists one key list of a table; sub-lists are listed under their prefix keys; false with a reason when malformed.
bool list_key_list(const std::uint8_t* area, std::size_t root, std::size_t at, std::size_t end, int depth, std::size_t& reached,
                   std::string& out, std::string& why) {
    const std::string indent(depth == 0 ? 4 : 6, ' ');
    if (at >= end) return why = text("list at %04zx lies outside its table", at), false;
    const std::size_t nameLength = area[at];
    if (end - at < 3 + nameLength) return why = text("list at %04zx runs past its table", at), false;
    if (depth == 0 && nameLength != 0) return why = text("root list at %04zx has a name", at), false;
    const std::size_t countAt = at + 1 + nameLength, count = word_at(area, countAt), keysAt = countAt + 2;
    if ((end - keysAt) / 6 < count) return why = text("list at %04zx has more entries than its table holds", at), false;
    const std::size_t valuesAt = keysAt + 2 * count;
    reached = std::max(reached, valuesAt + 4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t key = word_at(area, keysAt + 2 * i);
        const std::uint32_t value = word_at(area, valuesAt + 4 * i) | word_at(area, valuesAt + 4 * i + 2) << 16;
        if (!(value & 0x80000000u)) {
            out += indent + key_name(key) + " -> " + binding_text(value) + "\n";
            continue;
        }
        if (depth > 0) return why = text("sub-list at %04zx holds another sub-list", at), false;
        const std::size_t sub = root + (value & 0x7FFFFFFFu);
        if (sub < valuesAt + 4 * count || sub >= end) return why = text("sub-list offset %x of %s is out of range", value & 0x7FFFFFFFu, key_name(key).c_str()), false;
        const std::size_t subName = area[sub];
        std::size_t shown = subName > 0 && sub + 1 + subName <= end && area[sub + subName] == 0 ? subName - 1 : subName;
        if (sub + 1 + shown > end) shown = 0;
        out += indent + key_name(key) + text(" -> sub-list at %04zx, name ", sub) + quoted(area + sub + 1, shown) + "\n";
        if (!list_key_list(area, root, sub, end, depth + 1, reached, out, why)) return false;
    }
    return true;
}

// Lists the key tables of a key-definition block; false with a reason when the structure does not hold.
bool list_key_tables(const std::uint8_t* area, std::size_t size, std::string& out, std::string& why) {
    if (size < 2) return why = "no table count", false;
    const std::size_t count = word_at(area, 0);
    std::size_t at = 2;
    for (std::size_t n = 0; n < count; ++n) {
        if (size - at < 8) return why = text("table %zu at %04zx runs past the block", n + 1, at), false;
        const std::uint32_t head = word_at(area, at);
        const std::size_t length = head & 0x7FFFu, end = at + length;
        if (length < 8 || length > size - at) return why = text("table %zu at %04zx has length %zu", n + 1, at, length), false;
        out += text("  table %zu at %04zx, %zu bytes, ", n + 1, at, length) + ((head & 0x8000u) ? "keydef" : "main") + "\n";
        const std::size_t root = at + 4;
        if (length == 8 && word_at(area, root) == 0 && word_at(area, root + 2) == 0) {
            out += "    no bindings\n";
        } else {
            std::size_t reached = root;
            if (!list_key_list(area, root, root, end, 0, reached, out, why)) return false;
            if (reached != end) return why = text("table %zu at %04zx has %zu unused bytes", n + 1, at, end - reached), false;
        }
        at = end;
    }
    if (at != size) return why = text("%zu bytes after the last table", size - at), false;
    return true;
}

// What the listing knows lies at code offsets besides instructions: menu records and key texts.
struct CodeMarks {
    std::set<std::size_t> menus;
    std::set<std::size_t> keyTexts;
    std::set<std::size_t> validMenus;
    std::set<std::size_t> validKeyTexts;
};

// A length-prefixed text of a record at pos, moving past it; false when it runs past the end.
bool record_text(const std::uint8_t* code, std::size_t size, std::size_t& pos, std::string& out) {
    if (pos >= size || size - pos - 1 < code[pos]) return false;
    out = quoted(code + pos + 1, code[pos]);
    pos += 1 + code[pos];
    return true;
}

// A quick-key character as the listing shows it.
std::string quick_text(std::uint8_t ch) { return ch == 0 ? std::string("none") : quoted(&ch, 1); }

// Decodes the menu record at pos into lines and moves past it; false (pos unchanged) when it does not hold.
bool list_menu_record(const std::uint8_t* code, std::size_t size, std::size_t& pos, std::string& out, CodeMarks& found) {
    std::size_t at = pos;
    if (size - at < 10 || code[at] != 0xF7) return false;
    const std::uint32_t flags = word_at(code, at + 1);
    const std::size_t count = code[at + 3];
    std::string lines = text("  %04zx  menu record: flags %04x, %zu items, width %u, history %u, x %u, y %u\n", at, flags, count,
                             code[at + 4], code[at + 5], word_at(code, at + 6), word_at(code, at + 8));
    at += 10;
    std::string name, title;
    if (!record_text(code, size, at, name) || !record_text(code, size, at, title)) return false;
    lines += "          name " + name + ", title " + title + "\n";
    const bool bar = flags & 0x0020u;
    const std::size_t keysAt = at, keyBytes = bar ? 2 * count : count;
    if (size - at < keyBytes) return false;
    at += keyBytes;
    if (flags & 0x0002u) {
        if (size - at < 2) return false;
        lines += text("          history code %04x\n", word_at(code, at));
        at += 2;
    }
    std::vector<std::size_t> keyTexts;
    for (std::size_t i = 0; i < count; ++i) {
        if (size - at < 5) return false;
        const std::uint32_t itemFlags = word_at(code, at) | word_at(code, at + 2) << 16;
        at += 4;
        std::string line = text("          item %zu: flags %08x", i + 1, itemFlags);
        if (itemFlags & 0x10000000u) {
            if (size - at < 3) return false;
            line += text(", flags code %04x", word_at(code, at));
            at += 2;
        }
        const std::uint8_t position = code[at++];
        std::string itemText, help;
        if (!record_text(code, size, at, itemText)) return false;
        line += ", text " + itemText + ", quick key " + quick_text(code[keysAt + i]);
        if (bar) line += "/" + quick_text(code[keysAt + count + i]);
        line += text(" at %u", position);
        if (itemFlags & 0x01000000u) {
            if (!record_text(code, size, at, help)) return false;
            line += ", help " + help;
        }
        if (itemFlags & 0x04000000u) {
            if (size - at < 3) return false;
            line += text(", value code %04x width %d", word_at(code, at), static_cast<std::int8_t>(code[at + 2]));
            at += 3;
        }
        if (itemFlags & 0x02000000u) {
            if (size - at < 2) return false;
            line += ", command " + binding_text(word_at(code, at));
            at += 2;
            if (flags & 0x0100u) {
                if (size - at < 2) return false;
                const std::uint32_t keyText = word_at(code, at);
                at += 2;
                line += ", key text " + offset_text(keyText == 0xFFFFu ? 0xFFFFFFFFu : keyText);
                if (keyText != 0xFFFFu) keyTexts.push_back(keyText);
            }
        }
        lines += line + "\n";
    }
    found.keyTexts.insert(keyTexts.begin(), keyTexts.end());
    out += lines;
    pos = at;
    return true;
}

// Lists code with the marked menu records and key texts decoded; new marks found on the way go into `found`.
std::string list_code(const std::uint8_t* code, std::size_t size, const CodeMarks& marks, CodeMarks& found) {
    std::string listing;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t start = pos;
        if (marks.menus.count(start)) {
            if (list_menu_record(code, size, pos, listing, found)) continue;
            listing += text("  %04zx  (malformed menu record, listed as code)\n", start);
        }
        if (marks.keyTexts.count(start)) {
            std::size_t end = start;
            while (end < size && code[end] != 0) ++end;
            if (end < size) {
                listing += text("  %04zx  key text ", start) + quoted(code + start, end - start) + "\n";
                pos = end + 1;
                continue;
            }
        }
        std::uint8_t byte = code[pos++];
        std::string line;
        const OpcodeInfo* info = find_opcode(byte);
        if (info) {
            line = info->name;
            if (!operands(*info, code, size, pos, line)) {
                pos = start + 1;
                line = text("db %02x", byte);
            } else if ((byte == OP_MENUCALL || byte == OP_MENUCALLARG) && pos - start == 3) {
                found.menus.insert(word_at(code, start + 1));
            }
        } else if (byte <= 0x6D) {
            line = code_name(byte);
        } else if (byte >= 0xF8 && byte <= 0xFC && pos < size) {
            line = code_name(((byte + 9) & 0xFF) << 8 | code[pos++]);
        } else {
            line = text("db %02x", byte);
        }
        // An instruction may not swallow the start of a record that holds: its first byte is listed alone instead.
        auto next = marks.validMenus.upper_bound(start);
        auto nextText = marks.validKeyTexts.upper_bound(start);
        if ((next != marks.validMenus.end() && *next < pos) || (nextText != marks.validKeyTexts.end() && *nextText < pos)) {
            pos = start + 1;
            line = text("db %02x", byte);
        }
        listing += text("  %04x  ", static_cast<unsigned>(start)) + line + "\n";
    }
    return listing;
}

// Adds newly found marks, noting which of them hold a record or text; true when any was new.
bool add_marks(const std::uint8_t* code, std::size_t size, const CodeMarks& found, CodeMarks& marks) {
    bool grown = false;
    for (std::size_t at : found.menus) {
        if (at >= size || !marks.menus.insert(at).second) continue;
        grown = true;
        std::size_t end = at;
        std::string scratch;
        CodeMarks unused;
        if (list_menu_record(code, size, end, scratch, unused)) marks.validMenus.insert(at);
    }
    for (std::size_t at : found.keyTexts) {
        if (at >= size || !marks.keyTexts.insert(at).second) continue;
        grown = true;
        if (std::find(code + at, code + size, 0) != code + size) marks.validKeyTexts.insert(at);
    }
    return grown;
}

// Lists code, decoding the menu records at the given offsets and at every MENUCALL target, until no new one appears.
std::string list_code_with_menus(const std::uint8_t* code, std::size_t size, const std::vector<std::size_t>& menus) {
    CodeMarks marks, given;
    given.menus.insert(menus.begin(), menus.end());
    add_marks(code, size, given, marks);
    std::string listing;
    for (int round = 0; round < 16; ++round) {
        CodeMarks found;
        listing = list_code(code, size, marks, found);
        if (!add_marks(code, size, found, marks)) break;
    }
    return listing;
}

}  // namespace

std::string disassemble(const std::uint8_t* code, std::size_t size) { return list_code_with_menus(code, size, {}); }

std::string disassemble(const std::uint8_t* code, std::size_t size, const std::vector<std::size_t>& menus) {
    return list_code_with_menus(code, size, menus);
}

bool dump_compiled_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error) {
    Reader r{bytes};
    if (!r.has(0, HEADER_SIZE) || bytes[0] != 0xFF || bytes[1] != 0xFF || std::string(bytes.begin() + 2, bytes.begin() + 7) != "Kelpo") {
        error = "not a compiled macro file";
        return false;
    }
    bool interface = bytes[9] == 1;
    std::size_t keySize = r.u16(26), publicsSize = r.u16(32), codeSize = r.u16(38);
    std::size_t start = interface ? CONFIG_AREA_SIZE : HEADER_SIZE;
    // An interface file records no text sizes: its text is what lies between the area and the key block.
    std::size_t filled = bytes.size() - (interface ? trailing_debug_section(bytes, start) : 0);
    std::size_t spare = filled >= start + keySize + codeSize ? filled - start - keySize - codeSize : 0;
    std::size_t textSize = interface ? spare : r.u16(44), firstSize = interface ? 0 : r.u32(46);
    if (firstSize > textSize || r.u32(34) != keySize || r.u32(40) != keySize + (interface ? 0 : publicsSize)) {
        error = "inconsistent block sizes in the header";
        return false;
    }
    std::size_t textAt = start, keyAt = textAt + textSize, publicsAt = keyAt + keySize;
    std::size_t codeAt = publicsAt + (interface ? 0 : publicsSize);
    if (!r.has(codeAt, codeSize)) {
        error = "file ends before its code block";
        return false;
    }
    listing = text("header\n  kind: %s\n  version: %u\n", interface ? "interface" : "macro", r.u16(7));
    const char* specials[] = {"Main", "WhenLoaded", "WhenPurged", "MainMenu"};
    for (int i = 0; i < 4; ++i) listing += text("  %s: ", specials[i]) + offset_text(r.u32(10 + 4 * static_cast<std::size_t>(i))) + "\n";
    listing += text("  sizes: text %zu (first %zu), keys %zu, publics %zu, code %zu\n", textSize, firstSize, keySize, publicsSize, codeSize);
    listing += "text\n";
    if (firstSize > 0) listing += "  " + quoted(&bytes[textAt], firstSize) + "\n";
    std::vector<std::string> lines;
    if (interface && textSize > 0) {
        listing += "  " + quoted(&bytes[textAt], textSize) + "\n";
    } else if (!decompress_records(bytes.data() + textAt + firstSize, textSize - firstSize, lines)) {
        error = "compressed text block is malformed";
        return false;
    }
    for (const std::string& line : lines) listing += "  " + quoted(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()) + "\n";
    listing += "keys\n";
    for (std::size_t i = 0; i < keySize; i += 16) {
        listing += text("  %04zx ", i);
        for (std::size_t j = i; j < keySize && j < i + 16; ++j) listing += text(" %02x", bytes[keyAt + j]);
        listing += "\n";
    }
    if (keySize > 0) {
        std::string tables, why;
        if (list_key_tables(bytes.data() + keyAt, keySize, tables, why)) listing += tables;
        else listing += "  malformed key block: " + why + "\n";
    }
    if (!interface) {
        listing += "publics\n";
        if (publicsSize < 4 || r.u16(publicsAt) != publicsSize) {
            error = "publics block is malformed";
            return false;
        }
        std::size_t pos = publicsAt + 4, end = publicsAt + publicsSize;
        for (std::uint32_t n = 0; n < r.u16(publicsAt + 2); ++n) {
            if (pos + 14 > end || pos + 14 + bytes[pos + 13] > end || r.u16(pos) != 12u + bytes[pos + 13]) {
                error = "publics record is malformed";
                return false;
            }
            const char* kinds[] = {"public", "main", "protected"};
            std::uint8_t kind = bytes[pos + 4];
            listing += "  " + std::string(bytes.begin() + static_cast<long>(pos) + 14, bytes.begin() + static_cast<long>(pos) + 14 + bytes[pos + 13]) +
                       " " + (kind < 3 ? kinds[kind] : "kind?") + text(" %04x\n", r.u16(pos + 2));
            pos += 14 + bytes[pos + 13];
        }
    }
    std::vector<std::size_t> menus;
    if (r.u32(22) != 0xFFFFFFFFu) menus.push_back(r.u32(22));
    const std::string code = disassemble(bytes.data() + codeAt, codeSize, menus);
    listing += "code\n" + code + list_debug_section(bytes, codeAt + codeSize, code);
    return true;
}
