/*
 * Builds the map file's data, a listing of each finished definition plus a running byte total per
 * kind, and does nothing at all unless the map file option is set.
 */
#include "codegen/code_map.h"

#include <string>

#include "codegen/state.h"

void map_entry(CodeBuffer& code, int kind, std::string_view name, std::int32_t codeSize, std::int32_t stackNeed,
               bool marked) {
    if (!code.session.options.mapFile) return;
    code.map.entries.push_back({kind, marked, std::string(name), codeSize, stackNeed});
    // The entry is listed even when kind lies outside 0 to MAP_KIND_COUNT-1; only its total is
    // skipped.
    map_add(code, kind, codeSize);
}

void map_add(CodeBuffer& code, int kind, std::int64_t bytes) {
    if (code.session.options.mapFile && kind >= 0 && kind < MAP_KIND_COUNT) code.map.totals[static_cast<std::size_t>(kind)] += bytes;
}

void map_set_total(CodeBuffer& code, int kind, std::int64_t bytes) {
    if (code.session.options.mapFile && kind >= 0 && kind < MAP_KIND_COUNT) code.map.totals[static_cast<std::size_t>(kind)] = bytes;
}
