// Calls: of built-in commands, user procedures, library procedures and menus, with their argument lists.
#pragma once
#include <span>
#include <string_view>

#include "symbols/builtins.h"

struct BuiltinCommand;
struct Compiler;
struct ParamEntry;
struct Symbol;

// builtin_call: name '(' (arguments | repeat_count | output_list | setting) ')'; returns the result type.
int compile_builtin_call(Compiler& c, const BuiltinCommand& row);
// proc_call: name '(' arguments ')' of a procedure, or name '(' [string_expression] ')' of a menu; returns its type.
int compile_proc_call(Compiler& c, Symbol& routine);
// arguments: [argument {',' argument}], each pushed by its passing kind; the last `optional` ones may be left out.
void compile_arguments(Compiler& c, std::span<const ParamEntry> params, int optional, std::string_view command);
// output_list: output_item {(',' | ';') output_item}, joined into one string (';' adds a blank)
void compile_output_list(Compiler& c);
// command_call: the action of a menu option or command-map entry: a global routine or a built-in command.
int compile_command_call(Compiler& c);
