// An installed interface read as a whole: the configuration area of a settings file (kitecfg.dat) or of an editor
// executable, and the interface block of an interface file (kiteui.dat) or the one appended to an editor, with
// every fault found on the way. The listing and the verifier both start here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/faults.h"
#include "tools/file_check.h"

// The kinds of installed file.
enum class InstalledKind { Settings, InterfaceFile, Editor };

// What reading an installed file found.
struct InstalledCheck {
    InstalledKind kind = InstalledKind::InterfaceFile;
    bool located = false;        // whether the area and the interface block (when there is one) could be located
    std::size_t areaAt = 0;      // settings file and editor: where the configuration area begins
    std::size_t editorSize = 0;  // editor: its size before the appended interface (the file's size when none)
    bool hasBlock = false;       // whether the file holds an interface block
    std::size_t blockAt = 0;     // where the interface block begins
    FileCheck block;             // the interface block read as a compiled file
    Faults faults;               // every fault found, the block's among them
};

// Whether the bytes are an installed interface rather than a compiled file: a whole configuration area of kind 1
// alone, an interface block (its head of kind 5), or a file that carries an area further in.
bool is_installed_file(std::span<const std::uint8_t> bytes);
// Reads an installed interface: its area's fields and settings, the installation the area records, and the
// interface block with its code walked from every entry it names.
InstalledCheck check_installed_file(std::span<const std::uint8_t> bytes);
