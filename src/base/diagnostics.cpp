#include "base/diagnostics.h"

#include <algorithm>
#include <cstdio>

#include "base/files.h"
#include "compiler.h"
#include "base/chars.h"
#include "platform/platform.h"

namespace {

// Reads the signed width after a '%': its value, whether it pads with '0'; moves the position on.
int read_width(std::string_view format, std::size_t& pos, char& pad) {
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
    char conversion = pos < format.size() ? format[pos++] : '\0';
    std::int32_t number = arg ? arg->number : 0;
    char text[16];
    usedArg = true;
    switch (conversion) {
        case 'd':
        case 'i':
            std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(number)));
            return text;
        case 'x':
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
            usedArg = false;
            return next ? std::string(1, next) : std::string();
        }
        default:
            usedArg = false;
            return conversion ? std::string(1, conversion) : std::string();
    }
}

// Fits a piece to a width: asterisks when too long, padded on the left or (negative) right.
std::string fit_width(std::string piece, int width, char pad) {
    std::size_t size = static_cast<std::size_t>(width < 0 ? -width : width);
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

// Sends text to the console, or to the capture area when one is set.
void emit(Compiler& c, std::string_view text) {
    if (c.diag.capture) c.diag.capture->append(text);
    else platform::write_stdout(text.data(), text.size());
}

// Writes raw text to the console, printing the banner first when none was shown.
void raw_write(Compiler& c, std::string_view text) {
    if (!c.diag.bannerShown) print_banner(c);
    emit(c, text);
}

// The 13-character head of a diagnostic line for a severity index.
std::string diagnostic_head(int number, int severity) {
    static constexpr const char* LABELS[] = {"Note   ", "Warning", "Error  "};
    std::string digits = std::to_string(10000 + number + 1000 * severity);
    return std::string(LABELS[severity]) + " " + digits.substr(digits.size() - 4) + " ";
}

// Hands a diagnostic to the caller's record sink, if one is set.
void record_diagnostic(Compiler& c, int number, int severity, int file, int line, int column, std::string_view text) {
    if (!c.diag.sink) return;
    int code = (10000 + number + 1000 * severity) % 10000;
    c.diag.sink->push_back(DiagnosticRecord{number, severity, code, file, line, column, std::string(text)});
}

// The 12-character position field of a diagnostic line.
std::string position_field(int line, int column) {
    std::string field = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    field.resize(12, ' ');
    return field;
}

// The severity index of a diagnostic number: 0 note, 1 warning, 2 error (1 for errors in the lenient mode).
int severity_of(const Compiler& c, int number) {
    return number < 100 ? 0 : number < 200 ? 1 : (c.diag.mode == DIAGNOSTICS_NORMAL ? 2 : 1);
}

// Raises the exit code to a severity index; it is never lowered.
void raise_exit_code(Compiler& c, int severity) {
    if (c.exitCode < severity) c.exitCode = severity;
}

// Deletes a file of an earlier run that this run's output would have replaced; a missing one is no failure.
void remove_stale_file(Compiler& c, const std::string& name) {
    bool missing = false;
    if (!name.empty() && !platform::delete_file(name, &missing) && !missing)
        report_nowhere(c, Msg::ERROR_ERASING, {name});
}

// Deletes the stale outputs left by an earlier run when this compile failed (the new ones, written to work
// files, never took their names): the compiled file, with the header of a C binding, and a map file that this
// run created but did not finish.
void remove_stale_output(Compiler& c) {
    if (!c.files.mainSourceOpened || c.exitCode != 2 || c.files.outputRefused) return;
    if (c.files.mapSlot >= 0 && !c.files.mapKept) remove_stale_file(c, c.options.mapName);
    if (c.options.burnIn) return;
    remove_stale_file(c, c.options.outputName);
    if (c.options.cBinding) remove_stale_file(c, c.options.headerName);
}

}  // namespace

