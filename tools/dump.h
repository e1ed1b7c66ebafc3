// Reading a compiled macro file back: header, text lines, key block, publics and a code listing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Lists a compiled macro file; false with the reason in `error` when the bytes are not a valid file.
bool dump_compiled_file(const std::vector<std::uint8_t>& bytes, std::string& listing, std::string& error);
// Lists code bytes, one instruction a line, with jump targets as absolute offsets.
std::string disassemble(const std::uint8_t* code, std::size_t size);
// Lists code bytes, with the menu records at the given offsets and at every menu call's target decoded.
std::string disassemble(const std::uint8_t* code, std::size_t size, const std::vector<std::size_t>& menus);
