/*
 * Packs a buffer of length-prefixed records into 4-bit codes and expands them again.
 * compress_records walks the records twice with for_each_record. The first pass counts byte
 * frequencies, records and the longest length. The second writes each record through write_record
 * into one NibbleWriter, so records follow each other without byte alignment. The layout is a
 * 16-bit record count, then the 14 picked bytes, then the codes, which decompress_records reads
 * back with NibbleReader and read_item.
 */
#include "base/compress.h"
#include "base/little_endian.h"

#include <array>

namespace {

// Codes 0 to 13 name a frequent byte by its table position, leaving 14 for an escape and 15 for a
// run. A run stores count minus 2 in one code, so 17 is the longest run that fits.
constexpr int FREQUENT_COUNT = 14;
constexpr int CODE_ESCAPE = 14;
constexpr int CODE_RUN = 15;
constexpr int RUN_LIMIT = 17;

// The output bytes being built from 4-bit codes, low half first.
struct NibbleWriter {
    std::vector<std::uint8_t>& out;
    bool halfPending = false;

    // Appends one 4-bit code.
    void code(int value) {
        // halfPending means the last byte's high half is still free. After an odd number of codes
        // the final byte keeps 0 there.
        if (halfPending) out.back() = static_cast<std::uint8_t>(out.back() | (value & 0xF) << 4);
        else out.push_back(static_cast<std::uint8_t>(value & 0xF));
        halfPending = !halfPending;
    }
};

// Calls f(length, bytes) for each record.
template <typename F>
void for_each_record(std::string_view records, F f) {
    std::size_t pos = 0;
    while (pos + 2 <= records.size()) {
        std::size_t length = load_u16(records, pos);
        std::string_view bytes = records.substr(pos + 2, length);
        f(length, bytes);
        pos += 2 + length;
    }
}

// Picks the 14 most frequent bytes, lowest byte value first among equal counts.
std::array<std::uint8_t, FREQUENT_COUNT> pick_frequent(std::array<std::uint32_t, 256> counts) {
    std::array<std::uint8_t, FREQUENT_COUNT> picks{};
    for (auto& pick : picks) {
        int best = 0;
        // Only a strictly greater count replaces best, so ties go to the lower byte value. Zeroing
        // the pick keeps it from being chosen twice, except byte 0, which is picked again once
        // every count is 0.
        for (int value = 1; value < 256; ++value)
            if (counts[value] > counts[best]) best = value;
        pick = static_cast<std::uint8_t>(best);
        counts[best] = 0;
    }
    return picks;
}

// Writes one byte as its frequent-byte code or as an escape with both halves.
void write_item(NibbleWriter& w, const std::array<int, 256>& map, std::uint8_t byte) {
    if (map[byte] != 0) {
        w.code(map[byte] - 1);
    } else {
        w.code(CODE_ESCAPE);
        w.code(byte >> 4);
        w.code(byte & 0xF);
    }
}

// Whether a run of equal bytes starts at q (coded bytes from 3 on, others from 2 on).
bool run_starts(std::string_view bytes, std::size_t q, bool coded) {
    // A run costs two codes plus its item. Three equal frequent bytes cost three codes either way,
    // and longer stretches favour the run. Two escaped bytes cost six codes as items but five as a
    // run.
    if (q + 1 >= bytes.size() || bytes[q + 1] != bytes[q]) return false;
    return !coded || (q + 2 < bytes.size() && bytes[q + 2] == bytes[q]);
}

// Writes the contents of one record as items and runs.
void write_record(NibbleWriter& w, const std::array<int, 256>& map, std::size_t length, std::string_view bytes) {
    // Only bits 0 to 7 of the length are written, high half first: 37 (0x25) gives codes 2 then 5.
    w.code(static_cast<int>(length >> 4 & 0xF));
    w.code(static_cast<int>(length & 0xF));
    for (std::size_t q = 0; q < bytes.size();) {
        auto byte = static_cast<std::uint8_t>(bytes[q]);
        if (!run_starts(bytes, q, map[byte] != 0)) {
            write_item(w, map, byte);
            ++q;
            continue;
        }
        // A stretch longer than 17 continues as another run, or as items, on the next pass.
        std::size_t count = 1;
        while (q + count < bytes.size() && bytes[q + count] == bytes[q] && count < RUN_LIMIT) ++count;
        w.code(CODE_RUN);
        w.code(static_cast<int>(count - 2));
        write_item(w, map, byte);
        q += count;
    }
}

}  // namespace

