// Key codes: the 16-bit number of a key with its modifier bits, and the codes with a meaning of their own.
#pragma once
#include <cstdint>

// A key with its modifiers: bits 0-7 the key byte, 8 Shift, 9 Ctrl, 10 Alt, 12 named key, 13 KeyPad, 15 Grey.
using KeyCode = std::uint16_t;

constexpr KeyCode KEY_SHIFT = 0x0100;
constexpr KeyCode KEY_CTRL = 0x0200;
constexpr KeyCode KEY_ALT = 0x0400;
constexpr KeyCode KEY_MODIFIERS = 0x0700;
constexpr KeyCode KEY_NAMED = 0x1000;
constexpr KeyCode KEY_KEYPAD = 0x2000;
constexpr KeyCode KEY_GREY = 0x8000;
constexpr KeyCode KEY_INVALID = 0xFFFF;
constexpr KeyCode KEY_BREAK = 0x1000;
constexpr KeyCode KEY_HELP_LINE = 0x100E;
constexpr KeyCode KEY_SHIFT_ALONE = 0x1110;
constexpr KeyCode KEY_ALT_ALONE = 0x1412;
