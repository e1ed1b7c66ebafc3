// The compiled macro file: header, text blocks, key definitions, publics and code.
#pragma once
#include <cstdint>
#include <vector>

#include "base/little_endian.h"

struct CodeBuffer;
struct ConfigState;
struct KeyState;
struct Session;
struct SymbolTables;
struct TextLines;

constexpr int HEADER_SIZE = 50;

// The parts of a finished unit that its compiled file and installed interface are made from: the code, the symbols
// and publics (writable only because a look-up turns their mark-used switch off for its time), the settings area,
// whose head is filled in, and the key tables.
struct FinishedUnit {
    const CodeBuffer& code;
    SymbolTables& syms;
    ConfigState& config;
    const KeyState& keys;
};

// Builds the 50-byte header of the compiled file from the unit's blocks.
std::vector<std::uint8_t> build_header(const CodeBuffer& code, const SymbolTables& syms, std::size_t firstText,
                                       std::size_t compressedText, std::size_t keyBlock);
// Fills the head of the unit's configuration area: the special offsets, the section pairs of a key block, publics
// and code of the given sizes (publics 0 in a compiled interface, which leaves them out), and the offsets of
// KeyAssignments and PromptKeys.
void fill_config_head(const FinishedUnit& unit, std::size_t keyBlock, std::size_t publics);
// Writes the compiled macro file of a unit that compiled without errors.
void write_compiled_file(Session& session, TextLines& text, const FinishedUnit& unit);
