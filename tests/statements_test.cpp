// Statements: the code shape of each construct, loop contexts, assignments, labels and their diagnostics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "codegen/codegen.h"
#include "compiler.h"
#include "support.h"
#include "frontend/lexer.h"
#include "parser/expressions.h"
#include "parser/procedures.h"
#include "parser/statements.h"
#include "parser/variables.h"
#include "tools/dump.h"


namespace {

using Compiled = BodyCompiled;
using Options = BodyOptions;

// Compiles global declarations and then a procedure body.
Compiled compile(const std::string& globals, const std::string& body, const Options& options = {}) {
    // Every case goes through compile_body with the given globals and options.
    return compile_body(globals, body, options);
}

// Globals every case may use: x, y, z at 0, 4, 8; s[10] at 12; t[20] at 24; u[2] at 46; the constant K.
constexpr const char* GLOBALS = "integer x, y, z\nstring s[10], t[20], u[2]\nconstant K = 4";

// A body and the listing it compiles to, with no diagnostics.
struct ListingCase {
    const char* body;
    // One line per instruction, "offset MNEMONIC operand", with jumps shown as "-> target";
    // offsets count from the body's start.
    const char* listing;
};

// Runs a table of bodies against their listings.
template <std::size_t N>
void expect_listings(const ListingCase (&cases)[N], const Options& options = {}) {
    for (const ListingCase& k : cases) {
        // Every body shares the same GLOBALS and options, so offsets such as 0004 for y hold in
        // every listing.
        Compiled r = compile(GLOBALS, k.body, options);
        EXPECT_EQ(r.listing, k.listing) << k.body;
        // A listing counts only if the body compiled with nothing printed.
        EXPECT_EQ(r.console, "") << k.body;
    }
}

// A body and the console lines it gives.
struct ConsoleCase {
    const char* body;
    std::string console;
};

// Runs a table of bodies against their console lines.
template <std::size_t N>
void expect_consoles(const ConsoleCase (&cases)[N], const Options& options = {}) {
    for (const ConsoleCase& k : cases) {
        Compiled r = compile(GLOBALS, k.body, options);
        EXPECT_EQ(r.console, k.console) << k.body;
    }
}

TEST(StatConditional, IfElseifElseShapes) {
    const ListingCase cases[] = {
        {"if not y halt endif", "0000 LDGLOBALB 0004\n0002 JTS -> 0005\n0004 HALT\n0005 RET\n"},
        {"if y x = 1 else x = 2 endif",
         "0000 LDGLOBALB 0004\n0002 JFS -> 0009\n0004 LDONE\n0005 STGLOBALB 0000\n0007 JMPS -> 000d\n0009 LDLITBYTE 02\n"
         "000b STGLOBALB 0000\n000d RET\n"},
        {"if y x = 1 elseif z x = 2 else x = 3 endif",
         "0000 LDGLOBALB 0004\n0002 JFS -> 0009\n0004 LDONE\n0005 STGLOBALB 0000\n0007 JMPS -> 0017\n0009 LDGLOBALB 0008\n"
         "000b JFS -> 0013\n000d LDLITBYTE 02\n000f STGLOBALB 0000\n0011 JMPS -> 0017\n0013 LDLITBYTE 03\n0015 STGLOBALB 0000\n"
         "0017 RET\n"},
        {"if y and z x = 1 endif",
         "0000 LDGLOBALB 0004\n0002 JFS -> 000b\n0004 LDGLOBALB 0008\n0006 JFS -> 000b\n0008 LDONE\n0009 STGLOBALB 0000\n000b RET\n"},
    };
    expect_listings(cases);
}

TEST(StatLoops, WhileRepeatLoopDoShapes) {
    const ListingCase cases[] = {
        {"while y < 10 y = y + 1 endwhile",
         "0000 LDGLOBALB 0004\n0002 PUSH\n0003 LDLITBYTE 0a\n0005 ILT\n0006 JFS -> 000f\n0008 LDGLOBALB 0004\n000a INC\n"
         "000b STGLOBALB 0004\n000d JMPS -> 0000\n000f RET\n"},
        {"repeat x = x + 1 until x > 5",
         "0000 LDGLOBALB 0000\n0002 INC\n0003 STGLOBALB 0000\n0005 LDGLOBALB 0000\n0007 PUSH\n0008 LDLITBYTE 05\n000a IGT\n"
         "000b JFS -> 0000\n000d RET\n"},
        {"loop if y break endif endloop", "0000 LDGLOBALB 0004\n0002 JFS -> 0000\n0004 JMPS -> 0008\n0006 JMPS -> 0000\n0008 RET\n"},
        {"do 3 times x = x + 1 enddo",
         "0000 FRAME 0004\n0003 LDLITBYTE 03\n0005 STLOCALB -04\n0007 LDGLOBALB 0000\n0009 INC\n000a STGLOBALB 0000\n000c LDLOCALB -04\n"
         "000e DEC\n000f STLOCALB -04\n0011 JTS -> 0007\n0013 RET\n"},
        {"do y times halt enddo",
         "0000 FRAME 0004\n0003 LDGLOBALB 0004\n0005 STLOCALB -04\n0007 PUSH\n0008 LDZERO\n0009 SWAP\n000a ILT\n000b JFS -> 0015\n"
         "000d HALT\n000e LDLOCALB -04\n0010 DEC\n0011 STLOCALB -04\n0013 JTS -> 000d\n0015 RET\n"},
    };
    expect_listings(cases);
}

TEST(StatLoops, ForCountsUpOrDownThroughSlots) {
    const ListingCase cases[] = {
        {"for x = 1 to 10 y = x endfor",
         "0000 FRAME 0004\n0003 LDONE\n0004 STGLOBALB 0000\n0006 LDLITBYTE 0a\n0008 STLOCALB -04\n000a LDGLOBALB 0000\n000c PUSH\n"
         "000d LDLOCALB -04\n000f SWAP\n0010 ILT\n0011 JTS -> 001e\n0013 LDGLOBALB 0000\n0015 STGLOBALB 0004\n0017 LDGLOBALB 0000\n"
         "0019 INC\n001a STGLOBALB 0000\n001c JMPS -> 000c\n001e RET\n"},
        {"for x = y downto 0 by z endfor",
         "0000 FRAME 0008\n0003 LDGLOBALB 0004\n0005 STGLOBALB 0000\n0007 LDZERO\n0008 STLOCALB -04\n000a LDGLOBALB 0008\n"
         "000c STLOCALB -08\n000e LDGLOBALB 0000\n0010 PUSH\n0011 LDLOCALB -04\n0013 ILT\n0014 JTS -> 0020\n0016 LDGLOBALB 0000\n"
         "0018 PUSH\n0019 LDLOCALB -08\n001b SUB\n001c STGLOBALB 0000\n001e JMPS -> 0010\n0020 RET\n"},
    };
    expect_listings(cases);
}

TEST(StatLoops, ContinueStepsForAndDoAndTestsRepeat) {
    const ListingCase cases[] = {
        {"while y continue endwhile", "0000 LDGLOBALB 0004\n0002 JFS -> 0008\n0004 JMPS -> 0000\n0006 JMPS -> 0000\n0008 RET\n"},
        {"for x = 1 to 2 continue endfor",
         "0000 FRAME 0004\n0003 LDONE\n0004 STGLOBALB 0000\n0006 LDLITBYTE 02\n0008 STLOCALB -04\n000a LDGLOBALB 0000\n000c PUSH\n"
         "000d LDLOCALB -04\n000f SWAP\n0010 ILT\n0011 JTS -> 001c\n0013 JMPS -> 0015\n0015 LDGLOBALB 0000\n0017 INC\n"
         "0018 STGLOBALB 0000\n001a JMPS -> 000c\n001c RET\n"},
        {"repeat continue until y", "0000 JMPS -> 0002\n0002 LDGLOBALB 0004\n0004 JFS -> 0002\n0006 RET\n"},
    };
    expect_listings(cases);
}

TEST(StatLoops, NotesForLoopsThatMayNotEnd) {
    const ConsoleCase cases[] = {
        {"loop x = 1 endloop", diagnostic("Note", 3, 5, 1, "Possibly infinite loop")},
        {"loop while y break endwhile endloop", ""},
        {"loop if y return() endif endloop", ""},
        {"x = 0 loop loop break endloop endloop", diagnostic("Note", 3, 5, 7, "Possibly infinite loop")},
        {"for x = 1 to 10 by 0 endfor", diagnostic("Note", 8, 5, 17, "Possibly infinite loop - 'by' == 0 or 'downto' with 'by' < 0")},
        {"for x = 10 downto 1 by -1 endfor", diagnostic("Note", 8, 5, 21, "Possibly infinite loop - 'by' == 0 or 'downto' with 'by' < 0")},
        {"for x = 1 to 10 by -1 endfor", ""},
        {"for x = 10 downto 1 by y endfor", ""},
    };
    expect_consoles(cases);
}

TEST(StatCase, SelectorIsPoppedOnceOnEveryPath) {
    const ListingCase cases[] = {
        {"case y when 1, 3..5 x = 1 when 7 x = 2 otherwise x = 3 endcase",
         "0000 LDGLOBALB 0004\n0002 PUSH\n0003 PEEK\n0004 LDONE\n0005 IEQ\n0006 JTS -> 0015\n0008 PEEK\n0009 LDLITBYTE 03\n"
         "000b ILT\n000c JTS -> 001b\n000e PEEK\n000f LDLITBYTE 05\n0011 SWAP\n0012 ILT\n0013 JTS -> 001b\n0015 POP\n"
         "0016 LDONE\n0017 STGLOBALB 0000\n0019 JMPS -> 002d\n001b PEEK\n001c LDLITBYTE 07\n001e IEQ\n001f JFS -> 0028\n"
         "0021 POP\n0022 LDLITBYTE 02\n0024 STGLOBALB 0000\n0026 JMPS -> 002d\n0028 POP\n0029 LDLITBYTE 03\n002b STGLOBALB 0000\n"
         "002d RET\n"},
        {"case s when \"a\" x = 1 endcase",
         "0000 ADDRGLOBAL 000c\n0003 PUSH\n0004 PEEK\n0005 LDLITSTR \"a\"\n0009 SEQ\n000a JFS -> 0012\n000c POP\n000d LDONE\n"
         "000e STGLOBALB 0000\n0010 JMPS -> 0013\n0012 POP\n0013 RET\n"},
    };
    expect_listings(cases);
}

TEST(StatJumps, GotoLabelsBreakContinueHalt) {
    const ListingCase cases[] = {
        {"goto L x = 1 L: x = 2", "0000 JMPS -> 0005\n0002 LDONE\n0003 STGLOBALB 0000\n0005 LDLITBYTE 02\n0007 STGLOBALB 0000\n0009 RET\n"},
        {"L: x = 1 goto L", "0000 LDONE\n0001 STGLOBALB 0000\n0003 JMPS -> 0000\n0005 RET\n"},
        {"while y if z break endif halt endwhile",
         "0000 LDGLOBALB 0004\n0002 JFS -> 000d\n0004 LDGLOBALB 0008\n0006 JFS -> 000a\n0008 JMPS -> 000d\n000a HALT\n"
         "000b JMPS -> 0000\n000d RET\n"},
    };
    expect_listings(cases);
    const ConsoleCase errors[] = {
        {"break", diagnostic("Error", 208, 5, 1, "'Break' statement only allowed in loops")},
        {"continue", diagnostic("Error", 208, 5, 1, "'Break' statement only allowed in loops")},
        {"repeat continue until y", ""},
        {"L: L: x = 1", diagnostic("Error", 214, 5, 4, "duplicate label 'L'")},
        {"goto 5", diagnostic("Error", 336, 5, 6, "label identifier expected")},
        {"x = 1 goto M", diagnostic("Error", 224, 5, 12, "'M' declared but not defined")},
        {"zz = 1", diagnostic("Error", 335, 5, 1, "Undefined symbol 'zz' encountered")},
        {"About()", ""},
        {"+ 1", diagnostic("Error", 333, 5, 1, "syntax error")},
        {"#message hello\nx = 1", diagnostic("Note", 7, 5, 10, "Message directive: hello")},
    };
    expect_consoles(errors);
}

TEST(StatAssign, TargetsAndStores) {
    const ListingCase cases[] = {
        {"s[2] = \"x\"", "0000 LDLITBYTE 02\n0002 PUSH\n0003 PUSHONE\n0004 ADDRGLOBAL 000c\n0007 PUSH\n0008 LDLITSTR \"x\"\n"
                         "000c STSUBSTR 0a\n000e RET\n"},
        {"s[y:2] = t", "0000 LDGLOBALB 0004\n0002 PUSH\n0003 LDLITBYTE 02\n0005 PUSH\n0006 ADDRGLOBAL 000c\n0009 PUSH\n"
                       "000a ADDRGLOBAL 0018\n000d STSUBSTR 0a\n000f RET\n"},
        {"s[2..y] = t", "0000 LDLITBYTE 02\n0002 PUSH\n0003 PUSH\n0004 LDGLOBALB 0004\n0006 SUB\n0007 DEC\n0008 PUSH\n"
                        "0009 ADDRGLOBAL 000c\n000c PUSH\n000d ADDRGLOBAL 0018\n0010 STSUBSTR 0a\n0012 RET\n"},
        {"u = \"abc\"", "0000 ADDRGLOBAL 002e\n0003 PUSH\n0004 LDLITSTR \"abc\"\n000a STSTR 02\n000c RET\n"},
        {"u = \"a\"", "0000 ADDRGLOBAL 002e\n0003 PUSH\n0004 LDLITBYTE 61\n0006 STCHAR 02\n0008 RET\n"},
        {"x = y < z and z < 3", "0000 LDGLOBALB 0004\n0002 PUSH\n0003 LDGLOBALB 0008\n0005 ILT\n0006 JFS -> 000e\n0008 LDGLOBALB 0008\n"
                                "000a PUSH\n000b LDLITBYTE 03\n000d ILT\n000e STGLOBALB 0000\n0010 RET\n"},
    };
    expect_listings(cases);
}

TEST(StatAssign, ThroughReferences) {
    const ListingCase cases[] = {
        {"v = 3", "0000 LDLOCALB 0c\n0002 PUSH\n0003 LDLITBYTE 03\n0005 STIND\n0006 RET\n"},
        {"w = \"c\"", "0000 LDLOCALB 18\n0002 PUSH\n0003 LDLITBYTE 63\n0005 PUSH\n0006 LDLOCALB 14\n0008 STCHARREF\n0009 RET\n"},
        {"w[1] = s", "0000 PUSHONE\n0001 PUSHONE\n0002 LDLOCALB 18\n0004 PUSH\n0005 ADDRGLOBAL 000c\n0008 PUSH\n"
                     "0009 LDLOCALB 14\n000b STSUBSTRREF\n000c RET\n"},
        {"for v = 1 to 2 endfor",
         "0000 FRAME 0004\n0003 LDLOCALB 0c\n0005 PUSH\n0006 LDONE\n0007 STIND\n0008 LDLITBYTE 02\n000a STLOCALB -04\n"
         "000c LDLOCALB 0c\n000e DEREF\n000f PUSH\n0010 LDLOCALB -04\n0012 SWAP\n0013 ILT\n0014 JTS -> 0020\n"
         "0016 LDLOCALB 0c\n0018 PUSH\n0019 LDLOCALB 0c\n001b DEREF\n001c INC\n001d STIND\n001e JMPS -> 000f\n0020 RET\n"},
    };
    // Options are the result type, the system flag and the parameters, each as name, type and
    // frame offset.
    expect_listings(cases, {T_NONE, false, {{"v", T_VARINT, 12}, {"p", T_STRPARAM, 16}, {"w", T_VARSTR, 24}}});
    const ConsoleCase errors[] = {
        {"p = s", diagnostic("Error", 338, 5, 5, "cannot reassign constant string parameter")},
        {"K = 1", diagnostic("Error", 210, 5, 1, "Constant identifier not allowed")},
        {"x = \"a\"", diagnostic("Error", 302, 5, 3, "type mismatch error")},
        {"integer i\nregister r\nr = 1", diagnostic("Error", 336, 7, 3, "'.' expected")},
    };
    expect_consoles(errors, {T_NONE, false, {{"p", T_STRPARAM, 16}}});
}

TEST(StatReturn, ValueByResultType) {
    // Without a result type return() is a bare RET; inside an if it ends only that path.
    const ListingCase none[] = {{"return()", "0000 RET\n"}, {"if y return() endif x = 1", "0000 LDGLOBALB 0004\n0002 JFS -> 0005\n0004 RET\n0005 LDONE\n0006 STGLOBALB 0000\n0008 RET\n"}};
    expect_listings(none);
    // An integer result is left in the accumulator before RET.
    const ListingCase integer[] = {{"return(y + 1)", "0000 LDGLOBALB 0004\n0002 INC\n0003 RET\n"}};
    expect_listings(integer, {T_INT});
    const ListingCase string[] = {{"return(\"a\")", "0000 LDLITSTR \"a\"\n0004 RET\n"}};
    expect_listings(string, {T_STRING});
    // In system mode return(7, x = 2) pushes 7, runs the assignment, then POP puts 7 back into the
    // accumulator for RET.
    const ListingCase system[] = {{"return(7, x = 2)", "0000 LDLITBYTE 07\n0002 PUSH\n0003 LDLITBYTE 02\n0005 STGLOBALB 0000\n0007 POP\n0008 RET\n"}};
    expect_listings(system, {T_INT, true});
    // With no result type a value is not accepted, so ')' is expected where 1 stands.
    const ConsoleCase errors[] = {{"return(1)", diagnostic("Error", 336, 5, 8, "')' expected")}};
    expect_consoles(errors);
}

TEST(StatCall, ProceduresWithoutParameters) {
    Compiled called = compile(std::string(GLOBALS) + "\nproc Q() end", "Q()");
    // ops reduces the listing to its instructions; only the call and RET remain.
    EXPECT_EQ(ops(called.listing), "CALL 0032 | RET");
    // Compiling Q prints one progress dot, so the console is not empty here.
    EXPECT_EQ(called.console, ".") << "the progress dot of Q";
    Compiled bare = compile(std::string(GLOBALS) + "\nproc Q() end", "Q");
    // A call without parentheses is an error, after Q's dot.
    EXPECT_EQ(bare.console, ".\n" + diagnostic("Error", 336, 7, 1, "'(' expected"));
}

TEST(StatLists, TerminatorsDependOnTheContext) {
    struct Case {
        int token;
        int context;
        bool ends;
    };
    const Case cases[] = {
        {TK_ENDIF, CONTEXT_PROCEDURE, true},   {TK_RPAREN, CONTEXT_MENU, true},     {TK_EOF, CONTEXT_KEYDEF, true},
        {TK_END, CONTEXT_PROCEDURE, true},     {TK_END, CONTEXT_CMDMAP, true},      {TK_END, CONTEXT_MENU, false},
        {TK_LBRACKET, CONTEXT_CMDMAP, true},   {TK_LBRACKET, CONTEXT_KEYDEF, false}, {TK_INTEGER, CONTEXT_KEYDEF, true},
        {TK_INTEGER, CONTEXT_PROCEDURE, false}, {TK_KEY, CONTEXT_KEYDEF, true},     {TK_KEY, CONTEXT_MENU, false},
        {TK_IDENT, CONTEXT_KEYDEF, false},
    };
    // Each case sets only the current token and the context on a fresh compiler, so
    // ends_statement_list decides from these two alone.
    for (const Case& k : cases) {
        Compiler c;
        c.lex.current.code = k.token;
        c.parse.context = k.context;
        EXPECT_EQ(ends_statement_list(c), k.ends) << k.token << " in context " << k.context;
    }
}

// A model of the interpreter for the integer instructions, to check what compiled code computes: binary
// operators combine the stack top (left) with the accumulator (right), jumps leave the accumulator alone.
struct Machine {
    // The compiled image; globals are read and written at their offsets in it, so x at 0 is the
    // first word.
    std::vector<std::uint8_t> memory;
    // Locals by signed frame offset; a slot never stored reads as 0.
    std::map<std::int32_t, std::int32_t> frame;
    std::vector<std::int32_t> stack;
    std::int32_t acc = 0;

