// Help and data definitions: named lists of constant text lines, stored compressed in the code.
#pragma once
#include <cstdint>

struct Compiler;
struct SymbolTables;

// A help definition's symbol keeps the code offset of its line block (after its header and title) in `value`.

// help_definition: helpdef name { help_option } { line } end [name]
// data_definition: datadef name { line } end [name]
// The current token is the keyword; kind is SYM_HELPDEF or SYM_DATADEF.
void compile_help_or_data_definition(Compiler& c, int kind);
// forward_definition: (helpdef | datadef) name, declared without lines
void declare_definition_header(Compiler& c);
// The code offset of the line block of the help definition KeyAssignments (any letter case), -1 when none.
std::int32_t key_assignments_offset(SymbolTables& syms);
