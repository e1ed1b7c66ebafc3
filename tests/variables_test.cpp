// Variables and constants: global storage and initial values, local frames, capacities, arrays, registers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/diagnostics.h"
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

using Bytes = std::vector<int>;

// A compiled unit: top-level declarations, then optionally the body of a procedure up to its `end`.
struct Unit {
    Compiler c;
    CollectedOutput output;
    // Bound to the collected output's text, so `console` reads back exactly the diagnostic lines
    // the compile sent to the consumer.
    std::string& console = output.text;
    // Set when a `CompilerExit` ends the compile early; the local-size test uses it to tell a
    // finished compile from a stopped one.
    bool stopped = false;
    // The code offset at which the procedure body's block opens; it stays -1 when no body is
    // compiled, so `ops()` is only meaningful for units built with a body.
    std::int32_t blockStart = -1;

    Unit(const std::string& globals, const char* body = nullptr, bool system = false) {
        fs::path path = fs::temp_directory_path() / ("quollc-var-" + std::to_string(::getpid()) + (system ? ".si" : ".s"));
        // The globals come first, then a `$ P` line that ends them, since the loop in the
        // constructor stops at `TK_DOLLAR`; a missing body still gets an empty `end`-terminated
        // procedure.
        std::ofstream(path) << globals << "\n$ P\n" << (body ? body : "") << "\nend\n";
        c.session.consumer = &output;
        // Set as already shown, so the console holds only diagnostics and the tests can compare it
        // with `diagnostic(...)` strings alone.
        c.session.diag.bannerShown = true;
        c.session.options.mapFile = true;  // keeps the map's totals
        start_vocabulary(c.syms);
        code_init(c.code);
        // A fatal error throws `CompilerExit` out of any stage; catching it keeps the unit's state
        // for the test and still lets the temporary file be removed.
        try {
            open_source(c.lex, path.string(), 0, 0, 0);
            next_token(c.lex);
            while (c.lex.current.code != TK_DOLLAR) declare_top_level();
            if (body) compile_body();
        } catch (const CompilerExit&) {
            stopped = true;
        }
        fs::remove(path);
    }

    // One top-level declaration.
    void declare_top_level() {
        // Set before each declaration so integers and strings go to global storage, which
        // `declare_integers(c, true)` and `declare_strings(c, true)` also ask for.
        c.parse.context = CONTEXT_GLOBAL;
        switch (c.lex.current.code) {
            case TK_INTEGER: declare_integers(c, true); break;
            case TK_STRING: declare_strings(c, true); break;
            case TK_CONSTANT: declare_constants(c); break;
            case TK_REGISTER: declare_register(c); break;
            default: parse_procedure(c, T_NONE); break;
        }
    }

    // The local declarations and statements of a procedure body, in a block of their own.
    void compile_body() {
        read_text_line(c.lex);
        next_token(c.lex);
        // Recorded before the block opens, so `ops()` starts at the block's first instruction, the
        // `FRAME` of the expected listings.
        blockStart = c.code.size;
        open_code_block(c, 0);
        c.parse.context = CONTEXT_PROCEDURE;
        // Locals are declared before any statement, because the statement parser is called only
        // once, after `declare_locals` returns.
        declare_locals(c);
        parse_statements(c);
        close_code_block(c, "P", T_NONE);
    }

    // The code bytes from an offset up to another.
    Bytes bytes(std::int32_t from, std::int32_t to) const { return Bytes(c.code.bytes.get() + from, c.code.bytes.get() + to); }

    // The instructions of the procedure body, joined by " | ".
    std::string ops() const {
        // Disassembles from `blockStart` to the current end of code; the global storage before it
        // is left out.
        std::istringstream lines(disassemble(c.code.bytes.get() + blockStart, static_cast<std::size_t>(c.code.size - blockStart)));
        std::string line, out;
        while (std::getline(lines, line)) out += (out.empty() ? "" : " | ") + line.substr(8);
        return out;
    }

    Symbol& global(const char* name) {
        Symbol* symbol = sym_find(c.syms, name, c.syms.global);
        // On failure the message names the missing symbol.
        EXPECT_NE(symbol, nullptr) << name;
        return *symbol;
    }
};

// A little-endian 32-bit value as four bytes.
Bytes le32(std::int32_t value) {
    // Works on the unsigned value, so shifting a negative number is well defined. For example,
    // -200000 is 0xFFFCF2C0, which gives C0 F2 FC FF.
    auto v = static_cast<std::uint32_t>(value);
    return {static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 24)};
}

