#include "codegen/code_map.h"

#include "compiler.h"

void map_entry(Compiler& c, int kind, std::string_view name, std::int32_t codeSize, std::int32_t stackNeed,
               bool marked) {
    if (!c.session.options.mapFile) return;
    c.code.map.entries.push_back({kind, marked, std::string(name), codeSize, stackNeed});
    map_add(c, kind, codeSize);
}

void map_add(Compiler& c, int kind, std::int64_t bytes) {
    if (c.session.options.mapFile && kind >= 0 && kind < MAP_KIND_COUNT) c.code.map.totals[static_cast<std::size_t>(kind)] += bytes;
}

void map_set_total(Compiler& c, int kind, std::int64_t bytes) {
    if (c.session.options.mapFile && kind >= 0 && kind < MAP_KIND_COUNT) c.code.map.totals[static_cast<std::size_t>(kind)] = bytes;
}
