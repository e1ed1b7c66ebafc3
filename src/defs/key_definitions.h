// Key definitions and command maps: key lines, keydef blocks, cmdmap blocks, the key trees they fill and the
// key-table area written from those trees at the end of a unit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "defs/state.h"
#include "symbols/keys.h"

struct CodeBuffer;
struct Compiler;
struct Lexer;
struct Symbol;
struct SymbolTable;

// Binding values: below BINDING_DIRECT_LIMIT a built-in command's opcode, from BINDING_CODE_BASE on a code offset
// plus BINDING_CODE_BASE, BINDING_PREFIX for the first key of two-key sequences.
constexpr std::uint32_t BINDING_DIRECT_LIMIT = 0x90;
constexpr std::uint32_t BINDING_CODE_BASE = 0x100;
constexpr std::uint32_t BINDING_PREFIX = 0xFE;
// The mark of a key-list value that is the offset of a prefix key's sub-list.
constexpr std::uint32_t KEY_SUBLIST_MARK = 0x80000000;
// The mark of a table length that belongs to a named key definition.
constexpr std::uint32_t KEY_TABLE_NAMED = 0x8000;
// The most bytes the key-table area holds.
constexpr std::size_t KEY_AREA_CAPACITY = 0x2000;
// The area of a unit without any binding or keydef: table count and an empty main table; written as nothing.
constexpr std::size_t KEY_AREA_EMPTY_SIZE = 10;

// The first and second key of a binding; KEY_INVALID where there is none.
struct KeyPair {
    KeyCode first = KEY_INVALID;
    KeyCode second = KEY_INVALID;
};

// key_line: key [key] (string_expression | statements)
void compile_key_line(Compiler& c);
// keydef_block: keydef name { key_line } end [name]
void compile_keydef_block(Compiler& c);
// cmdmap_block: cmdmap name { option '=' value } { '[' command ']' statements } end [name]
void compile_cmdmap(Compiler& c);

// The value of the binding body from start to the end of the code; a direct value's code is removed. The body
// length left in the code (0 for a direct value) goes to bodyLength.
std::uint32_t binding_value_of_body(CodeBuffer& code, std::int32_t start, std::int32_t& bodyLength);
// Binds one key (second 0) or a two-key sequence in a tree; false when a key is already bound otherwise.
bool add_key_binding(KeyList& root, KeyCode first, KeyCode second, std::uint32_t value, std::int32_t bodyLength);
// The tree of a keydef, created empty on first use.
KeyList& key_tree_of(KeyState& keys, const Symbol& keydef);
// The keys of the first binding in a tree that does the same: an equal value, or for a body length above 0 a
// body of that length with the same bytes.
KeyPair find_key_for_binding(const CodeBuffer& code, const KeyList& root, std::uint32_t value,
                             std::int32_t bodyLength);
// A built-in command name with a one-byte number, consumed; 334 for any other name.
int read_command_number(Lexer& lex);

// The end-of-unit pass: writes the main table and every keydef's table into the area, places each keydef at its
// table's offset, notes PromptKeys and marks the keydefs defined.
void write_key_tables(CodeBuffer& code, KeyState& keys, SymbolTable& global);
// The key-definition block of the compiled file: the area, or nothing when it holds no binding and no keydef.
std::vector<std::uint8_t> key_definition_block(const KeyState& keys);
// The area offset of the PromptKeys table, -1 when the unit has none.
std::int32_t prompt_keys_offset(const KeyState& keys);
