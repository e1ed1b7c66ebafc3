// Configuration variables and the configuration area: the table of named settings and the area's layout.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/little_endian.h"

#include "symbols/builtins.h"

constexpr int CONFIG_AREA_SIZE = 4003;
constexpr int CONFIG_VARIABLE_COUNT = 281;

// The head of the area: mark, version, kind, the fields shared with a compiled file's header, install data.
constexpr std::array<std::uint8_t, 7> CONFIG_MARK = {0xFF, 0xFF, 'K', 'e', 'l', 'p', 'o'};
constexpr int CONFIG_VERSION = 7;
constexpr int CONFIG_KIND = 9;
constexpr int CONFIG_SPECIAL_OFFSETS = 10;  // u32 code offsets of Main, WhenLoaded, WhenPurged, MainMenu
constexpr int CONFIG_SPECIAL_COUNT = 4;
constexpr int CONFIG_SECTIONS = 26;  // (u16 size, u32 offset): key tables, publics, code, unused
constexpr int CONFIG_SECTION_COUNT = 4;
constexpr int CONFIG_SECTION_ENTRY_SIZE = 6;
constexpr int CONFIG_SHARED_END = 44;  // bytes 0..43 have the same meaning as in a compiled file's header
constexpr int CONFIG_KEY_ASSIGNMENTS = 50;  // u32 offset of the help definition KeyAssignments, or -1
constexpr int CONFIG_PROMPT_KEYS = 54;  // u32 offset of the key table of the key definition PromptKeys, or -1
constexpr int CONFIG_EXECUTABLE_SIZE = 58;  // u32 editor size before any appended interface, 0 until burned
constexpr int CONFIG_SETTINGS_DATE = 62;
constexpr int CONFIG_SETTINGS_TIME = 64;
constexpr int CONFIG_INTERFACE_DATE = 66;
constexpr int CONFIG_INTERFACE_TIME = 68;
constexpr int CONFIG_INTERFACE_SIZE = 70;  // u32 size of the appended interface block
constexpr int CONFIG_SOURCE_NAME = 74;  // zero-terminated name of the interface source
constexpr int CONFIG_SOURCE_NAME_SIZE = 255;
constexpr int CONFIG_HEAD_SIZE = 329;  // the part of the area that begins an interface block
constexpr int CONFIG_SETTINGS = 329;  // from here to the end: what a settings burn-in copies

// Values of the kind byte.
enum ConfigAreaKind {
    CONFIG_KIND_MACRO = 0,
    CONFIG_KIND_INTERFACE = 1,
    CONFIG_KIND_DEBUG = 4,  // the header of a debug section
    CONFIG_KIND_DEFAULT = 5,
    CONFIG_KIND_ALTERNATE = 0xFE,
};

// The string slots: u16 capacity, u16 length, capacity + 1 bytes of zero-terminated text.
constexpr int CONFIG_STRINGS = 331;
constexpr int CONFIG_STRINGS_END = 3611;
constexpr int CONFIG_STRING_COUNT = 25;
constexpr int CONFIG_STRING_OVERHEAD = 5;
// The 16-bit integer and boolean slots; variables use the offsets up to CONFIG_WORDS_LAST.
constexpr int CONFIG_WORDS = 3611;
constexpr int CONFIG_WORDS_LAST = 3999;
// The slots whose values are checked against a range of their own.
constexpr int CONFIG_RANGED_FIRST = 3841;
constexpr int CONFIG_RANGED_LAST = 3941;
constexpr int CONFIG_RANGE_COUNT = (CONFIG_RANGED_LAST - CONFIG_RANGED_FIRST) / 2 + 1;
// The word slot of GuiStartupFlags, whose bits can ask for separate interface files.
constexpr int CONFIG_GUI_STARTUP_FLAGS = 3731;
// StartupVideoMode set in a config block: high and low 16 bits of a 32-bit value.
constexpr int CONFIG_VIDEO_MODE_HIGH = 3757;
constexpr int CONFIG_VIDEO_MODE_LOW = 3759;

// Row flags.
enum ConfigFlag {
    CF_NO_SET = 0x01,
    CF_NO_QUERY = 0x02,
    CF_NOT_IN_CONFIG = 0x04,
    CF_SET_COMMAND = 0x08,  // Set calls the command, Query calls the command + 1
    CF_QUERY_COMMAND = 0x10,
};

// Where a variable's value is kept.
enum ConfigSlotKind {
    CS_NONE,
    CS_WORD,
    CS_STRING,
    CS_COMMAND,
};

// A variable's slot: the area offset that a config block writes, and how compiled macros reach the value.
struct ConfigSlot {
    ConfigSlotKind kind = CS_NONE;
    int offset = -1;  // CS_WORD, CS_STRING; for a CS_COMMAND row only where a config block stores it
    int command = 0;  // CS_COMMAND
    int number = -1;  // CS_STRING: the string number used at run time
    int capacity = 0;  // CS_STRING
};

// How a default is given: a number, a text, or the member bytes of a 32-byte bit set.
enum ConfigDefaultKind {
    CD_NONE,
    CD_NUMBER,
    CD_TEXT,
    CD_BITS,
};

// The initial content of a variable's slot in the default area.
struct ConfigDefault {
    ConfigDefaultKind kind = CD_NONE;
    int number = 0;
    const char* text = nullptr;
};

// The accepted values of a slot: signed 16-bit minimum, unsigned 16-bit maximum.
struct ConfigRange {
    bool present = false;
    int minimum = 0;
    int maximum = 0;
};

// One configuration variable; note is null, or the (possibly empty) text saying it is not used here.
struct ConfigVariable {
    bool systemOnly;
    const char* name;
    int flags;
    int type;
    ConfigSlot slot;
    ConfigDefault initial;
    ConfigRange range;
    const char* note;
};

// The table rows in name order.
std::span<const ConfigVariable> config_variables();
// The ranges of the slots CONFIG_RANGED_FIRST..CONFIG_RANGED_LAST, indexed by (offset - first) / 2.
const std::array<ConfigRange, CONFIG_RANGE_COUNT>& config_range_table();

// Finds a configuration variable by name without regard to case; system-only ones only in system source mode.
const ConfigVariable* config_lookup(std::string_view name, bool systemMode);

// The run-time index of the word slot at an area offset.
constexpr int config_word_index(int offset) { return (offset - CONFIG_WORDS) / 2; }

// The configuration area with the built-in defaults, as the compiler starts each unit with it.
std::vector<std::uint8_t> default_config_area();

