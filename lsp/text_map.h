// A document's text as the compiler reads it (one byte a character, Latin-1) and the way between the
// compiler's line and column and the protocol's positions (lines from 0, characters in UTF-16 code units).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The byte that stands for a character outside Latin-1; the compiler reports it where it is not allowed.
constexpr unsigned char NON_LATIN1_BYTE = 0x7F;

// A protocol position: line from 0 and character in UTF-16 code units.
struct TextPosition {
    int line = 0;
    int character = 0;
};

// The compiler's text of a document, its line starts and the UTF-16 width of each of its bytes.
struct TextMap {
    std::string bytes;
    std::vector<std::uint8_t> widths;  // 1, or 2 for a character outside the basic plane
    std::vector<std::size_t> lineStarts;
};

// Converts UTF-8 text to the compiler's bytes; a character outside Latin-1 or a malformed sequence becomes
// NON_LATIN1_BYTE.
TextMap map_utf8_text(std::string_view utf8);
// A text whose bytes are Latin-1 already (a file read from the disk).
TextMap map_latin1_text(std::string bytes);
// Converts Latin-1 bytes to UTF-8 (for the compiler's messages).
std::string latin1_to_utf8(std::string_view bytes);

// The protocol position of a compiler line (from 1) and column (from 1); line 0 is the start of the text.
TextPosition position_of(const TextMap& text, int line, int column);
// The byte offset of a compiler line (from 1) and column (from 1), kept inside the line's text.
std::size_t offset_of_column(const TextMap& text, int line, int column);
// The byte offset of a protocol position, kept inside its line; npos when the line is past the end.
std::size_t offset_of(const TextMap& text, TextPosition position);
// The protocol position of a byte offset.
TextPosition position_at(const TextMap& text, std::size_t offset);
// The identifier-like word (letters, digits, underscores) around an offset, empty when there is none.
std::string_view word_at(const TextMap& text, std::size_t offset, std::size_t* start = nullptr);

// The file name of a file: URI (percent escapes decoded), or empty for another scheme.
std::string path_of_uri(std::string_view uri);
// The file: URI of an absolute file name.
std::string uri_of_path(std::string_view path);
