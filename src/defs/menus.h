// Menus and menu bars: their options and items, compiled into menu records in the code, and the key texts shown
// beside their items, filled in once the key tables are written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CodeBuffer;
struct Compiler;
struct KeyState;
struct MenuState;
struct Symbol;

// The kinds of definitions that take menu options, as bits of an option's allowed kinds.
enum MenuKind {
    MENU_KIND_MENU = 1,
    MENU_KIND_BAR = 2,
    MENU_KIND_HELP = 4,
};

// Menu flags (16 bits of the record header).
constexpr int MF_HISTORY = 0x0001;
constexpr int MF_HISTORY_CODE = 0x0002;
constexpr int MF_HELP = 0x0008;
constexpr int MF_ESCAPE = 0x0010;
constexpr int MF_BAR = 0x0020;
constexpr int MF_NO_X = 0x0040;
constexpr int MF_NO_Y = 0x0080;
constexpr int MF_KEYS = 0x0100;
constexpr int MF_CHECKBOXES = 0x0200;

// Item flags (32 bits of an item record): the closing keywords and those the compiler sets.
constexpr std::uint32_t IF_CLOSEBEFORE = 0x00010000;
constexpr std::uint32_t IF_CLOSEALLBEFORE = 0x00050000;
constexpr std::uint32_t IF_CLOSEAFTER = 0x00020000;
constexpr std::uint32_t IF_CLOSEALLAFTER = 0x00060000;
constexpr std::uint32_t IF_DIVIDE = 0x00080000;
constexpr std::uint32_t IF_SKIP = 0x00100000;
constexpr std::uint32_t IF_HELP = 0x01000000;
constexpr std::uint32_t IF_COMMAND = 0x02000000;
constexpr std::uint32_t IF_STRING_VALUE = 0x04000000;
constexpr std::uint32_t IF_INT_VALUE = 0x0C000000;
constexpr std::uint32_t IF_FLAGS_CODE = 0x10000000;

// The header and options of a menu, menu bar or help definition while it is read.
struct MenuHeader {
    int flags = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t history = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t historyCode = -1;  // code offset of the compiled history expression, -1 when none
    std::string title;
    const Symbol* keydef = nullptr;  // the key table searched for key texts, null for the main one
    bool hasCommand = false;  // the `command` option was given
    std::uint32_t commandValue = 0;
    std::int32_t commandLength = 0;
};

// menu: (menu | menubar) name '(' ')' { menu_option } { item } end [name]; the current token is the keyword.
void compile_menu(Compiler& c);
// forward_menu: (menu | menubar) name ['(' ')'], declared without items
void declare_menu_header(Compiler& c);
// menu_options: { option ['=' value] | directive }, each option allowed for the kind bit given
void parse_menu_options(Compiler& c, int kind, MenuHeader& header);
// Quick-key processing of an item text: '&x' marks x, '&&' is '&', '\&' is a marked '&'. Returns the text; the
// marked character (lower case, 0 for none) and its 1-based position go to key and position.
std::string menu_item_text(const std::string& source, int& key, int& position);
// The end-of-unit pass after the key tables: fills every noted key-text word and widens the menus for them.
void fill_menu_key_texts(CodeBuffer& code, KeyState& keys, const MenuState& menus);
