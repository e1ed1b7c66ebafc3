// Config blocks, the run-time access to settings (Query, Set, Toggle and the system forms), cfgint/cfgstr,
// and the configuration area that begins a compiled interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "codegen/state.h"
#include "driver/driver.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "parser/settings_access.h"
#include "parser/procedures.h"
#include "support.h"
#include "symbols/builtins.h"
#include "symbols/config.h"
#include "symbols/types.h"
#include "tools/dump.h"

namespace {

// What compiling a whole unit gave: exit code, console, the unit's configuration area and its compiled file.
struct Unit {
    // Exit code the driver returned; the tests read 0 as a clean compile, 1 as warnings only and 2
    // as a compile stopped by an error.
    int exitCode = 0;
    std::string console;
    // A copy of the compiler's configuration area after the run, readable even when no output file
    // was written.
    std::vector<std::uint8_t> area;
    bool interfaceUnit = false;
    // Bytes of the compiled file, left empty when no output file exists, as after a stopped
    // compile.
    std::vector<std::uint8_t> file;
};

// Compiles a source file of a name in-process with options before the name.
Unit compile_file(const std::string& name, const std::string& source, std::vector<std::string> args = {}) {
    // The directory holds the source and the output, so it must outlive the read of the output
    // file at the end.
    TempDir dir;
    // The program name and the quiet option come first, the caller's options next, and the path of
    // the written source last, as on a command line.
    args.insert(args.begin(), {"quollc", "-q"});
    args.push_back(dir.write(name, source));
    // The pointers point into the strings of args, which stay alive until compiler_run returns;
    // the trailing null matches the argv that main receives.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Unit unit;
    Compiler c;
    CollectedOutput console;
    // Diagnostics go to the collector instead of a real console, so tests can search its text.
    c.session.consumer = &console;
    unit.exitCode = compiler_run(c, static_cast<int>(args.size()), argv.data());
    unit.console = console.text;
    unit.area = c.config.area;
    unit.interfaceUnit = c.config.interfaceUnit;
    // The output name is the source name with its last extension replaced by .mac, so a.ui gives
    // a.mac; if that file was never written the stream fails and the assign below reads nothing.
    std::ifstream in(dir.path / (name.substr(0, name.rfind('.')) + ".mac"), std::ios::binary);
    unit.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return unit;
}

// Compiles one line inside a config block of an interface source.
Unit compile_setting(const std::string& line) { return compile_file("a.ui", "config\n  " + line + "\nendconfig\n"); }

// The little-endian word at an offset.
int word_at(const std::vector<std::uint8_t>& bytes, int offset) {
    // Low byte first, so bytes 45 23 give 0x2345. There is no bounds check, so the offset must
    // leave two bytes in range.
    return bytes[static_cast<std::size_t>(offset)] | bytes[static_cast<std::size_t>(offset) + 1] << 8;
}

// The text of the string slot at an offset, as long as its length field says.
std::string slot_text(const std::vector<std::uint8_t>& area, int offset) {
    // A string slot begins with a capacity word and a length word, so the text starts four bytes
    // in; for example 32,0,2,0,'A','b' yields "Ab".
    auto at = area.begin() + offset + 4;
    return std::string(at, at + word_at(area, offset + 2));
}

// A diagnostic's console line: kind "Error" or "Warning", number, line and column, text.
std::string diagnostic(const char* kind, int number, int line, int column, const std::string& text) {
    char head[64];
    // The kind is left-justified in eight columns, and the number gains 1000 below 200 or 2000
    // from 200 up, so ("Error", 223, ...) begins "Error   2223 ".
    std::snprintf(head, sizeof head, "%-8s%04d ", kind, number + (number >= 200 ? 2000 : 1000));
    std::string position = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    // The position is padded to twelve characters, so (2,14) becomes " (2,14)" followed by five
    // spaces before the message text.
    position.resize(12, ' ');
    return head + position + text + "\n";
}

// The default area as a written interface leaves it (kind 1) with the bytes of a slot replaced.
std::vector<std::uint8_t> default_with(int offset, std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> area = default_config_area();
    // Byte 9 becomes 1 because an interface compiled from a written source carries kind 1 there;
    // default_with(0, {}) is therefore the default area with only that byte changed.
    area[9] = 1;
    std::copy(bytes.begin(), bytes.end(), area.begin() + offset);
    return area;
}

// An integer or boolean assignment: the word it leaves at an offset and the console lines it adds.
struct NumberCase {
    // The source line placed inside the config block.
    const char* line;
    int offset;
    // The word expected at the offset afterwards, whether or not a range error was reported.
    int stored;
    // Text expected on the console; an empty text means no range error may appear.
    const char* console;
};

TEST(ConfigBlock, NumbersAreStoredAsLowWordsAndCheckedAgainstRanges) {
    // Only the low 16 bits are stored, even out of range: 65536 stores 0, 0x12345 stores 0x2345
    // and -1 stores 0xFFFF. The range check sees the full value, so 65536 is still reported
    // against a maximum of 65535, while BlockAttr accepts -1.
    const NumberCase cases[] = {
        {"TabWidth = 0", 3927, 0, "Error   2223  (2,14)     Value out of range\nmin 1  max 255  actual 0\n"},
        {"TabWidth = 256", 3927, 256, "min 1  max 255  actual 256\n"},
        {"TabWidth = 255", 3927, 255, ""},
        {"PrintCopies = 65535", 3871, 65535, ""},
        {"PrintCopies = 65536", 3871, 0, "min 1  max 65535  actual 65536\n"},
        {"Beep = 2", 3797, 2, "min 0  max 1  actual 2\n"},
        {"Beep = 0", 3797, 0, ""},
        {"BlockAttr = 0x12345", 3615, 0x2345, ""},
        {"BlockAttr = -1", 3615, 0xFFFF, ""},
        {"KillMax = -1", 3851, 0xFFFF, "min 0  max 1000  actual -1\n"},
        {"tabwidth = 3 + 4", 3927, 7, ""},
    };
    for (const NumberCase& test : cases) {
        Unit unit = compile_setting(test.line);
        EXPECT_EQ(word_at(unit.area, test.offset), test.stored) << test.line;
        // A non-empty console text marks a case that must report the range error and exit with 2.
        bool reported = *test.console != '\0';
        EXPECT_EQ(unit.console.find("Value out of range") != std::string::npos, reported) << test.line << unit.console;
        if (reported) { EXPECT_NE(unit.console.find(test.console), std::string::npos) << test.line << unit.console; }
        EXPECT_EQ(unit.exitCode, reported ? 2 : 0) << test.line << unit.console;
    }
}

TEST(ConfigBlock, MouseBlockTypeTakesTheBlockTypeConstants) {
    // Only the four block-type constant names are accepted, in any case. Computed values are
    // refused even when they equal a constant (_LINE_ + 1), and the slot then keeps its default 0.
    // The error points at column 20, where the value starts after "  MouseBlockType = ".
    const NumberCase cases[] = {
        {"MouseBlockType = _INCLUSIVE_", 3901, 0, ""},
        {"MouseBlockType = _NON_INCLUSIVE_", 3901, 1, ""},
        {"MouseBlockType = _LINE_", 3901, 2, ""},
        {"MouseBlockType = _column_", 3901, 3, ""},
        {"MouseBlockType = 4", 3901, 0, "Error   2319  (2,20)     Unrecognized value for MouseBlockType\n"},
        {"MouseBlockType = _LINE_ + 1", 3901, 0, "Error   2319  (2,20)     Unrecognized value for MouseBlockType\n"},
        {"MouseBlockType = _ON_", 3901, 0, "Unrecognized value for MouseBlockType\n"},
    };
    for (const NumberCase& test : cases) {
        Unit unit = compile_setting(test.line);
        EXPECT_EQ(word_at(unit.area, test.offset), test.stored) << test.line;
        EXPECT_EQ(unit.exitCode, *test.console ? 2 : 0) << test.line << unit.console;
        if (*test.console) { EXPECT_NE(unit.console.find(test.console), std::string::npos) << test.line << unit.console; }
    }
}

TEST(ConfigBlock, StartupVideoModeIsStoredAsThirtyTwoBits) {
    // The setting is four bytes wide: 0x12345 is written as its high word and then its low word,
    // each little-endian, giving 01 00 45 23 at 3757.
    Unit unit = compile_setting("StartupVideoMode = 0x12345");
    EXPECT_EQ(unit.exitCode, 0) << unit.console;
    EXPECT_EQ(unit.area, default_with(3757, {0x01, 0x00, 0x45, 0x23}));
    EXPECT_EQ(compile_setting("StartupVideoMode = 3").area, default_with(3757, {0x00, 0x00, 0x03, 0x00}));
}

// A string assignment: the text its slot holds afterwards and whether it was truncated.
struct TextCase {
    std::string line;
    int offset;
    std::string stored;
    bool truncated;
};

TEST(ConfigBlock, StringsFollowTheirSlotRules) {
    // Sixty-five characters is KbdPath's capacity. A separator is appended when the text does not
    // already end in one; a 64-character path still has room for it, but a 65-character path does
    // not, so that one is kept as given and reported truncated.
    const std::string path65(65, 'p');
    // Other rules shown here: DefaultExt is lower-cased, FindOptions keeps at most six characters,
    // and BackupExt and PickFileSortOrder are stored as written.
    const TextCase cases[] = {
        {"KbdPath = \"c:\\keys\"", 2933, "c:\\keys\\", false},
        {"KbdPath = \"c:\\keys/\"", 2933, "c:\\keys/", false},
        {"KbdPath = \"c:\\keys\\\"", 2933, "c:\\keys\\", false},
        {"KbdPath = \"\"", 2933, "", false},
        {"KbdPath = \"" + path65.substr(1) + "\"", 2933, path65.substr(1) + "\\", false},
        {"KbdPath = \"" + path65 + "\"", 2933, path65, true},
        {"DefaultExt = \"S UI\"", 3003, "s ui", false},
        {"BackupExt = \".BAK\"", 3228, ".BAK", false},
        {"FindOptions = \"abcdefgh\"", 2651, "abcdef", true},
        {"FindOptions = \"abcdef\"", 2651, "abcdef", false},
        {"PickFileSortOrder = \"x\"", 3525, "x", false},
    };
    for (const TextCase& test : cases) {
        Unit unit = compile_setting(test.line);
        EXPECT_EQ(slot_text(unit.area, test.offset), test.stored) << test.line;
        // The warning's column is that of the opening quote, since the line starts at column 3; in
        // KbdPath = "... the quote is at index 10, giving column 13.
        EXPECT_EQ(unit.console.find(diagnostic("Warning", 105, 2, 3 + static_cast<int>(test.line.find('"')),
                                               "String truncated")) != std::string::npos,
                  test.truncated)
            << test.line << unit.console;
        // Truncation is only a warning, so the compile still completes but exits with 1.
        EXPECT_EQ(unit.exitCode, test.truncated ? 1 : 0) << test.line << unit.console;
    }
}

TEST(ConfigBlock, AShorterStringClearsTheRestOfItsSlot) {
    Unit unit = compile_setting("FontName = \"Ab\"");
    // FontName's slot is at 3537 with capacity 32: the capacity word 32, the length 2, and then
    // the text.
    std::vector<std::uint8_t> expected = default_with(3537, {32, 0, 2, 0, 'A', 'b'});
    // The text bytes span capacity + 1 = 33 after the four-byte head. Every byte past "Ab" up to
    // that end must be zero, so the default text that was there is cleared rather than kept.
    std::fill(expected.begin() + 3537 + 6, expected.begin() + 3537 + 4 + 33, 0);
    EXPECT_EQ(unit.area, expected);
}

// A variable that a config block rejects, and the diagnostic it gives.
struct RejectCase {
    const char* line;
    std::string console;
};

TEST(ConfigBlock, ForbiddenAndUnknownVariablesStopTheCompile) {
    // Names the config block refuses outright, each reported at column 3, where the name starts.
    const std::string forbidden = "Option may not be set within Config/EndConfig";
    // Nonsense is unknown, BorderFlags is system-only and unseen by an interface source, and a
    // quoted name is no variable. A missing '=' is reported at column 12, the token after
    // "TabWidth".
    const RejectCase cases[] = {
        {"Cursor = 1", diagnostic("Error", 319, 2, 3, forbidden)},
        {"Break = 1", diagnostic("Error", 319, 2, 3, forbidden)},
        {"Attr = 7", diagnostic("Error", 319, 2, 3, forbidden)},
        {"BlockBegCol = 1", diagnostic("Error", 319, 2, 3, forbidden)},
        {"HelpFile = \"x\"", diagnostic("Error", 319, 2, 3, forbidden)},
        {"Nonsense = 1", diagnostic("Error", 336, 2, 3, "configuration variable expected")},
        {"BorderFlags = 1", diagnostic("Error", 336, 2, 3, "configuration variable expected")},
        {"\"TabWidth\" = 1", diagnostic("Error", 336, 2, 3, "configuration variable expected")},
        {"TabWidth 1", diagnostic("Error", 336, 2, 12, "'=' expected")},
    };
    for (const RejectCase& test : cases) {
        Unit unit = compile_setting(test.line);
        // Each of these errors ends the compile with exit code 2 and leaves no output file.
        EXPECT_EQ(unit.exitCode, 2) << test.line;
        EXPECT_NE(unit.console.find(test.console), std::string::npos) << test.line << unit.console;
        EXPECT_TRUE(unit.file.empty()) << test.line;
    }
}

TEST(ConfigBlock, UnusedVariablesWarnWithTheirNoteAndStoreNothing) {
    // A row with a note is accepted but not stored: the warning carries its name and note, and the
    // area equals the default apart from the kind byte.
    Unit unit = compile_setting("LeftHandedMouse = 1");
    EXPECT_NE(unit.console.find(diagnostic("Warning", 108, 2, 3,
                                           "'LeftHandedMouse' not used in the Win32 version. Instead, use the Windows "
                                           "Control Panel to set this option")),
              std::string::npos)
        << unit.console;
    EXPECT_EQ(unit.area, default_with(0, {}));
    unit = compile_setting("PrintDevice = \"lpt1\"");
    // PrintDevice has an empty note, so its message ends with the sentence's trailing space and
    // then the line break.
    EXPECT_NE(unit.console.find("'PrintDevice' not used in the Win32 version. \n"), std::string::npos) << unit.console;
    EXPECT_EQ(unit.area, default_with(0, {}));
    // Warnings alone give exit code 1.
    EXPECT_EQ(unit.exitCode, 1);
}

TEST(ConfigBlock, SystemOnlyVariablesBelongToSystemSources) {
    // A system source (.si) can see system-only rows; BorderFlags is written as a word at 3995.
    Unit unit = compile_file("a.si", "config\n  BorderFlags = 5\nendconfig\n");
    EXPECT_EQ(unit.exitCode, 0) << unit.console;
    EXPECT_EQ(word_at(unit.area, 3995), 5);
}

TEST(ConfigBlock, ConstantsAndDirectivesBetweenAssignmentsStayInTheBlock) {
    // A constant and a #define placed between assignments serve later lines of the same block:
    // TabWidth at 3927 becomes 3, and AutoIndent at 3905 becomes 4 - 3 = 1.
    Unit unit = compile_file("a.ui", "config\n  constant W = 3\n#define V 4\n  TabWidth = W\n  AutoIndent = V - W\n"
                                     "endconfig\n");
    EXPECT_EQ(unit.exitCode, 0) << unit.console;
    EXPECT_EQ(word_at(unit.area, 3927), 3);
    EXPECT_EQ(word_at(unit.area, 3905), 1);
    unit = compile_file("a.ui", "config\n  constant W = 3\nendconfig\nconfig\n  TabWidth = W\nendconfig\n");
    EXPECT_NE(unit.console.find("(5,14)     Undefined symbol 'W' encountered"), std::string::npos) << unit.console;
}

TEST(ConfigBlock, DeclarationsBeforeTheBlock) {
    // Error 303 is reported at (2,1), where config begins after the one-line declaration.
    const std::string message = diagnostic("Error", 303, 2, 1, "No declarations allowed before configuration");
    for (const char* before : {"proc P() end\n", "integer x\n", "string s[4]\n"}) {
        Unit unit = compile_file("a.ui", std::string(before) + "config\n  TabWidth = 4\nendconfig\n");
        EXPECT_NE(unit.console.find(message), std::string::npos) << before << unit.console;
    }
    // Constants, a '$' text line and an earlier empty config block may come first without error.
    for (const char* before : {"constant K = 1\n", "$ text\n", "config\nendconfig\n"}) {
        Unit unit = compile_file("a.ui", std::string(before) + "config\n  TabWidth = 4\nendconfig\n");
        EXPECT_EQ(unit.exitCode, 0) << before << unit.console;
    }
}

TEST(ConfigBlock, OptionCKeepsASystemSourceAMacro) {
    // With -c, a system source may have a procedure before its config block. The result is not an
    // interface unit, yet the area is still filled, and the file's byte 9 is 0 rather than an
    // interface's 1. The same source as a .ui file fails.
    const std::string source = "proc P() end\nconfig\n  TabWidth = 4\nendconfig\n";
    Unit unit = compile_file("a.si", source, {"-c"});
    EXPECT_EQ(unit.exitCode, 0) << unit.console;
    EXPECT_FALSE(unit.interfaceUnit);
    EXPECT_EQ(word_at(unit.area, 3927), 4);
    ASSERT_GT(unit.file.size(), 10u);
    EXPECT_EQ(unit.file[9], 0);
    EXPECT_EQ(compile_file("a.ui", source, {"-c"}).exitCode, 2);
}

TEST(ConfigBlock, EndOfFileInsideTheBlock) {
    Unit unit = compile_file("a.ui", "\nconfig\n  TabWidth = 4\n");
    EXPECT_NE(unit.console.find(diagnostic("Error", 326, 4, 1, "Unexpected end of file in 'config' started at (2,1)")),
              std::string::npos)
        << unit.console;
}

TEST(ConfigFile, InterfaceBeginsWithTheConfigurationArea) {
    // The '$' line supplies the text that follows the area, and each of the two empty procedures
    // compiles to a single RET.
    Unit unit = compile_file("a.ui", "$ description\nconfig\n  TabWidth = 4\nendconfig\nproc Main() end\nproc WhenLoaded() end\n");
    ASSERT_EQ(unit.exitCode, 0) << unit.console;
    // 4003 bytes of area, 11 bytes of "description" and two RET bytes.
    ASSERT_EQ(unit.file.size(), 4003u + 11u + 2u) << "the area, the text line, the code";
    std::vector<std::uint8_t> expected = default_with(3927, {4, 0});
    // In a compiled interface, the 34 bytes from offset 10 differ from the default area; they are
    // compared as a fixed pattern.
    std::vector<std::uint8_t> head = {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0};
    std::copy(head.begin(), head.end(), expected.begin() + 10);
    EXPECT_EQ(std::vector<std::uint8_t>(unit.file.begin(), unit.file.begin() + 4003), expected);
    EXPECT_EQ(std::string(unit.file.begin() + 4003, unit.file.begin() + 4014), "description");
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(unit.file, listing, error)) << error;
    EXPECT_NE(listing.find("kind: interface"), std::string::npos) << listing;
    EXPECT_NE(listing.find("code\n  0000  RET\n  0001  RET\n"), std::string::npos) << listing;
}

