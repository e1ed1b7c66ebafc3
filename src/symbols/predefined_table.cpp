#include "base/version.h"
#include "symbols/predefined.h"
#include "symbols/symbols.h"

namespace {

// The predefined constants, in declaration order ("False" is the root of the global tree).
constexpr PredefinedSymbol PREDEFINED[] = {
    {"False", T_BOOL, 0},
    {"Off", T_BOOL, 0},
    {"On", T_BOOL, 1},
    {"True", T_BOOL, 1},
    {"MaxInt", T_INT, 2147483647},
    {"MinInt", T_INT, -2147483647 - 1},
    {"MaxLineLen", T_INT, 32000},
    {"MaxStringLen", T_INT, 255},
    {"QUOLLC_INVOKED", T_INT, 1},
    {"EDITOR_VERSION", T_INT, 0x4500},
    {"_UI_MACRO_", T_INT, 0},
    {"INTERNAL_VERSION", T_INT, INTERNAL_VERSION},
    {"WIN32", T_INT, 1},
    {"WIN32CONSOLE", T_INT, 1},
};

// The procedures and menu whose offsets the compiled file's header carries.
constexpr SpecialProcedure SPECIAL[] = {
    {"Main", SYM_PROC, T_NONE, 3},
    {"WhenLoaded", SYM_PROC, T_NONE, 3},
    {"WhenPurged", SYM_PROC, T_NONE, 3},
    {"MainMenu", SYM_MENU, T_INT, 3},
};

}  // namespace

std::span<const PredefinedSymbol> predefined_symbols() { return PREDEFINED; }
std::span<const SpecialProcedure> special_procedures() { return SPECIAL; }

void declare_predefined(SymbolTables& s) {
    // The names come before any source file, while the run is in system source mode.
    for (const PredefinedSymbol& row : PREDEFINED) {
        Symbol* symbol = sym_declare(s, row.name, s.global, DECLARE_GLOBAL, {}, true);
        symbol->kind = SYM_DATA;
        symbol->type = row.type;
        symbol->flags = SF_PREDEFINED;
        symbol->value = row.value;
    }
    for (const SpecialProcedure& row : SPECIAL) {
        Symbol* symbol = sym_declare(s, row.name, s.global, DECLARE_GLOBAL, {}, true);
        symbol->kind = row.kind;
        symbol->type = row.type;
        symbol->flags = SF_CONST;
    }
}
