// The top level of a unit: its declarations one after another, the passes over the whole unit, its outputs.
#pragma once
#include <string>

struct Compiler;

// What a compile reads and writes: the main source's text when it is held in memory, and whether outputs are made.
struct SourceInput {
    const std::string* text = nullptr;  // read instead of the file named by the options
    bool outputs = true;  // name the outputs, create the map file and write the compiled file
};

// Compiles the unit named by the options: its main source, every declaration, the end-of-unit passes, the outputs.
// A fatal error unwinds with CompilerExit.
void compile_source(Compiler& c, const SourceInput& input = {});