TEST(ConfigFile, AnEmptyInterfaceIsTheAreaAlone) {
    // With no text line and no procedures, the file is exactly the default area with kind 1.
    Unit unit = compile_file("a.ui", "config\nendconfig\n");
    EXPECT_EQ(unit.file, default_with(0, {}));
}

// What compiling the part of a setting call after its '(' gave, inside a procedure body.
struct Access {
    // The disassembled instructions, each line kept from its ninth character on.
    std::string ops;  // the instructions, joined by " | "
    std::string hex;  // the code bytes
    std::string console;
    // The result type from the compile call, left at -1 when the compile stops.
    int type = -1;
    // Set when a fatal diagnostic ended the compile with CompilerExit.
    bool stopped = false;
    // True when the access left the closing ')' as the current token, having consumed its
    // arguments and nothing more.
    bool atParenthesis = false;
};

// Compiles arguments and a closing ')' as the setting part of a call of a kind (system kinds in a .si source).
Access access(int kind, const std::string& arguments) {
    // Kinds from BK_QUERYINT to BK_TOGGLEINT are the numbered system forms, compiled from a .si
    // source through their own entry point.
    bool system = kind >= BK_QUERYINT && kind <= BK_TOGGLEINT;
    QuietCompiler q(true);
    TempDir dir;
    Compiler& c = q.c;
    code_init(c.code);
    Access result;
    std::int32_t start = 0;
    try {
        // The source text is the arguments followed by ')', matching the position just after the
        // call's '('.
        open_source(c.lex, dir.write(system ? "a.si" : "a.s", arguments + ")"), 0, 0, 0);
        // Reading the first token makes it current, as the access functions expect.
        next_token(c.lex);
        // Opening a code block and setting procedure context put the access inside a procedure
        // body; start then marks where its code begins.
        open_code_block(c, 0);
        c.parse.context = CONTEXT_PROCEDURE;
        start = c.code.size;
        result.type = system ? compile_system_config_access(c, kind) : compile_config_access(c, kind);
        result.atParenthesis = c.lex.current.code == TK_RPAREN;
    } catch (const CompilerExit&) {
        result.stopped = true;
    }
    const std::uint8_t* code = c.code.bytes.get() + start;
    auto size = static_cast<std::size_t>(c.code.size - start);
    std::istringstream lines(disassemble(code, size));
    // Each disassembly line is kept from its ninth character, and the lines are joined by " | ",
    // giving for example "LDLITBYTE 04 | SETVAR 9e".
    for (std::string line; std::getline(lines, line);) result.ops += (result.ops.empty() ? "" : " | ") + line.substr(8);
    // Bytes are written as lower-case pairs separated by spaces, for example "a6 05 a0 fa 00".
    for (std::size_t i = 0; i < size; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x", code[i]);
        result.hex += (i ? " " : "") + std::string(pair);
    }
    result.console = q.out;
    return result;
}

