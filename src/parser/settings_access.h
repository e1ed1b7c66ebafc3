// Settings access inside expressions: Query/Set/Toggle, their system forms, cfgint/cfgstr.
#pragma once
#include <cstdint>

#include "symbols/config.h"

struct Compiler;
struct ConfigVariable;

// The configuration variable named by the current token, left current; 336 when there is none, 108 for an unused one.
const ConfigVariable& expect_config_variable(Compiler& c);

// Query(Name), Set(Name, value) or Toggle(Name), after '(' and up to ')'; kind is the command's kind. Returns the type.
int compile_config_access(Compiler& c, int kind);
// QueryInt(n), QueryStr(n), SetInt(n, value), SetStr(n, value), ToggleInt(n), after '(' and up to ')'. Returns the type.
int compile_system_config_access(Compiler& c, int kind);
// The slot index (cfgint) or string number (cfgstr) of the setting named by the current token, which is consumed.
std::int32_t config_index_of(Compiler& c, bool stringNumber);
