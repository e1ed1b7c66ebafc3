// What macros and interface sources do with the editor's settings: config blocks, Query/Set/Toggle, cfgint/cfgstr.
#pragma once
#include <cstdint>

struct Compiler;

// config_block: config { constant | directive | Name '=' value } endconfig
void compile_config_block(Compiler& c);
// Query(Name), Set(Name, value) or Toggle(Name), after '(' and up to ')'; kind is the command's kind. Returns the type.
int compile_config_access(Compiler& c, int kind);
// QueryInt(n), QueryStr(n), SetInt(n, value), SetStr(n, value), ToggleInt(n), after '(' and up to ')'. Returns the type.
int compile_system_config_access(Compiler& c, int kind);
// The slot index (cfgint) or string number (cfgstr) of the setting named by the current token, which is consumed.
std::int32_t config_index_of(Compiler& c, bool stringNumber);
