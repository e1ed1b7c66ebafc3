#include "output/debug_section.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "codegen/state.h"
#include "symbols/config.h"

namespace {

// The header's length: the head of the configuration area with kind 4, the rest zero.
constexpr std::size_t DEBUG_HEADER_SIZE = 50;
// The longest record text its one-byte length can give.
constexpr std::size_t DEBUG_RECORD_LIMIT = 255;

// One record: its length byte and its text, the numbers followed by a name or path. A text beyond 255 characters
// keeps its numbers and as much of the end of the name or path as fits.
std::string debug_record(std::string_view numbers, std::string_view text = {}) {
    std::size_t room = numbers.size() < DEBUG_RECORD_LIMIT ? DEBUG_RECORD_LIMIT - numbers.size() : 0;
    if (text.size() > room) text.remove_prefix(text.size() - room);
    std::string record = std::string(numbers.substr(0, DEBUG_RECORD_LIMIT)) + std::string(text);
    return static_cast<char>(record.size()) + record;
}

// A 16-bit field in lower-case hexadecimal, right-aligned in a width: taken unsigned, so offsets and line numbers
// from 32768 up stay positive; a value wider than its field is that many asterisks.
std::string field16(int width, std::int32_t value) {
    return format_message("%" + std::to_string(width) + "lx", {value & 0xFFFF});
}

// A variable's offset, 8 wide: a frame offset below 0 keeps its sign (ffffffxx), a global offset reads unsigned.
std::string offset_field(std::int32_t offset) { return format_message("%8lx", {offset}); }

// The order of a variable's records: procedure 1, 2, ... first, the globals (procedure 0) last.
int variable_rank(const DebugVariable& variable) { return variable.procedure > 0 ? variable.procedure : INT_MAX; }

// The variable records in the order they are written.
std::vector<DebugVariable> ordered_variables(const DebugRecords& d) {
    std::vector<DebugVariable> variables = d.variables;
    std::stable_sort(variables.begin(), variables.end(),
                     [](const DebugVariable& a, const DebugVariable& b) { return variable_rank(a) < variable_rank(b); });
    return variables;
}

// The counts record: procedures, locals and parameters, globals, line records, source files.
std::string counts_record(const DebugRecords& d, const std::vector<DebugVariable>& variables, std::size_t files) {
    auto globals = std::count_if(variables.begin(), variables.end(), [](const DebugVariable& v) { return v.procedure == 0; });
    auto locals = static_cast<std::int32_t>(variables.size()) - static_cast<std::int32_t>(globals);
    return debug_record(field16(4, static_cast<std::int32_t>(d.procedures.size())) + field16(4, locals) +
                        field16(4, static_cast<std::int32_t>(globals)) +
                        field16(4, static_cast<std::int32_t>(d.lines.size())) +
                        field16(4, static_cast<std::int32_t>(files)));
}

// The debugger's number of a source: its number in the sources' registry, counted from 1.
int debugger_file(int file) { return file + 1; }

// One file record: number, last-write date and time, full path.
std::string file_record(int number, const SourceFile& file) {
    return debug_record(field16(4, number) + format_message("%4lx%4lx", {file.date, file.time}), file.path);
}

// One procedure record: file, number, first and last code byte, its variables (count, and the index of the first:
// the number of variable records written before them, also when it has none), result, kind.
std::string procedure_record(const DebugProcedure& p, const std::vector<DebugVariable>& variables) {
    auto first = std::partition_point(variables.begin(), variables.end(),
                                      [&](const DebugVariable& v) { return variable_rank(v) < p.number; });
    auto last = std::partition_point(first, variables.end(), [&](const DebugVariable& v) { return variable_rank(v) <= p.number; });
    auto count = last - first;
    auto index = first - variables.begin();
    return debug_record(field16(2, debugger_file(p.file)) + field16(4, p.number) + field16(4, p.start) + field16(4, p.end) +
                            field16(4, static_cast<std::int32_t>(count)) + field16(4, static_cast<std::int32_t>(index)) +
                            field16(4, p.resultType) + field16(4, p.kind),
                        p.name);
}

// One variable record: file, offset, type, size, name.
std::string variable_record(const DebugVariable& v) {
    return debug_record(field16(2, debugger_file(v.file)) + offset_field(v.offset) + field16(4, v.type) + field16(4, v.size), v.name);
}

// One line record: file, code offset, line number (its low 16 bits).
std::string line_record(const DebugLine& line) {
    return debug_record(field16(2, debugger_file(line.file)) + field16(4, line.offset) + field16(4, line.line));
}

// The procedure records by number.
std::vector<DebugProcedure> ordered_procedures(const DebugRecords& d) {
    std::vector<DebugProcedure> procedures = d.procedures;
    std::stable_sort(procedures.begin(), procedures.end(),
                     [](const DebugProcedure& a, const DebugProcedure& b) { return a.number < b.number; });
    return procedures;
}

// The 50-byte header: the first ten bytes of the configuration area with kind 4, then zeros.
std::vector<std::uint8_t> debug_header() {
    std::vector<std::uint8_t> area = default_config_area();
    std::vector<std::uint8_t> header(area.begin(), area.begin() + CONFIG_SPECIAL_OFFSETS);
    header[CONFIG_KIND] = CONFIG_KIND_DEBUG;
    header.resize(DEBUG_HEADER_SIZE, 0);
    return header;
}

}  // namespace

std::vector<std::uint8_t> debug_section(const Session& session, const DebugRecords& debug) {
    const std::vector<DebugVariable> variables = ordered_variables(debug);
    const std::vector<SourceFile>& files = session.sources;
    std::string records = counts_record(debug, variables, files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        records += file_record(debugger_file(static_cast<int>(i)), files[i]);
    for (const DebugProcedure& p : ordered_procedures(debug)) records += procedure_record(p, variables);
    for (const DebugVariable& v : variables) records += variable_record(v);
    for (const DebugLine& line : debug.lines) records += line_record(line);
    std::vector<std::uint8_t> section = debug_header();
    section.insert(section.end(), records.begin(), records.end());
    return section;
}
