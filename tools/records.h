// The records that compiled code holds besides instructions: menu records, command maps, help definitions and
// compressed line blocks. Offsets count from the start of the code.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One item of a menu record; the optional fields are there when their flag says so.
struct MenuItem {
    std::uint32_t flags = 0;
    bool hasFlagsCode = false;
    std::uint16_t flagsCode = 0;
    std::uint8_t position = 0;
    std::string text;
    bool hasHelp = false;
    std::string help;
    bool hasValue = false;
    std::uint16_t valueCode = 0;
    std::int8_t valueWidth = 0;
    bool hasBinding = false;
    std::uint16_t binding = 0;
    bool hasKeyText = false;
    std::uint16_t keyText = 0;
    std::uint8_t quick = 0;
    std::uint8_t upperQuick = 0;
};

// A menu or menu bar record.
struct MenuRecord {
    std::size_t at = 0;
    std::size_t size = 0;
    std::uint16_t flags = 0;
    std::uint8_t count = 0;
    std::uint8_t width = 0;
    std::uint8_t history = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::string name;
    std::string title;
    bool bar = false;
    bool hasHistoryCode = false;
    std::uint16_t historyCode = 0;
    std::vector<MenuItem> items;
};

// The options of a command map, in the order of its table.
constexpr std::size_t COMMAND_MAP_OPTIONS = 7;
constexpr std::size_t COMMAND_MAP_FLAGS = 5;
constexpr std::size_t COMMAND_MAP_KEYDEF = 6;
// An option that is not given.
constexpr std::uint16_t OPTION_NONE = 0xFFFF;
// A key text word of a menu item that names no text.
constexpr std::uint16_t NO_KEY_TEXT = 0xFFFF;

// A command map's table.
struct CommandMapRecord {
    std::size_t at = 0;
    std::size_t size = 0;
    std::array<std::uint16_t, COMMAND_MAP_OPTIONS> options{};
    std::vector<std::uint8_t> commands;
    std::vector<std::uint16_t> values;
};

// A help definition: its header, title and (unless it has no lines) its compressed lines.
struct HelpRecord {
    std::size_t at = 0;
    std::size_t size = 0;
    std::uint16_t flags = 0;
    std::uint8_t height = 0;
    std::uint8_t width = 0;
    std::uint8_t history = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::string title;
    bool hasLines = false;
    std::size_t linesSize = 0;  // the bytes of its compressed lines, at its end
    std::vector<std::string> lines;
};

// Reads the menu record at `at`; false with a reason when none holds there.
bool read_menu_record(std::span<const std::uint8_t> code, std::size_t at, MenuRecord& out, std::string& why);
// Reads the command map at `at`; false with a reason when none holds there.
bool read_command_map(std::span<const std::uint8_t> code, std::size_t at, CommandMapRecord& out, std::string& why);
// Reads the help definition at `at`; false with a reason when none holds there.
bool read_help_record(std::span<const std::uint8_t> code, std::size_t at, HelpRecord& out, std::string& why);
// Reads the compressed line block that begins the bytes: true, with its lines and length, only when the lines
// compress back to exactly those leading bytes.
bool read_line_block(std::span<const std::uint8_t> bytes, std::vector<std::string>& lines, std::size_t& length);
// Whether the bytes are exactly one compressed line block, with its lines.
bool read_whole_line_block(std::span<const std::uint8_t> bytes, std::vector<std::string>& lines);