// The parts joined in order.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A global string's storage: 16-bit length, the text, zero fill up to the capacity.
Bytes string_storage(const std::string& text, std::size_t capacity) {
    // The length comes low byte first. For example, "abc" with capacity 10 gives 03 00, then 'a'
    // 'b' 'c', then seven zeros: 12 bytes in all.
    Bytes all = {static_cast<int>(text.size() & 0xFF), static_cast<int>(text.size() >> 8)};
    for (char ch : text) all.push_back(static_cast<unsigned char>(ch));
    all.resize(2 + capacity, 0);
    return all;
}

TEST(VarGlobals, StorageHoldsTheInitialValues) {
    struct Case {
        const char* source;
        Bytes storage;
        std::string console;
    };
    // An unsized string takes its capacity from the folded initialiser ("hello", 5). A truncating
    // initialiser keeps only `capacity` characters. A register is 40 zero bytes. A failed
    // declaration still leaves its empty storage.
    const Case cases[] = {
        {"integer a, b = 3", join({le32(0), le32(3)}), ""},
        {"integer a = -2 * 100000", le32(-200000), ""},
        {"string s[10] = \"abc\"", string_storage("abc", 10), ""},
        {"string t[] = \"hel\" + \"lo\"", string_storage("hello", 5), ""},
        {"string u[2] = \"abc\"", string_storage("ab", 2), diagnostic("Warning", 105, 1, 15, "String truncated")},
        {"string e[]", string_storage("", 0), diagnostic("Error", 211, 2, 1, "constant expression expected")},
        {"string q[3] = 'x'", string_storage("x", 3), ""},
        {"register r", Bytes(40, 0), ""},
    };
    for (const Case& k : cases) {
        Unit u(k.source);
        // With no body, the whole code buffer is the global storage, starting at offset 0.
        EXPECT_EQ(u.bytes(0, u.c.code.size), k.storage) << k.source;
        EXPECT_EQ(u.console, k.console) << k.source;
    }
}

TEST(VarGlobals, LongInitialiserWarnsWithoutShortening) {
    // 600 + 600 = 1200 characters, past the 255 that a declared length allows. The string warns
    // but keeps all 1200 characters: size 1200, code 2 + 1200 = 1202.
    std::string half(600, 'a');
    Unit u("string g[] = \"" + half + "\" + \"" + half + "\"");
    EXPECT_EQ(u.global("g").size, 1200);
    EXPECT_EQ(u.c.code.size, 1202);
    EXPECT_EQ(u.console, diagnostic("Warning", 105, 1, 14, "String truncated"));
}

TEST(VarGlobals, DeclarationsAddUpForTheMap) {
    Unit u("integer a, b\nstring s[10]\nconstant K = 1\nregister r\nstring t[] = \"xy\"");
    // Sizes: a and b take 8, s takes 2 + 10 = 12, r takes 40, t takes 2 + 2 = 4, so 64. The
    // constant adds nothing.
    EXPECT_EQ(u.c.code.map.totals[MAP_VARIABLE], 8 + 12 + 40 + 4);
    // Offsets follow declaration order: a 0, b 4, s 8, r 20, t 20 + 40 = 60.
    EXPECT_EQ(u.global("t").offset, 60);
    EXPECT_EQ(u.global("r").offset, 20);
}

TEST(VarGlobals, NameDiagnostics) {
    struct Case {
        const char* source;
        std::string console;
    };
    const Case cases[] = {
        {"integer a, a", diagnostic("Error", 327, 1, 12, "duplicate identifier 'a'")},
        {"integer while", diagnostic("Error", 342, 1, 9, "Reserved keyword 'while'")},
        {"string About[2]", diagnostic("Error", 342, 1, 8, "Reserved keyword 'About'")},
        {"integer i\nstring v[] = i", diagnostic("Error", 302, 2, 14, "type mismatch error")},
        {"string s[256]", diagnostic("Error", 329, 1, 10, "invalid string length")},
        {"string s[-1]", diagnostic("Error", 329, 1, 10, "invalid string length")},
        {"string s", diagnostic("Error", 336, 2, 1, "'[' expected")},
        {"integer proc F() end", diagnostic("Warning", 104, 1, 18, "Return value expected") + "."},
    };
    for (const Case& k : cases) {
        Unit u(k.source);
        EXPECT_EQ(u.console, k.console) << k.source;
    }
}

