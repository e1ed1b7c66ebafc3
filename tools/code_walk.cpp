#include "tools/code_walk.h"

#include <algorithm>
#include <deque>

#include "symbols/types.h"
#include "tools/format.h"
#include "tools/records.h"

namespace {

// Binding values: below 90 a built-in command's opcode, from 100 on a code offset plus 100.
constexpr std::uint32_t BINDING_COMMANDS_END = 0x90;
constexpr std::uint32_t BINDING_CODE_BASE = 0x100;
// The reference bit that definition parameters add to a type code, and the mask of a definition kind.
constexpr int REFERENCE_BIT = 0x400;
constexpr int DEFINITION_MASK = 0x7000;
// The bytes of a command map's key table word.
constexpr std::size_t KEY_TABLE_WORD = 2;

// The names of the command map's options, in the order of its table.
constexpr const char* OPTION_NAMES[COMMAND_MAP_OPTIONS] = {"default", "prologue", "epilogue", "startup",
                                                           "cleanup", "flags",    "keydef"};

// A parameter type that takes a definition's name, and what the offset passed for it names.
struct ReferenceType {
    int type;
    Expect expect;
};

constexpr ReferenceType REFERENCE_TYPES[] = {
    {T_PROCREF, Expect::Block},
    {T_KEYDEF_PTR, Expect::KeyTable},
    {T_CMDMAP_PTR, Expect::CommandMap},
    {T_MENU_PTR, Expect::Menu},
    {T_MENU_INT_PTR, Expect::Menu},
    {T_HELPDEF_PTR, Expect::Help},
    {T_DATADEF_PTR, Expect::Lines},
};

// The item kind that satisfies an expectation, and whether one exists.
bool expected_item(Expect expect, ItemKind& kind) {
    switch (expect) {
        case Expect::Block:
        case Expect::Jump: kind = ItemKind::Instruction; return true;
        case Expect::Menu: kind = ItemKind::Menu; return true;
        case Expect::CommandMap: kind = ItemKind::CommandMap; return true;
        case Expect::KeyText: kind = ItemKind::KeyText; return true;
        case Expect::KeyTableWord: kind = ItemKind::KeyTableWord; return true;
        case Expect::Help: kind = ItemKind::Help; return true;
        case Expect::Lines: kind = ItemKind::Lines; return true;
        default: return false;
    }
}

// The fault kind when an expectation is not met at its target.
FaultKind miss_kind(Expect expect) {
    switch (expect) {
        case Expect::Block: return FaultKind::NotBlock;
        case Expect::Jump: return FaultKind::BadTarget;
        case Expect::Menu: return FaultKind::NotMenu;
        case Expect::CommandMap: return FaultKind::CommandMap;
        case Expect::KeyText: return FaultKind::KeyText;
        default: return FaultKind::Reference;
    }
}

// What the expectation asks for, as fault texts say it.
const char* expected_name(Expect expect) {
    switch (expect) {
        case Expect::Block: return "the start of a block";
        case Expect::Jump: return "the start of an instruction";
        case Expect::Menu: return "a menu record";
        case Expect::CommandMap: return "a command map";
        case Expect::KeyText: return "a key text";
        case Expect::KeyTableWord: return "a key table word";
        case Expect::KeyTable: return "a key table";
        case Expect::Help: return "a help definition";
        case Expect::Lines: return "compressed lines";
        case Expect::Data: return "data";
    }
    return "";
}

// The opcodes that push an argument after its value is loaded, and the loads that make up a simple argument.
bool is_argument_push(const Instruction& ins) {
    return ins.info &&
           (ins.info->op == OP_PUSH || ins.info->op == OP_PUSHBYTE || ins.info->op == OP_PUSHINT || ins.info->op == OP_PUSHLONG);
}
bool is_merged_push(const Instruction& ins) { return ins.info && (ins.info->op == OP_PUSHZERO || ins.info->op == OP_PUSHONE); }
bool is_simple_load(const Instruction& ins) {
    if (!ins.info) return false;
    switch (ins.info->op) {
        case OP_LDZERO:
        case OP_LDONE:
        case OP_LDLITBYTE:
        case OP_LDLITINT:
        case OP_LDLITLONG:
        case OP_LDLOCAL:
        case OP_LDLOCALB:
        case OP_LDGLOBAL:
        case OP_LDGLOBALB: return true;
        default: return false;
    }
}

// What an argument of a parameter type names when its offset is passed, or false for other types.
bool reference_expect(int type, Expect& expect) {
    const int plain = (type & DEFINITION_MASK) && type != T_MENU_INT_PTR ? type & ~REFERENCE_BIT : type;
    for (const ReferenceType& row : REFERENCE_TYPES)
        if (row.type == plain) return expect = row.expect, true;
    return false;
}

// One walk through the code: its input, what it has found, its faults and the entries still to visit.
class Walker {
public:
    Walker(const WalkInput& input, Faults& faults) : in_(input), code_(input.code), faults_(faults) {}

