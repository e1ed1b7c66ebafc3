// The editor's built-in commands: their static table, parameter descriptors and the name look-up.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/chars.h"
#include "symbols/name_hash.h"

// How a call of a built-in command is compiled (low five bits of the kind).
enum BuiltinKind {
    BK_PLAIN = 0,
    BK_VARIANT = 1,
    BK_QUERY = 2,
    BK_TOGGLE = 3,
    BK_SET = 4,
    BK_QUERYINT = 5,
    BK_QUERYSTR = 6,
    BK_SETINT = 7,
    BK_SETSTR = 8,
    BK_TOGGLEINT = 9,
    BK_OUTPUT = 10,
};
constexpr int BK_REPEAT = 0x40;
constexpr int BK_KIND_MASK = 0x1F;



// One parameter: argument type code and passing kind, as in a procedure's parameter signature.
struct ParamEntry {
    int type;
    int passing;
};

// One built-in command; params is null for a command without descriptor, hint null for a supported one.
struct BuiltinCommand {
    bool restricted;
    const char* name;
    int resultType;
    int resultLength;
    int code;
    int kind;
    int optionalCount;
    const ParamEntry* params;
    int paramCount;
    const char* hint;
};

// The table rows in name order.
std::span<const BuiltinCommand> builtin_commands();
// The row of a command's name in any letter case, restricted ones included; null when there is none.
const BuiltinCommand* find_builtin_command(const NameKey& name);

// The command's parameter descriptor as a span (empty without descriptor).
inline std::span<const ParamEntry> builtin_params(const BuiltinCommand& row) {
    return row.params ? std::span<const ParamEntry>(row.params, row.paramCount) : std::span<const ParamEntry>();
}

// Finds a built-in command by name without regard to case; restricted ones only in system source mode.
const BuiltinCommand* builtin_lookup(const NameKey& name, bool systemMode);

// Whether rows are sorted by name without regard to case (equal names side by side), each name starting with a
// letter, as the tables are kept.
template <class Row>
constexpr bool names_in_index_order(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int first = to_lower(static_cast<unsigned char>(rows[i].name[0]));
        if (first < 'a' || first > 'z') return false;
        if (i > 0 && compare_nocase(rows[i - 1].name, rows[i].name) > 0) return false;
    }
    return true;
}
