// The macro debugger's records ("-v"): procedures, variables and the line of each stretch of code (the source
// files are in the session's registry). Higher layers hand in the facts as they happen; the records move with the
// code when code moves or goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "codegen/state.h"

// The number of the next compiled procedure, 0 without "-v".
int debug_new_procedure(CodeBuffer& code);
// Records a compiled procedure.
void debug_procedure(CodeBuffer& code, const DebugProcedure& procedure);
// Records a variable whose scope ended.
void debug_variable(CodeBuffer& code, const DebugVariable& variable);
// Records that the code at an offset (the end of the code, or the last instruction of a block) comes from a line.
void debug_line(CodeBuffer& code, int file, std::int32_t line, std::int32_t offset);
// Moves the line records that lie beyond a point of the code by delta (code removed before them).
void debug_code_moved(DebugRecords& debug, std::int32_t point, std::int32_t delta);
// Moves the line records back over the single bytes given up at the ascending points (jumps made short), all at
// once: a record loses one byte for every point below it.
void debug_code_squeezed(DebugRecords& debug, const std::vector<std::int32_t>& points);
// Drops the line records at or beyond an offset (the code there is gone).
void debug_code_dropped(DebugRecords& debug, std::int32_t from);
