/*
 * Formats message texts and routes console output and diagnostics through a Session. Console
 * writes pass through raw_write, which prints the banner once, and emit, which hands text to the
 * session's consumer or to standard output. The lineOpen flag marks a line left open by progress
 * dots or a "File: " line, and console_text ends it before writing. report_diagnostic is the one
 * path for diagnostics: it checks warning switches, composes head, position and text, raises the
 * exit code, informs the consumer and keeps the counts.
 */
#include "base/diagnostics.h"

#include <algorithm>
#include <cstdio>

#include "base/state.h"
#include "base/chars.h"
#include "base/version.h"
#include "platform/platform.h"

namespace {

// Reads the signed width after a '%': its value, whether it pads with '0'; moves the position on.
int read_width(std::string_view format, std::size_t& pos, char& pad) {
    // Called only when a digit or '-' follows '%'. A '0' right after the optional sign selects
    // zero padding, so "%05d" with 42 gives width 5, pad '0' and "00042".
    bool negative = format[pos] == '-';
    if (negative) ++pos;
    if (pos < format.size() && format[pos] == '0') pad = '0';
    int width = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9')
        width = width * 10 + (format[pos++] - '0');
    return negative ? -width : width;
}

// Converts one argument for a conversion character ('l' conversions pass the following one).
std::string convert_piece(std::string_view format, std::size_t& pos, const FormatArg* arg, bool& usedArg) {
    // A '%' at the very end gives '\0' and an empty piece. Without an argument the number is 0 and
    // the text null, so a missing argument prints "0" or nothing.
    char conversion = pos < format.size() ? format[pos++] : '\0';
    std::int32_t number = arg ? arg->number : 0;
    char text[16];
    usedArg = true;
    switch (conversion) {
        case 'd':
        case 'i':
            // Plain %d keeps only the low 16 bits as a signed value: 70000 prints as 4464, 65535
            // as -1.
            std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(number)));
            return text;
        case 'x':
            // Plain %x sign-extends the low 16 bits before printing them unsigned: 0x8000 prints
            // as ffff8000, 0x7fff as 7fff.
            std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<std::int32_t>(static_cast<std::int16_t>(number))));
            return text;
        case 's':
            return arg && arg->text ? arg->text : "";
        case 'l': {
            char next = pos < format.size() ? format[pos++] : '\0';
            if (next == 'd' || next == 'i') {
                std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
                return text;
            }
            if (next == 'x') {
                std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(number));
                return text;
            }
            // An 'l' followed by another character writes that character alone and keeps the
            // argument for the next conversion.
            usedArg = false;
            return next ? std::string(1, next) : std::string();
        }
        default:
            // Any other character, '%' included, is written as itself without using an argument,
            // so "%%" gives "%".
            usedArg = false;
            return conversion ? std::string(1, conversion) : std::string();
    }
}

// Fits a piece to a width: asterisks when too long, padded on the left or (negative) right.
std::string fit_width(std::string piece, int width, char pad) {
    std::size_t size = static_cast<std::size_t>(width < 0 ? -width : width);
    // A piece longer than the width becomes asterisks: "%3d" with 12345 gives "***", and a width
    // of 0 gives nothing.
    if (piece.size() > size) return std::string(size, '*');
    std::string fill(size - piece.size(), pad);
    return width < 0 ? piece + fill : fill + piece;
}

// The banner, its internal version written into the parentheses.
std::string banner_text() {
    std::string text = "Quoll Compiler V4.50.30 - Windows 32-bit (bcc) 2026 Sep 24 (12345)\n";
    std::string version = std::to_string(INTERNAL_VERSION);
    text.replace(text.rfind('(') + 1, version.size(), version);
    return text;
}

// Sends text to the session's consumer, or to the console when it has none.
void emit(Session& s, std::string_view text) {
    if (s.consumer) s.consumer->console(text);
    else platform::write_stdout(text.data(), text.size());
}

// Writes raw text to the console, printing the banner first when none was shown.
void raw_write(Session& s, std::string_view text) {
    // print_banner marks the banner shown even when quiet, so this check prints it at most once
    // per session.
    if (!s.diag.bannerShown) print_banner(s);
    emit(s, text);
}

