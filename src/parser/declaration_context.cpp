/*
 * Picks where the parse context's jumps get fixed up: global code uses the program table, and
 * every other context uses the block table.
 */
#include "codegen/codegen.h"
#include "compiler.h"
#include "parser/parser.h"

bool in_code(const Compiler& c) { return c.parse.context >= CONTEXT_PROCEDURE && c.parse.context <= CONTEXT_CMDMAP; }

FixupTable& jump_table(Compiler& c) { return c.parse.context == CONTEXT_GLOBAL ? c.code.program : c.code.block; }

std::int32_t emit_context_jump(Compiler& c, Opcode op, std::int32_t destination, bool allowInversion) {
    return emit_jump(c.code, jump_table(c), op, destination, allowInversion, c.parse.plainJumps);
}
