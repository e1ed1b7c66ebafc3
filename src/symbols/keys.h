// Key names: key texts between angle brackets become 16-bit key codes, and key codes become texts again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "symbols/key_codes.h"

// The permissions of a named key: which prefix words it takes.
enum NamedKeyFlag : std::uint8_t {
    NK_NONE = 0,
    NK_GREY = 1,
    NK_KEYPAD = 2,
};

// One row of the named-key table: virtual-key code, name (empty for a reserved code), permissions.
struct NamedKey {
    std::uint8_t code;
    const char* name;
    std::uint8_t flags;
};

// A character and the character its key gives with Shift.
struct ShiftedPair {
    char unshifted;
    char shifted;
};

// The row of a virtual-key code, or nullptr when the code has none.
const NamedKey* named_key_by_code(int code);
// The row whose name equals a name in any letter case, or nullptr.
const NamedKey* named_key_by_name(std::string_view name);
// Every row of the named-key table, by code.
std::span<const NamedKey> named_keys();
// The modifier word of a modifier index 1..7 (bit 0 Shift, bit 1 Ctrl, bit 2 Alt).
const char* modifier_word(int index);
// The modifier index of a modifier word in any letter case, or 0.
int modifier_index(std::string_view word);
// The shifted character of the unshifted member of a pair, or 0 when the character begins no pair.
int shifted_character(int ch);
// The shifted-character pairs, grave accent first.
std::span<const ShiftedPair> shifted_pairs();

// The result of parse_key_text. On error the code is KEY_INVALID; `position` is set with `error` unless the
// text has no word at all, and then `nameOffset` and `nameLength` locate the key-name word in the text.
struct KeyText {
    KeyCode code = KEY_INVALID;
    bool error = false;
    bool position = false;
    bool numeric = false;
    bool twoWords = false;
    std::size_t nameOffset = 0;
    std::size_t nameLength = 0;
};

// Converts the text between the brackets of a key: a number, or [modifier word] key name.
KeyText parse_key_text(std::string_view text);
// The text of a key code; false when it has no name and the text is the "0x..." form.
bool key_code_text(KeyCode code, std::string& text);
// Appends the stored display form (modifier index byte, then the key text) and returns its display width,
// or 0 with nothing appended when the key has no name.
int key_display_text(KeyCode code, std::string& out);
// Sets the display form of one key or a pair (second KEY_INVALID for none); returns its display width, or
// 0 with an empty text when it cannot be shown. The stored form ends with a zero byte: text.c_str().
int key_pair_display_text(std::string& text, KeyCode first, KeyCode second);
// Whether a code is the HelpLine key under any modifiers.
bool is_help_line_key(KeyCode code);

// The text that keyname() of a constant gives: the key text of the code's low 16 bits.
std::string keyname_text(int code);
