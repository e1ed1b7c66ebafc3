#include "install/install.h"

#include <cstdint>
#include <string>

#include "base/diagnostics.h"
#include "base/files.h"
#include "base/little_endian.h"
#include "install/burn_in.h"
#include "install/interface_block.h"
#include "install/separate_files.h"
#include "output/compiled_file.h"
#include "symbols/config.h"
#include "symbols/state.h"

namespace {

// The GuiStartupFlags bits that ask for separate files whether or not the interface was burned in.
constexpr std::uint32_t GUI_SEPARATE_FILES = 0x04 | 0x10 | 0x80;
// The question that offers separate files after a failed burn-in.
constexpr const char* SEPARATE_FILES_QUESTION = "Create separate automatically-loaded interface file(s) instead? [Y/N] ";
// The longest answer read; only its first character counts.
constexpr std::size_t ANSWER_SIZE = 80;

// Whether the unit's settings ask for separate files in any case.
bool separate_files_forced(const ConfigState& config) {
    return (load_u16(config.area, CONFIG_GUI_STARTUP_FLAGS) & GUI_SEPARATE_FILES) != 0;
}

// Asks whether to write separate files instead; no without prompting and at the end of input.
bool separate_files_wanted(Session& session) {
    if (session.options.noPrompt) return false;
    std::string answer;
    prompt_line(session, SEPARATE_FILES_QUESTION, answer, ANSWER_SIZE);
    return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

// Writes the separate files; true when they were written, which the closing line then tells.
bool install_separate_files(Session& session, const FinishedUnit& unit, bool haveData) {
    if (!write_separate_files(session, unit, haveData)) return false;
    console_line(session, "Installation successful! Separate interface file(s) created.");
    return true;
}


// Falls back to separate files after a failed burn-in (asking unless -s or the settings decide), or writes them
// beside a burned editor when the settings ask for them; true when any was written.
bool offer_separate_files(Session& session, const FinishedUnit& unit, bool haveData, bool burned) {
    bool forced = session.options.separateFiles || separate_files_forced(unit.config);
    if (!burned && !session.options.separateFiles) console_line(session, "Unable to burn in interface - continuing...");
    if (!forced && !separate_files_wanted(session)) return false;
    return install_separate_files(session, unit, haveData);
}

}  // namespace

void claim_installed_files(Session& session, const FinishedUnit& unit) {
    if (!session.options.separateFiles) {
        find_editor(session);
        claim_output(session, session.options.editorName);
    }
    if (!interface_data_empty(unit.code, unit.syms, unit.keys))
        claim_output(session, separate_file_name(session.options.editorName, SEPARATE_INTERFACE));
    if (unit.config.hasBlock) claim_output(session, separate_file_name(session.options.editorName, SEPARATE_SETTINGS));
}

bool install_interface(Session& session, const FinishedUnit& unit) {
    prepare_interface_head(unit);
    std::uint32_t dataSize = interface_data_size(unit.code, unit.syms, unit.keys);
    bool burned = !session.options.separateFiles && burn_into_executable(session, unit, dataSize);
    bool installed = burned;
    if (!burned || separate_files_forced(unit.config))
        installed = offer_separate_files(session, unit, dataSize != 0, burned) || burned;
    if (!installed) report_nowhere(session, Msg::BURN_IN_ERROR, {session.options.editorName});
    return installed;
}
