// The face every layer reports through: message formatting, console output, prompts and diagnostics.
#pragma once
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/state.h"

struct Session;

// Every diagnostic the compiler raises; the order is the order of the message table.
enum class Msg {
    DECLARED_NOT_USED,
    ASSIGNED_NOT_USED,
    INFINITE_LOOP,
    MENU_TOO_WIDE,
    KITE_KEY_NAME,
    MESSAGE_DIRECTIVE,
    UNKNOWN_DIRECTIVE_NOTE,
    INFINITE_LOOP_BY,
    USED_BEFORE_INIT,
    DIVISION_BY_ZERO,
    RETURN_VALUE_EXPECTED,
    STRING_TRUNCATED,
    DUPLICATE_KEY,
    TOO_MANY_ELEMENTS,
    NOT_USED_IN_WIN32,
    WARN_DIRECTIVE,
    INVALID_OPTION,
    PUBLIC_PARAMETERS,
    UNKNOWN_KEYWORD,
    UNKNOWN_OPERAND,
    INVALID_NUMBER,
    INVALID_CHARSET,
    INVALID_TABSET,
    UNKNOWN_MENU_OPTION,
    BREAK_OUTSIDE_LOOP,
    CONSTANT_NOT_ALLOWED,
    CONSTANT_EXPRESSION_EXPECTED,
    CONSTANT_STRING_REQUIRED,
    UNKNOWN_KEY_IN,
    UNKNOWN_KEY,
    DUPLICATE_LABEL,
    TOO_MANY_KEYS,
    REDECLARATION,
    NO_SELECTABLE_OPTIONS,
    NOT_YET_DECLARED,
    SIZE_NOT_KNOWN,
    VALUE_OUT_OF_RANGE,
    DECLARED_NOT_DEFINED,
    UNDEFINED_FIXUP,
    COMPARISON_REQUIRED,
    NOT_SUPPORTED_IN_WIN32,
    BURN_IN_ERROR,
    UNKNOWN_WARNING_PARAMETER,
    INCOMPATIBLE_MODIFIER,
    TIME_OF_DAY_ERROR,
    CANNOT_CONFIG,
    TYPE_MISMATCH,
    DECLARATIONS_BEFORE_CONFIG,
    OUT_OF_MEMORY,
    ERROR_OPENING,
    ERROR_CREATING,
    ERROR_CLOSING,
    ERROR_WRITING,
    ERROR_READING,
    SEEK_ERROR,
    ERROR_RENAMING,
    ERROR_ERASING,
    NO_FILES_MATCHING,
    DISK_FULL,
    TOO_MANY_PUBLICS,
    TOO_MANY_MENU_OPTIONS,
    TOO_MANY_FILES_OPEN,
    VARIABLE_NOT_FOUND,
    OPTION_IN_CONFIG,
    BAD_MOUSE_BLOCK_TYPE,
    CONFIG_AREA_NOT_FOUND,
    VERSION_MISMATCH,
    FILENAME_EXPECTED,
    NO_IF_DIRECTIVE,
    UNKNOWN_DIRECTIVE,
    UNMATCHED_IF,
    TOO_MANY_DIAGNOSTICS,
    INVALID_PARAMETER_TYPE,
    EOF_IN,
    UNEXPECTED_EOF,
    DUPLICATE_IDENTIFIER,
    INVALID_USE,
    INVALID_STRING_LENGTH,
    STRING_NOT_TERMINATED,
    KEY_NOT_CLOSED,
    MACRO_TOO_LONG,
    INVALID_OPERATION,
    SYNTAX_ERROR,
    UNKNOWN_COMMAND,
    UNDEFINED_SYMBOL,
    EXPECTED,
    KEYWORD_EXPECTED,
    TYPE_EXPECTED,
    DECLARATION_TYPE_EXPECTED,
    CONFIG_VARIABLE_EXPECTED,
    IDENTIFIER_EXPECTED,
    LOCAL_STRING_LENGTH,
    NUMERIC_EXPRESSION_EXPECTED,
    FIXUP_OVERFLOW,
    REASSIGN_CONSTANT_PARAMETER,
    CANNOT_CREATE_WORK_FILE,
    CONSTANT_OUT_OF_RANGE,
    OUT_OF_RANGE,
    ROUTINE_EXPECTED,
    RESERVED_KEYWORD,
    ROUTINE_NOT_FOUND,
    EXPRESSION_EXPECTED,
    INVALID_CHARACTER,
    INCLUDE_ERROR,
    LDLITINT_OFFSET,
    FIXUP_ERROR,
    INVALID_ASSIGNMENT,
    INVALID_CONFIG_STRING,
    INVALID_CONFIG_TYPE,
    INVALID_CONSTANT_OPERATOR,
    INVALID_FILE_HANDLE,
    INVALID_MENU_OPTION,
    INVALID_UNARY_MODIFIER,
    LOCAL_DATA_TOO_LARGE,
    JUMP_RANGE,
    TOO_MANY_FILES,
    UNKNOWN_KEYWORD_INTERNAL,
    WARNING_INDEX,
    NESTING_TOO_DEEP,
    DAMAGED_CONFIG_AREA,
    OUTPUT_OVER_SOURCE,
    OUTPUTS_SAME_FILE,
    FILE_LOCKED,
    WRITE_PROTECTED,
    NOT_A_C_MEMBER,
    LIST_FILE_NAMES_ITSELF,
    INVALID_JUMP,
    JUMP_TOO_FAR,
    ERROR_DIRECTIVE,
    COUNT
};

