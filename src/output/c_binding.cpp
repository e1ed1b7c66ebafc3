#include "output/c_binding.h"

#include <algorithm>
#include <string_view>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "codegen/state.h"
#include "defs/state.h"
#include "output/debug_section.h"
#include "platform/platform.h"
#include "symbols/state.h"
#include "symbols/types.h"

namespace {

constexpr const char* LINE_END = "\r\n";
constexpr const char* CODE_BASE = "BuiltInMacroBase";
constexpr const char* KEYS_BASE = "KeyDefBase";
// A byte line is ended once it is longer than this (after 12 bytes).
constexpr std::size_t BYTE_LINE_LIMIT = 70;

// The words a C compiler reserves (C23 and the earlier standards, and the GNU `asm`).
constexpr std::string_view C_KEYWORDS[] = {
    "alignas", "alignof", "asm", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue",
    "default", "do", "double", "else", "enum", "extern", "false", "float", "for", "goto", "if", "inline", "int",
    "long", "nullptr", "register", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert",
    "struct", "switch", "thread_local", "true", "typedef", "typeof", "typeof_unqual", "union", "unsigned", "void",
    "volatile", "while", "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128",
    "_Decimal32", "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local",
};

// Whether a name is one C reserves for its implementation: two underscores, or one and a capital letter, first.
bool reserved_in_c(const std::string& name) {
    return name.size() >= 2 && name[0] == '_' && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'));
}

// The symbols a stretch is cut at, by offset (declaration order breaking ties): marked routines or KeyDefs.
std::vector<const Symbol*> cut_symbols(const SymbolTables& syms, bool keyTables, std::size_t size) {
    std::vector<const Symbol*> cuts;
    for (const Symbol* s = syms.global.first; s != nullptr; s = s->next) {
        bool cut = keyTables ? s->kind == SYM_KEYDEF : s->bindingMember && (s->flags & SF_DEFINED);
        if (cut && s->offset >= 0 && static_cast<std::size_t>(s->offset) <= size) cuts.push_back(s);
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](const Symbol* a, const Symbol* b) { return a->offset < b->offset; });
    return cuts;
}

// Appends the members of one stretch (the code, or the key-table area placed after it at `base`).
void add_members(std::vector<BindingMember>& members, const char* baseName, const std::vector<const Symbol*>& cuts,
                 std::size_t base, std::size_t size) {
    members.push_back({baseName, base, base + (cuts.empty() ? size : static_cast<std::size_t>(cuts.front()->offset)), nullptr});
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        std::size_t end = i + 1 < cuts.size() ? static_cast<std::size_t>(cuts[i + 1]->offset) : size;
        members.push_back({cuts[i]->name, base + static_cast<std::size_t>(cuts[i]->offset), base + end, cuts[i]});
    }
}

// The byte at a position of the code followed by the key-table area.
std::uint8_t byte_at(const CodeBuffer& code, const KeyState& keys, std::size_t position) {
    const auto codeSize = static_cast<std::size_t>(code.size);
    return position < codeSize ? code.bytes[position] : keys.area[position - codeSize];
}

// A member's byte lines: "0x" and two digits each, ", " between them, a line ended after 12 bytes with ", " (but
// not after the last byte of the code), the bytes left over on a shorter last line.
std::string byte_lines(const CodeBuffer& code, const KeyState& keys, const BindingMember& member) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text, line;
    for (std::size_t position = member.from; position < member.to; ++position) {
        const std::uint8_t byte = byte_at(code, keys, position);
        line += line.empty() ? "  0x" : ", 0x";
        line += DIGITS[byte >> 4];
        line += DIGITS[byte & 15];
        if (line.size() <= BYTE_LINE_LIMIT) continue;
        if (position + 1 != static_cast<std::size_t>(code.size)) line += ", ";
        text += line + LINE_END;
        line.clear();
    }
    return line.empty() ? text : text + line + LINE_END;
}

// Reports the first member whose name C cannot take, at its symbol's declaration.
void check_member_names(Session& session, const std::vector<BindingMember>& members) {
    for (const BindingMember& member : members) {
        if (member.symbol == nullptr || valid_member_name(member.name)) continue;
        const Symbol& s = *member.symbol;
        report_at(session, Msg::NOT_A_C_MEMBER, s.declared, {member.name});
    }
}

// Writes an output's text to its work file, which stays marked for deletion until the outputs are put in place.
void write_output(Session& session, int slot, const std::string& text) {
    if (slot >= 0) write_slot(session, slot, text.data(), text.size());
}

// Writes the debug section to a work file of its own; its slot.
int write_debug_file(Session& session, const DebugRecords& debug) {
    const std::vector<std::uint8_t> section = debug_section(session, debug);
    int slot = create_output_file(session, debug_file_name(session));
    if (slot >= 0) write_slot(session, slot, section.data(), section.size());
    return slot;
}

}  // namespace

std::string debug_file_name(Session& session) {
    std::string name;
    make_file_name(session, name, session.options.sourceName, ".mac", true);
    return name;
}

bool writes_debug_file(const Session& session) {
    return session.options.cBinding && session.options.debugInfo && is_system_source(session);
}

std::vector<BindingMember> binding_members(const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys) {
    const auto codeSize = static_cast<std::size_t>(code.size);
    std::vector<BindingMember> members;
    add_members(members, CODE_BASE, cut_symbols(syms, false, codeSize), 0, codeSize);
    add_members(members, KEYS_BASE, cut_symbols(syms, true, keys.area.size()), codeSize, keys.area.size());
    return members;
}

bool valid_member_name(const std::string& name) {
    if (name == CODE_BASE || name == KEYS_BASE || reserved_in_c(name)) return false;
    return std::find(std::begin(C_KEYWORDS), std::end(C_KEYWORDS), name) == std::end(C_KEYWORDS);
}

std::string binding_header(const std::vector<BindingMember>& members) {
    std::string text = std::string("typedef struct {") + LINE_END;
    for (const BindingMember& member : members)
        text += "    unsigned char " + member.name + "[" + std::to_string(member.to - member.from) + "];" + LINE_END;
    return text + "} BindStuff;" + LINE_END + LINE_END + "extern BindStuff bind_stuff;" + LINE_END;
}

std::string binding_source(const CodeBuffer& code, const KeyState& keys, const std::vector<BindingMember>& members) {
    std::string text = std::string("#include \"../local.h\"") + LINE_END + "#include \"bind.h\"" + LINE_END + LINE_END +
                       "BindStuff bind_stuff = {" + LINE_END;
    for (const BindingMember& member : members)
        text += std::string("{") + LINE_END + byte_lines(code, keys, member) + "}," + LINE_END;
    return text + "};" + LINE_END;
}

void write_c_binding(Session& session, const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys) {
    const std::vector<BindingMember> members = binding_members(code, syms, keys);
    check_member_names(session, members);
    open_output(session);
    write_output(session, session.files.outputSlot, binding_source(code, keys, members));
    session.files.headerSlot = create_output_file(session, session.options.headerName);
    write_output(session, session.files.headerSlot, binding_header(members));
    int debugSlot = writes_debug_file(session) ? write_debug_file(session, code.debug) : -1;
    if (commit_outputs(session, {session.files.outputSlot, session.files.headerSlot, debugSlot}))
        platform::keep_on_interrupt(STALE_OUTPUT_KEY);
}
