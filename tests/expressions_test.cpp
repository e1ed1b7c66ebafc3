// Expressions: operators and precedence, folding, peepholes, strings and temporaries, membership, diagnostics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "codegen/codegen.h"
#include "compiler.h"
#include "support.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "parser/expressions.h"
#include "parser/procedures.h"
#include "parser/statements.h"
#include "parser/variables.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"
#include "tools/dump.h"

namespace fs = std::filesystem;

namespace {

using Compiled = BodyCompiled;
using Param = BodyParam;

// Compiles global declarations and then a procedure body with parameters in its scope.
Compiled compile(const std::string& globals, const std::string& body, std::initializer_list<Param> params = {}) {
    // Only the parameters are set; every other option keeps the BodyOptions defaults.
    BodyOptions options;
    options.params = params;
    return compile_body(globals, body, options);
}

// Globals every case may use: x, y, z at 0, 4, 8; s[10] at 12; t[20] at 24.
constexpr const char* GLOBALS = "integer x, y, z\nstring s[10], t[20]";

// A source snippet and the code it compiles to.
struct CodeCase {
    // Statements compiled after GLOBALS inside one procedure; several statements may share one
    // body.
    const char* body;
    // The expected instructions as ops() renders a listing: opcodes and operands joined by " | ",
    // without addresses, ending with the procedure's RET.
    const char* code;
};

// Runs a table of bodies against the instructions they compile to, without diagnostics.
template <std::size_t N>
void expect_codes(const CodeCase (&cases)[N]) {
    // Each body is compiled from scratch, so frames and temporaries start over. Requiring an empty
    // console also rules out warnings.
    for (const CodeCase& k : cases) {
        Compiled r = compile(GLOBALS, k.body);
        EXPECT_EQ(ops(r.listing), k.code) << k.body;
        EXPECT_EQ(r.console, "") << k.body;
    }
}

// The cases fix these rules. Division truncates toward zero (-7 / 2 is -3), and mod takes the
// dividend's sign (-7 mod 2 is -1, 7 mod -2 is 1). Shift counts wrap at 32, so 1 shl 33 and 1 shl
// 32 give 1, and -8 shr 1 is -4, so shr keeps the sign. Sums wrap in 32 bits: 2147483647 + 1 and 1
// shl 31 both give -80000000. Strings compare bytewise unsigned, so "\xe9" is above "a".
TEST(ExprFolding, ConstantsFoldWithLeftAssociationAndPrecedence) {
    // The folded value gets the smallest load that holds it. LDZERO and LDONE cover 0 and 1,
    // LDLITBYTE covers values such as -03 and 0b, and LDLITLONG is used once the value needs 32
    // bits.
    const CodeCase cases[] = {
        {"x = 1 + 2 * 3", "LDLITBYTE 07 | STGLOBALB 0000 | RET"},
        {"x = (1 + 2) * 3", "LDLITBYTE 09 | STGLOBALB 0000 | RET"},
        {"x = 10 - 4 - 3", "LDLITBYTE 03 | STGLOBALB 0000 | RET"},
        {"x = 100 / 10 / 5", "LDLITBYTE 02 | STGLOBALB 0000 | RET"},
        {"x = -7 / 2", "LDLITBYTE -03 | STGLOBALB 0000 | RET"},
        {"x = -7 mod 2", "LDLITBYTE -01 | STGLOBALB 0000 | RET"},
        {"x = 7 mod -2", "LDONE | STGLOBALB 0000 | RET"},
        {"x = 1 shl 33", "LDONE | STGLOBALB 0000 | RET"},
        {"x = 1 shl 32", "LDONE | STGLOBALB 0000 | RET"},
        {"x = 1 shl 31", "LDLITLONG -80000000 | STGLOBALB 0000 | RET"},
        {"x = -8 shr 1", "LDLITBYTE -04 | STGLOBALB 0000 | RET"},
        {"x = 2147483647 + 1", "LDLITLONG -80000000 | STGLOBALB 0000 | RET"},
        {"x = 6 & 3 | 8 ^ 1", "LDLITBYTE 0b | STGLOBALB 0000 | RET"},
        {"x = 3 < 4 == 1", "LDONE | STGLOBALB 0000 | RET"},
        {"x = 2 and 3", "LDONE | STGLOBALB 0000 | RET"},
        {"x = 0 or 0", "LDZERO | STGLOBALB 0000 | RET"},
        {"x = ~5", "LDLITBYTE -06 | STGLOBALB 0000 | RET"},
        {"x = not 7", "LDZERO | STGLOBALB 0000 | RET"},
        {"x = - -3", "LDLITBYTE 03 | STGLOBALB 0000 | RET"},
        {"x = \"ab\" < \"b\"", "LDONE | STGLOBALB 0000 | RET"},
        {"x = \"ab\" < \"a\"", "LDZERO | STGLOBALB 0000 | RET"},
        {"x = \"\xe9\" > \"a\"", "LDONE | STGLOBALB 0000 | RET"},
    };
    expect_codes(cases);
}

TEST(ExprFolding, DivisionByZeroWarnsAndGivesZero) {
    for (const char* body : {"x = 7 / 0", "x = 7 mod 0"}) {
        Compiled r = compile(GLOBALS, body);
        EXPECT_EQ(ops(r.listing), "LDZERO | STGLOBALB 0000 | RET") << body;
        EXPECT_EQ(r.console, diagnostic("Warning", 103, 4, 7, "Division by zero")) << body;
    }
}

// Only a constant on the right is simplified. y + 1 and y - 1 become INC and DEC, and adding or
// subtracting 0 vanishes, but 0 + y still pushes a zero. Double ~ and double - cancel and unary +
// does nothing, while not not y is kept because it turns y into 0 or 1.
TEST(ExprPeephole, ConstantOperandsShrinkTheCode) {
    const CodeCase cases[] = {
        {"x = y + 1", "LDGLOBALB 0004 | INC | STGLOBALB 0000 | RET"},
        {"x = y - 1", "LDGLOBALB 0004 | DEC | STGLOBALB 0000 | RET"},
        {"x = y + 0", "LDGLOBALB 0004 | STGLOBALB 0000 | RET"},
        {"x = y - 0", "LDGLOBALB 0004 | STGLOBALB 0000 | RET"},
        {"x = y + 2", "LDGLOBALB 0004 | PUSH | LDLITBYTE 02 | ADD | STGLOBALB 0000 | RET"},
        {"x = 0 + y", "PUSHZERO | LDGLOBALB 0004 | ADD | STGLOBALB 0000 | RET"},
        {"x = y == 0", "LDGLOBALB 0004 | NOT | STGLOBALB 0000 | RET"},
        {"x = y <> 0", "LDGLOBALB 0004 | STGLOBALB 0000 | RET"},
        {"x = y <> 1", "LDGLOBALB 0004 | PUSH | LDONE | INE | STGLOBALB 0000 | RET"},
        {"x = ~~y", "LDGLOBALB 0004 | STGLOBALB 0000 | RET"},
        {"x = - -y", "LDGLOBALB 0004 | STGLOBALB 0000 | RET"},
        {"x = -~y", "LDGLOBALB 0004 | BITNOT | NEG | STGLOBALB 0000 | RET"},
        {"x = not not y", "LDGLOBALB 0004 | NOT | NOT | STGLOBALB 0000 | RET"},
        {"x = +y", "LDGLOBALB 0004 | STGLOBALB 0000 | RET"},
    };
    expect_codes(cases);
}

// Each binary operator loads its left side, PUSHes it, computes the right side and applies the
// opcode. The orders show that * binds tighter than +, comparisons tighter than ==, and & tighter
// than |. Shl binds looser than +, so y shl 2 + z shifts by 2 + z.
TEST(ExprOperators, LevelsAndOpcodes) {
    const CodeCase cases[] = {
        {"x = y + z * 2", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | PUSH | LDLITBYTE 02 | MUL | ADD | STGLOBALB 0000 | RET"},
        {"x = y - z - 2", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | SUB | PUSH | LDLITBYTE 02 | SUB | STGLOBALB 0000 | RET"},
        {"x = y / z mod 3", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | DIV | PUSH | LDLITBYTE 03 | MOD | STGLOBALB 0000 | RET"},
        {"x = y shl 2 + z", "LDGLOBALB 0004 | PUSH | LDLITBYTE 02 | PUSH | LDGLOBALB 0008 | ADD | SHL | STGLOBALB 0000 | RET"},
        {"x = y shr z", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | SHR | STGLOBALB 0000 | RET"},
        {"x = y < z == y > z", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | ILT | PUSH | LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | IGT | IEQ | STGLOBALB 0000 | RET"},
        {"x = y <= z", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | ILE | STGLOBALB 0000 | RET"},
        {"x = y >= z", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | IGE | STGLOBALB 0000 | RET"},
        {"x = y & z ^ 1 | 2", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | BITAND | PUSH | LDONE | BITXOR | PUSH | LDLITBYTE 02 | BITOR | STGLOBALB 0000 | RET"},
        {"x = y | z & 1", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | PUSH | LDONE | BITAND | BITOR | STGLOBALB 0000 | RET"},
        {"x = y * (z + 1)", "LDGLOBALB 0004 | PUSH | LDGLOBALB 0008 | INC | MUL | STGLOBALB 0000 | RET"},
    };
    expect_codes(cases);
}

// JFS and JTS jump with the left value still loaded. After and, TOBOOL turns whichever value
// remains into 0 or 1, so (y and z) + 2 adds 2 to a boolean. The or of two comparisons, which
// already give 0 or 1, is stored directly, and 1 < 0 folds to LDZERO.
TEST(ExprLogical, AndOrJumpAndPendingValuesAreMadeBoolean) {
    struct Case {
        const char* body;
        const char* listing;
    };
    const Case cases[] = {
        {"x = y and z", "0000 LDGLOBALB 0004\n0002 JFS -> 0006\n0004 LDGLOBALB 0008\n0006 TOBOOL\n0007 STGLOBALB 0000\n0009 RET\n"},
        {"x = y < 1 or z < 2",
         "0000 LDGLOBALB 0004\n0002 PUSH\n0003 LDONE\n0004 ILT\n0005 JTS -> 000d\n0007 LDGLOBALB 0008\n0009 PUSH\n"
         "000a LDLITBYTE 02\n000c ILT\n000d STGLOBALB 0000\n000f RET\n"},
        {"x = (y and z) + 2",
         "0000 LDGLOBALB 0004\n0002 JFS -> 0006\n0004 LDGLOBALB 0008\n0006 TOBOOL\n0007 PUSH\n0008 LDLITBYTE 02\n000a ADD\n"
         "000b STGLOBALB 0000\n000d RET\n"},
        {"x = y and 1 < 0", "0000 LDGLOBALB 0004\n0002 JFS -> 0005\n0004 LDZERO\n0005 TOBOOL\n0006 STGLOBALB 0000\n0008 RET\n"},
    };
    for (const Case& k : cases) {
        Compiled r = compile(GLOBALS, k.body);
        EXPECT_EQ(r.listing, k.listing) << k.body;
        EXPECT_EQ(r.console, "") << k.body;
    }
}

// y is copied once into the 4-byte frame slot -04, and each item reloads it from there. A match
// with 1 jumps to the store with 1 in hand. The range 3..5 is tested as not (y < 3) and then not
// (5 < y), and a failing lower bound jumps straight to the store holding 0.
TEST(ExprMembership, ItemsAndRangesTestTheSavedValue) {
    Compiled r = compile(GLOBALS, "x = y in 1, 3..5");
    EXPECT_EQ(r.listing,
              "0000 FRAME 0004\n0003 LDGLOBALB 0004\n0005 STLOCALB -04\n0007 PUSH\n0008 LDONE\n0009 IEQ\n000a JTS -> 001c\n"
              "000c LDLOCALB -04\n000e PUSH\n000f LDLITBYTE 03\n0011 ILT\n0012 NOT\n0013 JFS -> 001c\n0015 LDLITBYTE 05\n"
              "0017 PUSH\n0018 LDLOCALB -04\n001a ILT\n001b NOT\n001c STGLOBALB 0000\n001e RET\n");
    EXPECT_EQ(r.console, "");
}


// Constant pieces are joined at compile time, as in "abcde". Otherwise the first operand is copied
// with STSTR ff into a 0101-byte frame temporary and the rest are appended: a one-character
// constant by APPENDCHAR, anything else by APPEND. Only the final STSTR 0a copies into s, ten
// being its declared size. (t + s) + t needs a second temporary, hence FRAME 0202, while a plain s
// = t uses none.
TEST(ExprStrings, ConcatenationUsesOneTemporaryAndJoinsConstants) {
    const CodeCase cases[] = {
        {"s = \"ab\" + \"cd\" + \"e\"", "ADDRGLOBAL 000c | PUSH | LDLITSTR \"abcde\" | STSTR 0a | RET"},
        {"s = t + \"x\"",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | ADDRLOCAL -0101 | SWAP | STSTR ff | PUSH | "
         "LDLITBYTE 78 | APPENDCHAR ff | STSTR 0a | RET"},
        {"s = t + \"xy\" + t",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | ADDRLOCAL -0101 | SWAP | STSTR ff | PUSH | "
         "LDLITSTR \"xy\" | APPEND ff | PUSH | ADDRGLOBAL 0018 | APPEND ff | STSTR 0a | RET"},
        {"s = \"a\" + t",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | LDLITBYTE 61 | PUSH | ADDRLOCAL -0101 | SWAP | STCHAR ff | PUSH | "
         "ADDRGLOBAL 0018 | APPEND ff | STSTR 0a | RET"},
        {"s = (t + s) + t",
         "FRAME 0202 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | ADDRLOCAL -0101 | SWAP | STSTR ff | PUSH | "
         "ADDRGLOBAL 000c | APPEND ff | PUSH | ADDRLOCAL -0202 | SWAP | STSTR ff | PUSH | ADDRGLOBAL 0018 | APPEND ff | "
         "STSTR 0a | RET"},
        {"s = t s = t + t",
         "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | STSTR 0a | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | "
         "ADDRLOCAL -0101 | SWAP | STSTR ff | PUSH | ADDRGLOBAL 0018 | APPEND ff | STSTR 0a | RET"},
    };
    expect_codes(cases);
}

// In the first body each statement needs one temporary, yet the frame stays 0101, so a statement's
// temporaries are released when it ends. In the second body the 4-byte slot of in is reused and
// not added on top of 0101.
TEST(ExprStrings, TemporariesAreFreedPerStatementAndRaiseTheFrame) {
    Compiled r = compile(GLOBALS, "s = t + t\ns = t + t + t");
    EXPECT_EQ(r.listing.substr(0, 16), "0000 FRAME 0101\n");
    EXPECT_EQ(r.console, "");
    r = compile(GLOBALS, "x = y in 1, 2 s = t + s");
    EXPECT_EQ(r.listing.substr(0, 16), "0000 FRAME 0101\n") << "the slot of 'in' is free after its statement";
}

// Each substring gets a temporary two bytes longer than its SUBSTR length: t[2] has length 1 and
// FRAME 0003. A start unknown at compile time keeps t's full 20 (SUBSTR 14, FRAME 0016), and a
// length of 300 is capped at ff. Start 0 and the reversed 5..2 give length 00, 2..4 gives 3, and
// y..z computes z - y + 1 at run time through SUB, NEG and INC.
TEST(ExprStrings, Substrings) {
    const CodeCase cases[] = {
        {"s = t[2]", "FRAME 0003 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | LDLITBYTE 02 | PUSH | PUSHONE | ADDRLOCAL -0003 | SUBSTR 01 | STSTR 0a | RET"},
        {"s = t[y]", "FRAME 0016 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | LDGLOBALB 0004 | PUSH | PUSHONE | ADDRLOCAL -0016 | SUBSTR 14 | STSTR 0a | RET"},
        {"s = t[0]", "FRAME 0002 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | PUSHZERO | PUSHONE | ADDRLOCAL -0002 | SUBSTR 00 | STSTR 0a | RET"},
        {"s = t[2:300]", "FRAME 0101 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | LDLITBYTE 02 | PUSH | LDLITINT 012c | PUSH | ADDRLOCAL -0101 | SUBSTR ff | STSTR 0a | RET"},
        {"s = t[0:3]", "FRAME 0002 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | PUSHZERO | LDLITBYTE 03 | PUSH | ADDRLOCAL -0002 | SUBSTR 00 | STSTR 0a | RET"},
        {"s = t[y:3]", "FRAME 0016 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | LDGLOBALB 0004 | PUSH | LDLITBYTE 03 | PUSH | ADDRLOCAL -0016 | SUBSTR 14 | STSTR 0a | RET"},
        {"s = t[2..4]", "FRAME 0005 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | LDLITBYTE 02 | PUSH | LDLITBYTE 04 | PUSH | ADDRLOCAL -0005 | SUBSTR 03 | STSTR 0a | RET"},
        {"s = t[5..2]", "FRAME 0002 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | LDLITBYTE 05 | PUSH | LDLITBYTE 02 | PUSH | ADDRLOCAL -0002 | SUBSTR 00 | STSTR 0a | RET"},
        {"s = t[y..z]",
         "FRAME 0016 | ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | PUSH | LDGLOBALB 0004 | PUSH | PUSH | LDGLOBALB 0008 | SUB | NEG | INC | PUSH | ADDRLOCAL -0016 | SUBSTR 14 | STSTR 0a | RET"},
    };
    expect_codes(cases);
}

// Two string operands are compared by the S opcodes on their addresses. A one-character constant
// on the left is first loaded as the byte 61 before the comparison. Two constants fold to 0 or 1.
TEST(ExprStrings, ComparisonsAndCharacterRules) {
    const CodeCase cases[] = {
        {"x = s == t", "ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | SEQ | STGLOBALB 0000 | RET"},
        {"x = s < t", "ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | SLT | STGLOBALB 0000 | RET"},
        {"x = s >= t", "ADDRGLOBAL 000c | PUSH | ADDRGLOBAL 0018 | SGE | STGLOBALB 0000 | RET"},
        {"x = s <> \"b\"", "ADDRGLOBAL 000c | PUSH | LDLITSTR \"b\" | SNE | STGLOBALB 0000 | RET"},
        {"x = \"a\" <= s", "LDLITBYTE 61 | PUSH | ADDRGLOBAL 000c | SWAP | LDLITSTR \"a\" | SWAP | SLE | STGLOBALB 0000 | RET"},
        {"x = \"a\" == \"a\"", "LDONE | STGLOBALB 0000 | RET"},
        {"x = \"a\" > \"ab\"", "LDZERO | STGLOBALB 0000 | RET"},
    };
    expect_codes(cases);
}

// v, p and w are parameters at frame offsets 12, 16 and 24, of types T_VARINT, T_STRPARAM and
// T_VARSTR. Reading v loads its slot and DEREFs it, writing v goes through STIND, and a store to w
// uses STSTRREF. x = y = 5 stores 5 into y and then into x. Named constants and key names fold
// like numbers, K = 300 needing LDLITINT 012c.
TEST(ExprVariables, ConstantsLocalsAndRegisterMembers) {
    struct Case {
        const char* body;
        const char* code;
    };
    const Case cases[] = {
        {"constant K = 300 x = K", "LDLITINT 012c | STGLOBALB 0000 | RET"},
        {"integer i i = 5 x = i", "FRAME 0004 | LDLITBYTE 05 | STLOCALB -04 | LDLOCALB -04 | STGLOBALB 0000 | RET"},
        {"register r r.ax = 1 x = r.ds", "FRAME 0028 | LDONE | STLOCALB -24 | LDLOCALB -04 | STGLOBALB 0000 | RET"},
        {"x = y = 5", "LDLITBYTE 05 | STGLOBALB 0004 | STGLOBALB 0000 | RET"},
        {"x = <Ctrl a> + 1", "LDLITINT 0262 | STGLOBALB 0000 | RET"},
        {"x = y == <Alt 1>", "LDGLOBALB 0004 | PUSH | LDLITINT 0431 | IEQ | STGLOBALB 0000 | RET"},
        {"x = v", "LDLOCALB 0c | DEREF | STGLOBALB 0000 | RET"},
        {"v = x", "LDLOCALB 0c | PUSH | LDGLOBALB 0000 | STIND | RET"},
        {"s = p", "ADDRGLOBAL 000c | PUSH | LDLOCALB 10 | STSTR 0a | RET"},
        {"w = s", "LDLOCALB 18 | PUSH | ADDRGLOBAL 000c | PUSH | LDLOCALB 14 | STSTRREF | RET"},
        {"s = w[1:2]", "FRAME 0004 | ADDRGLOBAL 000c | PUSH | LDLOCALB 18 | PUSH | PUSHONE | LDLITBYTE 02 | PUSH | ADDRLOCAL -0004 | SUBSTR 02 | STSTR 0a | RET"},
        {"s = w[y:2]", "FRAME 0101 | ADDRGLOBAL 000c | PUSH | LDLOCALB 18 | PUSH | LDGLOBALB 0004 | PUSH | LDLITBYTE 02 | PUSH | ADDRLOCAL -0101 | SUBSTR ff | STSTR 0a | RET"},
    };
    for (const Case& k : cases) {
        Compiled r = compile(GLOBALS, k.body, {{"v", T_VARINT, 12}, {"p", T_STRPARAM, 16}, {"w", T_VARSTR, 24}});
        EXPECT_EQ(ops(r.listing), k.code) << k.body;
        EXPECT_EQ(r.console, "") << k.body;
    }
}

// Positions are given as line and column. An assignment used as a condition is refused unless it
// is parenthesised and then compared. About without ( is reported at 5,1, where the next token
// stands. A lone ; gives two errors at the same position.
TEST(ExprDiagnostics, ReportedWithTheirPositions) {
    struct Case {
        const char* body;
        std::string console;
    };
    const Case cases[] = {
        {"integer i\nx = i + 1\ni = 0",
         diagnostic("Warning", 101, 5, 5, "Variable 'i' possibly used before initialization")},
        {"if y = 5 endif", diagnostic("Error", 226, 4, 4, "Comparison required in expression")},
        {"if (y = 5) endif", diagnostic("Error", 226, 4, 4, "Comparison required in expression")},
        {"while (y = 5) == 1 endwhile", ""},
        {"x = y + s", diagnostic("Error", 302, 4, 7, "type mismatch error")},
        {"x = s - t", diagnostic("Error", 302, 4, 7, "type mismatch error")},
        {"x = s", diagnostic("Error", 302, 4, 3, "type mismatch error")},
        {"s = 1", diagnostic("Error", 302, 4, 3, "type mismatch error")},
        {"x = (y) = 2", diagnostic("Error", 333, 4, 9, "invalid operation")},
        {"x = 1 = 2", diagnostic("Error", 347, 4, 7, "Invalid constant operator")},
        {"x = q", diagnostic("Error", 335, 4, 5, "Undefined symbol 'q' encountered")},
        {"x = About", diagnostic("Error", 336, 5, 1, "'(' expected")},
        {"x = -s", diagnostic("Error", 302, 4, 5, "type mismatch error")},
        {"register r x = r.zz", diagnostic("Error", 318, 4, 18, "Variable 'zz' not found")},
        {"x = ; x = 1", diagnostic("Error", 204, 4, 5, "Unknown operand ';'") + diagnostic("Error", 333, 4, 5, "syntax error")},
        {"x = <Ctrl Q Q>", diagnostic("Error", 213, 4, 5, "unknown key 'Q' in <Ctrl Q Q>")},
    };
    for (const Case& k : cases) {
        Compiled r = compile(GLOBALS, k.body);
        EXPECT_EQ(r.console, k.console) << k.body;
    }
}

TEST(ExprInterface, ConstantExpressionsAndConversions) {
    struct Case {
        const char* source;
        std::int32_t value;
        const char* console;
    };
    const Case cases[] = {
        {"3 * (4 + 1)", 15, ""},
        {"'A'", 0, "Warning 1336  (1,1)      numeric expression expected\n"},
        {"\"ab\" == \"ab\" and 2", 1, ""},
        {"y + 1", 0, "Warning 1211  (1,1)      constant expression expected\n"},
    };
    for (const Case& k : cases) {
        // The source is written to a file named by the process id, so separate test processes do
        // not share it. The file is removed after each case.
        fs::path path = fs::temp_directory_path() / ("quollc-const-" + std::to_string(::getpid()) + ".s");
        std::ofstream(path) << k.source << "\n";
        Compiler c;
        CollectedOutput out;
        c.session.consumer = &out;
        c.session.diag.bannerShown = true;
        c.session.diag.mode = DIAGNOSTICS_LENIENT;
        start_vocabulary(c.syms);
        code_init(c.code);
        open_source(c.lex, path.string(), 0, 0, 0);
        // next_token loads the first token, which parse_constant_expression starts from.
        next_token(c.lex);
        Symbol* y = sym_declare(c.syms, "y", c.syms.global, DECLARE_GLOBAL, {0, 1, 1}, false);
        // y is declared as an initialised global integer. y + 1 therefore parses as a known name
        // and is refused only for not being constant, giving value 0 and warning 1211.
        y->kind = SYM_DATA, y->type = T_INT, y->flags = SF_INIT | SF_DEFINED | SF_ASSIGNED, y->global = true, y->offset = 0;
        EXPECT_EQ(parse_constant_expression(c), k.value) << k.source;
        // No case leaves code in the buffer, the refused ones included.
        EXPECT_EQ(c.code.size, 0) << k.source;
        EXPECT_EQ(out.text, k.console) << k.source;
        fs::remove(path);
    }
}

TEST(ExprMembership, StringItemsCompareAsStrings) {
    // For a string, slot -04 keeps the address of s, and each item is compared with SEQ.
    Compiled r = compile(GLOBALS, "x = s in \"a\", \"bc\"");
    EXPECT_EQ(r.listing,
              "0000 FRAME 0004\n0003 ADDRGLOBAL 000c\n0006 STLOCALB -04\n0008 PUSH\n0009 LDLITSTR \"a\"\n000d SEQ\n"
              "000e JTS -> 0019\n0010 LDLOCALB -04\n0012 PUSH\n0013 LDLITSTR \"bc\"\n0018 SEQ\n0019 STGLOBALB 0000\n001b RET\n");
    EXPECT_EQ(r.console, "");
}

// A procedure block with an empty code buffer before it, for calling the conversions directly.
struct Block {
    Compiler c;
    // Opens a procedure block on an empty code buffer and sets the procedure context, as compiling
    // a body would. This lets the conversions be called on values built by hand.
    Block() {
        start_vocabulary(c.syms);
        code_init(c.code);
        open_code_block(c, 0);
        c.parse.context = CONTEXT_PROCEDURE;
    }
    std::string code() const { return ops(listing_of(c, 3)); }
};

TEST(ExprConversions, RunTimeCharactersAndStrings) {
    Block b;
    // Each block emits a load by hand and then calls the conversion, which rewrites the value's
    // type. A character becomes a string in a 3-byte temporary via STCHAR 01, and a string becomes
    // a character by an LDBYTE at its address plus 2.
    ExprValue character{b.c.code.size, T_CHAR, false, false, 1, 0, {}};
    emit_load_slot(b.c.code, true, 0);
    to_string(b.c, character);
    EXPECT_EQ(b.code(), "LDGLOBALB 0000 | PUSH | ADDRLOCAL -0003 | SWAP | STCHAR 01");
    EXPECT_EQ(character.type, T_STRING);

    Block d;
    ExprValue string{d.c.code.size, T_STRING, false, false, 10, 0, {}};
    emit_address_of(d.c.code, true, 12);
    to_character(d.c, string);
    EXPECT_EQ(d.code(), "ADDRGLOBAL 000c | INC | INC | LDBYTE");
    EXPECT_EQ(string.type, T_CHAR);

    Block e;
    ExprValue left{e.c.code.size, T_CHAR, false, false, 1, 0, {}};
    emit_load_slot(e.c.code, true, 0);
    emit_push(e.c.code);
    ExprValue right{e.c.code.size, T_STRING, false, false, 10, 0, {}};
    emit_address_of(e.c.code, true, 12);
    // Comparing a character with a string converts the already pushed character into a temporary
    // and swaps it back under the string before SLT.
    emit_comparison(e.c, TK_LT, left, right);
    EXPECT_EQ(e.code(), "LDGLOBALB 0000 | PUSH | ADDRGLOBAL 000c | SWAP | PUSH | ADDRLOCAL -0003 | SWAP | STCHAR 01 | SWAP | SLT");
}

TEST(ExprConversions, ConstantStringCopyLeavesNoCode) {
    fs::path path = fs::temp_directory_path() / ("quollc-copy-" + std::to_string(::getpid()) + ".s");
    std::ofstream(path) << "\"<kern\" + \"el>\" ;\n";
    Compiler c;
    start_vocabulary(c.syms);
    code_init(c.code);
    open_source(c.lex, path.string(), 0, 0, 0);
    next_token(c.lex);
    std::string text;
    // The two literals join into "<kernel>", and the call returns 8, its length. It emits no code
    // and leaves the lexer on the ; token.
    EXPECT_EQ(parse_constant_string_copy(c, text), 8);
    EXPECT_EQ(text, "<kernel>");
    EXPECT_EQ(c.code.size, 0);
    EXPECT_EQ(c.lex.current.code, TK_SEMICOLON);
    fs::remove(path);
}

}  // namespace