    // Visits every entry, then the definitions that built-in command arguments pass, then checks what was found.
    CodeWalk run() {
        queue_.assign(in_.entries.begin(), in_.entries.end());
        do {
            while (!queue_.empty()) {
                Entry entry = std::move(queue_.front());
                queue_.pop_front();
                visit(entry);
            }
            find_references();
        } while (!queue_.empty());
        check_overlaps();
        check_block_starts();
        check_prologues();
        check_data();
        return std::move(walk_);
    }

private:
    const WalkInput& in_;
    std::span<const std::uint8_t> code_;
    Faults& faults_;
    CodeWalk walk_;
    std::deque<Entry> queue_;
    std::set<std::size_t> scanned_;

    // Reports a fault at the place of an entry.
    void fault_at(const Entry& entry, FaultKind kind, const std::string& why) {
        add_fault(faults_, entry.area, entry.from, kind, why);
    }

    // Queues a new entry named by something in the code.
    void follow(long long target, Expect expect, std::size_t from, const std::string& what, std::size_t width = 0) {
        queue_.push_back({target, expect, Area::Code, from, what, width});
    }

    // The item that covers an offset without starting there, or end.
    std::map<std::size_t, CodeItem>::const_iterator item_around(std::size_t at) const {
        auto next = walk_.items.upper_bound(at);
        if (next == walk_.items.begin()) return walk_.items.end();
        auto before = std::prev(next);
        return before->first < at && at < before->first + before->second.size ? before : walk_.items.end();
    }

    // Visits one entry: checks its target and decodes what lies there the first time.
    void visit(const Entry& entry) {
        if (entry.expect == Expect::KeyTable) return check_key_table(entry, entry.target);
        if (entry.expect == Expect::Lines && entry.target == static_cast<long long>(code_.size())) return;
        if (entry.target < 0 || entry.target >= static_cast<long long>(code_.size()))
            return fault_at(entry, FaultKind::Outside,
                            text("%s names %s, outside the code (%04zx bytes)", entry.what.c_str(),
                                 signed_hex(entry.target, 4).c_str(), code_.size()));
        const auto at = static_cast<std::size_t>(entry.target);
        if (entry.expect == Expect::Data) return note_data(entry, at);
        if (auto found = walk_.items.find(at); found != walk_.items.end()) return meet_item(entry, at, found->second);
        if (auto around = item_around(at); around != walk_.items.end())
            return meet_inside(entry, at, around->first, around->second);
        decode(entry, at);
    }

    // Checks an entry that names a key table of the key-definition block.
    void check_key_table(const Entry& entry, long long target) {
        if (!in_.keyTablesKnown) return;
        if (target < 0 || !in_.keyTables.count(static_cast<std::size_t>(target)))
            fault_at(entry, FaultKind::Reference,
                     text("%s names key table %s, which is no table of the key block", entry.what.c_str(),
                          signed_hex(target, 4).c_str()));
    }

    // Notes a global variable or library entry, which must lie inside the code.
    void note_data(const Entry& entry, std::size_t at) {
        if (!fits(code_.size(), at, entry.width))
            return fault_at(entry, FaultKind::Outside,
                            text("%s names %04zx, whose %zx bytes run past the code", entry.what.c_str(), at, entry.width));
        walk_.data.emplace(at, entry);
    }

