#include "tools/dump.h"

#include <cstdio>
#include <span>

#include "codegen/codegen.h"
#include "install/config.h"
#include "output/compiled_file.h"
#include "output/compress.h"
#include "symbols/builtins.h"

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

}  // namespace

std::string disassemble(const std::uint8_t* code, std::size_t size) {
    std::string listing;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t start = pos;
        std::uint8_t byte = code[pos++];
        std::string line;
        const OpcodeInfo* info = find_opcode(byte);
        if (info) {
            line = info->name;
            if (!operands(*info, code, size, pos, line)) {
                pos = start + 1;
                line = text("db %02x", byte);
            }
        } else if (byte <= 0x6D) {
            line = code_name(byte);
        } else if (byte >= 0xF8 && byte <= 0xFC && pos < size) {
            line = code_name(((byte + 9) & 0xFF) << 8 | code[pos++]);
        } else {
            line = text("db %02x", byte);
        }
        listing += text("  %04x  ", static_cast<unsigned>(start)) + line + "\n";
    }
    return listing;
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
    std::size_t spare = bytes.size() >= start + keySize + codeSize ? bytes.size() - start - keySize - codeSize : 0;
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
    listing += "code\n" + disassemble(bytes.data() + codeAt, codeSize);
    return true;
}
