// Value functions and set constants: constant and run-time forms, iif's jumps, sizeof, system-source folding,
// the set builders and every diagnostic.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "codegen/codegen.h"
#include "compiler.h"
#include "support.h"
#include "parser/expressions.h"
#include "parser/procedures.h"
#include "parser/statements.h"
#include "parser/value_functions.h"
#include "parser/variables.h"
#include "symbols/symbols.h"
#include "tools/dump.h"


namespace {

using Compiled = BodyCompiled;
using Options = BodyOptions;

// Compiles global declarations and then the body of a procedure.
Compiled compile(const std::string& globals, const std::string& body, const Options& options = {}) {
    // Each call writes the text into a fresh temporary file and compiler, so cases never share
    // symbols or code.
    return compile_body(globals, body, options);
}

// A console line of an error at a line and column.
std::string error(int number, int line, int column, const std::string& text) {
    // Unlike diagnostic() in support.h, this always adds 2000, so it only matches error numbers
    // from 200 up, which covers every case here; 340 prints as 2340.
    std::string position = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    position.resize(12, ' ');
    return "Error   " + std::to_string(number + 2000) + " " + position + text + "\n";
}

// Globals every case may use: x, y, z at 0, 4, 8; s[10] at 12; t[20] at 24. The body is line 4.
constexpr const char* GLOBALS = "integer x, y, z\nstring s[10], t[20]";

// A body and the instructions it compiles to.
struct CodeCase {
    const char* body;
    const char* code;
};

// Runs a table of bodies against the instructions they compile to, without diagnostics.
template <std::size_t N>
void expect_codes(const CodeCase (&cases)[N], const Options& options = {}) {
    // Every case compiles on its own and must leave the console empty.
    for (const CodeCase& k : cases) {
        Compiled r = compile(GLOBALS, k.body, options);
        EXPECT_EQ(ops(r.listing), k.code) << k.body;
        EXPECT_EQ(r.console, "") << k.body;
    }
}

// A body and the console it gives.
struct ConsoleCase {
    const char* body;
    std::string console;
};

// Runs a table of bodies against their console output.
template <std::size_t N>
void expect_consoles(const ConsoleCase (&cases)[N], const Options& options = {}) {
    for (const ConsoleCase& k : cases) EXPECT_EQ(compile(GLOBALS, k.body, options).console, k.console) << k.body;
}

// The members of a set as ascending ranges, "97-99,101".
std::string members(const std::string& set) {
    // Bit n of the set is bit n % 8 of byte n / 8, and a run closes at the first absent bit.
    std::string out;
    for (int i = 0; i < static_cast<int>(set.size()) * 8;) {
        // The bound check stops a run at the set's last bit, 255 for 32 bytes.
        auto in = [&](int n) { return n < static_cast<int>(set.size()) * 8 && (set[n / 8] >> (n % 8) & 1); };
        if (!in(i)) {
            ++i;
            continue;
        }
        int first = i;
        while (in(i + 1)) ++i;
        out += (out.empty() ? "" : ",") + std::to_string(first) + (i > first ? "-" + std::to_string(i) : "");
        ++i;
    }
    return out;
}

// The listing of a 32-byte set constant whose bytes are none of them printable.
std::string set_literal(std::initializer_list<int> memberList) {
    unsigned char bytes[SET_SIZE] = {};
    // Member 97 sets bit 1 of byte 12, since 97 = 12 * 8 + 1.
    for (int member : memberList) bytes[member / 8] = static_cast<unsigned char>(bytes[member / 8] | 1 << (member % 8));
    std::string out = "LDLITSTR \"";
    // Every byte, zero included, is written as \x and two lower-case hex digits, the form the
    // listing gives these literals.
    for (unsigned char byte : bytes) out += "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 15];
    return out + "\"";
}

// abs of the lowest long stays negative, and asc takes only the first character. length(chr(y)) is
// 1 though y is known only at run time. chr of a constant stores one character, while two folded
// chrs become a literal string. keyname of a key constant gives its name, or the character itself
// for <b>. Colours 0x84 and 0xbf load with LDLITINT, smaller values with LDLITBYTE, and a set's
// length is always 0x20.
TEST(ValueFunctions, ConstantArgumentsFold) {
    const CodeCase cases[] = {
        {"x = abs(-5)", "LDLITBYTE 05 | STGLOBALB 0000 | RET"},
        {"x = abs(7 - 2)", "LDLITBYTE 05 | STGLOBALB 0000 | RET"},
        {"x = abs(-2147483647 - 1)", "LDLITLONG -80000000 | STGLOBALB 0000 | RET"},
        {"x = asc(\"A\")", "LDLITBYTE 41 | STGLOBALB 0000 | RET"},
        {"x = asc(\"Bc\")", "LDLITBYTE 42 | STGLOBALB 0000 | RET"},
        {"s = chr(65)", "ADDRGLOBAL 000c | PUSH | LDLITBYTE 41 | STCHAR 0a | RET"},
        {"s = chr(64) + chr(65)", "ADDRGLOBAL 000c | PUSH | LDLITSTR \"@A\" | STSTR 0a | RET"},
        {"x = length(\"abc\")", "LDLITBYTE 03 | STGLOBALB 0000 | RET"},
        {"x = length(\"\")", "LDZERO | STGLOBALB 0000 | RET"},
        {"x = length(chr(y))", "LDONE | STGLOBALB 0000 | RET"},
        {"x = length(\"ab\" + \"cd\")", "LDLITBYTE 04 | STGLOBALB 0000 | RET"},
        {"s = keyname(<Ctrl K>)", "ADDRGLOBAL 000c | PUSH | LDLITSTR \"Ctrl K\" | STSTR 0a | RET"},
        {"s = keyname(<Alt F1> + 0)", "ADDRGLOBAL 000c | PUSH | LDLITSTR \"Alt F1\" | STSTR 0a | RET"},
        {"s = keyname(<b>)", "ADDRGLOBAL 000c | PUSH | LDLITBYTE 62 | STCHAR 0a | RET"},
        {"x = color(bright white on blue)", "LDLITBYTE 1f | STGLOBALB 0000 | RET"},
        {"x = color(BLACK)", "LDZERO | STGLOBALB 0000 | RET"},
        {"x = color(blink red)", "LDLITINT 0084 | STGLOBALB 0000 | RET"},
        {"x = color(intense bright yellow on cyan) + 1", "LDLITINT 00bf | STGLOBALB 0000 | RET"},
        {"x = length(chrset(\"a\"))", "LDLITBYTE 20 | STGLOBALB 0000 | RET"},
        {"x = length(tabset(\"\"))", "LDLITBYTE 20 | STGLOBALB 0000 | RET"},
    };
    expect_codes(cases);
}

// 'and' compiles to a short jump over its right side followed by TOBOOL. asc(s) reads the byte two
// past the string's address, and asc(chr(y)) cancels to y alone. max(1, 2) is not folded. str and
// keyname reserve a 0x101-byte frame for their temporary result and chrset a 0x22-byte one, and
// str pushes a base of 0 when none is given.
TEST(ValueFunctions, RunTimeArgumentsCompileToCode) {
    const CodeCase cases[] = {
        {"x = abs(y)", "LDGLOBALB 0004 | ABS | STGLOBALB 0000 | RET"},
        {"x = abs(y and z)", "LDGLOBALB 0004 | JFS -> 0006 | LDGLOBALB 0008 | TOBOOL | ABS | STGLOBALB 0000 | RET"},
        {"x = asc(s)", "ADDRGLOBAL 000c | INC | INC | LDBYTE | STGLOBALB 0000 | RET"},
        {"x = asc(chr(y))", "LDGLOBALB 0004 | STGLOBALB 0000 | RET"},
        {"s = chr(y)", "ADDRGLOBAL 000c | PUSH | LDGLOBALB 0004 | STCHAR 0a | RET"},
        {"x = length(s)", "ADDRGLOBAL 000c | STRLEN | STGLOBALB 0000 | RET"},
        {"x = length(t[y])", "FRAME 0016 | ADDRGLOBAL 0018 | PUSH | LDGLOBALB 0004 | PUSH | PUSHONE | ADDRLOCAL -0016 | SUBSTR 14 | STRLEN | STGLOBALB 0000 | RET"},
        {"x = max(y, 3)", "LDGLOBALB 0004 | PUSH | LDLITBYTE 03 | MAX | STGLOBALB 0000 | RET"},
        {"x = min(0, y)", "PUSHZERO | LDGLOBALB 0004 | MIN | STGLOBALB 0000 | RET"},
        {"x = max(1, 2)", "PUSHONE | LDLITBYTE 02 | MAX | STGLOBALB 0000 | RET"},
        {"s = str(y)",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRLOCAL -0101 | PUSH | LDGLOBALB 0004 | PUSHLONG | LDZERO | PUSHINT | Str | STSTR 0a | RET"},
        {"s = str(5, 16)",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRLOCAL -0101 | PUSH | LDLITBYTE 05 | PUSHLONG | LDLITBYTE 10 | PUSHINT | Str | STSTR 0a | RET"},
        {"s = str(y) + \"x\"",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRLOCAL -0101 | PUSH | LDGLOBALB 0004 | PUSHLONG | LDZERO | PUSHINT | Str | PUSH | "
         "LDLITBYTE 78 | APPENDCHAR ff | STSTR 0a | RET"},
        {"s = keyname(y)",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | LDGLOBALB 0004 | PUSHINT | ADDRLOCAL -0101 | PUSH | KeyName | STSTR 0a | RET"},
        {"s = chrset(t)",
         "FRAME 0022 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | ADDRLOCAL -0022 | SWAP | PUSHSTR | ChrSet | STSTR 0a | RET"},
        {"s = chrset(chr(y))",
         "FRAME 0025 | ADDRGLOBAL 000c | PUSH | LDGLOBALB 0004 | PUSH | ADDRLOCAL -0003 | SWAP | STCHAR 01 | PUSH | ADDRLOCAL -0025 | SWAP | "
         "PUSHSTR | ChrSet | STSTR 0a | RET"},
    };
    expect_codes(cases);
}

// Each set is loaded as a 32-byte literal string: chrset's members are character codes, and
// tabset's are the tab positions.
TEST(ValueFunctions, SetConstantsAreThirtyTwoByteStrings) {
    Compiled r = compile(GLOBALS, "s = chrset(\"a-c\")\ns = tabset(\"1 9 17\")");
    EXPECT_EQ(ops(r.listing), "ADDRGLOBAL 000c | PUSH | " + set_literal({97, 98, 99}) + " | STSTR 0a | ADDRGLOBAL 000c | PUSH | " +
                                  set_literal({1, 9, 17}) + " | STSTR 0a | RET");
    EXPECT_EQ(r.console, "");
}

// JFS on the condition goes to the second value, the first value ends with JMPS past it, and both
// paths meet at the store. In the first case JFS at 0002 goes to 0007 and JMPS at 0005 goes to
// 0009. 'not y' flips the jump to JTS instead of emitting code, an 'and' inside a value keeps its
// own jump ending at TOBOOL, and a bare iif statement still evaluates the chosen value.
TEST(ValueFunctions, IifJumpsAroundTheTwoValues) {
    struct Case {
        const char* body;
        const char* listing;
    };
    const Case cases[] = {
        {"x = iif(y, 1, z)", "0000 LDGLOBALB 0004\n0002 JFS -> 0007\n0004 LDONE\n0005 JMPS -> 0009\n0007 LDGLOBALB 0008\n0009 STGLOBALB 0000\n000b RET\n"},
        {"x = iif(not y, 5, 6)",
         "0000 LDGLOBALB 0004\n0002 JTS -> 0008\n0004 LDLITBYTE 05\n0006 JMPS -> 000a\n0008 LDLITBYTE 06\n000a STGLOBALB 0000\n000c RET\n"},
        {"s = iif(y, \"a\", t)",
         "0000 ADDRGLOBAL 000c\n0003 PUSH\n0004 LDGLOBALB 0004\n0006 JFS -> 000e\n0008 LDLITSTR \"a\"\n000c JMPS -> 0011\n"
         "000e ADDRGLOBAL 0018\n0011 STSTR 0a\n0013 RET\n"},
        {"x = iif(y, z and y, 2)",
         "0000 LDGLOBALB 0004\n0002 JFS -> 000d\n0004 LDGLOBALB 0008\n0006 JFS -> 000a\n0008 LDGLOBALB 0004\n000a TOBOOL\n"
         "000b JMPS -> 000f\n000d LDLITBYTE 02\n000f STGLOBALB 0000\n0011 RET\n"},
        {"x = iif(y, z, 0) + z",
         "0000 LDGLOBALB 0004\n0002 JFS -> 0008\n0004 LDGLOBALB 0008\n0006 JMPS -> 0009\n0008 LDZERO\n0009 PUSH\n000a LDGLOBALB 0008\n"
         "000c ADD\n000d STGLOBALB 0000\n000f RET\n"},
        {"iif(y < 2, x, y)",
         "0000 LDGLOBALB 0004\n0002 PUSH\n0003 LDLITBYTE 02\n0005 ILT\n0006 JFS -> 000c\n0008 LDGLOBALB 0000\n000a JMPS -> 000e\n"
         "000c LDGLOBALB 0004\n000e RET\n"},
    };
    for (const Case& k : cases) {
        Compiled r = compile(GLOBALS, k.body);
        EXPECT_EQ(r.listing, k.listing) << k.body;
        EXPECT_EQ(r.console, "") << k.body;
    }
}

// sizeof gives a declared size as a constant, folding s's 10 and t's 20 + 1 to 0x15. A T_VARSTR
// parameter's size is loaded from the frame at run time, and menu M gives 5.
TEST(ValueFunctions, SizeofGivesDeclaredSizesWithoutMarkingUse) {
    const CodeCase cases[] = {
        {"x = sizeof(s)", "LDLITBYTE 0a | STGLOBALB 0000 | RET"},
        {"x = sizeof(t) + 1", "LDLITBYTE 15 | STGLOBALB 0000 | RET"},
        {"x = sizeof(w)", "LDLOCALB 14 | STGLOBALB 0000 | RET"},
        {"x = sizeof(M)", "LDLITBYTE 05 | STGLOBALB 0000 | RET"},
    };
    // prepare runs after the globals and before the body, so M is declared at the current end of
    // the code, where its bytes are then emitted.
    auto menuOfFiveItems = [](Compiler& c) {
        Symbol* menu = sym_declare(c.syms, "M", c.syms.global, DECLARE_GLOBAL, {0, 1, 1}, false);
        menu->kind = SYM_MENU;
        menu->offset = c.code.size;
        emit_bytes(c.code, std::string_view("\xF7\x10\x01\x05", 4));
    };
    expect_codes(cases, Options{T_NONE, false, {{"w", T_VARSTR, 24}}, menuOfFiveItems});
    // Since sizeof does not mark use, local l still draws note 1, and in the next case i draws
    // note 2 though sizeof(i) named it. An integer's size is error 222, reported at column 22,
    // where i stands inside the parentheses.
    Compiled r = compile(GLOBALS, "string l[80] x = sizeof(l)");
    EXPECT_EQ(ops(r.listing), "FRAME 0052 | INITSTR -0052 | LDLITBYTE 50 | STGLOBALB 0000 | RET");
    EXPECT_EQ(r.console, "Note    0001  (4,8)      'l' declared but never used\n");
    r = compile(GLOBALS, "integer i x = sizeof(i) i = 1");
    EXPECT_EQ(r.console, error(222, 4, 22, "Size of 'i' not known") + "Note    0002  (4,9)      'i' is assigned a value but never used\n");
}

// With system set the body file ends in .si, and str folds when its base is constant: -1 in base 2
// is 32 ones, so its length is 0x20. A base held in a variable, or base 37, keeps the run-time
// call. cfgint and cfgstr turn a config name into a constant, and sizeof of integer array a[7] is
// 7.
TEST(ValueFunctions, SystemSourcesFoldStrAndReadConfigIndexes) {
    const CodeCase cases[] = {
        {"s = str(255, 16)", "ADDRGLOBAL 000c | PUSH | LDLITSTR \"ff\" | STSTR 0a | RET"},
        {"s = str(-5)", "ADDRGLOBAL 000c | PUSH | LDLITSTR \"-5\" | STSTR 0a | RET"},
        {"x = length(str(-1, 2))", "LDLITBYTE 20 | STGLOBALB 0000 | RET"},
        {"s = str(7, y)",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRLOCAL -0101 | PUSH | LDLITBYTE 07 | PUSHLONG | LDGLOBALB 0004 | PUSHINT | Str | STSTR 0a | RET"},
        {"s = str(7, 37)",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRLOCAL -0101 | PUSH | LDLITBYTE 07 | PUSHLONG | LDLITBYTE 25 | PUSHINT | Str | STSTR 0a | RET"},
        {"x = cfgint(TabWidth)", "LDLITINT 009e | STGLOBALB 0000 | RET"},
        {"x = cfgint(StartupVideoMode)", "LDLITBYTE 49 | STGLOBALB 0000 | RET"},
        {"x = cfgstr(wordset)", "LDLITBYTE 11 | STGLOBALB 0000 | RET"},
    };
    expect_codes(cases, Options{T_NONE, true, {}, nullptr});
    Compiled r = compile("integer x, a[7]", "x = sizeof(a)", Options{T_NONE, true, {}, nullptr});
    EXPECT_EQ(ops(r.listing), "LDLITBYTE 07 | STGLOBALB 0000 | RET");
}

TEST(ValueFunctions, DiagnosticsAtTheirPositions) {
    const ConsoleCase cases[] = {
        {"x = chr(300)", error(340, 4, 9, "constant out of range")},
        {"x = chr(-1)", error(340, 4, 9, "constant out of range")},
        {"x = asc(\"\")", error(333, 4, 9, "syntax error")},
        {"x = asc(y)", error(302, 4, 9, "type mismatch error")},
        {"x = length(3)", error(302, 4, 12, "type mismatch error")},
        {"x = abs(s)", error(336, 4, 9, "numeric expression expected")},
        {"s = keyname(s)", error(336, 4, 13, "numeric expression expected")},
        {"s = str(\"1\")", error(336, 4, 9, "numeric expression expected")},
        {"x = iif(y, 1, s)", error(302, 4, 15, "type mismatch error")},
        {"x = iif(s, 1, 2)", error(336, 4, 9, "numeric expression expected")},
        {"x = max(y 3)", error(336, 4, 11, "',' expected")},
        {"x = abs y", error(336, 4, 9, "'(' expected")},
        {"x = min(y, 2", error(336, 5, 1, "')' expected")},
        {"x = color(bright purple)", error(335, 4, 18, "Undefined symbol 'purple' encountered")},
        {"L: x = sizeof(L)", error(336, 4, 15, "Variable or Menu identifier expected")},
        {"x = sizeof(3)", error(336, 4, 12, "Variable or Menu identifier expected")},
        {"x = cfgint(TabWidth)", error(204, 4, 5, "Unknown operand 'cfgint'") + error(333, 4, 5, "syntax error")},
    };
    expect_consoles(cases);
}

// 'MainMenu' appears in its vocabulary spelling though the source wrote 'mainmenu', and a
// T_STRPARAM parameter's size is not known either.
TEST(ValueFunctions, ErrorsThatLetTheCompileGoOn) {
    const ConsoleCase cases[] = {
        {"s = chrset(\"\\x4\")", error(206, 4, 12, "Invalid Character Set")},
        {"s = chrset(\"c-a\")", error(206, 4, 12, "Invalid Character Set")},
        {"s = chrset(\"ab\\\")", error(206, 4, 12, "Invalid Character Set")},
        {"s = chrset(\"\\d25\")", error(206, 4, 12, "Invalid Character Set")},
        {"s = tabset(\"0\")", error(206, 4, 12, "Invalid Tab Set")},
        {"s = tabset(\"1,2\")", error(206, 4, 12, "Invalid Tab Set")},
        {"s = tabset(t)", error(212, 4, 12, "constant string required")},
        {"x = iif(y = 2, 1, 2)", error(226, 4, 9, "Comparison required in expression")},
        {"x = sizeof(q)", error(221, 4, 12, "'q' not yet declared")},
        {"x = sizeof(mainmenu)", error(221, 4, 12, "'MainMenu' not yet declared")},
        {"x = sizeof(y)", error(222, 4, 12, "Size of 'y' not known")},
        {"x = sizeof(p)", error(222, 4, 12, "Size of 'p' not known")},
    };
    expect_consoles(cases, Options{T_NONE, false, {{"p", T_STRPARAM, 12}}, nullptr});
    // A faulty set keeps the members added before the fault, so each comparison folds to true: '2
    // x 3' keeps 2, 'a-c\x' keeps a to c, and a non-constant tabset gives the empty set.
    const CodeCase partial[] = {
        {"x = tabset(\"2 x 3\") == tabset(\"2\")", "LDONE | STGLOBALB 0000 | RET"},
        {"x = chrset(\"a-c\\x\") == chrset(\"abc\")", "LDONE | STGLOBALB 0000 | RET"},
        {"x = tabset(t) == tabset(\"\")", "LDONE | STGLOBALB 0000 | RET"},
    };
    for (const CodeCase& k : partial) EXPECT_EQ(ops(compile(GLOBALS, k.body).listing), k.code) << k.body << ": the set built before the fault";
}

// A '-' first or last is literal, and '--a' is the range from '-' to 'a'. A leading '~'
// complements the set. \x takes two hex digits, \d three decimal and \o three octal, and \a \B \t
// \n \v \f \R together give 7 to 13. Any other escaped character stands for itself. On failure the
// set keeps what was added before the fault, '~b\x' already complemented, and it is always 32
// bytes.
TEST(ValueSets, CharacterSetTexts) {
    struct Case {
        const char* text;
        bool valid;
        const char* members;
    };
    const Case cases[] = {
        {"", true, ""},
        {"a-c", true, "97-99"},
        {"cab", true, "97-99"},
        {"a-", true, "45,97"},
        {"-a", true, "45,97"},
        {"a--", false, ""},
        {"--a", true, "45-97"},
        {"~", true, "0-255"},
        {"~\\x41", true, "0-64,66-255"},
        {"~a-z_", true, "0-94,96,123-255"},
        {"\\x41-\\X43", true, "65-67"},
        {"\\d065\\o101\\D009", true, "9,65"},
        {"\\a\\B\\t\\n\\v\\f\\R", true, "7-13"},
        {"\\q\\\\\\-", true, "45,92,113"},
        {"\\xff", true, "255"},
        {"\\x4", false, ""},
        {"\\x4g", false, ""},
        {"\\d25", false, ""},
        {"\\d256", false, ""},
        {"\\o8", false, ""},
        {"\\o400", false, ""},
        {"c-a", false, ""},
        {"a-c\\", false, "97-99"},
        {"xa-\\", false, "120"},
        {"~b\\x", false, "0-97,99-255"},
    };
    for (const Case& k : cases) {
        std::string set;
        EXPECT_EQ(character_set(k.text, set), k.valid) << k.text;
        EXPECT_EQ(set.size(), SET_SIZE) << k.text;
        EXPECT_EQ(members(set), k.members) << k.text;
    }
}

// Numbers 1 to 255 are separated by blanks, and leading zeros are allowed. A number enters the set
// only once a blank or the end follows it, so '3 x' keeps 3 while '5\t6' keeps nothing.
TEST(ValueSets, TabSetTexts) {
    struct Case {
        const char* text;
        bool valid;
        const char* members;
    };
    const Case cases[] = {
        {"", true, ""},
        {"1 9 17", true, "1,9,17"},
        {"  255  4 ", true, "4,255"},
        {"0009", true, "9"},
        {"0", false, ""},
        {"256", false, ""},
        {"99999999999", false, ""},
        {"1,2", false, ""},
        {"3 x", false, "3"},
        {"5\t6", false, ""},
        {"-1", false, ""},
    };
    for (const Case& k : cases) {
        std::string set;
        EXPECT_EQ(tab_set(k.text, set), k.valid) << k.text;
        EXPECT_EQ(set.size(), SET_SIZE) << k.text;
        EXPECT_EQ(members(set), k.members) << k.text;
    }
}

// Decimal keeps a sign, while other bases show the 32-bit pattern, so -1 in base 16 is ffffffff.
// Digits are lower case, up to z for 35 in base 36.
TEST(ValueSets, NumberTexts) {
    struct Case {
        std::int32_t value;
        int base;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "0"},          {-5, 10, "-5"},   {-2147483647 - 1, 10, "-2147483648"},
        {255, 16, "ff"},       {-1, 16, "ffffffff"}, {5, 2, "101"},
        {35, 36, "z"},         {64, 8, "100"},   {0, 2, "0"},
    };
    for (const Case& k : cases) EXPECT_EQ(number_text(k.value, k.base), k.text) << k.value << " in base " << k.base;
}

}  // namespace
