/*
 * Renders bytes and signed values as listing text.
 */
#include "tools/format.h"

std::string quoted(const std::uint8_t* data, std::size_t size) {
    std::string out = "\"";
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t ch = data[i];
        // Quote and backslash get a backslash, bytes 32 to 126 stay as they are, and any other
        // byte becomes \xNN; bytes 41 0A give "A\x0a".
        if (ch == '"' || ch == '\\')
            out += text("\\%c", ch);
        else if (ch >= 32 && ch < 127)
            out += static_cast<char>(ch);
        else
            out += text("\\x%02x", ch);
    }
    return out + "\"";
}

std::string signed_hex(long long value, int digits) {
    // Negating in unsigned arithmetic keeps the most negative value from overflowing; -0x1F with 4
    // digits gives "-001f".
    const unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    return (value < 0 ? "-" : "") + text("%0*llx", digits, magnitude);
}

std::string hex_bytes(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) out += text(" %02x", data[i]);
    return out;
}
