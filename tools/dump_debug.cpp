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
// The fields of a procedure record that count its variables and place the first of them.
constexpr std::size_t PROCEDURE_VARIABLES = 4;
constexpr std::size_t PROCEDURE_FIRST_VARIABLE = 5;

// A number field: its value, or none when the compiler wrote asterisks (the number did not fit).
using Field = std::optional<std::uint32_t>;

// One record read back: where it begins, its number fields and the text after them.
struct Record {
    std::size_t at = 0;
    std::vector<Field> fields;
    std::string text;
};

// What stopped the reading of a section: where, and what was wrong there.
struct Problem {
    std::size_t at = 0;
    std::string what;
};

// The records of a section, in the order they are written.
struct Section {
    Record counts;
    std::vector<Record> files, procedures, variables, lines;
    std::size_t locals = 0;  // the variables of the procedures, before those of the globals
};

// The instruction text at each code offset, from a code listing.
using CodeTexts = std::map<std::uint32_t, std::string>;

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

// Reads the next record at `at` with fields of the given widths; false with the problem when it does not hold.
template <std::size_t N>
bool read_record(std::span<const std::uint8_t> bytes, std::size_t& at, const int (&widths)[N], Record& record,
                 Problem& problem) {
    if (at >= bytes.size() || bytes.size() - at - 1 < bytes[at])
        return problem = {at, "a record runs past the end"}, false;
    std::string_view body(reinterpret_cast<const char*>(bytes.data()) + at + 1, bytes[at]);
    record.at = at;
    record.fields.assign(N, Field{});
    std::size_t pos = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const auto width = static_cast<std::size_t>(widths[i]);
        if (body.size() - pos < width || !read_field(body.substr(pos, width), record.fields[i]))
            return problem = {at, text("field %zu of a record is no number of %zu places", i + 1, width)}, false;
        pos += width;
    }
    record.text = std::string(body.substr(pos));
    at += 1 + bytes[at];
    return true;
}

// Reads `count` records of one shape; false with the problem at the first that does not hold.
template <std::size_t N>
bool read_records(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t count, const int (&widths)[N],
                  std::vector<Record>& records, Problem& problem) {
    for (std::size_t i = 0; i < count; ++i)
        if (!read_record(bytes, at, widths, records.emplace_back(), problem)) return false;
    return true;
}

// Reads the records that begin at `at` and end the bytes; false with the problem when they do not hold.
bool read_section(std::span<const std::uint8_t> bytes, std::size_t at, Section& s, Problem& problem) {
    if (!read_record(bytes, at, COUNTS_FIELDS, s.counts, problem)) return false;
    const std::vector<Field>& counts = s.counts.fields;
    s.locals = count_of(counts[1]);
    if (!read_records(bytes, at, count_of(counts[4]), FILE_FIELDS, s.files, problem) ||
        !read_records(bytes, at, count_of(counts[0]), PROCEDURE_FIELDS, s.procedures, problem) ||
        !read_records(bytes, at, s.locals + count_of(counts[2]), VARIABLE_FIELDS, s.variables, problem) ||
        !read_records(bytes, at, count_of(counts[3]), LINE_FIELDS, s.lines, problem))
        return false;
    if (at != bytes.size()) return problem = {at, text("%zu bytes after the last record", bytes.size() - at)}, false;
    return true;
}

// A packed DOS date and time as text.
std::string stamp(const Field& date, const Field& time) {
    if (!date || !time) return "*";
    return text("%04u-%02u-%02u %02u:%02u:%02u", 1980 + (*date >> 9), *date >> 5 & 15, *date & 31, *time >> 11,
                *time >> 5 & 63, (*time & 31) * 2);
}

// The instruction text at each offset of a code listing ("  0004  PUSH" gives 4 -> "PUSH").
CodeTexts instructions(const std::string& codeListing) {
    CodeTexts found;
    std::istringstream lines(codeListing);
    for (std::string line; std::getline(lines, line);) {
        Field offset;
        if (line.size() > 8 && line.compare(0, 2, "  ") == 0 && line.compare(6, 2, "  ") == 0 &&
            read_field(std::string_view(line).substr(2, 4), offset) && offset)
            found.emplace(*offset, line.substr(8));
    }
    return found;
}