    // An entry meets an item already found at its target: fine when it is the kind expected.
    void meet_item(const Entry& entry, std::size_t at, const CodeItem& item) {
        ItemKind wanted = ItemKind::Instruction;
        if (entry.expect == Expect::Lines) return;  // an empty definition: what follows it lies there
        if (expected_item(entry.expect, wanted) && wanted == item.kind) {
            if (entry.expect == Expect::Block) walk_.blocks.emplace(at, entry);
            return;
        }
        fault_at(entry, miss_kind(entry.expect),
                 text("%s names %04zx, which holds %s, not %s", entry.what.c_str(), at, item_kind_name(item.kind),
                      expected_name(entry.expect)));
    }

    // An entry's target lies inside an item that begins earlier: code inside code is a bad target; a record that
    // would hold there, or code inside a record, shares bytes with the item (the same faults as when the item
    // is found second); a record that would not hold there is reported as such.
    void meet_inside(const Entry& entry, std::size_t at, std::size_t start, const CodeItem& item) {
        if (entry.expect == Expect::Lines) return;
        const bool code = entry.expect == Expect::Block || entry.expect == Expect::Jump;
        std::string why;
        if (!code && !record_holds(entry.expect, at, why))
            return fault_at(
                entry, miss_kind(entry.expect),
                text("%s names %04zx, which holds no %s: %s", entry.what.c_str(), at, expected_name(entry.expect), why.c_str()));
        const FaultKind kind = code && item.kind == ItemKind::Instruction ? FaultKind::BadTarget : FaultKind::Overlap;
        fault_at(entry, kind,
                 text("%s names %04zx, which lies inside %s at %04zx", entry.what.c_str(), at, item_kind_name(item.kind), start));
    }

    // Whether the record an entry expects would hold at an offset; the reason when not.
    bool record_holds(Expect expect, std::size_t at, std::string& why) const {
        MenuRecord menu;
        CommandMapRecord map;
        HelpRecord help;
        switch (expect) {
            case Expect::Menu: return read_menu_record(code_, at, menu, why);
            case Expect::CommandMap: return read_command_map(code_, at, map, why);
            case Expect::Help: return read_help_record(code_, at, help, why);
            case Expect::KeyText:
                return std::find(code_.begin() + static_cast<long>(at), code_.end(), 0) != code_.end() ||
                       (why = "no terminating zero", false);
            default: return fits(code_.size(), at, KEY_TABLE_WORD) || (why = "too near the end of the code", false);
        }
    }

    // Decodes what the entry expects at its target.
    void decode(const Entry& entry, std::size_t at) {
        switch (entry.expect) {
            case Expect::Block:
            case Expect::Jump: return decode_instruction_at(entry, at);
            case Expect::Menu: return decode_menu(entry, at);
            case Expect::CommandMap: return decode_command_map(entry, at);
            case Expect::KeyText: return decode_key_text(entry, at);
            case Expect::KeyTableWord: return decode_key_table_word(entry, at);
            case Expect::Help: return decode_help(entry, at);
            case Expect::Lines: return decode_lines(at);
            default: return;
        }
    }

    // Decodes one instruction and queues where control and its operand lead.
    void decode_instruction_at(const Entry& entry, std::size_t at) {
        Instruction ins;
        FaultKind kind;
        std::string why;
        if (!decode_instruction(code_, at, ins, kind, why))
            return add_fault(faults_, Area::Code, at, kind, why + " (reached from " + entry.what + ")");
        walk_.items.emplace(at, CodeItem{ItemKind::Instruction, ins.size});
        walk_.instructions.emplace(at, ins);
        if (entry.expect == Expect::Block) walk_.blocks.emplace(at, entry);
        follow_instruction(ins);
    }

