// The names the compiler declares before reading any source.
#pragma once
#include <cstdint>
#include <span>

struct SymbolTables;

// A predefined constant symbol: name, type code and value.
struct PredefinedSymbol {
    const char* name;
    int type;
    std::int32_t value;
};

// A special procedure: name, kind, type code and where its offset is copied (1 area, 2 header).
struct SpecialProcedure {
    const char* name;
    int kind;
    int type;
    int copyMask;
};

std::span<const PredefinedSymbol> predefined_symbols();
std::span<const SpecialProcedure> special_procedures();

// Declares the predefined symbols and the special procedures in the global table.
void declare_predefined(SymbolTables& s);
