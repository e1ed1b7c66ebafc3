// The command line: options, symbol definitions, and the child runs of a multiple compile.
#pragma once
#include <string>
#include <vector>

#include "compiler.h"

// Reads the arguments into the options and decides the run mode.
RunMode parse_command_line(Compiler& c, int argc, char** argv);
// Declares the symbol of a -d option: name[=value].
void define_symbol(Compiler& c, const std::string& text);
// Whether the arguments name more than one source (several names, a wildcard or an @ list); the argument at the
// literal index, if any, is a plain name whatever it holds.
bool has_several_sources(int argc, char** argv, int literal = 0);
// Whether a text holds a wildcard character.
bool has_wildcards(const std::string& text);
// Expands a plain name, wildcard or @ list into source names; false when a wildcard matched nothing. An @ list file
// joins the open lists (the identities of the list files being read); one among them already is refused with 347.
bool build_file_list(Compiler& c, std::vector<std::string>& list, const std::string& argument,
                     std::string& openLists);
// Compiles each source named on the command line in a child run of the program.
void compile_multiple(Compiler& c, const std::string& program, int argc, char** argv);
