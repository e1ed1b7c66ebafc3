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

// Argument type codes that only parameter descriptors use (the value types are in symbols.h).
enum ArgumentType {
    T_PROCREF = 66,
    T_VARIABLE = 2048,
    T_KEYDEF_PTR = 0x3000,
    T_CMDMAP_PTR = 0x4000,
    T_MENU_PTR = 0x5000,
    T_MENU_INT_PTR = 0x5C12,
    T_DATADEF_PTR = 0x6000,
    T_HELPDEF_PTR = 0x7000,
};
// The bit that definition parameters of system-mode procedures add to the four definition codes.
constexpr int T_DEFINITION_PARAM = 0x400;

// How an argument is pushed once its value is in the accumulator; the two PM_ flags can be added.
enum PassingKind {
    PK_VALUE = 1,
    PK_BYTE = 2,
    PK_WORD = 3,
    PK_LONG = 4,
    PK_STRVAL = 5,
    PK_CSTRVAL = 6,
    PK_STRPTR = 11,
    PK_STRREF = 12,
    PK_STRPTRREF = 13,
    PM_TEMP = 0x4000,
    PM_EMPTY = 0x8000,
};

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
