#include "codegen/debug_records.h"

#include <algorithm>

#include "compiler.h"

void debug_file_opened(Compiler& c, const std::string& path, std::uint16_t date, std::uint16_t time) {
    if (!c.session.options.debugInfo) return;
    DebugRecords& d = c.code.debug;
    d.files.push_back({path, date, time, d.currentFile});
    d.currentFile = static_cast<int>(d.files.size());
}

void debug_file_closed(Compiler& c) {
    DebugRecords& d = c.code.debug;
    if (!c.session.options.debugInfo || d.currentFile < 1 || d.currentFile > static_cast<int>(d.files.size())) return;
    int includer = d.files[static_cast<std::size_t>(d.currentFile - 1)].includer;
    d.currentFile = includer > 0 ? includer : 1;
}

int debug_current_file(const Compiler& c) { return c.code.debug.currentFile; }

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
    for (auto record = lines.rbegin(); record != lines.rend() && record->offset > points.front(); ++record)
        record->offset -= static_cast<std::int32_t>(std::lower_bound(points.begin(), points.end(), record->offset) - points.begin());
}

void debug_code_dropped(DebugRecords& debug, std::int32_t from) {
    std::vector<DebugLine>& lines = debug.lines;
    while (!lines.empty() && lines.back().offset >= from) lines.pop_back();
}