// The 13-character head of a diagnostic line for a severity index.
std::string diagnostic_head(int number, int severity) {
    static constexpr const char* LABELS[] = {"Note   ", "Warning", "Error  "};
    // The severity adds thousands, and 10000 keeps four digits to cut. Number 150 as a warning
    // gives 11150, printed as "Warning 1150 ", and 250 as an error gives "Error   2250 ".
    std::string digits = std::to_string(10000 + number + 1000 * severity);
    return std::string(LABELS[severity]) + " " + digits.substr(digits.size() - 4) + " ";
}

// Hands a diagnostic to the session's consumer, if it has one.
void record_diagnostic(Session& s, int number, int severity, int file, int line, int column, std::string_view text) {
    if (!s.consumer) return;
    int code = (10000 + number + 1000 * severity) % 10000;
    s.consumer->diagnostic(DiagnosticRecord{number, severity, code, file, line, column, std::string(text)});
}

// The 12-character position field of a diagnostic line.
std::string position_field(int line, int column) {
    std::string field = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    field.resize(12, ' ');
    return field;
}

// The severity index of a diagnostic number: 0 note, 1 warning, 2 error (1 for errors in the lenient mode).
int severity_of(const Session& s, int number) {
    return number < 100 ? 0 : number < 200 ? 1 : (s.diag.mode == DIAGNOSTICS_NORMAL ? 2 : 1);
}

// Raises the exit code to a severity index; it is never lowered.
void raise_exit_code(Session& s, int severity) {
    if (s.exitCode < severity) s.exitCode = severity;
}

}  // namespace

std::string format_message(std::string_view format, FormatArgs args) {
    std::string result;
    // next moves on only when a conversion used an argument, so literal characters and '%%' keep
    // the arguments in order.
    const FormatArg* next = args.begin();
    std::size_t pos = 0;
    while (pos < format.size()) {
        if (format[pos] != '%') {
            const std::size_t end = std::min(format.find('%', pos), format.size());
            result.append(format, pos, end - pos);
            pos = end;
            continue;
        }
        ++pos;
        bool hasWidth = pos < format.size() && ((format[pos] >= '0' && format[pos] <= '9') || format[pos] == '-');
        char pad = ' ';
        int width = hasWidth ? read_width(format, pos, pad) : 0;
        bool usedArg = false;
        std::string piece = convert_piece(format, pos, next != args.end() ? next : nullptr, usedArg);
        if (usedArg && next != args.end()) ++next;
        result += hasWidth ? fit_width(piece, width, pad) : piece;
    }
    return result;
}

void print_banner(Session& s) {
    s.diag.bannerShown = true;
    if (s.options.quiet) return;
    emit(s, banner_text());
}

void set_warning_suppressed(Session& s, int index, bool suppressed) {
    // Indexes outside 1..WARNING_SWITCH_COUNT are ignored, so slot 0, used for numbers without a
    // switch, is never changed here.
    if (index >= 1 && index <= WARNING_SWITCH_COUNT) s.diag.suppressed[index] = suppressed;
}

void console_char(Session& s, char ch) { raw_write(s, std::string_view(&ch, 1)); }

void console_write(Session& s, std::string_view text) { raw_write(s, text); }

void console_newline(Session& s) { raw_write(s, "\n"); }

void console_end_line(Session& s) {
    if (!s.diag.lineOpen) return;
    console_newline(s);
    s.diag.lineOpen = false;
}

void console_text(Session& s, std::string_view text) {
    console_end_line(s);
    console_write(s, text);
}

void console_line(Session& s, std::string_view text) {
    console_text(s, text);
    console_newline(s);
}

void console_error_line(Session& s, std::string_view text) {
    console_write(s, text);
    console_newline(s);
}

void console_progress(Session& s) {
    console_char(s, '.');
    // Leaves the line open so the next console_text ends the row of dots first.
    s.diag.lineOpen = true;
}

void console_file_line(Session& s, int fileNumber) {
    console_text(s, "File: ");
    console_write(s, source_name(s, fileNumber));
    s.diag.lineOpen = true;
    s.diag.currentFileShown = fileNumber;
}