    // Queues the successors of an instruction and what its operand names.
    void follow_instruction(const Instruction& ins) {
        const std::string name = ins.info ? ins.info->name : command_name(ins.command);
        const std::string what = text("%s at %04zx", name.c_str(), ins.at);
        if (falls_through(ins) && ins.at + ins.size >= code_.size())
            add_fault(faults_, Area::Code, ins.at, FaultKind::FallsOff,
                      text("%s runs on past the end of the code", what.c_str()));
        else if (falls_through(ins))
            follow(static_cast<long long>(ins.at + ins.size), Expect::Jump, ins.at, "the code after " + what);
        switch (ins.flow) {
            case Flow::Jump:
            case Flow::Branch: return check_jump_bounds(ins, what), follow(ins.target, Expect::Jump, ins.at, what);
            case Flow::Call: return follow(ins.target, Expect::Block, ins.at, what);
            case Flow::MenuCall: return follow(ins.target, Expect::Menu, ins.at, what);
            case Flow::Library:
            case Flow::Global: return follow(ins.target, Expect::Data, ins.at, what, ins.width);
            default: return;
        }
    }

    // A jump inside a procedure of the debug section must land inside the same procedure (a target outside the
    // code is reported when it is visited).
    void check_jump_bounds(const Instruction& ins, const std::string& what) {
        const auto& starts = in_.procedureStarts;
        auto next = starts.upper_bound(ins.at);
        if (next == starts.begin() || ins.target < 0 || ins.target >= static_cast<long long>(code_.size())) return;
        const std::size_t start = *std::prev(next), end = next == starts.end() ? code_.size() : *next;
        const auto target = static_cast<std::size_t>(ins.target);
        if (target < start || target >= end)
            add_fault(faults_, Area::Code, ins.at, FaultKind::LeavesProcedure,
                      text("%s names %04zx, outside its procedure %04zx..%04zx", what.c_str(), target, start, end - 1));
    }

    // Decodes a menu record and queues its code, bindings and key texts.
    void decode_menu(const Entry& entry, std::size_t at) {
        MenuRecord menu;
        std::string why;
        if (!read_menu_record(code_, at, menu, why))
            return fault_at(entry, FaultKind::NotMenu,
                            text("%s names %04zx, which holds no menu record: %s", entry.what.c_str(), at, why.c_str()));
        walk_.items.emplace(at, CodeItem{ItemKind::Menu, menu.size});
        const std::string of = text(" of the menu at %04zx", at);
        if (menu.hasHistoryCode) follow(menu.historyCode, Expect::Block, at, "the history code" + of);
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            const MenuItem& item = menu.items[i];
            const std::string name = text("item %zx", i + 1) + of;
            if (item.hasFlagsCode) follow(item.flagsCode, Expect::Block, at, "the flags code of " + name);
            if (item.hasValue) follow(item.valueCode, Expect::Block, at, "the value code of " + name);
            if (item.hasBinding) follow_binding(item.binding, at, "the command of " + name);
            if (item.hasKeyText && item.keyText != NO_KEY_TEXT)
                follow(item.keyText, Expect::KeyText, at, "the key text of " + name);
        }
    }

    // Queues the block of a binding value found in the code.
    void follow_binding(std::uint32_t value, std::size_t from, const std::string& what) {
        std::vector<Entry> found;
        add_binding(value, Entry{0, Expect::Block, Area::Code, from, what, 0}, found, faults_);
        queue_.insert(queue_.end(), found.begin(), found.end());
    }

    // Decodes a command map and queues its option code, key table word and bindings.
    void decode_command_map(const Entry& entry, std::size_t at) {
        CommandMapRecord map;
        std::string why;
        if (!read_command_map(code_, at, map, why))
            return fault_at(entry, FaultKind::CommandMap,
                            text("%s names %04zx, which holds no command map: %s", entry.what.c_str(), at, why.c_str()));
        walk_.items.emplace(at, CodeItem{ItemKind::CommandMap, map.size});
        const std::string of = text(" option of the command map at %04zx", at);
        for (std::size_t i = 0; i < COMMAND_MAP_OPTIONS; ++i) {
            if (i == COMMAND_MAP_FLAGS || map.options[i] == OPTION_NONE) continue;
            follow(map.options[i], i == COMMAND_MAP_KEYDEF ? Expect::KeyTableWord : Expect::Block, at,
                   std::string("the ") + OPTION_NAMES[i] + of);
        }
        for (std::size_t i = 0; i < map.values.size(); ++i)
            follow_binding(map.values[i], at, text("entry %zx of the command map at %04zx", i + 1, at));
    }

