// Debugger line records: the source line that each stretch of compiled code comes from.
#pragma once

struct Compiler;

// Records the current token's line at the current code offset when debugger information ("-v") is wanted.
// The records themselves are not collected yet: with or without "-v" this adds nothing.
void debug_line_record(Compiler& c);
