#include "install/separate_files.h"

#include <vector>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "install/interface_block.h"
#include "output/compiled_file.h"
#include "platform/platform.h"
#include "symbols/config.h"
#include "symbols/state.h"

namespace {

// One separate file: its name and the line that announces it.
struct SeparateFileRow {
    SeparateFile which;
    const char* fileName;
    const char* announcement;
};

constexpr SeparateFileRow SEPARATE_FILES[] = {
    {SEPARATE_INTERFACE, "kiteui.dat", "Creating separate user-interface file '%s'"},
    {SEPARATE_SETTINGS, "kitecfg.dat", "Creating separate settings files '%s'"},
};
static_assert(SEPARATE_FILES[SEPARATE_INTERFACE].which == SEPARATE_INTERFACE);
static_assert(SEPARATE_FILES[SEPARATE_SETTINGS].which == SEPARATE_SETTINGS);

// The row of a separate file.
const SeparateFileRow& row_of(SeparateFile which) { return SEPARATE_FILES[which]; }

// Locks the named file against other installs (when it exists) and opens the work file that replaces it; 339
// when the file exists (a work file beside it was asked for), 306 when it is new. The work file's slot, or -1.
int open_separate_file(Session& session, const std::string& name) {
    bool missing = false;
    if (open_for_replace(session, name, missing) < 0 && !missing) return -1;
    int slot = make_work_file(session, name, true);
    if (slot >= 0) return slot;
    if (!missing) report_nowhere(session, Msg::CANNOT_CREATE_WORK_FILE);
    else report_nowhere(session, Msg::ERROR_CREATING, {name});
    return -1;
}

// Writes the content of a separate file: the whole area with kind 1, or the interface block.
bool write_content(Session& session, const FinishedUnit& unit, SeparateFile which, int slot) {
    if (which == SEPARATE_INTERFACE) return write_interface_block(session, unit, slot) != 0;
    std::vector<std::uint8_t> area = unit.config.area;
    area[CONFIG_KIND] = CONFIG_KIND_INTERFACE;
    return write_slot(session, slot, area.data(), area.size());
}

}  // namespace

std::string separate_file_name(const std::string& editorName, SeparateFile which) {
    return platform::absolute_path(directory_of(platform::native_separators(editorName)) + row_of(which).fileName);
}

bool write_separate_files(Session& session, const FinishedUnit& unit, bool haveData) {
    int slots[] = {-1, -1};
    for (SeparateFile which : {SEPARATE_INTERFACE, SEPARATE_SETTINGS}) {
        if (which == SEPARATE_INTERFACE ? !haveData : !unit.config.hasBlock) continue;
        std::string name = separate_file_name(session.options.editorName, which);
        console_line(session, format_message(row_of(which).announcement, {name}));
        slots[which] = open_separate_file(session, name);
        if (slots[which] < 0 || !write_content(session, unit, which, slots[which])) return false;
    }
    return commit_outputs(session, {slots[SEPARATE_INTERFACE], slots[SEPARATE_SETTINGS]}) &&
           (slots[SEPARATE_INTERFACE] >= 0 || slots[SEPARATE_SETTINGS] >= 0);
}
