#include "install/separate_files.h"

#include <vector>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "compiler.h"
#include "install/interface_block.h"
#include "platform/platform.h"
#include "symbols/config.h"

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
int open_separate_file(Compiler& c, const std::string& name) {
    bool missing = false;
    if (open_for_replace(c.session, name, missing) < 0 && !missing) return -1;
    int slot = make_work_file(c.session, name, true);
    if (slot >= 0) return slot;
    if (!missing) report_nowhere(c.session, Msg::CANNOT_CREATE_WORK_FILE);
    else report_nowhere(c.session, Msg::ERROR_CREATING, {name});
    return -1;
}

// Writes the content of a separate file: the whole area with kind 1, or the interface block.
bool write_content(Compiler& c, SeparateFile which, int slot) {
    if (which == SEPARATE_INTERFACE) return write_interface_block(c, slot) != 0;
    std::vector<std::uint8_t> area = c.config.area;
    area[CONFIG_KIND] = CONFIG_KIND_INTERFACE;
    return write_slot(c.session, slot, area.data(), area.size());
}

}  // namespace

std::string separate_file_name(const std::string& editorName, SeparateFile which) {
    return platform::absolute_path(directory_of(platform::native_separators(editorName)) + row_of(which).fileName);
}

bool write_separate_files(Compiler& c, bool haveData) {
    int slots[] = {-1, -1};
    for (SeparateFile which : {SEPARATE_INTERFACE, SEPARATE_SETTINGS}) {
        if (which == SEPARATE_INTERFACE ? !haveData : !c.config.hasBlock) continue;
        std::string name = separate_file_name(c.session.options.editorName, which);
        console_line(c.session, format_message(row_of(which).announcement, {name}));
        slots[which] = open_separate_file(c, name);
        if (slots[which] < 0 || !write_content(c, which, slots[which])) return false;
    }
    return commit_outputs(c.session, {slots[SEPARATE_INTERFACE], slots[SEPARATE_SETTINGS]}) &&
           (slots[SEPARATE_INTERFACE] >= 0 || slots[SEPARATE_SETTINGS] >= 0);
}