// An access compiled to instructions (or, for command numbers, to bytes) with its result type.
struct AccessCase {
    int kind;
    const char* arguments;
    // The expected code, as joined instructions or, when asBytes is set, as hex bytes.
    const char* code;
    bool asBytes;
    int type;
};

TEST(ConfigAccess, EachFormCompilesToItsInstructions) {
    // A query yields the variable's type (MouseEnabled reads as an integer, Insert as a boolean),
    // and a string query reads into a local and stores it there. Command-backed names such as
    // Attr, and the numbered system forms, are compared as raw bytes.
    const AccessCase cases[] = {
        {BK_QUERY, "TabWidth", "QUERYVAR 9e", false, T_INT},
        {BK_QUERY, "insert", "QUERYVAR 98", false, T_BOOL},
        {BK_QUERY, "Break", "QUERYVAR b5", false, T_BOOL},
        {BK_QUERY, "KbdPath", "ADDRLOCAL -0043 | PUSH | QUERYSTRVAR 0e | STSTR 41", false, T_STRING},
        {BK_QUERY, "Attr", "f9 03", true, T_INT},
        {BK_QUERY, "CaptureId", "fa b7", true, T_INT},
        {BK_QUERY, "BlockBegCol", "f9 0d", true, T_INT},
        {BK_QUERY, "StartupVideoMode", "fa c3", true, T_INT},
        {BK_QUERY, "UIFilename", "aa ff fe 9d fa ad", true, T_STRING},
        {BK_QUERY, "MouseEnabled", "QUERYVAR af", false, T_INT},
        {BK_SET, "TabWidth, 4", "LDLITBYTE 04 | SETVAR 9e", false, T_INT},
        {BK_SET, "Insert, 1", "LDONE | SETVAR 98", false, T_BOOL},
        {BK_SET, "KbdPath, \"ab\"", "LDLITSTR \"ab\" | SETSTRVAR 0e", false, T_STRING},
        {BK_SET, "Attr, 7", "a6 07 a0 f9 02", true, T_INT},
        {BK_SET, "StartupVideoMode, 3", "a6 03 a0 fa c2", true, T_INT},
        {BK_SET, "Cursor, 0", "LDZERO | SETVAR 95", false, T_BOOL},
        {BK_TOGGLE, "Insert", "TOGGLEVAR 98", false, T_BOOL},
        {BK_TOGGLE, "Break", "TOGGLEVAR b5", false, T_BOOL},
        {BK_QUERYINT, "5", "a6 05 a0 fa 00", true, T_INT},
        {BK_QUERYSTR, "5", "a6 05 a0 fa 01", true, T_STRING},
        {BK_SETINT, "5, 6", "a6 05 a0 a6 06 fa 02", true, T_INT},
        {BK_SETSTR, "5, \"ab\"", "a6 05 a0 ba 02 00 61 62 fa 03", true, T_STRING},
        {BK_TOGGLEINT, "5", "a6 05 a0 fa 04", true, T_INT},
    };
    for (const AccessCase& test : cases) {
        Access result = access(test.kind, test.arguments);
        EXPECT_EQ(test.asBytes ? result.hex : result.ops, test.code) << test.arguments;
        EXPECT_EQ(result.type, test.type) << test.arguments;
        // Every form must stop at ')' and print nothing.
        EXPECT_TRUE(result.atParenthesis && result.console.empty()) << test.arguments << result.console;
    }
}

