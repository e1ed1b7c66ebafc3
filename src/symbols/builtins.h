// The editor's built-in commands: their static table, parameter descriptors and the name look-up.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/chars.h"

struct Compiler;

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

// The first row of each initial letter "a" to "z", then the row count: the candidate range of a name.
struct NameIndex {
    std::array<std::uint16_t, 27> start{};
};

// The table rows in name order.
std::span<const BuiltinCommand> builtin_commands();
// The letter index of the table, computed at compile time.
const NameIndex& builtin_index();

// The command's parameter descriptor as a span (empty without descriptor).
inline std::span<const ParamEntry> builtin_params(const BuiltinCommand& row) {
    return row.params ? std::span<const ParamEntry>(row.params, row.paramCount) : std::span<const ParamEntry>();
}

// Finds a built-in command by name without regard to case; restricted ones only in system source mode.
const BuiltinCommand* builtin_lookup(const Compiler& c, std::string_view name);

// Whether rows are in the order the letter index needs: sorted by name without regard to case (equal names
// side by side), each name starting with a letter.
template <class Row>
constexpr bool names_in_index_order(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int first = to_lower(static_cast<unsigned char>(rows[i].name[0]));
        if (first < 'a' || first > 'z') return false;
        if (i > 0 && compare_nocase(rows[i - 1].name, rows[i].name) > 0) return false;
    }
    return true;
}

// Builds the letter index of rows sorted by name without regard to case, each name starting with a letter.
template <class Row>
constexpr NameIndex make_name_index(std::span<const Row> rows) {
    NameIndex index;
    for (int letter = 0; letter < 27; ++letter) {
        int count = 0;
        for (const Row& row : rows)
            if (to_lower(static_cast<unsigned char>(row.name[0])) < 'a' + letter) ++count;
        index.start[letter] = static_cast<std::uint16_t>(count);
    }
    return index;
}

// Binary search for a name among the rows of its initial letter; null when absent.
template <class Row>
const Row* name_index_find(const NameIndex& index, std::span<const Row> rows, std::string_view name) {
    if (name.empty()) return nullptr;
    int first = to_lower(static_cast<unsigned char>(name[0]));
    if (first < 'a' || first > 'z') return nullptr;
    int low = index.start[first - 'a'];
    int high = index.start[first - 'a' + 1] - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        std::string_view candidate = rows[middle].name;
        int order = (candidate[0] | 0x20) - (name[0] | 0x20);
        if (order == 0) order = compare_nocase(candidate, name);
        if (order == 0) return &rows[middle];
        if (order > 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}
