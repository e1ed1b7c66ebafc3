// The compiled macro file: header, text blocks, key definitions, publics and code.
#pragma once
#include <cstdint>
#include <vector>

struct Compiler;

constexpr int HEADER_SIZE = 50;

// Appends little-endian values to a byte string.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value);
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value);

// Builds the 50-byte header of the compiled file from the unit's blocks.
std::vector<std::uint8_t> build_header(const Compiler& c, std::size_t firstText, std::size_t compressedText,
                                       std::size_t keyBlock);
// Writes the compiled macro file of a unit that compiled without errors.
void write_compiled_file(Compiler& c);
