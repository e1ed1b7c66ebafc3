// Reading a whole file that a companion tool inspects: only regular files, never more than their size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The largest file the tools read; anything bigger is refused before memory is taken for it.
constexpr std::uintmax_t FILE_BYTES_LIMIT = 256u << 20;

// Reads a regular file's bytes; false with the reason in `error` for anything else or any read failure.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
