/*
 * Parses an integer in the given base, or, when base is 0, in a base taken from a 0x prefix or a b
 * or h suffix, and stops at the first character that is not a digit. usedCount counts each
 * character consumed, including blanks, the sign, the prefix and the suffix, and a nonzero
 * maxChars caps that count.
 */
#include "base/chars.h"

// The worth of a digit character, or 99 when it is no digit.
static int digit_worth(int ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    ch = to_upper(ch);
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
    // 99 is above every base up to 36, so the digit loop stops on it.
    return 99;
}

ConvertedNumber convert_number(std::string_view text, int base, int maxChars) {
    ConvertedNumber result;
    std::size_t pos = 0;
    auto limited = [&] { return maxChars != 0 && result.usedCount >= maxChars; };
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t') && !limited()) ++pos, ++result.usedCount;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-') && !limited()) {
        negative = text[pos] == '-';
        ++pos, ++result.usedCount;
    }
    std::size_t end = text.size();
    if (base == 0 && end - pos >= 2) {
        if (text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            base = 16;
            pos += 2, result.usedCount += 2;
        } else if (text[end - 1] == 'b' || text[end - 1] == 'B') {
            base = 2, --end, ++result.usedCount;
        } else if (text[end - 1] == 'h' || text[end - 1] == 'H') {
            base = 16, --end, ++result.usedCount;
        }
    }
    if (base < 2 || base > 36) base = 10;
    std::uint32_t value = 0;
    for (; pos < end && !limited(); ++pos) {
        int worth = digit_worth(static_cast<unsigned char>(text[pos]));
        if (worth >= base) break;
        // The arithmetic is unsigned, so too many digits wrap modulo 2^32.
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(worth);
        ++result.usedCount;
    }
    result.value = static_cast<std::int32_t>(negative ? 0u - value : value);
    return result;
}