    // Decodes a menu item's key text: bytes up to a terminating zero.
    void decode_key_text(const Entry& entry, std::size_t at) {
        const auto end = std::find(code_.begin() + static_cast<long>(at), code_.end(), 0);
        if (end == code_.end())
            return fault_at(entry, FaultKind::KeyText,
                            text("%s names %04zx, whose text has no terminating zero", entry.what.c_str(), at));
        walk_.items.emplace(at, CodeItem{ItemKind::KeyText, static_cast<std::size_t>(end - code_.begin()) - at + 1});
    }

    // Decodes a command map's key table word, which must hold the offset of a key table.
    void decode_key_table_word(const Entry& entry, std::size_t at) {
        if (!fits(code_.size(), at, KEY_TABLE_WORD))
            return fault_at(entry, FaultKind::Outside,
                            text("%s names %04zx, too near the end of the code for a word", entry.what.c_str(), at));
        walk_.items.emplace(at, CodeItem{ItemKind::KeyTableWord, KEY_TABLE_WORD});
        check_key_table(
            {static_cast<long long>(at), Expect::KeyTable, Area::Code, at, text("the key table word at %04zx", at), 0},
            load_u16(code_.data(), at));
    }

    // Decodes a help definition; its lines, when an entry (KeyAssignments) named them first, are part of it.
    void decode_help(const Entry& entry, std::size_t at) {
        HelpRecord help;
        std::string why;
        if (!read_help_record(code_, at, help, why))
            return fault_at(entry, FaultKind::Reference,
                            text("%s names %04zx, which holds no help definition: %s", entry.what.c_str(), at, why.c_str()));
        walk_.items.emplace(at, CodeItem{ItemKind::Help, help.size});
        const std::size_t linesAt = at + help.size - help.linesSize;
        auto lines = walk_.items.find(linesAt);
        if (help.hasLines && lines != walk_.items.end() && lines->second.kind == ItemKind::Lines) walk_.items.erase(lines);
    }

    // Decodes a compressed line block; a definition without lines has none, and what follows lies there instead.
    void decode_lines(std::size_t at) {
        std::vector<std::string> lines;
        std::size_t length = 0;
        if (read_line_block(code_.subspan(at), lines, length)) walk_.items.emplace(at, CodeItem{ItemKind::Lines, length});
    }

    // The instruction that ends where `at` begins and runs on into it, or null.
    const Instruction* runs_into(std::size_t at) const {
        auto next = walk_.instructions.lower_bound(at);
        if (next == walk_.instructions.begin()) return nullptr;
        const Instruction& before = std::prev(next)->second;
        return before.at + before.size == at && falls_through(before) ? &before : nullptr;
    }

    // Finds the definitions that reached built-in command calls pass by offset, and queues them.
    void find_references() {
        for (const auto& [at, ins] : walk_.instructions) {
            if (ins.command < 0 || !scanned_.insert(at).second) continue;
            const BuiltinCommand* row = command_row(ins.command);
            if (!row) continue;
            const auto params = builtin_params(*row);
            for (std::size_t j = 0; j < params.size(); ++j) {
                Expect expect;
                if (reference_expect(params[j].type, expect)) find_reference(ins, params, j, expect);
            }
        }
    }

    // Walks back over the simple arguments after parameter j; when j's argument is LDLITINT and PUSHINT, queues
    // the offset it passes. Arguments that are computed end the search: what they pass is not followed.
    void find_reference(const Instruction& call, std::span<const ParamEntry> params, std::size_t j, Expect expect) {
        std::size_t at = call.at;
        for (std::size_t k = params.size(); k-- > j;) {
            const Instruction* push = runs_into(at);
            if (push && k > j && is_merged_push(*push)) {
                at = push->at;
                continue;
            }
            const Instruction* load = push && is_argument_push(*push) ? runs_into(push->at) : nullptr;
            if (!load || !is_simple_load(*load)) return;
            if (k == j && load->info->op == OP_LDLITINT && push->info->op == OP_PUSHINT) {
                walk_.references.emplace(load->at, expect);
                follow(static_cast<std::uint16_t>(load->values[0]), expect, load->at,
                       text("LDLITINT at %04zx (an argument of %s)", load->at, row_name(call).c_str()));
            }
            at = load->at;
        }
    }

