// Little-endian fields of the binary outputs, appended or stored at a position.
#pragma once
#include <cstdint>
#include <vector>

// Appends a 16-bit value.
inline void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// Appends a 32-bit value.
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// Stores a 16-bit value at a position.
inline void store_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

// Stores a 32-bit value at a position.
inline void store_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    store_u16(out, at, value & 0xFFFF);
    store_u16(out, at + 2, value >> 16);
}

// Reads a 16-bit value at a position.
inline std::uint32_t load_u16(const std::vector<std::uint8_t>& in, std::size_t at) {
    return in[at] | static_cast<std::uint32_t>(in[at + 1]) << 8;
}

// Reads a 32-bit value at a position.
inline std::uint32_t load_u32(const std::vector<std::uint8_t>& in, std::size_t at) {
    return load_u16(in, at) | load_u16(in, at + 2) << 16;
}