TEST(ConfigAccess, UnusedVariablesWarnAndGiveAnEmptyValue) {
    // A row with a note compiles to the empty value of its type, or for Set only to its value
    // argument, plus a warning; the compile continues.
    const AccessCase cases[] = {
        {BK_QUERY, "EliminateSnow", "LDZERO", false, T_BOOL},
        {BK_QUERY, "PrintDevice", "LDLITSTR \"\"", false, T_STRING},
        {BK_SET, "MaxEMS, 4", "LDLITBYTE 04", false, T_INT},
        {BK_TOGGLE, "LeftHandedMouse", "LDZERO", false, T_BOOL},
    };
    for (const AccessCase& test : cases) {
        Access result = access(test.kind, test.arguments);
        EXPECT_EQ(result.ops, test.code) << test.arguments;
        EXPECT_EQ(result.type, test.type) << test.arguments;
        EXPECT_NE(result.console.find("not used in the Win32 version."), std::string::npos) << test.arguments;
        EXPECT_TRUE(result.atParenthesis && !result.stopped) << test.arguments;
    }
}

// An access that stops the compile, and its message.
struct RefusedCase {
    int kind;
    const char* arguments;
    std::string console;
};

TEST(ConfigAccess, ForbiddenAccessesStopTheCompile) {
    // Refusals are reported at (1,1), where the name begins, since the source starts with the
    // arguments. The missing ',' is at column 10, where the 4 stands. "Tab" is not a prefix match,
    // and BorderFlags is hidden in the non-system .s source.
    const RefusedCase cases[] = {
        {BK_TOGGLE, "TabWidth", diagnostic("Error", 301, 1, 1, "Cannot Toggle 'TabWidth'")},
        {BK_TOGGLE, "KbdPath", diagnostic("Error", 301, 1, 1, "Cannot Toggle 'KbdPath'")},
        {BK_SET, "BlockBegCol, 1", diagnostic("Error", 301, 1, 1, "Cannot Set 'BlockBegCol'")},
        {BK_SET, "MouseEnabled, 1", diagnostic("Error", 301, 1, 1, "Cannot Set 'MouseEnabled'")},
        {BK_SET, "UIFilename, \"x\"", diagnostic("Error", 301, 1, 1, "Cannot Set 'UIFilename'")},
        {BK_QUERY, "AltBlockAttr", diagnostic("Error", 301, 1, 1, "Cannot Query 'AltBlockAttr'")},
        {BK_SET, "TabWidth 4", diagnostic("Error", 336, 1, 10, "',' expected")},
        {BK_QUERY, "Tab", diagnostic("Error", 336, 1, 1, "configuration variable expected")},
        {BK_QUERY, "BorderFlags", diagnostic("Error", 336, 1, 1, "configuration variable expected")},
    };
    for (const RefusedCase& test : cases) {
        Access result = access(test.kind, test.arguments);
        // Each case must raise CompilerExit and print its diagnostic.
        EXPECT_TRUE(result.stopped) << test.arguments;
        EXPECT_NE(result.console.find(test.console), std::string::npos) << test.arguments << result.console;
    }
}

