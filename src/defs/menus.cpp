#include "defs/menus.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/diagnostics.h"
#include "codegen/code_map.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "defs/options.h"
#include "base/chars.h"
#include "defs/key_definitions.h"
#include "frontend/lexer.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/preprocessor.h"
#include "base/little_endian.h"
#include "parser/calls.h"
#include "parser/expressions.h"
#include "parser/procedures.h"
#include "symbols/keys.h"

namespace {

// The options a menu header takes.
enum MenuOptionId {
    OPT_COMMAND,
    OPT_TITLE,
    OPT_NOESCAPE,
    OPT_NOKEYS,
    OPT_WIDTH,
    OPT_X,
    OPT_Y,
    OPT_HISTORY,
    OPT_HEIGHT,
    OPT_KEYDEF,
    OPT_CHECKBOXES,
};

// One row of the option table: name (any letter case), the kinds that allow it, the option.
struct MenuOption {
    const char* name;
    int kinds;
    MenuOptionId id;
};

constexpr int KINDS_MENU_HELP = MENU_KIND_MENU | MENU_KIND_HELP;
constexpr int KINDS_MENU_BAR = MENU_KIND_MENU | MENU_KIND_BAR;

constexpr MenuOption MENU_OPTIONS[] = {
    {"command", MENU_KIND_MENU, OPT_COMMAND},   {"title", KINDS_MENU_HELP, OPT_TITLE},
    {"noescape", MENU_KIND_MENU, OPT_NOESCAPE}, {"nokeys", MENU_KIND_MENU, OPT_NOKEYS},
    {"width", KINDS_MENU_HELP, OPT_WIDTH},      {"x", KINDS_MENU_HELP, OPT_X},
    {"y", KINDS_MENU_HELP, OPT_Y},              {"history", KINDS_MENU_BAR, OPT_HISTORY},
    {"height", MENU_KIND_HELP, OPT_HEIGHT},     {"keydef", KINDS_MENU_BAR, OPT_KEYDEF},
    {"checkboxes", MENU_KIND_MENU, OPT_CHECKBOXES},
};

// One item flag keyword and its flags.
struct ItemFlagWord {
    const char* name;
    std::uint32_t flags;
};

constexpr ItemFlagWord ITEM_FLAG_WORDS[] = {
    {"closebefore", IF_CLOSEBEFORE}, {"closeallbefore", IF_CLOSEALLBEFORE}, {"closeafter", IF_CLOSEAFTER},
    {"closeallafter", IF_CLOSEALLAFTER}, {"dontclose", 0}, {"skip", IF_SKIP}, {"divide", IF_DIVIDE},
};

constexpr std::uint8_t MENU_MARKER = 0xF7;
// The fixed header: marker, flags, count, width, history, x, y; the width byte's place in it.
constexpr std::size_t MENU_HEADER_SIZE = 10;
constexpr std::size_t HEADER_WIDTH = 4;
// The most items a menu holds, and the widest menu that surely fits the screen.
constexpr std::size_t MENU_ITEM_LIMIT = 255;
constexpr std::int32_t SCREEN_WIDTH = 200;
// The largest width the one-byte field takes.
constexpr std::int32_t WIDTH_LIMIT = 255;
// The flags of items and menus at their start.
constexpr std::uint32_t ITEM_DEFAULT_FLAGS = IF_CLOSEALLBEFORE;
constexpr int MENU_START_FLAGS = MF_ESCAPE | MF_KEYS;
constexpr int BAR_START_FLAGS = MF_ESCAPE | MF_BAR;
// The key-text word of an item whose command no key runs.
constexpr std::uint16_t NO_KEY_TEXT = 0xFFFF;

// One item while the menu is read.
struct MenuItem {
    std::string text;
    int quickKey = 0;
    int quickPosition = 0;
    std::uint32_t flags = ITEM_DEFAULT_FLAGS;
    std::int32_t flagsCode = 0;
    std::string help;
    std::int32_t valueCode = 0;
    std::int32_t valueWidth = 0;
    std::uint32_t binding = 0;
    std::int32_t bodyLength = 0;
};

// A menu or menu bar while it is read.
struct Menu {
    int kind = MENU_KIND_MENU;
    Symbol* symbol = nullptr;
    Token name;
    MenuHeader header;
    std::vector<MenuItem> items;
    bool selectable = false;
};

// The row of an option name, or null.
const MenuOption* find_menu_option(const Token& t) {
    for (const MenuOption& option : MENU_OPTIONS)
        if (equal_nocase(t.text, option.name)) return &option;
    return nullptr;
}

// call_body: command_call compiled as a binding body; its value and the length of the code it keeps.
void compile_call_body(Compiler& c, std::uint32_t& value, std::int32_t& bodyLength) {
    open_code_block(c, 0);
    compile_command_call(c);
    close_code_block(c, "", T_INT);
    value = binding_value_of_body(c.code, c.parse.block.start, bodyLength);
}

// history_value: ['=' numeric_expression], a constant for the number, anything else compiled as a body
void parse_history(Compiler& c, MenuHeader& header) {
    header.flags |= MF_HISTORY;
    header.history = 1;
    if (!test_next(c, TK_ASSIGN)) return;
    open_code_block(c, 0);
    ExprValue v;
    parse_numeric_expression(c, v);
    if (v.constant) {
        header.history = v.value & 0xFF;
        fixup_disable(c.code.block, c.parse.block.start - 1, c.code.size + 1);
        code_cut(c.code, c.parse.block.start);
        return;
    }
    close_code_block(c, "", T_INT);
    header.flags |= MF_HISTORY_CODE;
    header.historyCode = c.parse.block.start;
}

// keydef_value: keydef name
void parse_keydef_choice(Compiler& c, MenuHeader& header) {
    header.keydef = expect_typed_symbol(c, SYM_KEYDEF, "KeyDef");
    next_token(c.lex);
}

// menu_option_value: the value an option takes, after its name
void parse_option_value(Compiler& c, MenuOptionId id, MenuHeader& header) {
    std::string text;
    switch (id) {
        case OPT_COMMAND:
            expect_punctuation(c, TK_ASSIGN);
            compile_call_body(c, header.commandValue, header.commandLength);
            header.hasCommand = true;
            break;
        case OPT_TITLE: expect_punctuation(c, TK_ASSIGN); parse_constant_string_copy(c, header.title); break;
        case OPT_NOESCAPE: header.flags &= ~MF_ESCAPE; break;
        case OPT_NOKEYS: header.flags &= ~MF_KEYS; break;
        case OPT_WIDTH: expect_punctuation(c, TK_ASSIGN); header.width = parse_constant_expression(c) & 0xFF; break;
        case OPT_X: expect_punctuation(c, TK_ASSIGN); header.x = parse_constant_expression(c) & 0xFFFF; break;
        case OPT_Y: expect_punctuation(c, TK_ASSIGN); header.y = parse_constant_expression(c) & 0xFFFF; break;
        case OPT_HISTORY: parse_history(c, header); break;
        case OPT_HEIGHT: expect_punctuation(c, TK_ASSIGN); header.height = parse_constant_expression(c) & 0xFF; break;
        case OPT_KEYDEF: expect_punctuation(c, TK_ASSIGN); parse_keydef_choice(c, header); break;
        case OPT_CHECKBOXES: header.flags |= MF_CHECKBOXES; break;
    }
}

// menu_option: name ['=' value]; 207 for a name not in the table or not allowed for the kind
void parse_menu_option(Compiler& c, int kind, MenuHeader& header) {
    const Token name = c.lex.current;
    const MenuOption* option = find_menu_option(name);
    next_token(c.lex);
    if (option == nullptr || !(option->kinds & kind)) {
        report_at(c.session, Msg::UNKNOWN_MENU_OPTION, name.place(), {name.text});
        skip_option_value(c.lex);
        return;
    }
    parse_option_value(c, option->id, header);
}

// item_text: constant_string (212 otherwise); false when it is not constant
bool parse_item_text(Compiler& c, std::string& text) {
    const SourcePlace start = token_place(c.lex);
    const std::int32_t mark = c.code.size;
    ExprValue v;
    parse_string_expression(c, v);
    fixup_disable(jump_table(c), mark - 1, c.code.size + 1);
    code_cut(c.code, mark);
    if (v.constant && v.type != 0) {
        text = v.text;
        return true;
    }
    report_at(c.session, Msg::CONSTANT_STRING_REQUIRED, start);
    return false;
}

// value_field: '[' expression ':' constant_expression ']', the expression compiled as a body
void parse_value_field(Compiler& c, MenuItem& item) {
    open_code_block(c, 0);
    ExprValue v;
    const int type = parse_string_or_numeric(c, v);
    close_code_block(c, "", T_INT);
    item.valueCode = c.parse.block.start;
    item.flags |= is_stringish(type) ? IF_STRING_VALUE : IF_INT_VALUE;
    expect_punctuation(c, TK_COLON);
    item.valueWidth = static_cast<std::int8_t>(parse_constant_expression(c) & 0xFF);
    expect_punctuation(c, TK_RBRACKET);
}

// The row of an item flag keyword at the current token, or null.
const ItemFlagWord* find_item_flag_word(const Token& t) {
    if (t.code != TK_IDENT) return nullptr;
    for (const ItemFlagWord& word : ITEM_FLAG_WORDS)
        if (equal_nocase(t.text, word.name)) return &word;
    return nullptr;
}

// item_flags: flag_keyword | numeric_expression, a constant for the flags, anything else compiled as a body
void parse_item_flags(Compiler& c, MenuItem& item) {
    const std::uint32_t valueBits = item.flags & (IF_STRING_VALUE | IF_INT_VALUE);  // set by the value field
    if (const ItemFlagWord* word = find_item_flag_word(c.lex.current)) {
        item.flags = word->flags | valueBits;
        next_token(c.lex);
        return;
    }
    open_code_block(c, 0);
    ExprValue v;
    parse_numeric_expression(c, v);
    if (v.constant) {
        item.flags = static_cast<std::uint32_t>(v.value) | valueBits;
        fixup_disable(c.code.block, c.parse.block.start - 1, c.code.size + 1);
        code_cut(c.code, c.parse.block.start);
        return;
    }
    close_code_block(c, "", T_INT);
    item.flags = IF_FLAGS_CODE | valueBits;
    item.flagsCode = c.parse.block.start;
}

// item_help: constant_string
void parse_item_help(Compiler& c, MenuItem& item) {
    parse_constant_string_copy(c, item.help);
    item.flags |= IF_HELP;
}

// item_fields: { ',' [command | flags | help] }, at most three, in that order
void parse_item_fields(Compiler& c, MenuItem& item, bool& hasCommand) {
    for (int field = 0; field < 3 && test_next(c, TK_COMMA); ++field) {
        if (c.lex.current.code == TK_COMMA) continue;
        if (field == 0) compile_call_body(c, item.binding, item.bodyLength), hasCommand = true;
        else if (field == 1) parse_item_flags(c, item);
        else parse_item_help(c, item);
    }
}

// Gives an item the quick key and text of its source text.
void set_item_text(MenuItem& item, const std::string& source) {
    item.text = menu_item_text(source, item.quickKey, item.quickPosition);
}

// menu_item: item_text ['[' value_field ']'] item_fields
void parse_menu_item(Compiler& c, Menu& menu, MenuItem& item) {
    bool hasCommand = false;
    if (test_next(c, TK_LBRACKET)) parse_value_field(c, item);
    parse_item_fields(c, item, hasCommand);
    if (!hasCommand && menu.header.hasCommand) {
        item.binding = menu.header.commandValue;
        item.bodyLength = menu.header.commandLength;
        hasCommand = true;
    }
    if (hasCommand) item.flags |= IF_COMMAND;
    if (item.flags & IF_HELP) menu.header.flags |= MF_HELP;
    const bool unselectable = !(item.flags & IF_FLAGS_CODE) && (item.flags & (IF_SKIP | IF_DIVIDE));
    if (unselectable) item.quickKey = item.quickPosition = 0;
    else menu.selectable = true;
}

// bar_item: item_text ',' menu_name [',' [','] help]
void parse_bar_item(Compiler& c, Menu& menu, MenuItem& item) {
    item.flags = 0;
    menu.selectable = true;
    expect_punctuation(c, TK_COMMA);
    if (Symbol* target = expect_typed_symbol(c, SYM_MENU, "Menu")) {
        open_code_block(c, 0);
        if (code_room(c.code, 3)) {
            emit_opcode(c.code, OP_MENUCALL);
            emit_routine_reference(c, *target);
        }
        close_code_block(c, "", T_INT);
        item.binding = binding_value_of_body(c.code, c.parse.block.start, item.bodyLength);
        item.flags |= IF_COMMAND;
    }
    next_token(c.lex);
    if (!test_next(c, TK_COMMA)) return;
    test_next(c, TK_COMMA);
    parse_item_help(c, item);
    menu.header.flags |= MF_HELP;
}

// items: { directive | item } up to end; 316 before the 256th item
void parse_menu_items(Compiler& c, Menu& menu) {
    while (c.lex.current.code != TK_END && c.lex.current.code != TK_EOF) {
        if (c.lex.current.code == TK_HASH) {
            do_directive(c);
            continue;
        }
        if (menu.items.size() >= MENU_ITEM_LIMIT) report_here(c.session, Msg::TOO_MANY_MENU_OPTIONS);
        std::string source;
        if (!parse_item_text(c, source)) return;
        MenuItem& item = menu.items.emplace_back();
        set_item_text(item, source);
        if (menu.kind == MENU_KIND_BAR) parse_bar_item(c, menu, item);
        else parse_menu_item(c, menu, item);
    }
}

// Appends a text with its one-byte length.
void put_text(std::vector<std::uint8_t>& out, const std::string& text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// The width an item needs in its menu.
std::int32_t item_width(const Menu& menu, const MenuItem& item) {
    std::int32_t width = static_cast<std::int32_t>(item.text.size()) + 2;
    if (menu.header.flags & MF_CHECKBOXES) width += 2;
    if (item.flags & IF_STRING_VALUE) width += std::abs(item.valueWidth) + 3;
    return width;
}

// Appends one item record; a key-text word is noted for the end of the unit.
void put_item(MenuState& menus, const Menu& menu, const MenuItem& item, std::vector<std::uint8_t>& out,
              std::int32_t at) {
    put_u32(out, item.flags);
    if (item.flags & IF_FLAGS_CODE) put_u16(out, static_cast<std::uint32_t>(item.flagsCode));
    out.push_back(static_cast<std::uint8_t>(item.quickPosition));
    put_text(out, item.text);
    if (item.flags & IF_HELP) put_text(out, item.help);
    if (item.flags & IF_STRING_VALUE) {
        put_u16(out, static_cast<std::uint32_t>(item.valueCode));
        out.push_back(static_cast<std::uint8_t>(item.valueWidth));
    }
    if (!(item.flags & IF_COMMAND)) return;
    put_u16(out, item.binding);
    if (!(menu.header.flags & MF_KEYS)) return;
    menus.keyNotes.push_back({at + static_cast<std::int32_t>(out.size()), at, item_width(menu, item), item.binding,
                              item.bodyLength, menu.header.keydef});
    put_u16(out, NO_KEY_TEXT);
}

// The display width of a menu: the widest item in a menu, the sum of the items in a bar, from the width option.
std::int32_t menu_width(const Menu& menu) {
    std::int32_t width = menu.header.width;
    for (const MenuItem& item : menu.items) {
        if (menu.kind == MENU_KIND_BAR) width += item_width(menu, item);
        else width = std::max(width, item_width(menu, item));
    }
    return width;
}

// Builds the menu record that will sit at a code offset.
std::vector<std::uint8_t> menu_record(MenuState& menus, const Menu& menu, std::int32_t at) {
    const MenuHeader& h = menu.header;
    std::vector<std::uint8_t> out(MENU_HEADER_SIZE);
    out[0] = MENU_MARKER;
    store_u16(out, 1, static_cast<std::uint32_t>(h.flags));
    out[3] = static_cast<std::uint8_t>(menu.items.size());
    out[4] = static_cast<std::uint8_t>(std::min(menu_width(menu), WIDTH_LIMIT));
    out[5] = static_cast<std::uint8_t>(h.history);
    store_u16(out, 6, static_cast<std::uint32_t>(h.x));
    store_u16(out, 8, static_cast<std::uint32_t>(h.y));
    put_text(out, menu.name.text.str());
    put_text(out, h.title);
    for (const MenuItem& item : menu.items) out.push_back(static_cast<std::uint8_t>(item.quickKey));
    if (menu.kind == MENU_KIND_BAR)
        for (const MenuItem& item : menu.items) out.push_back(static_cast<std::uint8_t>(to_upper(item.quickKey)));
    if (h.flags & MF_HISTORY_CODE) put_u16(out, static_cast<std::uint32_t>(h.historyCode));
    for (const MenuItem& item : menu.items) put_item(menus, menu, item, out, at);
    return out;
}

// Writes the menu record at the current offset and places the menu there; note 4 for a wide menu.
void write_menu_record(CodeBuffer& code, MenuState& menus, Menu& menu) {
    const std::int32_t at = code.size;
    const std::size_t notes = menus.keyNotes.size();
    const std::vector<std::uint8_t> record = menu_record(menus, menu, at);
    if (!code_room(code, static_cast<std::int32_t>(record.size()))) {
        menus.keyNotes.resize(notes);
        return;
    }
    emit_bytes(code, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
    code.lastOpcode = -1;
    place_routine(code, *menu.symbol, at);
    menu.symbol->flags |= SF_DEFINED | SF_ASSIGNED;
    if (menu_width(menu) > SCREEN_WIDTH)
        report_at(code.session, Msg::MENU_TOO_WIDE, menu.name.place());
}

// menu_name: name '(' ')', declared as a menu
Symbol* declare_menu_name(Compiler& c) {
    Symbol* symbol = sym_declare_routine(c, SYM_MENU, T_INT);
    expect_punctuation(c, TK_LPAREN);
    expect_punctuation(c, TK_RPAREN);
    return symbol;
}

}  // namespace

void compile_menu(Compiler& c) {
    Menu menu;
    menu.kind = c.lex.current.code == TK_MENUBAR ? MENU_KIND_BAR : MENU_KIND_MENU;
    c.parse.context = CONTEXT_MENU;
    next_token(c.lex);
    menu.name = c.lex.current;
    menu.symbol = declare_menu_name(c);
    const std::int32_t start = c.code.size;
    c.parse.largestFrame = 0;
    if (menu.kind == MENU_KIND_BAR) menu.header.flags = BAR_START_FLAGS, menu.header.history = menu.header.x = menu.header.y = 1;
    else menu.header.flags = MENU_START_FLAGS;
    parse_menu_options(c, menu.kind, menu.header);
    parse_menu_items(c, menu);
    expect_end(c, menu.name.text.str());
    if (!menu.selectable)
        report_at(c.session, Msg::NO_SELECTABLE_OPTIONS, menu.name.place());
    write_menu_record(c.code, c.menus, menu);
    map_entry(c.code, MAP_MENU, menu.symbol->name, c.code.size - start, c.parse.largestFrame, c.session.options.cBinding);
    console_progress(c.session);
}

void declare_menu_header(Compiler& c) {
    c.parse.context = CONTEXT_MENU;
    next_token(c.lex);
    sym_declare_routine(c, SYM_MENU, T_INT);
    if (test_next(c, TK_LPAREN)) expect_punctuation(c, TK_RPAREN);
}

void parse_menu_options(Compiler& c, int kind, MenuHeader& header) {
    while (begins_option(c.lex.current.code) || c.lex.current.code == TK_HASH) {
        if (c.lex.current.code == TK_HASH) do_directive(c);
        else parse_menu_option(c, kind, header);
    }
    if (header.x == 0) header.flags |= MF_NO_X;
    if (header.y == 0) header.flags |= MF_NO_Y;
}

std::string menu_item_text(const std::string& source, int& key, int& position) {
    std::string text;
    key = position = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char ch = source[i];
        const bool hasNext = i + 1 < source.size();
        if (ch == '&' && hasNext && source[i + 1] == '&') {
            text += '&';
            ++i;
            continue;
        }
        if ((ch == '&' && hasNext) || (ch == '\\' && hasNext && source[i + 1] == '&')) {
            text += source[++i];
            key = to_lower(static_cast<unsigned char>(text.back()));
            position = static_cast<int>(text.size());
            continue;
        }
        text += ch;
    }
    return text;
}

void fill_menu_key_texts(CodeBuffer& code, KeyState& keys, const MenuState& menus) {
    for (const MenuKeyNote& note : menus.keyNotes) {
        const KeyList& root = note.keydef ? key_tree_of(keys, *note.keydef) : keys.main;
        const KeyPair pair = find_key_for_binding(code, root, note.value, note.bodyLength);
        if (pair.first == KEY_INVALID) continue;
        std::string text;
        const int width = key_pair_display_text(text, pair.first, pair.second);
        if (width == 0 || !code_room(code, static_cast<std::int32_t>(text.size()) + 1)) continue;
        const std::int32_t at = code.size;
        emit_bytes(code, text);
        emit_byte(code, 0);
        map_add(code, MAP_MENU, code.size - at);
        patch_word(code, note.word, at);
        const std::int32_t needed = std::min(note.itemWidth + 3 + width, WIDTH_LIMIT);
        if (code.bytes[static_cast<std::size_t>(note.record) + HEADER_WIDTH] < needed)
            patch_byte(code, note.record + static_cast<std::int32_t>(HEADER_WIDTH), needed);
    }
    code.lastOpcode = -1;
}
