// The message formatter, the diagnostic line layout, counters, switches and the fatal exit.
#include <gtest/gtest.h>

#include "support.h"
#include "base/diagnostics.h"
#include "base/files.h"

namespace {

// One row of a formatting table: the format, its arguments and the exact text expected. Only the
// first two arguments are ever passed on, because format_with spreads at most two of them.
struct FormatCase {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

// Formats with a vector of arguments.
std::string format_with(const char* format, const std::vector<FormatArg>& args) {
    // format_message takes its arguments as a brace list, so the vector's size picks how many
    // elements go into that list. Any size of two or more passes just args[0] and args[1].
    switch (args.size()) {
        case 0: return format_message(format);
        case 1: return format_message(format, {args[0]});
        default: return format_message(format, {args[0], args[1]});
    }
}

// The rows show the rules. A result wider than its width becomes that many asterisks, so "%2x" of
// 0x1234 gives "**". %d keeps only 16 signed bits: 40000 - 65536 = -25536. %x writes 32 bits, so
// -1 gives ffffffff. An unknown conversion such as %q prints its letter.
TEST(FormatMessage, ConversionsWidthsAndPads) {
    const FormatCase cases[] = {
        {"%4x", {0x12}, "  12"},
        {"%04x", {0x12}, "0012"},
        {"%2x", {0x1234}, "**"},
        {"%-4d", {7}, "7   "},
        {"%ld", {-5}, "-5"},
        {"%x", {-1}, "ffffffff"},
        {"%x", {-32768}, "ffff8000"},
        {"%q", {}, "q"},
        {"%%", {}, "%"},
        {"%d", {40000}, "-25536"},
        {"%i", {-3}, "-3"},
        {"%li", {2147483647}, "2147483647"},
        {"%lx", {-2}, "fffffffe"},
        {"%lq", {}, "q"},
        {"[%6s]", {"ab"}, "[    ab]"},
        {"[%-6s]", {"ab"}, "[ab    ]"},
        {"%3s", {"abcd"}, "***"},
        {"%s and %s", {"one", "two"}, "one and two"},
        {"%d%%%d", {1, 2}, "1%2"},
        {"Cannot %s '%s'", {"Set", "TabWidth"}, "Cannot Set 'TabWidth'"},
    };
    // The format is streamed on failure so that a failing row can be told apart.
    for (const FormatCase& c : cases) EXPECT_EQ(format_with(c.format, c.args), c.expected) << c.format;
}

// A 400-character name comes back whole, so the formatted text has no fixed length limit.
TEST(FormatMessage, LongResultsGrowInsteadOfBeingCut) {
    std::string name(400, 'n');
    EXPECT_EQ(format_message("Error opening file '%s'", {name}), "Error opening file '" + name + "'");
}

// A compiler that has read a main source and one included file.
struct Captured : QuietCompiler {
    // Source 0 is the main file and source 1 the included one. The file argument of
    // report_diagnostic and console_file_line indexes these.
    Captured() {
        register_source(c.session, {"/work/demo.s", true, "", 0, 0});
        register_source(c.session, {"inc.si", true, "", 0, 0});
    }
};

// The rows show how a number becomes a prefix. Below 100 is a note with code 0001. From 100 up is
// a warning, 1000 plus the number. From 200 up is an error, 2000 plus the number. In mode 1,
// errors 205 and 305 are shown as warnings. The position field is 11 characters: "(12,5)" is
// padded with five spaces, while "(12345,12345)" is cut to "(12345,1234".
TEST(ReportDiagnostic, LineLayoutPerSeverityAndMode) {
    struct Row {
        int number, mode, line, column;
        const char* expected;
    };
    const Row rows[] = {
        {1, 2, 12, 5, "Note    0001  (12,5)     m\n"},
        {105, 2, 0, 0, "Warning 1105  (0,0)      m\n"},
        {205, 2, 3, 14, "Error   2205  (3,14)     m\n"},
        {305, 1, 1, 1, "Warning 1305  (1,1)      m\n"},
        {205, 1, 1, 1, "Warning 1205  (1,1)      m\n"},
        {335, 1, 12345, 12345, "Warning 1335  (12345,1234m\n"},
    };
    // A fresh compiler for each row keeps output and counters from earlier rows out of the
    // comparison.
    for (const Row& row : rows) {
        Captured t;
        t.c.session.diag.mode = row.mode;
        report_diagnostic(t.c.session, row.number, 0, row.line, row.column, "m");
        EXPECT_EQ(t.out, row.expected) << row.number;
    }
}

// The exit code only rises: 0 after a note, 1 after a warning, 2 after an error, and a later
// warning leaves it at 2. diagnosticCount counts all four reports, errorCount only the error.
TEST(ReportDiagnostic, ExitCodeAndCounters) {
    Captured t;
    report_diagnostic(t.c.session, 7, 0, 1, 1, "note");
    EXPECT_EQ(t.c.session.exitCode, 0);
    report_diagnostic(t.c.session, 105, 0, 1, 1, "warning");
    EXPECT_EQ(t.c.session.exitCode, 1);
    EXPECT_EQ(t.c.session.diag.errorCount, 0);
    report_diagnostic(t.c.session, 205, 0, 1, 1, "error");
    report_diagnostic(t.c.session, 105, 0, 1, 1, "warning");
    EXPECT_EQ(t.c.session.exitCode, 2);
    EXPECT_EQ(t.c.session.diag.errorCount, 1);
    EXPECT_EQ(t.c.session.diag.diagnosticCount, 4);
}

// In mode 1 the 305 error neither throws nor raises the exit code past 1, yet errorCount still
// counts it.
TEST(ReportDiagnostic, LenientErrorsCountButRaiseOnlyToOne) {
    Captured t;
    t.c.session.diag.mode = 1;
    report_diagnostic(t.c.session, 305, 0, 0, 0, "not fatal");
    EXPECT_EQ(t.c.session.exitCode, 1);
    EXPECT_EQ(t.c.session.diag.errorCount, 1);
}

// A suppressed note is neither printed nor counted. The switch is turned back on by its name in
// capitals, so name lookup ignores case.
TEST(ReportDiagnostic, SuppressedSwitchPrintsAndCountsNothing) {
    Captured t;
    set_warning_suppressed(t.c.session, warning_switch_named("declaredbutneverused"), true);
    report_diagnostic(t.c.session, 1, 0, 1, 1, "'x' declared but never used");
    EXPECT_EQ(t.out, "");
    EXPECT_EQ(t.c.session.diag.diagnosticCount, 0);
    set_warning_suppressed(t.c.session, warning_switch_named("DECLAREDBUTNEVERUSED"), false);
    report_diagnostic(t.c.session, 1, 0, 1, 1, "shown");
    EXPECT_EQ(t.c.session.diag.diagnosticCount, 1);
}

// console_file_line writes the file name without ending the line, and each console_progress adds a
// dot. A diagnostic from another file first closes that line and names its own file. Dots after it
// start a fresh line. A diagnostic back in file 0 names that file again. Number 335 is fatal here,
// so the last report throws.
TEST(ReportDiagnostic, FileLinesFollowTheSourceOfEachDiagnostic) {
    Captured t;
    console_file_line(t.c.session, 0);
    for (int i = 0; i < 3; ++i) console_progress(t.c.session);
    report_diagnostic(t.c.session, 105, 1, 3, 14, "String truncated");
    console_progress(t.c.session);
    console_progress(t.c.session);
    EXPECT_THROW(report_diagnostic(t.c.session, 335, 0, 20, 5, "Undefined symbol 'x' encountered"), CompilerExit);
    EXPECT_EQ(t.out,
              "File: /work/demo.s...\n"
              "File: inc.si\n"
              "Warning 1105  (3,14)     String truncated\n"
              "..\n"
              "File: /work/demo.s\n"
              "Error   2335  (20,5)     Undefined symbol 'x' encountered\n");
}

// A fatal error is printed in full and sets exit code 2 before CompilerExit is thrown.
TEST(ReportDiagnostic, FatalErrorPrintsThenThrows) {
    Captured t;
    EXPECT_THROW(report_diagnostic(t.c.session, 333, 0, 2, 3, "syntax error"), CompilerExit);
    EXPECT_EQ(t.c.session.exitCode, 2);
    EXPECT_EQ(t.out, "Error   2333  (2,3)      syntax error\n");
}

// Number 9 is below 200 but has no warning switch. It is reported as internal error 347 at (0,0),
// which is fatal.
TEST(ReportDiagnostic, NoteWithoutSwitchIsAnInternalError) {
    Captured t;
    EXPECT_THROW(report_diagnostic(t.c.session, 9, 0, 1, 1, "x"), CompilerExit);
    EXPECT_EQ(t.out, "Error   2347  (0,0)      Warning index out of range\n");
}

// 256 diagnostics pass. The 257th is still printed, then followed by the limit message and the
// exit.
TEST(ReportDiagnostic, TheTwoHundredFiftySeventhStopsTheRun) {
    Captured t;
    for (int i = 0; i < 256; ++i) report_diagnostic(t.c.session, 205, 0, 1, 1, "e");
    EXPECT_THROW(report_diagnostic(t.c.session, 205, 0, 1, 1, "e"), CompilerExit);
    EXPECT_NE(t.out.find("Error   2205  (1,1)      e\nToo many warnings/errors\n"), std::string::npos);
}

// Mode 1 has no limit, so all 260 reports are counted.
TEST(ReportDiagnostic, LenientModeKeepsGoingPastTheLimit) {
    Captured t;
    t.c.session.diag.mode = 1;
    for (int i = 0; i < 260; ++i) report_diagnostic(t.c.session, 205, 0, 1, 1, "e");
    EXPECT_EQ(t.c.session.diag.diagnosticCount, 260);
}

// The sink gets only what is shown: the suppressed note is missing. The fatal error is recorded
// before the throw. Severity is 1 for the warning and 2 for errors, beside the code, file, line
// and column.
TEST(ReportDiagnostic, SinkRecordsWhatIsShownUpToTheFatalEnd) {
    Captured t;
    const std::vector<DiagnosticRecord>& records = t.records;
    set_warning_suppressed(t.c.session, warning_switch_named("declaredbutneverused"), true);
    report_diagnostic(t.c.session, 1, 0, 1, 1, "suppressed");
    report_diagnostic(t.c.session, 105, 1, 3, 14, "String truncated");
    report_diagnostic(t.c.session, 205, 0, 4, 2, "e");
    EXPECT_THROW(report_diagnostic(t.c.session, 333, 0, 5, 7, "syntax error"), CompilerExit);
    ASSERT_EQ(records.size(), 3u);
    const int expected[3][6] = {{105, 1, 1105, 1, 3, 14}, {205, 2, 2205, 0, 4, 2}, {333, 2, 2333, 0, 5, 7}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DiagnosticRecord& r = records[i];
        EXPECT_EQ((std::vector<int>{r.number, r.severity, r.code, r.file, r.line, r.column}),
                  std::vector<int>(std::begin(expected[i]), std::end(expected[i])));
    }
    EXPECT_EQ(records[2].text, "syntax error");
}

// 258 records: the 257 errors plus the limit message as number 324.
TEST(ReportDiagnostic, SinkRecordsTheLimitAsTheLastDiagnostic) {
    Captured t;
    const std::vector<DiagnosticRecord>& records = t.records;
    for (int i = 0; i < 256; ++i) report_diagnostic(t.c.session, 205, 0, 1, 1, "e");
    EXPECT_THROW(report_diagnostic(t.c.session, 205, 0, 1, 1, "e"), CompilerExit);
    ASSERT_EQ(records.size(), 258u);
    EXPECT_EQ(records.back().number, 324);
    EXPECT_EQ(records.back().text, "Too many warnings/errors");
}

// Every table row has a number from 1 to 350, and each one below 200 must map to a nonzero switch.
// An unknown switch name gives 0.
TEST(DiagnosticTable, EveryNoteAndWarningHasASwitch) {
    for (int i = 0; i < static_cast<int>(Msg::COUNT); ++i) {
        const DiagnosticRow& row = diagnostic_row(static_cast<Msg>(i));
        EXPECT_GE(row.number, 1);
        EXPECT_LE(row.number, 350);
        if (row.number < 200) {
            EXPECT_NE(warning_switch_of(row.number), 0) << row.text;
        }
    }
    EXPECT_EQ(warning_switch_named("InfiniteLoopDownToBy"), 17);
    EXPECT_EQ(warning_switch_named("NoSuchSwitch"), 0);
}

// Unless quiet, a banner line comes before the first console line.
TEST(Console, BannerComesFirstUnlessQuiet) {
    for (bool quiet : {false, true}) {
        Compiler c;
        CollectedOutput out;
        c.session.consumer = &out;
        c.session.options.quiet = quiet;
        console_line(c.session, "text");
        EXPECT_EQ(out.text, quiet ? "text\n" : "Quoll Compiler V4.50.30 - Windows 32-bit (bcc) 2026 Sep 24 (12462)\ntext\n");
    }
}

}  // namespace
