// Declarations of data: integer and string variables, integer arrays, constants and register records.
#pragma once
#include <cstdint>

struct Compiler;

// integer_declaration: integer (proc ... | name [array] ['=' value] {',' name [array] ['=' value]})
void declare_integers(Compiler& c, bool procAllowed);
// string_declaration: string (proc ... | name '[' [length] ']' ['=' value] {',' ...})
void declare_strings(Compiler& c, bool procAllowed);
// constant_declaration: constant name ['=' value] {',' name ['=' value]}
void declare_constants(Compiler& c);
// defined_constant: name value (the #define directive, the current token being the name)
void declare_constant_value(Compiler& c);
// register_declaration: register name
void declare_register(Compiler& c);
// locals: {integer_declaration | string_declaration | constant_declaration | register_declaration | directive}
void declare_locals(Compiler& c);
// Adds bytes to the block's local data; fatal 347 beyond 32767 bytes.
void grow_local_data(Compiler& c, std::int32_t bytes);
