// A compiled file (or an installed interface block) read as a whole: its layout, the walk through its code from every entry it names, and every
// fault found on the way. The listing and the verifier both start here.
#pragma once
#include <cstdint>
#include <span>

#include "tools/code_walk.h"
#include "tools/compiled_layout.h"
#include "tools/faults.h"

// What reading a compiled file found.
struct FileCheck {
    bool located = false;  // whether the file is a compiled file whose blocks could be located
    CompiledLayout layout;
    CodeWalk walk;
    Faults faults;
};

// Reads a compiled macro file or interface: its blocks, then its code from every entry it names.
FileCheck check_compiled_file(std::span<const std::uint8_t> bytes);
// Reads an installed interface block (the whole of kiteui.dat, or what an editor carries after its own bytes):
// its head and blocks, then its code from every entry it names, as a compiled file's.
FileCheck check_interface_block(std::span<const std::uint8_t> bytes);
