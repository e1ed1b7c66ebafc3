// The code map: what each finished definition added to the code, for the map file ("-m").
#pragma once
#include <cstdint>
#include <string_view>

struct CodeBuffer;

// Lists a finished definition (a MapKind) and adds its code size to its kind's total; nothing without "-m".
void map_entry(CodeBuffer& code, int kind, std::string_view name, std::int32_t codeSize, std::int32_t stackNeed,
               bool marked = false);
// Adds bytes to a kind's total without listing a definition.
void map_add(CodeBuffer& code, int kind, std::int64_t bytes);
// Sets a kind's total.
void map_set_total(CodeBuffer& code, int kind, std::int64_t bytes);