// One row of the message table: the diagnostic's internal number and its text.
struct DiagnosticRow {
    Msg id;
    int number;
    const char* text;
};

// The row of a message.
const DiagnosticRow& diagnostic_row(Msg id);

// One argument of format_message: a 32-bit number or a text.
struct FormatArg {
    std::int32_t number = 0;
    const char* text = nullptr;
    template <typename T>
        requires std::is_integral_v<T>
    FormatArg(T value) : number(static_cast<std::int32_t>(value)) {}
    FormatArg(const char* value) : text(value) {}
    // A string, or any text that keeps a terminating zero and hands it out through c_str().
    template <typename Text>
        requires requires(const Text& value) {
            { value.c_str() } -> std::convertible_to<const char*>;
        }
    FormatArg(const Text& value) : text(value.c_str()) {}
};

using FormatArgs = std::initializer_list<FormatArg>;

// Formats a message text: %d %i %x %ld %li %lx %s with optional signed width and zero pad.
std::string format_message(std::string_view format, FormatArgs args = {});

// One row of the warning-switch table: the switch's name, the diagnostic it governs, its index.
struct WarningSwitch {
    const char* name;
    int number;
    int index;
};

// The switch index governing a note or warning number, or 0 when it has none.
int warning_switch_of(int number);
// The switch index of a switch name in any letter case, or 0 when it is unknown.
int warning_switch_named(std::string_view name);
// Suppresses (value 0) or enables a warning switch for the rest of the run.
void set_warning_suppressed(Session& s, int index, bool suppressed);

// Console primitives; the first output of a run prints the banner.
void console_char(Session& s, char ch);
void console_write(Session& s, std::string_view text);
void console_newline(Session& s);
// Ends an open line, then writes the text without a line end.
void console_text(Session& s, std::string_view text);
// console_text followed by a line end.
void console_line(Session& s, std::string_view text);
// Writes a text and a line end without looking at the open line (command-line errors).
void console_error_line(Session& s, std::string_view text);
// One progress dot on the open line.
void console_progress(Session& s);
// Starts a "File: " line for a source file number, leaving it open.
void console_file_line(Session& s, int fileNumber);
// Ends the open console line, if any.
void console_end_line(Session& s);

// Prompts and reads an answer of at most size-1 characters; returns its length.
std::size_t prompt_line(Session& s, std::string_view prompt, std::string& answer, std::size_t size);
// Prompts for a name showing the current one as default; false when the answer is empty.
bool prompt_name(Session& s, std::string_view prompt, std::string& name);

// Prints and counts one diagnostic; a fatal one then throws CompilerExit.
int report_diagnostic(Session& s, int number, int file, int line, int column, std::string_view text);
// Reports at the place the lexer told last (the start of the current token).
void report_here(Session& s, int number, std::string_view text);
// Reports with no source position (files, options).
void report_nowhere(Session& s, int number, std::string_view text);
// The number of internal consistency errors, whose texts vary.
constexpr int INTERNAL_ERROR = 347;

// Reports an internal consistency error (347).
void report_internal(Session& s, std::string_view text);

// The same, taking a message of the table and its arguments. Marked cold: a clean compile reports little, so the
// code around a report is laid out and kept in registers for the path that does not report.
[[gnu::cold]] void report_here(Session& s, Msg id, FormatArgs args = {});
[[gnu::cold]] void report_nowhere(Session& s, Msg id, FormatArgs args = {});
[[gnu::cold]] void report_at(Session& s, Msg id, int file, int line, int column, FormatArgs args = {});
[[gnu::cold]] void report_at(Session& s, Msg id, const SourcePlace& at, FormatArgs args = {});

// The name recorded for a source file number.
const std::string& source_name(const Session& s, int fileNumber);

// Prints the banner unless quiet; called before the first console output.
void print_banner(Session& s);

// The one exception type: thrown by a fatal report, caught by the driver, which then ends the run.
struct CompilerExit {};
