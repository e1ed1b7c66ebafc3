// The publics table of a compiled file: a head (the table's size and its count of records, 16 bits each), then
// one record a public procedure, in the field order below, its name following the head of the record.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::size_t PUBLICS_HEADER = 4;
constexpr std::size_t PUBLICS_SIZE_FIELD = 0;
constexpr std::size_t PUBLICS_COUNT_FIELD = 2;

// The fields of a record: its size after the size field, the code offset, the kind, eight reserved zero bytes and
// the name's length.
constexpr std::size_t PUBLIC_SIZE = 0;
constexpr std::size_t PUBLIC_OFFSET = 2;
constexpr std::size_t PUBLIC_KIND = 4;
constexpr std::size_t PUBLIC_RESERVED = 5;
constexpr std::size_t PUBLIC_NAME_LENGTH = 13;
constexpr std::size_t PUBLIC_RECORD_HEAD = 14;
static_assert(PUBLIC_NAME_LENGTH - PUBLIC_RESERVED == 8 && PUBLIC_RECORD_HEAD == PUBLIC_NAME_LENGTH + 1);

// The kinds of a public: a plain public procedure, the hidden entry of Main, a protected public procedure.
constexpr std::uint8_t PUBLIC_KIND_PLAIN = 0;
constexpr std::uint8_t PUBLIC_KIND_MAIN = 1;
constexpr std::uint8_t PUBLIC_KIND_PROTECTED = 2;
constexpr std::uint8_t PUBLIC_KIND_COUNT = 3;

// The name of the hidden public that enters Main.
constexpr const char* MAIN_ENTRY = "++main++";
