// Letter case and number conversion shared by the whole compiler.
#pragma once
#include <cstdint>
#include <string_view>

// Lower-cases an ASCII letter; every other character is returned unchanged.
constexpr int to_lower(int ch) { return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; }
// Upper-cases an ASCII letter; every other character is returned unchanged.
constexpr int to_upper(int ch) { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }

// Compares two names with ASCII letters upper-cased: negative, zero or positive.
constexpr int compare_nocase(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        int x = to_upper(static_cast<unsigned char>(a[i]));
        int y = to_upper(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
// Whether two names are equal without regard to letter case (names mostly match as written: letter case is
// looked at only where the characters differ).
constexpr bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && to_upper(static_cast<unsigned char>(a[i])) != to_upper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The result of a number conversion: the value and how many characters were used.
struct ConvertedNumber {
    std::int32_t value = 0;
    int usedCount = 0;
};

// Converts a number; base 0 lets the text choose (0x prefix, h or b suffix, else decimal).
// maxChars, when not 0, limits the characters used.
ConvertedNumber convert_number(std::string_view text, int base, int maxChars = 0);