std::size_t prompt_line(Session& s, std::string_view prompt, std::string& answer, std::size_t size) {
    console_text(s, prompt);
    platform::flush_stdout();
    // The prompt is flushed so it shows before reading, and a size of 0 reads nothing. One
    // trailing \n and then one \r are stripped, so a CRLF line end goes.
    answer = platform::read_stdin(size > 0 ? size - 1 : 0);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer.size();
}

bool prompt_name(Session& s, std::string_view prompt, std::string& name) {
    console_text(s, prompt);
    if (!name.empty()) {
        console_write(s, "[");
        console_write(s, name);
        console_write(s, "] ");
    }
    platform::flush_stdout();
    std::string answer = platform::read_stdin(253);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer.empty()) return false;
    name = answer;
    return true;
}

int report_diagnostic(Session& s, int number, int file, int line, int column, std::string_view text) {
    if (number < 200) {
        // Numbers below 200 are checked against their switch. A number with no switch reports an
        // internal error first; since 347 is fatal, that throws in the normal mode, and otherwise
        // suppressed[0] is looked at.
        int index = warning_switch_of(number);
        if (index == 0) report_internal(s, diagnostic_row(Msg::WARNING_INDEX).text);
        if (s.diag.suppressed[index]) return 0;
    }
    // A change of file prints a "File: " line left open, which console_text below ends.
    if (file != s.diag.currentFileShown) console_file_line(s, file);
    int severity = severity_of(s, number);
    raise_exit_code(s, severity);
    console_text(s, diagnostic_head(number, severity));
    console_write(s, position_field(line, column));
    console_write(s, text);
    console_newline(s);
    s.diag.lineOpen = false;
    record_diagnostic(s, number, severity, file, line, column, text);
    // The count is taken before this diagnostic is added, so the 257th prints the notice.
    // Switching number to 324 makes the check below throw in the normal mode.
    if (s.diag.diagnosticCount >= 256) {
        console_line(s, "Too many warnings/errors");
        number = 324;
        raise_exit_code(s, severity_of(s, number));
        record_diagnostic(s, number, severity_of(s, number), file, line, column, "Too many warnings/errors");
    }
    // The throw comes before the counts, so a fatal diagnostic is not counted. errorCount takes
    // numbers from 200 up even when the lenient mode shows them as warnings.
    if (number >= 300 && s.diag.mode == DIAGNOSTICS_NORMAL) throw CompilerExit{};
    if (number >= 200) ++s.diag.errorCount;
    ++s.diag.diagnosticCount;
    return 0;
}

void report_here(Session& s, int number, std::string_view text) {
    report_diagnostic(s, number, s.here.file, s.here.line, s.here.column, text);
}

void report_nowhere(Session& s, int number, std::string_view text) {
    // Uses the file last shown, so no new "File: " line is printed; line and column are 0.
    report_diagnostic(s, number, s.diag.currentFileShown, 0, 0, text);
}

void report_internal(Session& s, std::string_view text) { report_here(s, INTERNAL_ERROR, text); }

void report_here(Session& s, Msg id, FormatArgs args) {
    const DiagnosticRow& row = diagnostic_row(id);
    report_here(s, row.number, format_message(row.text, args));
}

void report_nowhere(Session& s, Msg id, FormatArgs args) {
    const DiagnosticRow& row = diagnostic_row(id);
    report_nowhere(s, row.number, format_message(row.text, args));
}

void report_at(Session& s, Msg id, int file, int line, int column, FormatArgs args) {
    const DiagnosticRow& row = diagnostic_row(id);
    report_diagnostic(s, row.number, file, line, column, format_message(row.text, args));
}

void report_at(Session& s, Msg id, const SourcePlace& at, FormatArgs args) {
    report_at(s, id, at.file, at.line, at.column, args);
}

const std::string& source_name(const Session& s, int fileNumber) {
    static const std::string none;
    if (fileNumber < 0 || fileNumber >= static_cast<int>(s.sources.size())) return none;
    return s.sources[static_cast<std::size_t>(fileNumber)].name;
}
