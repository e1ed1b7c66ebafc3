/*
 * Holds the constant tables behind key names: the named keys by virtual-key code, the seven
 * modifier words and the Shift character pairs, plus the lookups over them. Compile-time checks
 * pin the named-key rows to two unbroken code runs and the modifier words to their index bits, so
 * a code reaches its row through ROW_OF_CODE in one step. Name, word and character lookups instead
 * scan their tables in order without regard to letter case.
 */
#include <array>
#include <iterator>

#include "symbols/keys.h"
#include "base/chars.h"

namespace {

// The named keys by virtual-key code: codes 01-2F and 5B-91, an empty name where the code is reserved.
constexpr NamedKey NAMED_KEYS[] = {
    {0x01, "LeftBtn", NK_NONE},
    {0x02, "RightBtn", NK_NONE},
    {0x03, "LeftRightBtn", NK_NONE},
    {0x04, "CenterBtn", NK_NONE},
    {0x05, "XButton1", NK_NONE},
    {0x06, "XButton2", NK_NONE},
    {0x07, "LeftCenterBtn", NK_NONE},
    {0x08, "Backspace", NK_NONE},
    {0x09, "Tab", NK_NONE},
    {0x0A, "RightCenterBtn", NK_NONE},
    {0x0B, "LeftRightCenterBtn", NK_NONE},
    {0x0C, "CenterCursor", NK_GREY},
    {0x0D, "Enter", NK_GREY},
    {0x0E, "HelpLine", NK_NONE},
    {0x0F, "PrtSc", NK_NONE},
    {0x10, "Shift", NK_NONE},
    {0x11, "Control", NK_NONE},
    {0x12, "Alt", NK_NONE},
    {0x13, "Pause", NK_NONE},
    {0x14, "CapsLock", NK_NONE},
    {0x15, "WheelUp", NK_NONE},
    {0x16, "WheelDown", NK_NONE},
    {0x17, "WheelLeft", NK_NONE},
    {0x18, "WheelRight", NK_NONE},
    {0x19, "", NK_NONE},
    {0x1A, "", NK_NONE},
    {0x1B, "Escape", NK_NONE},
    {0x1C, "", NK_NONE},
    {0x1D, "", NK_NONE},
    {0x1E, "", NK_NONE},
    {0x1F, "", NK_NONE},
    {0x20, "Spacebar", NK_NONE},
    {0x21, "PgUp", NK_GREY},
    {0x22, "PgDn", NK_GREY},
    {0x23, "End", NK_GREY},
    {0x24, "Home", NK_GREY},
    {0x25, "CursorLeft", NK_GREY},
    {0x26, "CursorUp", NK_GREY},
    {0x27, "CursorRight", NK_GREY},
    {0x28, "CursorDown", NK_GREY},
    {0x29, "SELECT", NK_NONE},
    {0x2A, "PRINT", NK_NONE},
    {0x2B, "EXECUTE", NK_NONE},
    {0x2C, "SNAPSHOT", NK_NONE},
    {0x2D, "Ins", NK_GREY},
    {0x2E, "Del", NK_GREY},
    {0x2F, "HELP", NK_GREY},
    {0x5B, "LeftWindowsKey", NK_NONE},
    {0x5C, "RightWindowsKey", NK_NONE},
    {0x5D, "ApplicationsKey", NK_NONE},
    {0x5E, "", NK_NONE},
    {0x5F, "", NK_NONE},
    {0x60, "0", NK_KEYPAD},
    {0x61, "1", NK_KEYPAD},
    {0x62, "2", NK_KEYPAD},
    {0x63, "3", NK_KEYPAD},
    {0x64, "4", NK_KEYPAD},
    {0x65, "5", NK_KEYPAD},
    {0x66, "6", NK_KEYPAD},
    {0x67, "7", NK_KEYPAD},
    {0x68, "8", NK_KEYPAD},
    {0x69, "9", NK_KEYPAD},
    {0x6A, "*", NK_GREY},
    {0x6B, "+", NK_GREY},
    {0x6C, "SEPARATOR", NK_GREY},
    {0x6D, "-", NK_GREY},
    {0x6E, ".", NK_KEYPAD},
    {0x6F, "/", NK_GREY},
    {0x70, "F1", NK_NONE},
    {0x71, "F2", NK_NONE},
    {0x72, "F3", NK_NONE},
    {0x73, "F4", NK_NONE},
    {0x74, "F5", NK_NONE},
    {0x75, "F6", NK_NONE},
    {0x76, "F7", NK_NONE},
    {0x77, "F8", NK_NONE},
    {0x78, "F9", NK_NONE},
    {0x79, "F10", NK_NONE},
    {0x7A, "F11", NK_NONE},
    {0x7B, "F12", NK_NONE},
    {0x7C, "F13", NK_NONE},
    {0x7D, "F14", NK_NONE},
    {0x7E, "F15", NK_NONE},
    {0x7F, "F16", NK_NONE},
    {0x80, "F17", NK_NONE},
    {0x81, "F18", NK_NONE},
    {0x82, "F19", NK_NONE},
    {0x83, "F20", NK_NONE},
    {0x84, "F21", NK_NONE},
    {0x85, "F22", NK_NONE},
    {0x86, "F23", NK_NONE},
    {0x87, "F24", NK_NONE},
    {0x88, "", NK_NONE},
    {0x89, "", NK_NONE},
    {0x8A, "", NK_NONE},
    {0x8B, "", NK_NONE},
    {0x8C, "", NK_NONE},
    {0x8D, "", NK_NONE},
    {0x8E, "", NK_NONE},
    {0x8F, "", NK_NONE},
    {0x90, "NumLock", NK_NONE},
    {0x91, "ScrollLock", NK_NONE},
};

// Whether the rows run without a gap through 01-2F and then through 5B-91.
constexpr bool covers_both_ranges() {
    // Walks the rows in order, expecting each code to follow the last; after 0x2F the expected
    // code jumps to 0x5B, and a final expected value of 0x92 proves the last row is 0x91.
    int expected = 0x01;
    for (const NamedKey& row : NAMED_KEYS) {
        if (row.code != expected) return false;
        expected = expected == 0x2F ? 0x5B : expected + 1;
    }
    return expected == 0x92;
}
// A row added, removed or reordered fails the build here, since ROW_OF_CODE and named_keys() rely
// on this order.
static_assert(covers_both_ranges());

// The row index of every code, -1 where the table has no row.
constexpr std::array<int, 256> ROW_OF_CODE = [] {
    std::array<int, 256> rows{};
    rows.fill(-1);
    // Every code is at most 0x91, so it always indexes inside the 256 entries; codes 0x30-0x5A and
    // 0x92 upward keep -1.
    for (std::size_t i = 0; i < std::size(NAMED_KEYS); ++i) rows[NAMED_KEYS[i].code] = static_cast<int>(i);
    return rows;
}();

// The modifier words by modifier index minus 1.
constexpr const char* MODIFIER_WORDS[] = {
    "Shift",
    "Ctrl",
    "CtrlShift",
    "Alt",
    "AltShift",
    "CtrlAlt",
    "CtrlAltShift",
};

// Whether each word names exactly the modifiers of its index bits.
constexpr bool words_match_bits() {
    for (int index = 1; index <= 7; ++index) {
        std::string_view word = MODIFIER_WORDS[index - 1];
        // For index 3 (bits 1 and 2) the word must hold "Ctrl" and "Shift" but not "Alt", as
        // "CtrlShift" does.
        bool shift = word.find("Shift") != word.npos, ctrl = word.find("Ctrl") != word.npos;
        bool alt = word.find("Alt") != word.npos;
        if (shift != ((index & 1) != 0) || ctrl != ((index & 2) != 0) || alt != ((index & 4) != 0)) return false;
    }
    return true;
}
// The check ties each word's position to the Shift 1, Ctrl 2, Alt 4 bits that modifier_word and
// modifier_index use.
static_assert(std::size(MODIFIER_WORDS) == 7 && words_match_bits());

// The characters whose keys give another character with Shift.
constexpr ShiftedPair SHIFTED_PAIRS[] = {
    {'`', '~'},
    {'1', '!'},
    {'2', '@'},
    {'3', '#'},
    {'4', '$'},
    {'5', '%'},
    {'6', '^'},
    {'7', '&'},
    {'8', '*'},
    {'9', '('},
    {'0', ')'},
    {'-', '_'},
    {'=', '+'},
    {'\\', '|'},
    {'[', '{'},
    {']', '}'},
    {';', ':'},
    {'\'', '"'},
    {',', '<'},
    {'.', '>'},
    {'/', '?'},
};
// Pins the pair count at 21, so a pair added or dropped must also update this assertion.
static_assert(std::size(SHIFTED_PAIRS) == 21);

}  // namespace