TEST(VarConstants, ImplicitAndCharacterValues) {
    // An implicit value is one more than the previous one in the declaration, and the first
    // defaults to 1: A 1, B 2, C 10, D 11, then Q 'a' = 97, R = 2 + 3 * 4 = 14, S 15.
    Unit u("constant A, B, C = 10, D\nconstant Q = 'a', R = 2 + 3 * 4, S");
    const std::pair<const char*, std::int32_t> expected[] = {{"A", 1}, {"B", 2}, {"C", 10}, {"D", 11}, {"Q", 97}, {"R", 14}, {"S", 15}};
    for (const auto& [name, value] : expected) {
        Symbol& constant = u.global(name);
        EXPECT_EQ(constant.value, value) << name;
        EXPECT_EQ(constant.flags, 31) << name;
        EXPECT_EQ(constant.type, T_INT) << name;
    }
    // Constants take no storage.
    EXPECT_EQ(u.c.code.size, 0);
    EXPECT_EQ(u.console, "");
}

TEST(VarConstants, LocalConstantsAndTheDirectiveForm) {
    // A local constant folds into the literal load and is not left in the global scope.
    Unit u("integer x", "constant L = 7\nx = L");
    EXPECT_EQ(u.ops(), "LDLITBYTE 07 | STGLOBALB 0000 | RET");
    EXPECT_EQ(sym_find(u.c.syms, "L", u.c.syms.global), nullptr);
    EXPECT_EQ(u.console, "");

    // The directive form is a name and a value with no `=`. The name token is read first, then
    // `declare_constant_value` consumes the value up to end of file.
    for (const auto& [text, value] : {std::pair<const char*, int>{"N 'A'", 65}, {"M 2 * 3", 6}}) {
        fs::path path = fs::temp_directory_path() / ("quollc-define-" + std::to_string(::getpid()) + ".s");
        std::ofstream(path) << text << "\n";
        Compiler c;
        start_vocabulary(c.syms);
        code_init(c.code);
        open_source(c.lex, path.string(), 0, 0, 0);
        next_token(c.lex);
        std::string name = c.lex.current.text.str();
        declare_constant_value(c);
        Symbol* constant = sym_find(c.syms, name, c.syms.global);
        ASSERT_NE(constant, nullptr) << text;
        EXPECT_EQ(constant->value, value) << text;
        EXPECT_EQ(c.lex.current.code, TK_EOF) << text;
        fs::remove(path);
    }
}

TEST(VarLocals, FrameAllocationAndInitialisers) {
    struct Case {
        const char* body;
        const char* code;
    };
    // Locals go downward in declaration order: a at -04, b at -08. A string takes its capacity
    // plus 2 (10 becomes 0x0c). An uninitialised string gets `INITSTR`; an initialised one is
    // stored with its capacity (`STSTR 0a`). The last case is i (4) plus s[1] (3), a frame of 7,
    // with "a" + "b" folded to "ab".
    const Case cases[] = {
        {"integer a, b = 3\nx = a + b", "FRAME 0008 | LDLITBYTE 03 | STLOCALB -08 | LDLOCALB -04 | PUSH | LDLOCALB -08 | ADD | STGLOBALB 0000 | RET"},
        {"string s[10]\nx = s == s", "FRAME 000c | INITSTR -000c | ADDRLOCAL -000c | PUSH | ADDRLOCAL -000c | SEQ | STGLOBALB 0000 | RET"},
        {"string s[10] = \"ab\"\nx = s == s", "FRAME 000c | ADDRLOCAL -000c | PUSH | LDLITSTR \"ab\" | STSTR 0a | ADDRLOCAL -000c | PUSH | ADDRLOCAL -000c | SEQ | STGLOBALB 0000 | RET"},
        {"register r\nr.flags = 1 r.ds = 2", "FRAME 0028 | LDONE | STLOCALB -28 | LDLITBYTE 02 | STLOCALB -04 | RET"},
        {"integer i\nstring s[1] = \"a\" + \"b\"\ni = 1 x = i\ns = s",
         "FRAME 0007 | ADDRLOCAL -0007 | PUSH | LDLITSTR \"ab\" | STSTR 01 | LDONE | STLOCALB -04 | LDLOCALB -04 | STGLOBALB 0000 | "
         "ADDRLOCAL -0007 | PUSH | ADDRLOCAL -0007 | STSTR 01 | RET"},
    };
    for (const Case& k : cases) {
        Unit u("integer x", k.body);
        EXPECT_EQ(u.ops(), k.code) << k.body;
    }
}