// The counts record's line.
std::string counts_line(const Record& counts) {
    const std::vector<Field>& f = counts.fields;
    return text("  counts: %zu procedures, %zu locals and parameters, %zu globals, %zu lines, %zu files\n", count_of(f[0]),
                count_of(f[1]), count_of(f[2]), count_of(f[3]), count_of(f[4]));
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
    const std::size_t count = count_of(p.fields[PROCEDURE_VARIABLES]);
    const std::size_t first = count_of(p.fields[PROCEDURE_FIRST_VARIABLE]);
    for (std::size_t i = first; i < first + count && i < variables.size(); ++i) out += variable_line(variables[i]);
    if (first + count > variables.size()) out += "    (variables beyond the records)\n";
    return out;
}

// A line record's line: the line, its file, and the instruction at its offset when there is code to show.
std::string line_line(const Record& l, const CodeTexts* code) {
    std::string out = "  line " + show(l.fields[2], "%u") + " of file " + show(l.fields[0], "%u") + " at " +
                      show(l.fields[1], "%04x");
    if (!code) return out + "\n";
    auto instruction = l.fields[1] ? code->find(*l.fields[1]) : code->end();
    return out + "  " + (instruction != code->end() ? instruction->second : "(no instruction starts here)") + "\n";
}

// The lines of a section's records.
std::string section_lines(const Section& s, const CodeTexts* code) {
    std::string out = counts_line(s.counts);
    for (const Record& f : s.files)
        out += "  file " + show(f.fields[0], "%u") + ": " + f.text + ", written " + stamp(f.fields[1], f.fields[2]) + "\n";
    for (const Record& p : s.procedures) out += procedure_lines(p, s.variables);
    out += "  globals\n";
    for (std::size_t i = s.locals; i < s.variables.size(); ++i) out += variable_line(s.variables[i]);
    for (const Record& l : s.lines) out += line_line(l, code);
    return out;
}

// Lists the records of the section at `at`: all of them, or the counts and what stopped the reading (at an
// offset from the section's start).
std::string list_records(std::span<const std::uint8_t> bytes, std::size_t at, const CodeTexts* code) {
    Section s;
    Problem problem;
    if (read_section(bytes, at + HEADER_SIZE, s, problem)) return section_lines(s, code);
    const std::string counts = s.counts.fields.empty() ? "" : counts_line(s.counts);
    return counts + text("  malformed debug section at %04zx: ", problem.at - at) + problem.what + "\n";
}

// Whether the mark of the configuration area and the kind of a debug header begin at `at`.
bool debug_mark_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return fits(bytes.size(), at, static_cast<std::size_t>(CONFIG_KIND) + 1) &&
           bytes[at + CONFIG_KIND] == CONFIG_KIND_DEBUG &&
           std::equal(CONFIG_MARK.begin(), CONFIG_MARK.end(), bytes.begin() + static_cast<long>(at));
}

// Whether a debug header begins at `at`: the configuration area's mark and version, kind 4, then 40 zeros.
bool debug_header_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (!fits(bytes.size(), at, HEADER_SIZE) || !debug_mark_at(bytes, at)) return false;
    return std::all_of(bytes.begin() + static_cast<long>(at + CONFIG_SPECIAL_OFFSETS),
                       bytes.begin() + static_cast<long>(at + HEADER_SIZE), [](std::uint8_t b) { return b == 0; });
}

