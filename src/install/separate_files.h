// The separate interface files that the editor loads at start: kiteui.dat (the interface block) and kitecfg.dat
// (the whole configuration area), written beside the editor name.
#pragma once
#include <string>

struct FinishedUnit;
struct Session;

// Which separate file.
enum SeparateFile {
    SEPARATE_INTERFACE,
    SEPARATE_SETTINGS,
};

// The full name of a separate file in the directory of the editor name: a name that does not end in a separator
// names a file in its directory; an empty name stands for the current directory.
std::string separate_file_name(const std::string& editorName, SeparateFile which);
// Writes kiteui.dat (when there is interface data) and kitecfg.dat (when the unit had a config block): each is
// announced, locked against other installs and written whole to a work file, then both replace their files in
// one step (both or neither); false when they could not be written (failures are fatal outside the lenient mode).
bool write_separate_files(Session& session, const FinishedUnit& unit, bool haveData);
