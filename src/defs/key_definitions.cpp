#include "defs/key_definitions.h"

#include <algorithm>
#include <string>

#include "base/diagnostics.h"
#include "codegen/code_map.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "base/chars.h"
#include "base/little_endian.h"
#include "frontend/lexer.h"
#include "parser/expressions.h"
#include "parser/key_reading.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/procedures.h"
#include "parser/statements.h"
#include "symbols/keys.h"

namespace {

// The tree that key lines go to now: the open keydef's, or the main one.
KeyList& current_tree(KeyState& keys) {
    return keys.current ? key_tree_of(keys, *keys.current) : keys.main;
}

// Binds a key in one list: the node bound to it (new or with the same value), or null when bound otherwise.
KeyNode* bind_in_list(KeyList& list, KeyCode key, std::uint32_t value, std::int32_t bodyLength) {
    for (KeyNode& node : list)
        if (node.key == key) return node.value == value ? &node : nullptr;
    list.push_back({key, value, bodyLength, {}});
    return &list.back();
}

// Whether a reference waiting for a routine's offset sits at a code offset.
bool reference_pending(const CodeBuffer& code, std::int32_t at) {
    const std::vector<FixupEntry>& entries = code.program.entries;
    return std::any_of(entries.begin(), entries.end(), [at](const FixupEntry& e) { return e.active && e.origin == at; });
}

// Removes a body from start to the end of the code together with the references waiting inside it.
void remove_body(CodeBuffer& code, std::int32_t start) {
    fixup_disable(code.program, start - 1, code.size);
    code_discard(code, start);
}

// help_text: string_expression
void compile_help_text(Compiler& c) {
    ExprValue text;
    parse_string_expression(c, text);
}

// Binds the body of the key line just closed; a body of only RET binds nothing, a duplicate key gives 106.
void bind_key_body(CodeBuffer& code, KeyState& keys, std::int32_t start, KeyCode first, KeyCode second,
                   const Token& line) {
    if (code.size - start <= 1) {
        code_discard(code, start);
        return;
    }
    std::int32_t bodyLength = 0;
    std::uint32_t value = binding_value_of_body(code, start, bodyLength);
    if (add_key_binding(current_tree(keys), first, second, value, bodyLength)) return;
    report_at(code.session, Msg::DUPLICATE_KEY, line.place());
    if (bodyLength > 0) remove_body(code, start);
}

// Whether a node binds the same as a value, or as a body of the given length at value's offset.
bool binding_matches(const CodeBuffer& code, const KeyNode& node, std::uint32_t value, std::int32_t bodyLength) {
    if (bodyLength == 0) return node.value == value;
    if (node.bodyLength != bodyLength || node.value < BINDING_CODE_BASE || value < BINDING_CODE_BASE) return false;
    const std::uint32_t a = node.value - BINDING_CODE_BASE, b = value - BINDING_CODE_BASE;
    const auto limit = static_cast<std::uint32_t>(code.size - bodyLength);
    if (a > limit || b > limit) return false;
    const std::uint8_t* bytes = code.bytes.get();
    return std::equal(bytes + a, bytes + a + bodyLength, bytes + b);
}

// Whether count more bytes fit into the key-table area; 304 when they do not.
bool area_room(Session& session, const KeyState& keys, std::size_t count) {
    if (keys.area.size() + count <= KEY_AREA_CAPACITY) return true;
    report_nowhere(session, Msg::OUT_OF_MEMORY);
    return false;
}

// The name of a prefix key's sub-list: its display text and a zero, or nothing when it has no display text.
std::string sublist_name(KeyCode key) {
    std::string name;
    if (key_display_text(key, name) == 0) name.clear();
    else name += '\0';
    return name;
}

// Appends a key list (name, count, keys, values); each prefix key's sub-list follows where its entry is reached.
void write_key_list(Session& session, KeyState& keys, const KeyList& list, std::size_t rootStart,
                    const std::string& name) {
    std::vector<std::uint8_t>& area = keys.area;
    if (!area_room(session, keys, 1 + name.size() + 2 + 6 * list.size())) return;
    area.push_back(static_cast<std::uint8_t>(name.size()));
    area.insert(area.end(), name.begin(), name.end());
    put_u16(area, static_cast<std::uint32_t>(list.size()));
    for (const KeyNode& node : list) put_u16(area, node.key);
    const std::size_t values = area.size();
    area.resize(values + 4 * list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const KeyNode& node = list[i];
        std::uint32_t value = node.value;
        if (node.value == BINDING_PREFIX) {
            value = KEY_SUBLIST_MARK | static_cast<std::uint32_t>(area.size() - rootStart);
            write_key_list(session, keys, node.children, rootStart, sublist_name(node.key));
        }
        store_u32(area, values + 4 * i, value);
    }
}

// Appends one key table (header, root list, sub-lists) and counts it; returns its offset in the area.
std::int32_t write_key_table(Session& session, KeyState& keys, const KeyList& root, bool named) {
    std::vector<std::uint8_t>& area = keys.area;
    const std::size_t header = area.size();
    if (!area_room(session, keys, 4)) return -1;
    store_u16(area, 0, load_u16(area, 0) + 1);
    put_u32(area, 0);
    if (root.empty() && area_room(session, keys, 4)) put_u32(area, 0);
    else if (!root.empty()) write_key_list(session, keys, root, area.size(), "");
    const auto length = static_cast<std::uint32_t>(area.size() - header);
    store_u16(area, header, length | (named ? KEY_TABLE_NAMED : 0));
    return static_cast<std::int32_t>(header);
}

}  // namespace

