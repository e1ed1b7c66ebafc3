// Procedures and the code-block frame every compiled block shares.
#pragma once
#include <cstdint>
#include <string>

struct Compiler;
struct Symbol;
struct SymbolTable;

// procedure: proc name '(' parameters ')' locals statements end [name]
Symbol* parse_procedure(Compiler& c, int resultType);
// procedure_head: [integer | string] procedure
Symbol* parse_procedure_head(Compiler& c);
// Starts a code block in a fresh block context: PARAMS when there are parameters, FRAME with a size patched later.
void open_code_block(Compiler& c, std::int32_t paramSize);
// Ends a code block: end check and return-value check in a procedure, RET, scope checks, jumps, frame size.
void close_code_block(Compiler& c, const std::string& name, int resultType);
// Writes the frame size into FRAME, or removes FRAME when the frame is empty.
void patch_frame_size(Compiler& c);
// With "-v" gives the debugger records the variables of a scope that ends, under its procedure's number (0 for
// the global scope).
void debug_scope_variables(Compiler& c, const SymbolTable& table, int procedure);
// public_declaration: (public | protected) procedure_head
void parse_public(Compiler& c, bool isProtected);
// library_block: dll name { procedure_head [':' entry] } end
void parse_library_block(Compiler& c);
// binary_block: binary ... end (no longer supported; parsed so that compilation goes on)
void parse_binary_block(Compiler& c);
