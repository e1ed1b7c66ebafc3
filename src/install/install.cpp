#include "install/install.h"

#include <cstdint>
#include <string>

#include "base/diagnostics.h"
#include "base/files.h"
#include "base/little_endian.h"
#include "compiler.h"
#include "install/burn_in.h"
#include "install/interface_block.h"
#include "install/separate_files.h"
#include "symbols/config.h"

namespace {

// The GuiStartupFlags bits that ask for separate files whether or not the interface was burned in.
constexpr std::uint32_t GUI_SEPARATE_FILES = 0x04 | 0x10 | 0x80;
// The question that offers separate files after a failed burn-in.
constexpr const char* SEPARATE_FILES_QUESTION = "Create separate automatically-loaded interface file(s) instead? [Y/N] ";
// The longest answer read; only its first character counts.
constexpr std::size_t ANSWER_SIZE = 80;

// Whether the unit's settings ask for separate files in any case.
bool separate_files_forced(const Compiler& c) {
    return (load_u16(c.config.area, CONFIG_GUI_STARTUP_FLAGS) & GUI_SEPARATE_FILES) != 0;
}

// Asks whether to write separate files instead; no without prompting and at the end of input.
bool separate_files_wanted(Compiler& c) {
    if (c.session.options.noPrompt) return false;
    std::string answer;
    prompt_line(c.session, SEPARATE_FILES_QUESTION, answer, ANSWER_SIZE);
    return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

// Writes the separate files; true when they were written, which the closing line then tells.
bool install_separate_files(Compiler& c, bool haveData) {
    if (!write_separate_files(c, haveData)) return false;
    console_line(c.session, "Installation successful! Separate interface file(s) created.");
    return true;
}


// Falls back to separate files after a failed burn-in (asking unless -s or the settings decide), or writes them
// beside a burned editor when the settings ask for them; true when any was written.
bool offer_separate_files(Compiler& c, bool haveData, bool burned) {
    bool forced = c.session.options.separateFiles || separate_files_forced(c);
    if (!burned && !c.session.options.separateFiles) console_line(c.session, "Unable to burn in interface - continuing...");
    if (!forced && !separate_files_wanted(c)) return false;
    return install_separate_files(c, haveData);
}

}  // namespace

void claim_installed_files(Compiler& c) {
    if (!c.session.options.separateFiles) {
        find_editor(c);
        claim_output(c.session, c.session.options.editorName);
    }
    if (!interface_data_empty(c)) claim_output(c.session, separate_file_name(c.session.options.editorName, SEPARATE_INTERFACE));
    if (c.config.hasBlock) claim_output(c.session, separate_file_name(c.session.options.editorName, SEPARATE_SETTINGS));
}

bool install_interface(Compiler& c) {
    prepare_interface_head(c);
    std::uint32_t dataSize = interface_data_size(c);
    bool burned = !c.session.options.separateFiles && burn_into_executable(c, dataSize);
    bool installed = burned;
    if (!burned || separate_files_forced(c)) installed = offer_separate_files(c, dataSize != 0, burned) || burned;
    if (!installed) report_nowhere(c.session, Msg::BURN_IN_ERROR, {c.session.options.editorName});
    return installed;
}