const NamedKey* named_key_by_code(int code) {
    // A negative code or one of 256 and over gives -1 before indexing, so such input yields null
    // rather than reading outside the array.
    int row = code >= 0 && code < 256 ? ROW_OF_CODE[static_cast<std::size_t>(code)] : -1;
    return row < 0 ? nullptr : &NAMED_KEYS[row];
}

const NamedKey* named_key_by_name(std::string_view name) {
    // An empty name is refused first, so the reserved rows, whose names are empty, are never
    // returned by a name lookup.
    if (name.empty()) return nullptr;
    for (const NamedKey& row : NAMED_KEYS)
        if (equal_nocase(name, row.name)) return &row;
    return nullptr;
}

std::span<const NamedKey> named_keys() { return NAMED_KEYS; }

// An index outside 1..7, including 0 for no modifiers, gives an empty string rather than null, so
// callers can append the result directly.
const char* modifier_word(int index) { return index >= 1 && index <= 7 ? MODIFIER_WORDS[index - 1] : ""; }

// Tries the words from index 1 upward and returns the first that matches, for example 6 for
// "ctrlalt"; 0 means the word names no modifiers.
int modifier_index(std::string_view word) {
    for (int index = 1; index <= 7; ++index)
        if (equal_nocase(word, MODIFIER_WORDS[index - 1])) return index;
    return 0;
}

// Each unshifted character is taken as unsigned before comparing, so a plain byte value 0-255
// matches; '1' gives '!', while a letter or any character outside the table gives 0.
int shifted_character(int ch) {
    for (const ShiftedPair& pair : SHIFTED_PAIRS)
        if (static_cast<unsigned char>(pair.unshifted) == ch) return static_cast<unsigned char>(pair.shifted);
    return 0;
}

std::span<const ShiftedPair> shifted_pairs() { return SHIFTED_PAIRS; }
