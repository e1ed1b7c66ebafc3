/*
 * Maps each warning switch name, and each note or warning number, to a switch index from 1 to 17,
 * which indexes DiagnosticState::suppressed; both lookups scan the table in order and return 0
 * when nothing matches.
 */
#include <string_view>

#include "base/diagnostics.h"
#include "base/chars.h"
#include "base/state.h"

namespace {

// The warning switches: which note or warning each name silences.
constexpr WarningSwitch SWITCHES[] = {
    {"DeclaredButNeverUsed", 1, 1},
    {"AssignedButNeverUsed", 2, 2},
    {"InfiniteLoop", 3, 3},
    {"MenuWidthTooLarge", 4, 4},
    {"KiteKeyName", 5, 5},
    {"CreateLoadableMacros", 6, 6},
    {"MessageDirective", 7, 7},
    {"UsedBeforeInitialization", 101, 8},
    {"NotInitialized", 102, 9},
    {"DivideByZero", 103, 10},
    {"ReturnValueExpected", 104, 11},
    {"StringTruncated", 105, 12},
    {"DuplicateKeyDefined", 106, 13},
    {"TooManyElementsInArray", 107, 14},
    {"NotUsed", 108, 15},
    {"WarnDirective", 109, 16},
    {"InfiniteLoopDownToBy", 8, 17},
};
// The assert keeps the table's length equal to WARNING_SWITCH_COUNT, so suppressed, one entry
// longer, holds every index and 0 can mean no switch.
static_assert(std::size(SWITCHES) == WARNING_SWITCH_COUNT);

}  // namespace

int warning_switch_of(int number) {
    for (const WarningSwitch& row : SWITCHES)
        if (row.number == number) return row.index;
    return 0;
}

int warning_switch_named(std::string_view name) {
    for (const WarningSwitch& row : SWITCHES)
        if (equal_nocase(name, row.name)) return row.index;
    return 0;
}
