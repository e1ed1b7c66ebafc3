#include "output/map_file.h"

#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "codegen/state.h"
#include "symbols/types.h"

namespace {

// Where a symbol kind exists, the definition compilers pass it as the map kind.
constexpr bool same_kind(MapKind map, SymbolKind symbol) { return static_cast<int>(map) == static_cast<int>(symbol); }
static_assert(same_kind(MAP_PROC, SYM_PROC) && same_kind(MAP_KEYDEF, SYM_KEYDEF) && same_kind(MAP_CMDMAP, SYM_CMDMAP) &&
              same_kind(MAP_MENU, SYM_MENU) && same_kind(MAP_HELP, SYM_HELPDEF) && same_kind(MAP_DATA, SYM_DATADEF) &&
              same_kind(MAP_VARIABLE, SYM_DATA));

// Whether the summary shows a kind: never, always, or only for a system source.
enum class Shown { NEVER, ALWAYS, SYSTEM };

// One kind of the map: its label as written (9 characters) and whether the summary shows it.
struct MapKindRow {
    MapKind kind;
    const char* label;
    Shown shown;
};

// The kinds in index order.
constexpr MapKindRow MAP_KINDS[] = {
    {MAP_UNKNOWN, "Unknown: ", Shown::NEVER},  {MAP_LABEL, "Label:   ", Shown::NEVER},
    {MAP_PROC, "Proc:    ", Shown::ALWAYS},    {MAP_BINARY, "Binary:  ", Shown::ALWAYS},
    {MAP_PUBLICS, "Publics: ", Shown::ALWAYS}, {MAP_KEYDEF, "KeyDef:  ", Shown::ALWAYS},
    {MAP_CMDMAP, "CmdMap:  ", Shown::SYSTEM},  {MAP_MENU, "Menu:    ", Shown::ALWAYS},
    {MAP_HELP, "Help:    ", Shown::ALWAYS},    {MAP_DATA, "Data:    ", Shown::ALWAYS},
    {MAP_VARIABLE, "Variable:", Shown::ALWAYS},
};
static_assert(std::size(MAP_KINDS) == MAP_KIND_COUNT);

// The widest name written whole, and how much of a longer one is kept after "...".
constexpr std::size_t NAME_WHOLE_LIMIT = 65;
constexpr std::size_t NAME_TAIL = 62;
constexpr std::size_t NAME_COLUMN = 32;

constexpr const char* LINE_END = "\r\n";

// The label of a kind; an index outside the table reads as unknown.
const char* kind_label(int kind) {
    return kind >= 0 && kind < MAP_KIND_COUNT ? MAP_KINDS[kind].label : MAP_KINDS[MAP_UNKNOWN].label;
}

// Whether the summary of this unit shows a kind.
bool shown_in_summary(const Session& session, const MapKindRow& row) {
    return row.shown == Shown::ALWAYS || (row.shown == Shown::SYSTEM && is_system_source(session));
}

// The name column of an entry line: a name of up to 65 characters whole (padded to 32), a longer one as "..."
// and its last 62 characters.
std::string map_name_column(std::string_view name) {
    if (name.size() > NAME_WHOLE_LIMIT) return "..." + std::string(name.substr(name.size() - NAME_TAIL));
    std::string column(name);
    if (column.size() < NAME_COLUMN) column.resize(NAME_COLUMN, ' ');
    return column;
}

// The head: the source's name, an empty line and the column titles.
std::string map_head(const Session& session) {
    return "Map file of: " + session.options.sourceName + LINE_END + LINE_END + std::string(47, ' ') + "Code   Stack" + LINE_END;
}

// One entry line: label, marker, name, code size and stack need.
std::string entry_line(const MapEntry& entry) {
    return kind_label(entry.kind) + std::string(entry.marked ? "*" : " ") + map_name_column(entry.name) +
           format_message("%8ld%8ld", {entry.codeSize, entry.stackNeed}) + LINE_END;
}

// The summary: the total of every kind shown, then their sum.
std::string map_summary(const Session& session, const MapRecords& map) {
    std::string text = std::string(LINE_END) + std::string(25, ' ') + "*** Summary ***" + LINE_END + LINE_END;
    std::int64_t sum = 0;
    for (const MapKindRow& row : MAP_KINDS) {
        if (!shown_in_summary(session, row)) continue;
        std::int64_t total = map.totals[static_cast<std::size_t>(row.kind)];
        sum += total;
        text += row.label + std::string(34, ' ') + format_message("%8ld", {total}) + LINE_END;
    }
    return text + LINE_END + "Total" + std::string(38, ' ') + format_message("%8ld", {sum}) + LINE_END;
}

// The whole text of the map file.
std::string map_file_text(const Session& session, const MapRecords& map) {
    std::string text = map_head(session);
    for (const MapEntry& entry : map.entries) text += entry_line(entry);
    return text + map_summary(session, map);
}

}  // namespace

void write_map_file(Session& session, const MapRecords& map) {
    if (session.files.mapSlot < 0) return;
    write_map_text(session, map_file_text(session, map));
    set_delete_on_close(session, session.files.mapSlot, false);
    session.files.mapKept = true;
}