std::string format_message(std::string_view format, FormatArgs args) {
    std::string result;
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

void print_banner(Compiler& c) {
    c.diag.bannerShown = true;
    if (c.options.quiet) return;
    emit(c, banner_text());
}

void set_warning_suppressed(Compiler& c, int index, bool suppressed) {
    if (index >= 1 && index <= WARNING_SWITCH_COUNT) c.diag.suppressed[index] = suppressed;
}

void console_char(Compiler& c, char ch) { raw_write(c, std::string_view(&ch, 1)); }

void console_write(Compiler& c, std::string_view text) { raw_write(c, text); }

void console_newline(Compiler& c) { raw_write(c, "\n"); }

void console_end_line(Compiler& c) {
    if (!c.diag.lineOpen) return;
    console_newline(c);
    c.diag.lineOpen = false;
}

void console_text(Compiler& c, std::string_view text) {
    console_end_line(c);
    console_write(c, text);
}

void console_line(Compiler& c, std::string_view text) {
    console_text(c, text);
    console_newline(c);
}

void console_error_line(Compiler& c, std::string_view text) {
    console_write(c, text);
    console_newline(c);
}

void console_progress(Compiler& c) {
    console_char(c, '.');
    c.diag.lineOpen = true;
}

void console_file_line(Compiler& c, int fileNumber) {
    console_text(c, "File: ");
    console_write(c, source_name(c, fileNumber));
    c.diag.lineOpen = true;
    c.diag.currentFileShown = fileNumber;
}

std::size_t prompt_line(Compiler& c, std::string_view prompt, std::string& answer, std::size_t size) {
    console_text(c, prompt);
    platform::flush_stdout();
    answer = platform::read_stdin(size > 0 ? size - 1 : 0);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer.size();
}

bool prompt_name(Compiler& c, std::string_view prompt, std::string& name) {
    console_text(c, prompt);
    if (!name.empty()) {
        console_write(c, "[");
        console_write(c, name);
        console_write(c, "] ");
    }
    platform::flush_stdout();
    std::string answer = platform::read_stdin(253);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer.empty()) return false;
    name = answer;
    return true;
}

int report_diagnostic(Compiler& c, int number, int file, int line, int column, std::string_view text) {
    if (number < 200) {
        int index = warning_switch_of(number);
        if (index == 0) report_internal(c, diagnostic_row(Msg::WARNING_INDEX).text);
        if (c.diag.suppressed[index]) return 0;
    }
    if (file != c.diag.currentFileShown) console_file_line(c, file);
    int severity = severity_of(c, number);
    raise_exit_code(c, severity);
    console_text(c, diagnostic_head(number, severity));
    console_write(c, position_field(line, column));
    console_write(c, text);
    console_newline(c);
    c.diag.lineOpen = false;
    record_diagnostic(c, number, severity, file, line, column, text);
    if (c.diag.diagnosticCount >= 256) {
        console_line(c, "Too many warnings/errors");
        number = 324;
        raise_exit_code(c, severity_of(c, number));
        record_diagnostic(c, number, severity_of(c, number), file, line, column, "Too many warnings/errors");
    }
    if (number >= 300 && c.diag.mode == DIAGNOSTICS_NORMAL) exit_compiler(c);
    if (number >= 200) ++c.diag.errorCount;
    ++c.diag.diagnosticCount;
    return 0;
}

void report_here(Compiler& c, int number, std::string_view text) {
    const Token& token = c.lex.current;
    report_diagnostic(c, number, token.file, token.line, token.column, text);
}

void report_nowhere(Compiler& c, int number, std::string_view text) {
    report_diagnostic(c, number, c.diag.currentFileShown, 0, 0, text);
}

void report_internal(Compiler& c, std::string_view text) { report_here(c, INTERNAL_ERROR, text); }

void report_here(Compiler& c, Msg id, FormatArgs args) {
    const DiagnosticRow& row = diagnostic_row(id);
    report_here(c, row.number, format_message(row.text, args));
}

void report_nowhere(Compiler& c, Msg id, FormatArgs args) {
    const DiagnosticRow& row = diagnostic_row(id);
    report_nowhere(c, row.number, format_message(row.text, args));
}

void report_at(Compiler& c, Msg id, int file, int line, int column, FormatArgs args) {
    const DiagnosticRow& row = diagnostic_row(id);
    report_diagnostic(c, row.number, file, line, column, format_message(row.text, args));
}

void report_at(Compiler& c, Msg id, const SourcePlace& at, FormatArgs args) {
    report_at(c, id, at.file, at.line, at.column, args);
}

int record_source_name(Compiler& c, const std::string& name) {
    c.diag.sourceNames.push_back(name);
    return static_cast<int>(c.diag.sourceNames.size()) - 1;
}

const std::string& source_name(const Compiler& c, int fileNumber) {
    static const std::string none;
    if (fileNumber < 0 || fileNumber >= static_cast<int>(c.diag.sourceNames.size())) return none;
    return c.diag.sourceNames[static_cast<std::size_t>(fileNumber)];
}

void exit_compiler(Compiler& c) {
    if (!c.exitDone) {
        c.exitDone = true;
        close_all(c);
        platform::keep_on_interrupt(STALE_OUTPUT_KEY);
        remove_stale_output(c);
        console_end_line(c);
        platform::flush_stdout();
    }
    throw CompilerExit{c.exitCode};
}
