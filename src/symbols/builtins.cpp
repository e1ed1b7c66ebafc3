/*
 * Looks up a built-in command by name, hiding names that begin with '_' and, outside system mode,
 * restricted rows.
 */
#include "symbols/builtins.h"

const BuiltinCommand* builtin_lookup(const NameKey& name, bool systemMode) {
    if (!name.text.empty() && name.text[0] == '_') return nullptr;
    const BuiltinCommand* row = find_builtin_command(name);
    if (row && row->restricted && !systemMode) return nullptr;
    return row;
}