void compile_key_line(Compiler& c) {
    const Token line = c.lex.current;
    c.parse.context = CONTEXT_KEYDEF;
    c.parse.keyAssignmentCompiled = true;
    c.parse.resultType = T_NONE;
    open_code_block(c, 0);
    KeyCode first = 0, second = 0;
    const bool read = read_key_sequence(c, first, second);
    if (is_help_line_key(first)) second = 0;
    if (is_help_line_key(first) || is_help_line_key(second)) compile_help_text(c);
    else parse_statements(c);
    close_code_block(c, "", T_INT);
    if (read) bind_key_body(c.code, c.keys, c.parse.block.start, first, second, line);
    map_add(c.code, MAP_PROC, std::max(c.code.size - c.parse.block.start, 0));
    console_progress(c.session);
}

void compile_keydef_block(Compiler& c) {
    next_token(c.lex);
    c.parse.context = CONTEXT_KEYDEF;
    const std::string name = c.lex.current.text.str();
    Symbol* keydef = sym_declare_routine(c, SYM_KEYDEF, T_NONE);
    key_tree_of(c.keys, *keydef).clear();
    c.keys.current = keydef;
    while (c.lex.current.code == TK_KEY) compile_key_line(c);
    c.keys.current = nullptr;
    expect_end(c, name);
    keydef->flags |= SF_ASSIGNED;
}

std::uint32_t binding_value_of_body(CodeBuffer& code, std::int32_t start, std::int32_t& bodyLength) {
    const std::uint8_t* body = code.bytes.get() + start;
    bodyLength = code.size - start;
    std::uint32_t value = 0;
    if (bodyLength == 2 && body[0] < BINDING_DIRECT_LIMIT)
        value = body[0];
    else if (bodyLength == 4 && body[0] == OP_CALL && !reference_pending(code, start + 1))
        value = load_u16(body, 1) + BINDING_CODE_BASE;
    else
        return static_cast<std::uint32_t>(start) + BINDING_CODE_BASE;
    code_discard(code, start);
    bodyLength = 0;
    return value;
}

bool add_key_binding(KeyList& root, KeyCode first, KeyCode second, std::uint32_t value, std::int32_t bodyLength) {
    if (second == 0) return bind_in_list(root, first, value, bodyLength) != nullptr;
    KeyNode* prefix = bind_in_list(root, first, BINDING_PREFIX, 0);
    return prefix && bind_in_list(prefix->children, second, value, bodyLength);
}

KeyList& key_tree_of(KeyState& keys, const Symbol& keydef) {
    for (NamedKeyTree& tree : keys.named)
        if (tree.owner == &keydef) return tree.root;
    keys.named.push_back({&keydef, {}});
    return keys.named.back().root;
}

KeyPair find_key_for_binding(const CodeBuffer& code, const KeyList& root, std::uint32_t value,
                             std::int32_t bodyLength) {
    for (const KeyNode& node : root) {
        if (node.value == BINDING_PREFIX) {
            KeyPair inner = find_key_for_binding(code, node.children, value, bodyLength);
            if (inner.first != KEY_INVALID) return {node.key, inner.first};
        } else if (binding_matches(code, node, value, bodyLength)) {
            return {node.key, KEY_INVALID};
        }
    }
    return {};
}

void write_key_tables(CodeBuffer& code, KeyState& keys, SymbolTable& global) {
    if (keys.area.empty()) put_u16(keys.area, 0);
    write_key_table(code.session, keys, keys.main, false);
    map_entry(code, MAP_KEYDEF, "unnamed", static_cast<std::int32_t>(keys.area.size()), 0);
    for (Symbol* symbol = global.first; symbol; symbol = symbol->next) {
        if (symbol->kind != SYM_KEYDEF) continue;
        const std::int32_t offset = write_key_table(code.session, keys, key_tree_of(keys, *symbol), true);
        if (offset >= 0) map_entry(code, MAP_KEYDEF, symbol->name, static_cast<std::int32_t>(keys.area.size()) - offset, 0);
        if (offset >= 0) place_routine(code, *symbol, offset);
        if (equal_nocase(symbol->name, "PromptKeys")) {
            keys.promptKeys = offset;
            symbol->flags |= SF_USED;
        }
        symbol->flags |= SF_DEFINED;
    }
}

std::vector<std::uint8_t> key_definition_block(const KeyState& keys) {
    if (keys.area.size() <= KEY_AREA_EMPTY_SIZE) return {};
    return keys.area;
}

std::int32_t prompt_keys_offset(const KeyState& keys) { return keys.promptKeys; }
