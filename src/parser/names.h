// Names met in the tokens: declaring the current identifier, routines and labels, and placing them in code.
#pragma once
#include <cstdint>
#include <string_view>

#include "codegen/codegen.h"

struct Compiler;
struct Symbol;

// Declares the current identifier token in the global (DECLARE_GLOBAL) or local table; a reserved word is 342.
Symbol* sym_declare_current(Compiler& c, int options, bool* found = nullptr);
// Declares or completes a global routine or definition named by the current token, then advances.
Symbol* sym_declare_routine(Compiler& c, int kind, int type, bool* existed = nullptr);
// Looks up the current identifier; a register record followed by '.' gives the member named next
// (the token stays on the member's name).
Symbol* sym_lookup_current(Compiler& c, bool allowMembers);
// Emits the 16-bit offset of a routine or definition, through the program table while it is not placed.
std::int32_t emit_routine_reference(Compiler& c, Symbol& symbol);
// Resolves the references waiting for a routine or definition and gives it its offset.
void place_routine(CodeBuffer& code, Symbol& symbol, std::int32_t offset);
// Defines a goto label of the block at the current offset.
void place_label(Compiler& c, std::string_view name, int file, int line, int column);
// Jumps to the label named by the current token (declaring it when new); the caller then advances.
void goto_label(Compiler& c, Opcode op);
