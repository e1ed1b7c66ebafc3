#include "symbols/builtins.h"

#include "compiler.h"

const BuiltinCommand* builtin_lookup(const Compiler& c, const NameKey& name) {
    if (!name.text.empty() && name.text[0] == '_') return nullptr;
    const BuiltinCommand* row = find_builtin_command(name);
    if (row && row->restricted && !c.lex.systemMode) return nullptr;
    return row;
}
