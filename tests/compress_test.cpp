// Text compression: exact code streams for the telling cases, and round trips.
#include <gtest/gtest.h>

#include <random>

#include "base/compress.h"

namespace {

// Lays out texts as records of a 16-bit length and the bytes.
std::string records_of(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        out += static_cast<char>(text.size() & 0xFF);
        out += static_cast<char>(text.size() >> 8);
        out += text;
    }
    return out;
}

// The nibble stream after the count and the 14 frequent bytes.
std::vector<std::uint8_t> stream_of(const CompressedText& c) { return {c.bytes.begin() + 16, c.bytes.end()}; }

// The 4-bit codes of a stream, low half first.
std::vector<int> codes_of(const std::vector<std::uint8_t>& stream) {
    std::vector<int> codes;
    for (std::uint8_t byte : stream) codes.push_back(byte & 0xF), codes.push_back(byte >> 4);
    return codes;
}

TEST(Compress, RunOfThreeFrequentLetters) {
    CompressedText c = compress_records(records_of({"aaa"}));
    ASSERT_EQ(c.bytes.size(), 19u);
    EXPECT_EQ(c.bytes[0], 1);
    EXPECT_EQ(c.bytes[1], 0);
    EXPECT_EQ(c.bytes[2], 'a');
    for (int i = 3; i < 16; ++i) EXPECT_EQ(c.bytes[static_cast<std::size_t>(i)], 0) << "fewer than 14 values pad with 0";
    EXPECT_EQ(stream_of(c), (std::vector<std::uint8_t>{0x30, 0x1F, 0x00}));
    EXPECT_EQ(c.longest, 3);
}

TEST(Compress, RunsOfCodedAndUncodedBytes) {
    // "bb" coded: two items; the table holds b (most frequent) then the other letters.
    CompressedText coded = compress_records(records_of({"bb"}));
    EXPECT_EQ(stream_of(coded), (std::vector<std::uint8_t>{0x20, 0x00}));
    // Fourteen letters twice each take the table (ties go to the lower byte); "zz" is an uncoded run of 2.
    std::string text = "abcdefghijklmnabcdefghijklmnzz";
    std::vector<int> codes = codes_of(stream_of(compress_records(records_of({text}))));
    ASSERT_EQ(codes.size(), 36u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 4), (std::vector<int>{1, 14, 0, 1}));
    EXPECT_EQ(std::vector<int>(codes.end() - 6, codes.end()), (std::vector<int>{15, 0, 14, 7, 10, 0}));
}

TEST(Compress, LongRunsSplitAtSeventeen) {
    std::string text(20, 'x');
    CompressedText c = compress_records(records_of({text}));
    // length 20 (codes 1, 4), run 17 (15, 15, 0), rest 3 (15, 1, 0)
    EXPECT_EQ(stream_of(c), (std::vector<std::uint8_t>{0x41, 0xFF, 0xF0, 0x01}));
}

TEST(Compress, EmptyInputGivesNothing) {
    CompressedText c = compress_records("");
    EXPECT_TRUE(c.bytes.empty());
    EXPECT_EQ(c.longest, 0);
}

TEST(Compress, RoundTripsAcrossRecordsAndHalfBytes) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::string> texts(1 + random() % 5);
        for (std::string& text : texts) {
            text.resize(random() % 256);
            for (char& ch : text) ch = static_cast<char>(random() % 4 == 0 ? random() % 256 : 'a' + random() % 3);
        }
        CompressedText c = compress_records(records_of(texts));
        std::vector<std::string> back;
        ASSERT_TRUE(decompress_records(c.bytes.data(), c.bytes.size(), back));
        EXPECT_EQ(back, texts);
    }
}

TEST(Compress, DecompressRejectsTruncatedInput) {
    CompressedText c = compress_records(records_of({"hello world", "again"}));
    std::vector<std::string> back;
    for (std::size_t size = 1; size < c.bytes.size(); ++size)
        EXPECT_FALSE(decompress_records(c.bytes.data(), size, back)) << size;
}

}  // namespace
