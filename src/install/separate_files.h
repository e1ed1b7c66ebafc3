// The separate interface files that the editor loads at start: kiteui.dat (the interface block) and kitecfg.dat
// (the whole configuration area), written beside the editor name.
#pragma once
#include <string>

struct Compiler;

// Which separate file.
enum SeparateFile {
    SEPARATE_INTERFACE,
    SEPARATE_SETTINGS,
};

// The full name of a separate file in the directory of the editor name: a name that does not end in a separator
// names a file in its directory; an empty name stands for the current directory.
std::string separate_file_name(const std::string& editorName, SeparateFile which);
// write_separate_file: announces the file and writes it whole through a work file that replaces it in one step;
// false when it could not be written (failures are fatal outside the lenient mode).
bool write_separate_file(Compiler& c, SeparateFile which);