CompressedText compress_records(std::string_view records) {
    CompressedText result;
    if (records.empty()) return result;
    std::array<std::uint32_t, 256> counts{};
    int recordCount = 0;
    for_each_record(records, [&](std::size_t length, std::string_view bytes) {
        for (char ch : bytes) ++counts[static_cast<unsigned char>(ch)];
        ++recordCount;
        if (static_cast<int>(length) > result.longest) result.longest = static_cast<int>(length);
    });
    std::array<std::uint8_t, FREQUENT_COUNT> picks = pick_frequent(counts);
    std::array<int, 256> map{};
    // Positions are stored plus one, so 0 in map means the byte is escaped.
    for (int position = 0; position < FREQUENT_COUNT; ++position) map[picks[position]] = position + 1;
    result.bytes.reserve(2 * records.size() + 1024);
    put_u16(result.bytes, static_cast<std::uint32_t>(recordCount));
    result.bytes.insert(result.bytes.end(), picks.begin(), picks.end());
    NibbleWriter writer{result.bytes};
    for_each_record(records, [&](std::size_t length, std::string_view bytes) { write_record(writer, map, length, bytes); });
    return result;
}

namespace {

// Reads 4-bit codes, low half first, failing past the end.
struct NibbleReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool high = false;

    // Reads one code; false past the end.
    bool code(int& value) {
        if (pos >= size) return false;
        // Reading the low half leaves pos in place; reading the high half then moves on to the
        // next byte.
        value = high ? data[pos++] >> 4 : data[pos] & 0xF;
        high = !high;
        return true;
    }
};

// Reads one item: a frequent-byte code or an escaped byte.
bool read_item(NibbleReader& r, const std::uint8_t* picks, int first, std::string& out) {
    if (first < CODE_ESCAPE) {
        out += static_cast<char>(picks[first]);
        return true;
    }
    int high = 0, low = 0;
    // A 15 here, which would be a run inside a run, is rejected.
    if (first != CODE_ESCAPE || !r.code(high) || !r.code(low)) return false;
    out += static_cast<char>(high << 4 | low);
    return true;
}

}  // namespace

bool decompress_records(const std::uint8_t* data, std::size_t size, std::vector<std::string>& records) {
    records.clear();
    if (size == 0) return true;
    // A non-empty stream needs at least the count and the 14-byte table.
    if (size < 2 + FREQUENT_COUNT) return false;
    int count = static_cast<int>(load_u16(data, 0));
    const std::uint8_t* picks = data + 2;
    NibbleReader r{data + 2 + FREQUENT_COUNT, size - 2 - FREQUENT_COUNT};
    for (int record = 0; record < count; ++record) {
        int high = 0, low = 0;
        if (!r.code(high) || !r.code(low)) return false;
        std::size_t length = static_cast<std::size_t>(high << 4 | low);
        std::string text;
        while (text.size() < length) {
            int code = 0;
            if (!r.code(code)) return false;
            if (code != CODE_RUN) {
                if (!read_item(r, picks, code, text)) return false;
                continue;
            }
            int extra = 0, first = 0;
            std::string one;
            if (!r.code(extra) || !r.code(first) || !read_item(r, picks, first, one)) return false;
            // The run's item goes into its own string, and its byte is repeated extra + 2 times. A
            // run that carries the text past the stored length fails the check below.
            text.append(static_cast<std::size_t>(extra) + 2, one[0]);
        }
        if (text.size() != length) return false;
        records.push_back(text);
    }
    return true;
}