// cfgint or cfgstr of a name: the index it gives, or the internal error it reports.
struct IndexCase {
    bool stringNumber;
    const char* name;
    // The index expected when no error is expected.
    std::int32_t index;
    const char* error;
};

TEST(ConfigIndex, SlotIndicesAndStringNumbers) {
    // The cfgint index is the word slot's distance from 3611 in words: TabWidth at 3927 gives
    // (3927 - 3611) / 2 = 158, and StartupVideoMode at 3757 gives 73. cfgstr gives the string slot
    // number. A row of the wrong kind, or an unknown name, stops with an internal error.
    const IndexCase cases[] = {
        {false, "TabWidth", 158, nullptr},
        {false, "WinClipFormat", 0, nullptr},
        {false, "ThousandsSeparator", 194, nullptr},
        {false, "StartupVideoMode", 73, nullptr},
        {false, "BorderFlags", 192, nullptr},
        {true, "HelpFile", 0, nullptr},
        {true, "KbdPath", 14, nullptr},
        {true, "PrinterFontName", 24, nullptr},
        {true, "TabWidth", 0, "Invalid config string"},
        {true, "Attr", 0, "Invalid config string"},
        {false, "KbdPath", 0, "Invalid config type"},
        {false, "Attr", 0, "Invalid config type"},
        {false, "Nonsense", 0, "configuration variable expected"},
    };
    for (const IndexCase& test : cases) {
        QuietCompiler q(true);
        TempDir dir;
        std::int32_t index = -1;
        bool stopped = false;
        try {
            // A .si source is used so that system-only names such as BorderFlags are found; the
            // ')' after the name must remain the current token.
            open_source(q.c.lex, dir.write("a.si", std::string(test.name) + ")"), 0, 0, 0);
            next_token(q.c.lex);
            index = config_index_of(q.c, test.stringNumber);
            EXPECT_EQ(q.c.lex.current.code, TK_RPAREN) << test.name;
        } catch (const CompilerExit&) {
            stopped = true;
        }
        // Only the cases with an expected error may stop.
        EXPECT_EQ(stopped, test.error != nullptr) << test.name;
        if (test.error) {
            EXPECT_NE(q.out.find(test.error), std::string::npos) << test.name << q.out;
        } else {
            EXPECT_EQ(index, test.index) << test.name;
        }
    }
}

}  // namespace
