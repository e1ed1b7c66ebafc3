// Small text and byte helpers of the companion tools: printf into strings, quoted bytes, bounds of fields (the
// little-endian fields themselves are read with the compiler's helpers).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/little_endian.h"

// Formats like printf into a std::string.
template <typename... Args>
std::string text(const char* format, Args... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// A code offset as the listings show it, or "none" for the absent offset (all bits set).
inline std::string offset_text(std::uint32_t value) { return value == 0xFFFFFFFFu ? std::string("none") : text("%04x", value); }

// A string's bytes in quotes, escaping what does not print.
std::string quoted(const std::uint8_t* data, std::size_t size);
inline std::string quoted(std::string_view bytes) {
    return quoted(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// A signed value in hexadecimal with at least `digits` digits and a leading '-' when negative.
std::string signed_hex(long long value, int digits);

// Bytes as hexadecimal pairs, each after a blank.
std::string hex_bytes(const std::uint8_t* data, std::size_t size);

// Whether `count` bytes from `at` lie inside a block of `size` bytes.
inline bool fits(std::size_t size, std::size_t at, std::size_t count) { return at <= size && count <= size - at; }
