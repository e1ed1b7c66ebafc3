// The program's entry, run modes and exit.
#pragma once
#include <string>
#include <string_view>

struct Compiler;

// Runs the compiler over an argument vector and returns the exit code.
int compiler_main(int argc, char** argv);
// Runs the compiler on a fresh state (tests and fuzzing call it in-process).
int compiler_run(Compiler& c, int argc, char** argv);
// Prints the syntax text.
void print_usage(Compiler& c);
// Compiles the one source unit named by the options.
void compile_unit(Compiler& c);
