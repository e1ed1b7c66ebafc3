#include "symbols/keys.h"

#include <charconv>

#include "base/chars.h"

namespace {

// The bits of a modifier index.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_CTRL = 2;
constexpr int MOD_ALT = 4;

// The next word of a key text at or after pos (words are separated by blanks and tabs); empty at the end.
std::string_view next_word(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
    return text.substr(start, pos - start);
}

// Whether a name begins with a prefix word in any letter case.
bool starts_nocase(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && equal_nocase(name.substr(0, prefix.size()), prefix);
}

// Whether a character is an ASCII letter.
bool is_letter(int ch) { return to_lower(ch) != to_upper(ch); }

// The modifier index (1..7) held in bits 8-10 of a code.
int modifiers_of(KeyCode code) { return (code & KEY_MODIFIERS) >> 8; }

// The code of a character key under modifiers: Ctrl and Alt take the lower case; Shift alone shifts.
KeyCode character_key(int ch, int modifiers) {
    if (modifiers & (MOD_CTRL | MOD_ALT)) {
        ch = to_lower(ch);
    } else if (modifiers == MOD_SHIFT) {
        if (is_letter(ch)) return static_cast<KeyCode>(to_upper(ch));
        if (int shifted = shifted_character(ch)) return static_cast<KeyCode>(shifted);
    }
    return static_cast<KeyCode>(modifiers << 8 | ch);
}

// The code of a key name under modifiers: a character, or a named key with an optional Grey/KeyPad prefix.
KeyCode key_name_code(std::string_view name, int modifiers) {
    if (name.size() == 1) return character_key(static_cast<unsigned char>(name[0]), modifiers);
    int prefix = 0;
    if (starts_nocase(name, "Grey")) prefix = KEY_GREY, name.remove_prefix(4);
    else if (starts_nocase(name, "KeyPad")) prefix = KEY_KEYPAD, name.remove_prefix(6);
    const NamedKey* row = named_key_by_name(name);
    if (!row) return KEY_INVALID;
    if ((prefix == KEY_GREY && !(row->flags & NK_GREY)) || (prefix == KEY_KEYPAD && !(row->flags & NK_KEYPAD)))
        return KEY_INVALID;
    int high = prefix | modifiers << 8;
    if (row->name[1] == '\0') return static_cast<KeyCode>(high | static_cast<unsigned char>(row->name[0]));
    if (row->code == ' ') return static_cast<KeyCode>(prefix | character_key(' ', modifiers));
    return static_cast<KeyCode>(high | KEY_NAMED | row->code);
}

// The code of a number word; false when the number does not fill the word.
bool number_key(std::string_view word, KeyCode& code) {
    ConvertedNumber number = convert_number(word, 0);
    code = static_cast<KeyCode>(number.value & 0xFFFF);
    return number.usedCount == static_cast<int>(word.size());
}

// Lower-case hexadecimal without leading zeros.
std::string hex_text(KeyCode code) {
    char digits[8];
    auto end = std::to_chars(digits, digits + sizeof digits, code, 16).ptr;
    return std::string(digits, end);
}

// Whether a code is Ctrl with a letter and nothing else.
bool is_ctrl_letter(KeyCode code) { return (code >> 8) == (KEY_CTRL >> 8) && is_letter(code & 0xFF); }

}  // namespace

KeyText parse_key_text(std::string_view text) {
    KeyText result;
    std::size_t pos = 0;
    std::string_view name = next_word(text, pos);
    if (name.empty()) {
        result.error = true;
        return result;
    }
    if (name[0] >= '0' && name[0] <= '9' && name.size() >= 2) {
        result.numeric = true;
        result.error = !number_key(name, result.code);
    } else {
        int modifiers = modifier_index(name);
        std::string_view second = modifiers ? next_word(text, pos) : std::string_view();
        if (!second.empty()) name = second, result.twoWords = true;
        result.code = key_name_code(name, modifiers);
        result.error = result.code == KEY_INVALID;
    }
    result.nameOffset = static_cast<std::size_t>(name.data() - text.data());
    result.nameLength = name.size();
    if (!next_word(text, pos).empty() || result.error) {
        result.error = result.position = true;
        result.code = KEY_INVALID;
    }
    return result;
}

bool key_code_text(KeyCode code, std::string& text) {
    if (code == KEY_ALT_ALONE || code == KEY_SHIFT_ALONE) code &= static_cast<KeyCode>(~KEY_MODIFIERS);
    text.clear();
    if (int modifiers = modifiers_of(code)) text.append(modifier_word(modifiers)) += ' ';
    const int byte = code & 0xFF;
    const bool named = code & KEY_NAMED;
    const NamedKey* row = named_key_by_code(byte);
    if (code & KEY_GREY) {
        if (!named || (row && (row->flags & NK_GREY))) text += "Grey";
    } else if (code & KEY_KEYPAD) {
        text += "KeyPad";
    }
    bool asCharacter = true;
    if (named || byte == ' ') {
        if (row && row->name[0] != '\0') {
            text += row->name;
            return true;
        }
        asCharacter = row == nullptr;
    }
    if (asCharacter && byte >= ' ') {
        text += static_cast<char>(text.empty() ? byte : to_upper(byte));
        return true;
    }
    if (byte == 0 && named) {
        text += "Break";
        return true;
    }
    text = "0x" + hex_text(code);
    return false;
}

int key_display_text(KeyCode code, std::string& out) {
    std::string text;
    if (!key_code_text(code & static_cast<KeyCode>(~KEY_MODIFIERS), text)) return 0;
    int width = 0;
    if (int modifiers = modifiers_of(code)) {
        out += static_cast<char>(modifiers);
        width = static_cast<int>(std::string_view(modifier_word(modifiers)).size()) + 1;
    }
    if (text.size() == 1) text[0] = static_cast<char>(to_upper(static_cast<unsigned char>(text[0])));
    out += text;
    return width + static_cast<int>(text.size());
}

int key_pair_display_text(std::string& text, KeyCode first, KeyCode second) {
    text.clear();
    if (first == KEY_INVALID) return 0;
    int width = key_display_text(first, text);
    if (width == 0 || second == KEY_INVALID) return width;
    text += ' ';
    KeyCode shown = is_ctrl_letter(first) && is_ctrl_letter(second) ? second & 0xFF : second;
    int secondWidth = key_display_text(shown, text);
    if (secondWidth == 0) {
        text.clear();
        return 0;
    }
    return width + 1 + secondWidth;
}

bool is_help_line_key(KeyCode code) { return (code & ~KEY_MODIFIERS) == KEY_HELP_LINE; }

std::string keyname_text(int code) {
    std::string text;
    key_code_text(static_cast<KeyCode>(code & 0xFFFF), text);
    return text;
}