// Checks the fields of a whole header: the mark, the version, kind 04 and the zeros after them.
void check_header(std::span<const std::uint8_t> header, Faults& faults) {
    if (!std::equal(CONFIG_MARK.begin(), CONFIG_MARK.end(), header.begin()))
        add_fault(faults, Area::Debug, 0, FaultKind::Header, "the header does not begin with the signature");
    const std::uint32_t version = load_u16(header.data(), CONFIG_VERSION);
    const std::uint32_t wanted = load_u16(default_config_area().data(), CONFIG_VERSION);
    if (version != wanted)
        add_fault(faults, Area::Debug, CONFIG_VERSION, FaultKind::Header, text("the version is %04x, not %04x", version, wanted));
    if (header[CONFIG_KIND] != CONFIG_KIND_DEBUG)
        add_fault(faults, Area::Debug, CONFIG_KIND, FaultKind::Header, text("the kind is %02x, not 04", header[CONFIG_KIND]));
    for (std::size_t at = CONFIG_SPECIAL_OFFSETS; at < HEADER_SIZE; ++at)
        if (header[at] != 0)
            add_fault(faults, Area::Debug, at, FaultKind::Header, text("a byte of the header is %02x, not 00", header[at]));
}

// Checks that each procedure's variables begin where those of the procedures before it end, and that the
// procedures' variables are the locals and parameters that the counts record.
void check_variable_places(const Section& s, std::size_t sectionAt, Faults& faults) {
    std::size_t before = 0;
    for (const Record& p : s.procedures) {
        const Field& first = p.fields[PROCEDURE_FIRST_VARIABLE];
        if (first && *first != before)
            add_fault(faults, Area::Debug, p.at - sectionAt, FaultKind::Debug,
                      text("the variables of procedure %s %s begin at record %u, not at %zu after those of the procedures "
                           "before it",
                           show(p.fields[1], "%u").c_str(), p.text.c_str(), *first, before));
        before += count_of(p.fields[PROCEDURE_VARIABLES]);
    }
    if (before != s.locals)
        add_fault(faults, Area::Debug, s.counts.at - sectionAt, FaultKind::Debug,
                  text("the procedures have %zu variables, the counts %zu locals and parameters", before, s.locals));
}

}  // namespace

std::size_t trailing_debug_section(std::span<const std::uint8_t> bytes, std::size_t from) {
    for (std::size_t at = from; at + HEADER_SIZE <= bytes.size(); ++at) {
        if (!debug_header_at(bytes, at)) continue;
        Section s;
        Problem problem;
        if (read_section(bytes, at + HEADER_SIZE, s, problem)) return bytes.size() - at;
    }
    return 0;
}

std::string list_debug_section(std::span<const std::uint8_t> bytes, std::size_t at, const std::string& codeListing) {
    if (at >= bytes.size()) return "debug\n  none\n";
    if (!debug_header_at(bytes, at)) return "debug\n  malformed debug section at 0000: no debug header\n";
    const CodeTexts code = instructions(codeListing);
    return "debug\n" + list_records(bytes, at, &code);
}

std::string list_debug_records(std::span<const std::uint8_t> bytes) { return "debug\n" + list_records(bytes, 0, nullptr); }

std::vector<std::uint32_t> debug_procedure_starts(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::vector<std::uint32_t> starts;
    Section s;
    Problem problem;
    if (!debug_header_at(bytes, at) || !read_section(bytes, at + HEADER_SIZE, s, problem)) return starts;
    for (const Record& p : s.procedures)
        if (p.fields[2]) starts.push_back(*p.fields[2]);
    return starts;
}

bool is_debug_file(std::span<const std::uint8_t> bytes) { return debug_mark_at(bytes, 0); }

Faults check_debug_section(std::span<const std::uint8_t> bytes, std::size_t at) {
    Faults faults;
    if (!fits(bytes.size(), at, HEADER_SIZE)) {
        const std::size_t held = bytes.size() - std::min(at, bytes.size());
        add_fault(faults, Area::File, 0, FaultKind::Truncated,
                  text("the file ends inside the debug header (%04zx of %04zx bytes)", held, HEADER_SIZE));
        return faults;
    }
    check_header(bytes.subspan(at, HEADER_SIZE), faults);
    Section s;
    Problem problem;
    if (read_section(bytes, at + HEADER_SIZE, s, problem)) check_variable_places(s, at, faults);
    else add_fault(faults, Area::Debug, problem.at - at, FaultKind::Debug, problem.what);
    return faults;
}