    // Reads size bytes little-endian and sign-extends, so a byte 0xfc reads as -4 for LDLOCALB
    // -04.
    std::int32_t word(std::int32_t at, int size) const {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i) value = value << 8 | memory[static_cast<std::size_t>(at + i)];
        return size == 1 ? static_cast<std::int8_t>(value) : size == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
    }
    std::int32_t global(std::int32_t at) const { return word(at, 4); }
    void set_global(std::int32_t at, std::int32_t value) {
        for (int i = 0; i < 4; ++i) memory[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
    std::int32_t pop() {
        std::int32_t top = stack.back();
        stack.pop_back();
        return top;
    }
    // Applies a binary opcode to the popped left operand and the accumulator; false for any other opcode.
    bool binary(int op) {
        // Comparisons yield 0 or 1, as the interpreter's truth values.
        static const std::map<int, std::int32_t (*)(std::int32_t, std::int32_t)> ops = {
            {OP_MUL, [](std::int32_t a, std::int32_t b) { return a * b; }}, {OP_DIV, [](std::int32_t a, std::int32_t b) { return a / b; }},
            {OP_MOD, [](std::int32_t a, std::int32_t b) { return a % b; }}, {OP_ADD, [](std::int32_t a, std::int32_t b) { return a + b; }},
            {OP_SUB, [](std::int32_t a, std::int32_t b) { return a - b; }}, {OP_BITAND, [](std::int32_t a, std::int32_t b) { return a & b; }},
            {OP_BITOR, [](std::int32_t a, std::int32_t b) { return a | b; }}, {OP_SHL, [](std::int32_t a, std::int32_t b) { return a << b; }},
            {OP_ILT, [](std::int32_t a, std::int32_t b) -> std::int32_t { return a < b; }},
            {OP_IGT, [](std::int32_t a, std::int32_t b) -> std::int32_t { return a > b; }},
            {OP_ILE, [](std::int32_t a, std::int32_t b) -> std::int32_t { return a <= b; }},
            {OP_IGE, [](std::int32_t a, std::int32_t b) -> std::int32_t { return a >= b; }},
            {OP_IEQ, [](std::int32_t a, std::int32_t b) -> std::int32_t { return a == b; }},
            {OP_INE, [](std::int32_t a, std::int32_t b) -> std::int32_t { return a != b; }},
        };
        auto found = ops.find(op);
        if (found == ops.end()) return false;
        // The left operand is the stack top and the right the accumulator: for "y - z" y is
        // pushed, z loaded, and SUB gives y - z.
        std::int32_t left = pop();
        acc = found->second(left, acc);
        return true;
    }
    // Runs from an offset up to RET or HALT; false on an instruction outside the model or a runaway loop.
    bool run(std::int32_t pc) {
        // The step cap ends runaway loops with false, so a bad back jump fails the case instead of
        // hanging.
        for (int steps = 0; steps < 100000; ++steps) {
            int op = memory[static_cast<std::size_t>(pc++)];
            switch (op) {
                case OP_RET: case OP_HALT: return true;
                // FRAME only skips its 2-byte size: frame slots are created as they are used.
                case OP_FRAME: pc += 2; break;
                case OP_LDZERO: acc = 0; break;
                case OP_LDONE: acc = 1; break;
                case OP_LDLITBYTE: acc = word(pc, 1), pc += 1; break;
                case OP_LDLITINT: acc = word(pc, 2), pc += 2; break;
                case OP_LDLITLONG: acc = word(pc, 4), pc += 4; break;
                // Global addresses are one unsigned byte, read straight from the operand.
                case OP_LDGLOBALB: acc = global(memory[static_cast<std::size_t>(pc)]), pc += 1; break;
                case OP_STGLOBALB: set_global(memory[static_cast<std::size_t>(pc)], acc), pc += 1; break;
                // Local offsets are signed bytes, so -04 addresses below the frame base.
                case OP_LDLOCALB: acc = frame[word(pc, 1)], pc += 1; break;
                case OP_STLOCALB: frame[word(pc, 1)] = acc, pc += 1; break;
                case OP_PUSH: stack.push_back(acc); break;
                // PUSHZERO and PUSHONE also leave the value in the accumulator.
                case OP_PUSHZERO: acc = 0, stack.push_back(0); break;
                case OP_PUSHONE: acc = 1, stack.push_back(1); break;
                case OP_POP: acc = pop(); break;
                case OP_PEEK: stack.push_back(stack.back()); break;
                case OP_SWAP: std::swap(acc, stack.back()); break;
                case OP_INC: ++acc; break;
                case OP_DEC: --acc; break;
                case OP_NOT: acc = acc == 0; break;
                case OP_TOBOOL: acc = acc != 0; break;
                case OP_NEG: acc = -acc; break;
                case OP_JMP: case OP_JT: case OP_JF:
                case OP_JMPS: case OP_JTS: case OP_JFS: {
                    // Short jumps are numbered after the long ones in the same order, so
                    // subtracting the gap maps each to its long kind.
                    bool isShort = op >= OP_JMPS;
                    int kind = isShort ? op - (OP_JMPS - OP_JMP) : op;
                    // The displacement counts from its own first byte: JMPS at 0000 -> 0005 has 4
                    // at 0001.
                    std::int32_t target = pc + word(pc, isShort ? 1 : 2);
                    pc += isShort ? 1 : 2;
                    // JMP always jumps; JT jumps when the accumulator is nonzero and JF when it is
                    // zero.
                    if (kind == OP_JMP || (kind == OP_JT) == (acc != 0)) pc = target;
                    break;
                }
                default:
                    // Any opcode not handled above is tried as a binary operator; one outside the
                    // model stops the run with false.
                    if (!binary(op)) return false;
            }
        }
        return false;
    }
};

// Compiles a body after the globals "integer x, y = <y>, z = <z>" and runs it; the final value of x.
std::int32_t run_for_x(const char* body, std::int32_t y, std::int32_t z) {
    // y and z are given initial values in their declarations, so the code reads them from the
    // image.
    std::string globals = "integer x, y = " + std::to_string(y) + ", z = " + std::to_string(z);
    Compiled r = compile(globals, body);
    EXPECT_EQ(r.console, "") << body;
    // Each run starts with an empty frame and stack and a zero accumulator.
    Machine m{r.code, {}, {}, 0};
    EXPECT_TRUE(m.run(r.start)) << body << "\n" << r.listing;
    // Every construct must pop what it pushes, so the stack must end as empty as it began.
    EXPECT_TRUE(m.stack.empty()) << body << ": the stack must be as it was\n" << r.listing;
    // x is the global at offset 0.
    return m.global(0);
}

TEST(StatRun, CompiledCodeComputesWhatTheSourceSays) {
    struct Case {
        const char* body;
        std::int32_t y, z, x;
    };
    const Case cases[] = {
        {"x = y in 1, 3..5", 4, 0, 1},
        {"x = y in 1, 3..5", 2, 0, 0},
        {"x = y in 1, 3..5", 1, 0, 1},
        {"x = y in 1, 3..5", 6, 0, 0},
        {"x = y in 3..5, 9", 9, 0, 1},
        {"x = y - z - 1", 10, 3, 6},
        {"x = y shl 2 + z", 1, 1, 8},
        {"x = y and z", 2, 3, 1},
        {"x = y and z", 0, 3, 0},
        {"x = y or z", 0, 0, 0},
        {"x = not y or z == 3", 5, 3, 1},
        {"for y = 1 to 10 x = x + y endfor", 0, 0, 55},
        {"for y = 10 downto 1 by 3 x = x + y endfor", 0, 0, 22},
        {"for y = 1 to z x = x + 1 endfor", 0, 0, 0},
        {"for y = 1 to 5 if y == 3 continue endif x = x + y endfor", 0, 0, 12},
        {"do y times x = x + 1 enddo", 3, 0, 3},
        {"do y times x = x + 1 enddo", 0, 0, 0},
        {"do y times x = x + 1 enddo", -2, 0, 0},
        {"do 0 times x = x + 1 enddo", 0, 0, 0},
        {"do -1 times x = x + 1 enddo", 0, 0, 0},
        {"do 4 times z = z + 1 if z == 2 continue endif x = x + 1 enddo", 0, 0, 3},
        {"repeat y = y + 1 if y < 3 continue endif x = x + 1 until y >= 5", 0, 0, 3},
        {"while 1 y = y + 1 if y > 4 break endif endwhile x = y", 0, 0, 5},
        {"loop y = y - 1 if y < z break endif x = x + 1 endloop", 10, 6, 4},
        {"if y x = 1 elseif z x = 2 else x = 3 endif", 0, 7, 2},
        {"if not y and z x = 1 endif", 0, 7, 1},
        {"if (y in 3..5) == 0 x = 1 endif", 2, 0, 1},
        {"if (y in 3..5, 8) == 0 x = 1 endif", 4, 0, 0},
        {"if y in 3..5, 8 x = 1 endif", 8, 0, 1},
        {"if (y and z) == 1 x = 1 endif", 0, 5, 0},
        {"if (not y and z) == 0 x = 1 endif", 3, 5, 1},
        {"if (not y or z) == 1 x = 1 endif", 0, 0, 1},
    };
    for (const Case& k : cases) EXPECT_EQ(run_for_x(k.body, k.y, k.z), k.x) << k.body << " with y = " << k.y << ", z = " << k.z;
}

TEST(StatRun, CaseTakesOneBranchAndLeavesTheStack) {
    const char* body = "case y when 1, 3..5 x = 1 when 7 x = 2 otherwise x = 3 endcase";
    // Pairs of y and the expected x: 2, 6 and 8 fall to otherwise (3), 7 takes the second branch,
    // and 1 and 3..5 the first.
    const std::pair<std::int32_t, std::int32_t> expected[] = {{1, 1}, {2, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 3}, {7, 2}, {8, 3}};
    // run_for_x also checks that the stack ends empty, so the selector must be popped on each of
    // these paths.
    for (const auto& [y, x] : expected) EXPECT_EQ(run_for_x(body, y, 0), x) << "y = " << y;
}

}  // namespace
