// Little-endian fields of the binary outputs, appended to a byte string (a vector of bytes or a std::string) or
// stored and read at a position of one (or of a byte pointer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Appends a 16-bit value.
template <typename Bytes>
inline void put_u16(Bytes& out, std::uint32_t value) {
    using Byte = typename Bytes::value_type;
    out.push_back(static_cast<Byte>(value & 0xFF));
    out.push_back(static_cast<Byte>(value >> 8 & 0xFF));
}

// Appends a 32-bit value.
template <typename Bytes>
inline void put_u32(Bytes& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// Stores a 16-bit value at a position.
template <typename Bytes>
inline void store_u16(Bytes&& out, std::size_t at, std::uint32_t value) {
    using Byte = std::remove_cvref_t<decltype(out[at])>;
    out[at] = static_cast<Byte>(value & 0xFF);
    out[at + 1] = static_cast<Byte>(value >> 8 & 0xFF);
}

// Stores a 32-bit value at a position.
template <typename Bytes>
inline void store_u32(Bytes&& out, std::size_t at, std::uint32_t value) {
    store_u16(out, at, value & 0xFFFF);
    store_u16(out, at + 2, value >> 16);
}

// Reads a 16-bit value at a position.
template <typename Bytes>
inline std::uint32_t load_u16(const Bytes& in, std::size_t at) {
    return static_cast<std::uint8_t>(in[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + 1])) << 8;
}

// Reads a 32-bit value at a position.
template <typename Bytes>
inline std::uint32_t load_u32(const Bytes& in, std::size_t at) {
    return load_u16(in, at) | load_u16(in, at + 2) << 16;
}
