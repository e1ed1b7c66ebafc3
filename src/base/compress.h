// Text compression: records of (16-bit length, bytes) packed into 4-bit codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The compressed form of a sequence of records, and the length of the longest record.
struct CompressedText {
    std::vector<std::uint8_t> bytes;
    int longest = 0;
};

// Compresses a sequence of records; an empty sequence gives no bytes at all.
CompressedText compress_records(std::string_view records);

// Expands compressed text back into its records (length low byte as stored); false when malformed.
bool decompress_records(const std::uint8_t* data, std::size_t size, std::vector<std::string>& records);
