// The code buffer, opcodes, labels, jumps and fixups.
#pragma once

struct Compiler;

// The code buffer and the jump and fixup tables of the run.
struct CodeState {};
