// The built-in vocabulary: reserved words, the editor's named constants, and their start-up.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "symbols/name_hash.h"

struct SymbolTables;

// A named constant of the editor: lower-case name without underscores, and its value.
struct BuiltinConstant {
    const char* name;
    std::int32_t value;
};

// A reserved word and its token code.
struct Keyword {
    const char* name;
    int code;
};

std::span<const BuiltinConstant> builtin_constants();
std::span<const Keyword> keyword_list();

// Finds a named constant by its name with every underscore removed; false when none matches.
bool find_builtin_constant(std::string_view name, std::int32_t& value);

// Declares the predefined symbols (once per run).
void start_vocabulary(SymbolTables& s);
// The token code of a reserved word, or 1 (identifier); the word "defined" is reserved when `definedKeyword` says so
// (while an #if condition is read).
int classify_keyword(const NameKey& text, bool definedKeyword);
