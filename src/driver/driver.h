// The program's entry, run modes and exit.
#pragma once
#include <string>
#include <string_view>

#include "driver/top_level.h"

struct Compiler;
struct Session;

// Runs the compiler over an argument vector and returns the exit code.
int compiler_main(int argc, char** argv);
// Runs the compiler on a fresh state (tests and fuzzing call it in-process).
int compiler_run(Compiler& c, int argc, char** argv);
// Prints the syntax text.
void print_usage(Compiler& c);
// Compiles the one source unit named by the options; a fatal error unwinds with CompilerExit.
void compile_unit(Compiler& c);
// Ends a run, once, however it ended: closes every file, removes unfinished outputs and the stale ones of a failed
// compile, and ends the console's open line.
void end_run(Session& s);
// Compiles a unit in-process and ends the run; false when a fatal error stopped the compile.
bool run_unit(Compiler& c, const SourceInput& input);