    // The name of the built-in command an instruction calls.
    static std::string row_name(const Instruction& ins) { return command_name(ins.command); }

    // Two items that share bytes: an instruction that begins inside another, or a record over code or a record.
    void check_overlaps() {
        std::size_t end = 0, last = 0;
        const CodeItem* previous = nullptr;
        for (const auto& [at, item] : walk_.items) {
            if (previous && at < end) {
                const bool code = item.kind == ItemKind::Instruction && previous->kind == ItemKind::Instruction;
                add_fault(faults_, Area::Code, at, code ? FaultKind::BadTarget : FaultKind::Overlap,
                          text("%s at %04zx begins inside %s at %04zx", item_kind_name(item.kind), at,
                               item_kind_name(previous->kind), last));
            }
            if (at + item.size > end) end = at + item.size, last = at, previous = &item;
        }
    }

    // A block must not be run into from the instruction before it.
    void check_block_starts() {
        for (const auto& [at, entry] : walk_.blocks)
            if (const Instruction* before = runs_into(at))
                fault_at(entry, FaultKind::NotBlock,
                         text("%s names %04zx, which is no block start: the instruction at %04zx runs on into it",
                              entry.what.c_str(), at, before->at));
    }

    // PARAMS only begins a block; FRAME begins one or follows a PARAMS that does.
    void check_prologues() {
        for (const auto& [at, ins] : walk_.instructions) {
            if (ins.flow != Flow::Prologue || walk_.blocks.count(at)) continue;
            const Instruction* before = runs_into(at);
            const bool afterParams = before && before->info && before->info->op == OP_PARAMS && walk_.blocks.count(before->at);
            if (ins.info->op == OP_FRAME && afterParams) continue;
            add_fault(faults_, Area::Code, at, FaultKind::Prologue,
                      text("%s at %04zx is not at the start of a block", ins.info->name, at));
        }
    }

    // Global variables and library entries must not lie on anything that was reached.
    void check_data() {
        for (const auto& [at, entry] : walk_.data) {
            std::map<std::size_t, CodeItem>::const_iterator next = walk_.items.lower_bound(at);
            if (auto around = item_around(at); around != walk_.items.end()) next = around;
            if (next != walk_.items.end() && next->first < at + entry.width)
                fault_at(entry, FaultKind::Global,
                         text("%s names %04zx, whose bytes lie on %s at %04zx", entry.what.c_str(), at,
                              item_kind_name(next->second.kind), next->first));
        }
    }
};

}  // namespace

const char* item_kind_name(ItemKind kind) {
    switch (kind) {
        case ItemKind::Instruction: return "the instruction";
        case ItemKind::Menu: return "the menu record";
        case ItemKind::CommandMap: return "the command map";
        case ItemKind::KeyText: return "the key text";
        case ItemKind::KeyTableWord: return "the key table word";
        case ItemKind::Help: return "the help definition";
        case ItemKind::Lines: return "the line block";
    }
    return "";
}

void add_binding(std::uint32_t value, const Entry& place, std::vector<Entry>& entries, Faults& faults) {
    if (value < BINDING_COMMANDS_END) return;
    if (value < BINDING_CODE_BASE)
        return add_fault(faults, place.area, place.from, FaultKind::Binding,
                         text("%s is %02x, neither a command (below 90) nor code (100 on)", place.what.c_str(), value));
    Entry entry = place;
    entry.target = static_cast<long long>(value - BINDING_CODE_BASE);
    entry.expect = Expect::Block;
    entries.push_back(std::move(entry));
}

CodeWalk walk_code(const WalkInput& input, Faults& faults) { return Walker(input, faults).run(); }
