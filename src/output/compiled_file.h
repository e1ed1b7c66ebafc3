// The compiled macro file: header, text blocks, key definitions, publics and code.
#pragma once
#include <cstdint>
#include <vector>

#include "base/little_endian.h"

struct Compiler;

constexpr int HEADER_SIZE = 50;

// Builds the 50-byte header of the compiled file from the unit's blocks.
std::vector<std::uint8_t> build_header(const Compiler& c, std::size_t firstText, std::size_t compressedText,
                                       std::size_t keyBlock);
// Writes the compiled macro file of a unit that compiled without errors.
void write_compiled_file(Compiler& c);
