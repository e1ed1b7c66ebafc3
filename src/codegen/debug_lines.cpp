/*
 * Checks the debug-information option but records no line either way.
 */
#include "codegen/debug_lines.h"

#include "compiler.h"

void debug_line_record(Compiler& c) {
    if (!c.options.debugInfo) return;
}
