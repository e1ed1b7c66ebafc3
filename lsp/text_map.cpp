/*
 * Builds the compiler's view of a document and translates between that view and protocol
 * positions. map_utf8_text decodes the client's UTF-8 into one byte per character and records each
 * character's UTF-16 width; both builders then compute the line starts. position_at, offset_of and
 * offset_of_column read these three tables, so bytes and widths must stay the same length and
 * lineStarts must begin with 0. The URI helpers convert between file: URIs and file names using
 * percent escapes.
 */
#include "text_map.h"

#include <algorithm>
#include <cctype>

namespace {

// The number of continuation bytes of a UTF-8 lead byte, or -1 when it cannot start a character.
int continuation_count(unsigned char lead) {
    if (lead < 0x80) return 0;
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

// Decodes the character at `at`; sets `length` to the bytes it takes, or returns -1 for a malformed one.
long decode_utf8(std::string_view text, std::size_t at, std::size_t& length) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    int more = continuation_count(lead);
    length = 1;
    if (more == 0) return lead;
    // A malformed lead, or a sequence cut off by the end of the text, returns -1 with length still
    // 1, so the caller skips only the lead byte and resumes at the next one.
    if (more < 0 || at + static_cast<std::size_t>(more) >= text.size()) return -1;
    // The lead keeps its low 6 - more bits: for C3 A9, 0xC3 & 0x1F gives 3, and (3 << 6) | 0x29
    // gives 0xE9.
    long code = lead & (0x3F >> more);
    for (int i = 1; i <= more; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return -1;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr long SHORTEST[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and UTF-16
    // surrogate halves.
    if (code < SHORTEST[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    length = static_cast<std::size_t>(more) + 1;
    return code;
}

// Fills in the line starts: after every LF, and after every CR that no LF follows.
void find_line_starts(TextMap& map) {
    map.lineStarts = {0};
    const std::string& b = map.bytes;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i] == '\n' || (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n'))) map.lineStarts.push_back(i + 1);
}

// Whether a byte belongs to a word.
bool is_word_byte(unsigned char ch) { return std::isalnum(ch) != 0 || ch == '_'; }

// The value of a hex digit, or -1.
int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

TextMap map_utf8_text(std::string_view utf8) {
    TextMap map;
    map.bytes.reserve(utf8.size());
    map.widths.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        long code = decode_utf8(utf8, at, length);
        // Each decoded character, and each byte of a malformed sequence, yields exactly one byte,
        // so compiler offsets count characters.
        map.bytes += static_cast<char>(code >= 0 && code <= 0xFF ? code : NON_LATIN1_BYTE);
        // A character above U+FFFF takes a surrogate pair in UTF-16, hence width 2; pushing once
        // per byte keeps widths one-to-one with bytes.
        map.widths.push_back(code > 0xFFFF ? 2 : 1);
        at += length;
    }
    find_line_starts(map);
    return map;
}

TextMap map_latin1_text(std::string bytes) {
    TextMap map;
    map.bytes = std::move(bytes);
    map.widths.assign(map.bytes.size(), 1);
    find_line_starts(map);
    return map;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        unsigned char byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            out += ch;
        } else {
            // Bytes 0x80 to 0xFF become two bytes: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::size_t offset_of_column(const TextMap& text, int line, int column) {
    if (line <= 0) return 0;
    std::size_t index = std::min(static_cast<std::size_t>(line - 1), text.lineStarts.size() - 1);
    std::size_t start = text.lineStarts[index];
    std::size_t end = index + 1 < text.lineStarts.size() ? text.lineStarts[index + 1] : text.bytes.size();
    while (end > start && (text.bytes[end - 1] == '\n' || text.bytes[end - 1] == '\r')) --end;
    return std::min(start + static_cast<std::size_t>(std::max(column - 1, 0)), end);
}

TextPosition position_of(const TextMap& text, int line, int column) {
    return position_at(text, offset_of_column(text, line, column));
}

TextPosition position_at(const TextMap& text, std::size_t offset) {
    offset = std::min(offset, text.bytes.size());
    // lineStarts begins with 0, so upper_bound never returns begin and line is at least 0; an
    // offset equal to a line start belongs to that line.
    auto after = std::upper_bound(text.lineStarts.begin(), text.lineStarts.end(), offset);
    std::size_t line = static_cast<std::size_t>(after - text.lineStarts.begin()) - 1;
    int character = 0;
    // Sums UTF-16 widths from the line start, so a supplementary character before the offset
    // counts as two units.
    for (std::size_t i = text.lineStarts[line]; i < offset; ++i) character += text.widths[i];
    return {static_cast<int>(line), character};
}

std::size_t offset_of(const TextMap& text, TextPosition position) {
    if (position.line < 0 || static_cast<std::size_t>(position.line) >= text.lineStarts.size()) return std::string::npos;
    std::size_t line = static_cast<std::size_t>(position.line);
    std::size_t offset = text.lineStarts[line];
    std::size_t end = line + 1 < text.lineStarts.size() ? text.lineStarts[line + 1] : text.bytes.size();
    // Stops at the next line's start or once the units reach position.character; a character
    // inside a surrogate pair rounds up past the pair: with widths 1, 2, 1, character 2 gives
    // offset 2.
    for (int units = 0; offset < end && units < position.character; ++offset) units += text.widths[offset];
    return offset;
}

std::string_view word_at(const TextMap& text, std::size_t offset, std::size_t* start) {
    const std::string& b = text.bytes;
    if (offset > b.size()) return {};
    // An offset just after a word, or at the very end of the text, still finds that word: in "ab
    // cd", offset 2 gives "ab".
    std::size_t first = offset, last = offset;
    while (first > 0 && is_word_byte(static_cast<unsigned char>(b[first - 1]))) --first;
    while (last < b.size() && is_word_byte(static_cast<unsigned char>(b[last]))) ++last;
    if (start) *start = first;
    return std::string_view(b).substr(first, last - first);
}

std::string path_of_uri(std::string_view uri) {
    constexpr std::string_view SCHEME = "file://";
    if (!uri.starts_with(SCHEME)) return {};
    uri.remove_prefix(SCHEME.size());
    std::size_t slash = uri.find('/');
    // Text after the scheme with no slash gives an empty name.
    if (slash == std::string_view::npos) return {};
    uri.remove_prefix(slash);  // the authority ("" or "localhost") names this machine
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        int high = i + 2 < uri.size() && uri[i] == '%' ? hex_value(uri[i + 1]) : -1;
        int low = high >= 0 ? hex_value(uri[i + 2]) : -1;
        if (uri[i] == '%' && high >= 0 && low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    // A %00 anywhere makes the whole URI give an empty name.
    return path.find('\0') == std::string::npos ? path : std::string();
}

std::string uri_of_path(std::string_view path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : path) {
        unsigned char byte = static_cast<unsigned char>(ch);
        // Only letters, digits and "/-._~" stay literal; every other byte, including each byte of
        // a multibyte character, becomes an uppercase %XX escape, so a space gives %20.
        if (std::isalnum(byte) || std::string_view("/-._~").find(ch) != std::string_view::npos) {
            uri += ch;
        } else {
            uri += '%';
            uri += HEX[byte >> 4];
            uri += HEX[byte & 0xF];
        }
    }
    return uri;
}