TEST(VarLocals, ReadBeforeAssignmentAndLengthErrors) {
    struct Case {
        const char* body;
        std::string console;
    };
    const Case cases[] = {
        {"integer i\nx = i\ni = 1", diagnostic("Warning", 101, 4, 5, "Variable 'i' possibly used before initialization")},
        {"x = g", ""},
        {"string s[]", diagnostic("Error", 336, 3, 10, "length required for local strings")},
        {"string s[256]", diagnostic("Error", 329, 3, 10, "invalid string length")},
        {"integer i, j = i\nx = j", diagnostic("Warning", 101, 3, 16, "Variable 'i' possibly used before initialization") +
                                          diagnostic("Error", 224, 3, 9, "'i' declared but not defined")},
    };
    for (const Case& k : cases) {
        Unit u("integer x, g", k.body);
        EXPECT_EQ(u.console, k.console) << k.body;
    }
}

TEST(VarLocals, LocalDataStopsAt32767Bytes) {
    std::string fits = "string t[126]";
    // 128 bytes for t[126], plus 127 strings of 257 bytes (32639), is exactly 32767; one more
    // integer makes the compile stop.
    for (int i = 0; i < 127; ++i) fits += ", s" + std::to_string(i) + "[255]";
    Unit ok("integer x", (fits + "\nx = 1").c_str());
    EXPECT_FALSE(ok.stopped);
    EXPECT_EQ(ok.c.parse.block.localSize, 32767);
    Unit over("integer x", (fits + "\ninteger one").c_str());
    EXPECT_TRUE(over.stopped);
    EXPECT_NE(over.console.find("Error   2347  (4,9)      Local data exceeds 32767 bytes\n"), std::string::npos) << over.console;
}

TEST(VarArrays, SystemSourcesDeclareIntegerArrays) {
    // In a system source, an empty slot stores 0 and elements past the declared count warn once
    // each (columns 23 and 25), then are dropped. b[] takes its count from the list. c[] has no
    // elements, so it and d both sit at 12 + 8 = 20.
    Unit u("integer a[3] = [1, , 3, 4, 5]\ninteger b[] = [5, 6]\ninteger c[] = []\ninteger d = 9", nullptr, true);
    EXPECT_EQ(u.bytes(0, u.c.code.size), join({le32(1), le32(0), le32(3), le32(5), le32(6), le32(9)}));
    EXPECT_EQ(u.global("a").elementCount, 3);
    EXPECT_EQ(u.global("b").elementCount, 2);
    EXPECT_EQ(u.global("c").elementCount, 0);
    EXPECT_EQ(u.global("c").offset, 20);
    EXPECT_EQ(u.global("b").type, T_INTARRAY);
    EXPECT_EQ(u.console, diagnostic("Warning", 107, 1, 23, "Too many elements in array.... additional elements ignored") +
                             diagnostic("Warning", 107, 1, 25, "Too many elements in array.... additional elements ignored"));
}

TEST(VarArrays, LocalArraysAndElements) {
    // With y undefined the read is an error; with y a global at offset 4 the local d[2] takes an
    // 8-byte frame. A zero-length local array is a syntax error at column 12.
    Unit u("integer x", "integer d[2]\nd[1] = 5\nx = d[y]", true);
    EXPECT_EQ(u.console, diagnostic("Error", 335, 5, 7, "Undefined symbol 'y' encountered"));
    Unit v("integer x, y", "integer d[2]\nd[1] = 5\nx = d[y]", true);
    EXPECT_EQ(v.ops(), "FRAME 0008 | ADDRLOCAL -0008 | PUSH | LDONE | INDEX 0008 | PUSH | LDLITBYTE 05 | STIND | "
                       "ADDRLOCAL -0008 | PUSH | LDGLOBALB 0004 | INDEX 0002 | DEREF | STGLOBALB 0000 | RET");
    EXPECT_EQ(v.console, "");
    Unit w("integer x", "integer e[0]", true);
    EXPECT_EQ(w.console, diagnostic("Error", 333, 3, 12, "syntax error"));
}

}  // namespace
