#include "tools/dump_debug.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "symbols/config.h"
#include "tools/format.h"

namespace {

// The size of the section's header, and the widths of the fields of each record, in order.
constexpr std::size_t HEADER_SIZE = 50;
constexpr int COUNTS_FIELDS[] = {4, 4, 4, 4, 4};
constexpr int FILE_FIELDS[] = {4, 4, 4};
constexpr int PROCEDURE_FIELDS[] = {2, 4, 4, 4, 4, 4, 4, 4};
constexpr int VARIABLE_FIELDS[] = {2, 8, 4, 4};
constexpr int LINE_FIELDS[] = {2, 4, 4};

// A number field: its value, or none when the compiler wrote asterisks (the number did not fit).
using Field = std::optional<std::uint32_t>;

// One record read back: its number fields and the text after them.
struct Record {
    std::vector<Field> fields;
    std::string text;
};

// A field as the listing shows it: through a format, or "*" for asterisks.
std::string show(const Field& field, const char* format) { return field ? text(format, *field) : std::string("*"); }

// A field as a count or index, 0 when it holds asterisks.
std::size_t count_of(const Field& field) { return field ? *field : 0; }

// Reads a right-aligned hexadecimal field of a width; false when it is neither that nor all asterisks.
bool read_field(std::string_view piece, Field& field) {
    if (piece.find_first_not_of('*') == std::string_view::npos) return field = std::nullopt, true;
    std::size_t start = piece.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    std::uint32_t value = 0;
    for (char ch : piece.substr(start)) {
        int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    field = value;
    return true;
}

// Reads the next record at `at` with fields of the given widths; false with a reason when it does not hold.
template <std::size_t N>
bool read_record(const std::vector<std::uint8_t>& bytes, std::size_t& at, const int (&widths)[N], Record& record,
                 std::string& why) {
    if (at >= bytes.size() || bytes.size() - at - 1 < bytes[at]) return why = text("record at %zx runs past the end", at), false;
    std::string_view body(reinterpret_cast<const char*>(bytes.data()) + at + 1, bytes[at]);
    record.fields.assign(N, Field{});
    std::size_t pos = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const auto width = static_cast<std::size_t>(widths[i]);
        if (body.size() - pos < width || !read_field(body.substr(pos, width), record.fields[i]))
            return why = text("record at %zx has a bad field %zu", at, i + 1), false;
        pos += width;
    }
    record.text = std::string(body.substr(pos));
    at += 1 + bytes[at];
    return true;
}

// A packed DOS date and time as text.
std::string stamp(const Field& date, const Field& time) {
    if (!date || !time) return "*";
    return text("%04u-%02u-%02u %02u:%02u:%02u", 1980 + (*date >> 9), *date >> 5 & 15, *date & 31, *time >> 11,
                *time >> 5 & 63, (*time & 31) * 2);
}

// The instruction text at each offset of a code listing ("  0004  PUSH" gives 4 -> "PUSH").
std::map<std::uint32_t, std::string> instructions(const std::string& codeListing) {
    std::map<std::uint32_t, std::string> found;
    std::istringstream lines(codeListing);
    for (std::string line; std::getline(lines, line);) {
        Field offset;
        if (line.size() > 8 && line.compare(0, 2, "  ") == 0 && line.compare(6, 2, "  ") == 0 &&
            read_field(std::string_view(line).substr(2, 4), offset) && offset)
            found.emplace(*offset, line.substr(8));
    }
    return found;
}

// A variable record's line.
std::string variable_line(const Record& v) {
    const auto offset = v.fields[1] ? static_cast<long>(static_cast<std::int32_t>(*v.fields[1])) : 0L;
    return "    variable " + v.text + ": file " + show(v.fields[0], "%u") + ", offset " +
           (v.fields[1] ? text("%ld", offset) : std::string("*")) + ", type " + show(v.fields[2], "%u") + ", size " +
           show(v.fields[3], "%u") + "\n";
}

// A procedure record's line, and the lines of its variables.
std::string procedure_lines(const Record& p, const std::vector<Record>& variables) {
    std::string out = "  procedure " + show(p.fields[1], "%u") + " " + p.text + ": file " + show(p.fields[0], "%u") +
                      ", code " + show(p.fields[2], "%04x") + ".." + show(p.fields[3], "%04x") + ", result " +
                      show(p.fields[6], "%u") + ", kind " + show(p.fields[7], "%u") + "\n";
    const std::size_t count = count_of(p.fields[4]), first = count_of(p.fields[5]);
    for (std::size_t i = first; i < first + count && i < variables.size(); ++i) out += variable_line(variables[i]);
    if (first + count > variables.size()) out += "    (variables beyond the records)\n";
    return out;
}

// A line record's line: the line, its file and the instruction at its offset.
std::string line_line(const Record& l, const std::map<std::uint32_t, std::string>& code) {
    std::string out = "  line " + show(l.fields[2], "%u") + " of file " + show(l.fields[0], "%u") + " at " +
                      show(l.fields[1], "%04x");
    auto instruction = l.fields[1] ? code.find(*l.fields[1]) : code.end();
    return out + "  " + (instruction != code.end() ? instruction->second : "(no instruction starts here)") + "\n";
}

// Reads `count` records of one shape; false with a reason at the first that does not hold.
template <std::size_t N>
bool read_records(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::size_t count, const int (&widths)[N],
                  std::vector<Record>& records, std::string& why) {
    for (std::size_t i = 0; i < count; ++i)
        if (!read_record(bytes, at, widths, records.emplace_back(), why)) return false;
    return true;
}

// Lists the records after the header; false with a reason when they do not hold.
bool list_records(const std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& codeListing,
                  std::string& out, std::string& why) {
    Record counts;
    if (!read_record(bytes, at, COUNTS_FIELDS, counts, why)) return false;
    const std::size_t procedures = count_of(counts.fields[0]), locals = count_of(counts.fields[1]),
                      globals = count_of(counts.fields[2]), lines = count_of(counts.fields[3]),
                      files = count_of(counts.fields[4]);
    out += text("  counts: %zu procedures, %zu locals and parameters, %zu globals, %zu lines, %zu files\n", procedures,
                locals, globals, lines, files);
    std::vector<Record> fileRecords, procedureRecords, variables, lineRecords;
    if (!read_records(bytes, at, files, FILE_FIELDS, fileRecords, why) ||
        !read_records(bytes, at, procedures, PROCEDURE_FIELDS, procedureRecords, why) ||
        !read_records(bytes, at, locals + globals, VARIABLE_FIELDS, variables, why) ||
        !read_records(bytes, at, lines, LINE_FIELDS, lineRecords, why))
        return false;
    if (at != bytes.size()) return why = text("%zu bytes after the last record", bytes.size() - at), false;
    for (const Record& f : fileRecords)
        out += "  file " + show(f.fields[0], "%u") + ": " + f.text + ", written " + stamp(f.fields[1], f.fields[2]) + "\n";
    for (const Record& p : procedureRecords) out += procedure_lines(p, variables);
    out += "  globals\n";
    for (std::size_t i = locals; i < variables.size(); ++i) out += variable_line(variables[i]);
    const std::map<std::uint32_t, std::string> code = instructions(codeListing);
    for (const Record& l : lineRecords) out += line_line(l, code);
    return true;
}

// Whether a debug header begins at `at`: the configuration area's mark and version, kind 4, then 40 zeros.
bool debug_header_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < HEADER_SIZE || bytes[at + CONFIG_KIND] != CONFIG_KIND_DEBUG) return false;
    if (!std::equal(CONFIG_MARK.begin(), CONFIG_MARK.end(), bytes.begin() + static_cast<long>(at))) return false;
    return std::all_of(bytes.begin() + static_cast<long>(at + CONFIG_SPECIAL_OFFSETS),
                       bytes.begin() + static_cast<long>(at + HEADER_SIZE), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

std::size_t trailing_debug_section(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    std::string out, why;
    for (std::size_t at = from; at + HEADER_SIZE <= bytes.size(); ++at)
        if (debug_header_at(bytes, at) && list_records(bytes, at + HEADER_SIZE, "", out, why)) return bytes.size() - at;
    return 0;
}

std::string list_debug_section(const std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& codeListing) {
    if (at >= bytes.size()) return "debug\n  none\n";
    std::string out, why;
    if (!debug_header_at(bytes, at)) why = text("no debug header at %zx", at);
    else if (list_records(bytes, at + HEADER_SIZE, codeListing, out, why)) return "debug\n" + out;
    return "debug\n" + out + "  malformed debug section: " + why + "\n";
}

std::vector<std::uint32_t> debug_procedure_starts(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::vector<std::uint32_t> starts;
    std::string out, why;
    if (!debug_header_at(bytes, at) || !list_records(bytes, at + HEADER_SIZE, "", out, why)) return starts;
    std::size_t next = at + HEADER_SIZE;
    Record counts;
    std::vector<Record> files, procedures;
    if (!read_record(bytes, next, COUNTS_FIELDS, counts, why) ||
        !read_records(bytes, next, count_of(counts.fields[4]), FILE_FIELDS, files, why) ||
        !read_records(bytes, next, count_of(counts.fields[0]), PROCEDURE_FIELDS, procedures, why))
        return starts;
    for (const Record& p : procedures)
        if (p.fields[2]) starts.push_back(*p.fields[2]);
    return starts;
}
