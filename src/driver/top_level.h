// The top level of a unit: its declarations one after another, the passes over the whole unit, its outputs.
#pragma once
#include <string>

#include "frontend/source_provider.h"

struct Compiler;

// What a compile reads and writes: where its sources come from, and whether outputs are made.
struct SourceInput {
    SourceProvider* sources = nullptr;  // where the sources come from; null for the disk
    bool outputs = true;  // name the outputs, create the map file and write the compiled file
};

// Compiles the unit named by the options: its main source, every declaration, the end-of-unit passes, the outputs.
// A fatal error unwinds with CompilerExit.
void compile_source(Compiler& c, const SourceInput& input = {});
