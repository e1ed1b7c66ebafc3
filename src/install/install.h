// Installing a compiled interface: burned into the editor's executable, or written as separate files.
#pragma once

struct FinishedUnit;
struct Session;

// Finds the editor (unless -s) and claims the files an install may replace: the editor and the separate files it
// would write, none of which may be an input or another output of the run.
void claim_installed_files(Session& session, const FinishedUnit& unit);
// install_interface: after a clean compile in burn-in mode, installs the unit's interface; false (after
// diagnostic 228) when nothing was installed.
bool install_interface(Session& session, const FinishedUnit& unit);
