#include "codegen/debug_records.h"

#include <algorithm>

#include "compiler.h"

int debug_new_procedure(Compiler& c) { return c.session.options.debugInfo ? ++c.debug.procedureCount : 0; }

void debug_procedure(Compiler& c, const DebugProcedure& procedure) {
    if (c.session.options.debugInfo) c.debug.procedures.push_back(procedure);
}

void debug_variable(Compiler& c, const DebugVariable& variable) {
    if (c.session.options.debugInfo) c.debug.variables.push_back(variable);
}

void debug_line(Compiler& c, int file, std::int32_t line, std::int32_t offset) {
    if (c.session.options.debugInfo) c.debug.lines.push_back({file, offset, line});
}

void debug_code_moved(Compiler& c, std::int32_t point, std::int32_t delta) {
    std::vector<DebugLine>& lines = c.debug.lines;
    for (auto record = lines.rbegin(); record != lines.rend() && record->offset > point; ++record) record->offset += delta;
}

void debug_code_squeezed(Compiler& c, const std::vector<std::int32_t>& points) {
    std::vector<DebugLine>& lines = c.debug.lines;
    for (auto record = lines.rbegin(); record != lines.rend() && record->offset > points.front(); ++record)
        record->offset -= static_cast<std::int32_t>(std::lower_bound(points.begin(), points.end(), record->offset) - points.begin());
}

void debug_code_dropped(Compiler& c, std::int32_t from) {
    std::vector<DebugLine>& lines = c.debug.lines;
    while (!lines.empty() && lines.back().offset >= from) lines.pop_back();
}
