/*
 * Appends the debugger's procedure, variable and line records only when debug information is on,
 * and keeps line offsets in step with code that moves, shrinks or is dropped. Each adjuster walks
 * the line records from the back and stops at the first one not past the affected point, so
 * records must lie in ascending offset order.
 */
#include "codegen/debug_records.h"

#include <algorithm>

#include "base/state.h"

int debug_new_procedure(CodeBuffer& code) { return code.session.options.debugInfo ? ++code.debug.procedureCount : 0; }

void debug_procedure(CodeBuffer& code, const DebugProcedure& procedure) {
    if (code.session.options.debugInfo) code.debug.procedures.push_back(procedure);
}

void debug_variable(CodeBuffer& code, const DebugVariable& variable) {
    if (code.session.options.debugInfo) code.debug.variables.push_back(variable);
}

void debug_line(CodeBuffer& code, int file, std::int32_t line, std::int32_t offset) {
    if (code.session.options.debugInfo) code.debug.lines.push_back({file, offset, line});
}

void debug_code_moved(DebugRecords& debug, std::int32_t point, std::int32_t delta) {
    std::vector<DebugLine>& lines = debug.lines;
    for (auto record = lines.rbegin(); record != lines.rend() && record->offset > point; ++record) record->offset += delta;
}

void debug_code_squeezed(DebugRecords& debug, const std::vector<std::int32_t>& points) {
    std::vector<DebugLine>& lines = debug.lines;
    // A record loses one byte per point below it: with points {10, 20}, a record at 25 becomes 23
    // and one at 15 becomes 14.
    for (auto record = lines.rbegin(); record != lines.rend() && record->offset > points.front(); ++record)
        record->offset -= static_cast<std::int32_t>(std::lower_bound(points.begin(), points.end(), record->offset) - points.begin());
}

void debug_code_dropped(DebugRecords& debug, std::int32_t from) {
    std::vector<DebugLine>& lines = debug.lines;
    while (!lines.empty() && lines.back().offset >= from) lines.pop_back();
}
