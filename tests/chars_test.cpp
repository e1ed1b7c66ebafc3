// Number conversion and case-insensitive comparison.
#include <gtest/gtest.h>

#include "base/chars.h"

namespace {

TEST(ConvertNumber, AutomaticBase) {
    struct Row {
        const char* text;
        std::int32_t value;
        int used;
    };
    // In automatic base a trailing h or b selects hex or binary, so "12h" is 0x12 = 18, while
    // "0b101" reads only the leading 0 and stops. Reading also stops at "_" and "e", so "1_000"
    // gives 1 using one character. Values past 32 bits wrap: "4294967295" gives -1 and
    // "2147483648" gives the minimum int32. Leading spaces and signs count in usedCount, so " -12"
    // uses 4.
    const Row rows[] = {
        {"12", 12, 2},          {"0x1F", 31, 4},         {"0X1f", 31, 4},     {"1Fh", 31, 3},
        {"0FFh", 255, 4},       {"1010b", 10, 5},        {"0b101", 0, 1},     {"1_000", 1, 1},
        {"1e5", 1, 1},          {"4294967295", -1, 10},  {" -12", -12, 4},    {"+7", 7, 2},
        {"2147483648", -2147483647 - 1, 10},             {"12h", 18, 3},      {"102b", 2, 3},
    };
    for (const Row& row : rows) {
        // A base of 0 asks convert_number to pick the base from the text itself.
        ConvertedNumber n = convert_number(row.text, 0);
        EXPECT_EQ(n.value, row.value) << row.text;
        EXPECT_EQ(n.usedCount, row.used) << row.text;
    }
}

TEST(ConvertNumber, FixedBaseAndCharacterLimit) {
    EXPECT_EQ(convert_number("ff", 16).value, 255);
    EXPECT_EQ(convert_number("z", 36).value, 35);
    EXPECT_EQ(convert_number("19", 40).value, 19);  // a base out of range is decimal
    // The third argument caps how many characters are read, so "12345" stops after "123".
    ConvertedNumber limited = convert_number("12345", 10, 3);
    EXPECT_EQ(limited.value, 123);
    EXPECT_EQ(limited.usedCount, 3);
}

TEST(CompareNocase, OrdersByUpperCasedCharacters) {
    EXPECT_EQ(compare_nocase("Main", "MAIN"), 0);
    EXPECT_GT(compare_nocase("a_b", "ab"), 0);  // letters compare upper-cased, below "_"
    // When one string is a prefix of the other, the longer one orders after it.
    EXPECT_GT(compare_nocase("abc", "ab"), 0);
    EXPECT_TRUE(equal_nocase("WhenLoaded", "whenloaded"));
    EXPECT_FALSE(equal_nocase("Main", "Mai"));
}

}  // namespace
