// Installing a compiled interface: burned into the editor's executable, or written as separate files.
#pragma once

struct Compiler;

// install_interface: after a clean compile in burn-in mode, installs the unit's interface; false (after
// diagnostic 228) when nothing was installed.
bool install_interface(Compiler& c);
