#include "install/install.h"

#include <cstdint>

#include "base/diagnostics.h"
#include "compiler.h"
#include "install/interface_block.h"
#include "install/separate_files.h"

namespace {

// Writes kiteui.dat when there is interface data and kitecfg.dat when the unit had a config block; true when
// either was written, which the closing line then tells.
bool write_separate_files(Compiler& c, bool haveData) {
    bool written = false;
    if (haveData) written = write_separate_file(c, SEPARATE_INTERFACE);
    if (c.config.hasBlock) written = write_separate_file(c, SEPARATE_SETTINGS) || written;
    if (written) console_line(c, "Installation successful! Separate interface file(s) created.");
    return written;
}

}  // namespace

bool install_interface(Compiler& c) {
    prepare_interface_head(c);
    bool haveData = interface_data_size(c) != 0;
    bool installed = write_separate_files(c, haveData);
    if (!installed) report_nowhere(c, Msg::BURN_IN_ERROR, {c.options.editorName});
    return installed;
}
