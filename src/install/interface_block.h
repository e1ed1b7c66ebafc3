// The interface block: the head of the configuration area, the key tables, the publics and the code, as an
// installed interface carries them, with the name of its source as the editor shows it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct CodeBuffer;
struct FinishedUnit;
struct KeyState;
struct Session;
struct SymbolTables;

// Whether the unit has no interface data: only the empty main key table, no public and no code.
bool interface_data_empty(const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys);
// The bytes of interface data after the head: 0 when it is empty, else the code section's offset plus its size.
std::uint32_t interface_data_size(const CodeBuffer& code, const SymbolTables& syms, const KeyState& keys);
// Fills the head of the unit's configuration area as an installed interface carries it: the special offsets, the
// section table of key tables, publics and code, KeyAssignments and PromptKeys.
void prepare_interface_head(const FinishedUnit& unit);
// Stores the source's name at offset 74 of the area, then writes the block to an open slot; the bytes written,
// 0 when a write failed.
std::size_t write_interface_block(Session& session, const FinishedUnit& unit, int slot);
// The source's name as the area records it: in "ui/" beside a directory whose name begins with a digit (with -q
// and -! both given), the home directory written as "~", cut to fit the field with its terminator.
std::string recorded_source_name(const Session& session, const std::string& home);
// Replaces a leading home directory by "~": a whole path prefix, letter case ignored; nothing when home is empty.
std::string abbreviate_home(const std::string& path, const std::string& home);
