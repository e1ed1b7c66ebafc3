// Calls: built-in commands by kind, repeat counts, argument passing, procedures, library procedures, menus,
// definition references, formatted output lists, menu and command-map actions, and their diagnostics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/preprocessor.h"
#include "parser/calls.h"
#include "parser/procedures.h"
#include "parser/variables.h"
#include "support.h"
#include "symbols/builtins.h"
#include "symbols/symbols.h"
#include "tools/dump.h"

namespace {

// What a compilation gave: the listing of Main's code, the diagnostics, whether a fatal error stopped it.
struct Compiled {
    // Stays empty when no Main was defined.
    std::string listing;
    std::string diagnostics;
    // Set when compile_unit_text returns false, or when compile_direct catches CompilerExit.
    bool stopped = false;
    // Only the far-offset cases use it, to build the location text that error 347 prints.
    std::string path;  // the source file's full name
};

// The listing of code between two offsets, one instruction a line: offset, blank, instruction.
std::string listing_between(const Compiler& c, std::int32_t start, std::int32_t end) {
    // The disassembler numbers lines from the pointer it is given, so offsets in the result count
    // from `start`, not from the start of the code.
    std::istringstream lines(disassemble(c.code.bytes.get() + start, static_cast<std::size_t>(end - start)));
    std::string line, out;
    while (std::getline(lines, line)) out += line.substr(2, 4) + " " + line.substr(8) + "\n";
    return out;
}

// Where the code of a procedure ends: at the next procedure placed after it, or at the end of the code.
std::int32_t block_end(const Compiler& c, std::int32_t start) {
    // Only defined, non-external procedures bound the block; other kinds placed after Main, such
    // as a later menu, do not, so listing_with_later passes an explicit size instead.
    std::int32_t end = c.code.size;
    for (const Symbol* s = c.syms.global.first; s; s = s->next)
        if (s->kind == SYM_PROC && (s->flags & SF_DEFINED) && !(s->flags & SF_EXTERNAL) && s->offset > start) end = std::min(end, s->offset);
    return end;
}

// Compiles a whole source in-process (a ".si" source in system mode) after `prepare`, and lists the code of its
// procedure Main.
Compiled compile(const std::string& source, const std::function<void(Compiler&)>& prepare = {}, bool system = false) {
    QuietCompiler q(true);
    Compiler& c = q.c;
    Compiled result;
    ignore_unused_names(c);
    // The file name's extension picks system mode, and a false return means a fatal error stopped
    // the compilation.
    result.stopped = !compile_unit_text(q, system ? "source.si" : "source.s", source, prepare);
    result.path = c.session.options.sourceName;
    // If Main is missing or only declared, the listing stays empty and the case fails on the
    // listing, not on a bad offset.
    if (const Symbol* main = sym_find(c.syms, "Main", c.syms.global); main && (main->flags & SF_DEFINED))
        result.listing = listing_between(c, main->offset, block_end(c, main->offset));
    result.diagnostics = diagnostics_of(q.out);
    return result;
}

// An error at a line and column of the source.
std::string error(int number, int line, int column, const std::string& text) {
    return diagnostic("Error", number, line, column, text);
}

// Globals of every case: x, y, z at 0, 4, 8; s[10] at 12; t[20] at 24.
constexpr const char* GLOBALS = "integer x, y, z\nstring s[10], t[20]\n";

// A body of Main and the listing it compiles to without diagnostics.
struct BodyCase {
    const char* body;
    const char* listing;
};

// Compiles declarations, then Main with the body.
Compiled compile_main(const std::string& declarations, const std::string& body, const std::function<void(Compiler&)>& prepare = {}, bool system = false) {
    return compile(GLOBALS + declarations + "proc Main()\n" + body + "\nend\n", prepare, system);
}

// Runs a table of bodies after the declarations against their listings.
template <std::size_t N>
void expect_bodies(const BodyCase (&cases)[N], const std::string& declarations = "", const std::function<void(Compiler&)>& prepare = {}, bool system = false) {
    // Each case gets its own compiler, so a symbol or error from one body never reaches the next.
    for (const BodyCase& k : cases) {
        Compiled r = compile_main(declarations, k.body, prepare, system);
        EXPECT_EQ(r.listing, k.listing) << k.body;
        // A correct listing still fails the case if any diagnostic, such as a warning, is given.
        EXPECT_EQ(r.diagnostics, "") << k.body;
    }
}

// A body of Main and the diagnostics it gives.
struct ErrorCase {
    const char* body;
    // A case may expect several diagnostics, joined in the order they are reported.
    std::string diagnostics;
};

// Runs a table of bodies after the declarations against their diagnostics.
template <std::size_t N>
void expect_errors(const ErrorCase (&cases)[N], const std::string& declarations = "", const std::function<void(Compiler&)>& prepare = {}) {
    for (const ErrorCase& k : cases) {
        // Only the diagnostics are compared; the listing of a body in error is not checked, and
        // system mode is not available here.
        Compiled r = compile_main(declarations, k.body, prepare);
        EXPECT_EQ(r.diagnostics, k.diagnostics) << k.body;
    }
}

// Declares a symbol directly in a table.
Symbol& declare(Compiler& c, SymbolTable& table, const char* name, int kind, int type, std::int32_t offset, int flags) {
    // DECLARE_GLOBAL is passed only when the target is the global table, so locals get declared in
    // the procedure's own scope.
    Symbol* s = sym_declare(c.syms, name, table, &table == &c.syms.global ? DECLARE_GLOBAL : 0, {0, 1, 1}, false);
    // Kind, type, offset and flags are set straight on the symbol, so it looks already compiled
    // without any source for it.
    s->kind = kind, s->type = type, s->offset = offset, s->flags = flags;
    return *s;
}

// The flags of a routine or definition already placed in the code, and of one referred to before it is placed.
constexpr int PLACED = SF_USED | SF_INIT | SF_DEFINED | SF_ASSIGNED;
constexpr int NOT_PLACED = SF_USED | SF_ASSIGNED;

// Compiles a text at the start of a procedure block whose local and global symbols `setup` declares; `run`
// consumes it. The listing shows the code that `run` emitted.
Compiled compile_direct(const std::string& text, const std::function<void(Compiler&)>& setup, const std::function<void(Compiler&)>& run) {
    QuietCompiler q(true);
    Compiler& c = q.c;
    TempDir dir;
    Compiled result;
    // A fresh code buffer and an empty fixup list, so offsets in the listing start at 0 and no
    // fixup from an earlier run is applied.
    code_init(c.code);
    fixup_reset(c.code.program);
    std::int32_t start = 0;
    try {
        // The text is written to a temporary action.s and read from there; next_token then loads
        // its first token so `run` starts on it.
        open_source(c.lex, dir.write("action.s", text), 0, 0, 0);
        next_token(c.lex);
        open_code_block(c, 0);
        c.parse.context = CONTEXT_PROCEDURE;
        // `start` is taken after the block is opened and before `setup`, so any code
        // open_code_block emits stays out of the listing.
        start = c.code.size;
        setup(c);
        run(c);
    } catch (const CompilerExit&) {
        result.stopped = true;
    }
    result.listing = listing_between(c, start, c.code.size);
    result.diagnostics = diagnostics_of(q.out);
    return result;
}

// The variables of the direct cases: globals y (4) and s[10] (12), parameters v (var integer, 12), p (string, 16)
// and w (var string, 24, its length slot at 20).
void declare_variables(Compiler& c) {
    constexpr int READY = SF_USED | SF_INIT | SF_DEFINED | SF_ASSIGNED;
    // y is a global at offset 4, loaded with LDGLOBALB 0004 in the listings.
    declare(c, c.syms.global, "y", SYM_DATA, T_INT, 4, READY).global = true;
    Symbol& s = declare(c, c.syms.global, "s", SYM_DATA, T_STRING, 12, READY);
    // The size of 10 is what the var-string cases push as its length, LDLITBYTE 0a.
    s.global = true, s.size = 10;
    declare(c, c.syms.local, "v", SYM_DATA, T_VARINT, 12, READY);
    declare(c, c.syms.local, "p", SYM_DATA, T_STRPARAM, 16, READY);
    // w's address is loaded from its slot at 24 (LDLOCALB 18) and its length from 20 (LDLOCALB
    // 14), as the var-string cases show.
    declare(c, c.syms.local, "w", SYM_DATA, T_VARSTR, 24, READY);
}

// An argument list in parentheses compiled by a descriptor.
Compiled compile_argument_list(const std::string& text, std::initializer_list<ParamEntry> params, int optional = 0) {
    std::vector<ParamEntry> descriptor(params);
    return compile_direct(text, declare_variables, [&](Compiler& c) {
        expect_punctuation(c, TK_LPAREN);
        // `optional` counts the trailing parameters that may be left out; with "()" and 1, the
        // single parameter takes its default.
        compile_arguments(c, descriptor, optional, "");
        expect_punctuation(c, TK_RPAREN);
    });
}

// A string result is built in a 0x101-byte frame temporary pushed after the destination s, then
// stored with STSTR 0a, s's size of 10; y and 2 short-circuit with JFS, then TOBOOL turns the
// value into a boolean before it is pushed.
TEST(CallBuiltin, PlainRowsPushByDescriptorThenRunTheCode) {
    const BodyCase cases[] = {
        {"GotoXY(1, y)", "0000 LDONE\n0001 PUSHINT\n0002 LDGLOBALB 0004\n0004 PUSHINT\n0005 GotoXY\n0007 RET\n"},
        {"x = CurrLine()", "0000 CurrLine\n0002 STGLOBALB 0000\n0004 RET\n"},
        {"s = SubStr(t, 2, 3)",
         "0000 FRAME 0101\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0101\n000a PUSH\n000b ADDRGLOBAL 0018\n000e PUSHSTR\n"
         "000f LDLITBYTE 02\n0011 PUSHINT\n0012 LDLITBYTE 03\n0014 PUSHINT\n0015 SubStr\n0017 STSTR 0a\n0019 RET\n"},
        {"x = Addr(y)", "0000 ADDRGLOBAL 0004\n0003 STGLOBALB 0000\n0005 RET\n"},
        {"AbandonFile(y and 2)", "0000 LDGLOBALB 0004\n0002 JFS -> 0006\n0004 LDLITBYTE 02\n0006 TOBOOL\n0007 PUSHLONG\n0008 AbandonFile+\n000a RET\n"},
    };
    expect_bodies(cases);
}

// With no arguments the bare row is used; as soon as an argument follows, the next row is taken,
// shown as AddLine+, isAutoLoaded2 or Upper+, and AddLine's missing second argument becomes LDZERO
// PUSHLONG.
TEST(CallBuiltin, VariantRowsTakeTheNextRowWhenArgumentsFollow) {
    const BodyCase cases[] = {
        {"AddLine()", "0000 AddLine\n0001 RET\n"},
        {"AddLine(s)", "0000 ADDRGLOBAL 000c\n0003 PUSHSTR\n0004 LDZERO\n0005 PUSHLONG\n0006 AddLine+\n0008 RET\n"},
        {"AddLine(s, y)", "0000 ADDRGLOBAL 000c\n0003 PUSHSTR\n0004 LDGLOBALB 0004\n0006 PUSHLONG\n0007 AddLine+\n0009 RET\n"},
        {"x = isAutoLoaded()", "0000 isAutoLoaded\n0002 STGLOBALB 0000\n0004 RET\n"},
        {"x = isAutoLoaded(s)", "0000 ADDRGLOBAL 000c\n0003 PUSHSTR\n0004 isAutoLoaded2\n0006 STGLOBALB 0000\n0008 RET\n"},
        {"Upper()", "0000 Upper\n0002 RET\n"},
        {"s = Upper(t)", "0000 FRAME 0101\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0101\n000a PUSH\n000b ADDRGLOBAL 0018\n"
                         "000e PUSHSTR\n000f Upper+\n0011 STSTR 0a\n0013 RET\n"},
    };
    expect_bodies(cases);
}

// A string temporary is two bytes larger than the result: SubStr's 255 gives FRAME 0101 and
// VersionStr's 80 gives FRAME 0052; SubStr's third argument defaults to 0xff and each empty
// HookDisplay slot to -1.
TEST(CallBuiltin, OmittedArgumentsGetTheirDefaults) {
    const BodyCase cases[] = {
        {"s = SubStr(t, 2)",
         "0000 FRAME 0101\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0101\n000a PUSH\n000b ADDRGLOBAL 0018\n000e PUSHSTR\n"
         "000f LDLITBYTE 02\n0011 PUSHINT\n0012 LDLITINT 00ff\n0015 PUSHINT\n0016 SubStr\n0018 STSTR 0a\n001a RET\n"},
        {"s = VersionStr()", "0000 FRAME 0052\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0052\n000a PUSH\n000b VersionStr\n000d STSTR 0a\n000f RET\n"},
        {"x = SetSystemInfo()",
         "0000 LDZERO\n0001 PUSHLONG\n0002 LDZERO\n0003 PUSHLONG\n0004 LDZERO\n0005 PUSHLONG\n0006 LDZERO\n0007 PUSHLONG\n"
         "0008 LDZERO\n0009 PUSHLONG\n000a LDLITSTR \"\"\n000d PUSHSTR\n000e SetSystemInfo\n0010 STGLOBALB 0000\n0012 RET\n"},
        {"x = GetNextConnection()", "0000 LDZERO\n0001 PUSHLONG\n0002 PUSHINT\n0003 GetNextConnection\n0005 STGLOBALB 0000\n0007 RET\n"},
        {"HookDisplay(,,,)",
         "0000 LDLITBYTE -01\n0002 PUSHINT\n0003 LDLITBYTE -01\n0005 PUSHINT\n0006 LDLITBYTE -01\n0008 PUSHINT\n0009 LDLITBYTE -01\n"
         "000b PUSHINT\n000c HookDisplay\n000e RET\n"},
    };
    expect_bodies(cases);
    const BodyCase procedures[] = {
        {"HookDisplay(P,, P,)",
         "0000 LDLITINT 002e\n0003 PUSHINT\n0004 LDLITBYTE -01\n0006 PUSHINT\n0007 LDLITINT 002e\n000a PUSHINT\n000b LDLITBYTE -01\n"
         "000d PUSHINT\n000e HookDisplay\n0010 RET\n"},
    };
    // P is defined at 0x2e, so a procedure argument loads that offset with LDLITINT 002e, while
    // the empty slots still get -1.
    expect_bodies(procedures, "proc P() end\n");
}

// Two rows differ only in their code, 0x0405 against 0x0305; the disassembler names each call by
// code, so the listing shows other command names, and only the higher code gets STSTR 50 copying
// the result into its 82-byte temporary.
TEST(CallBuiltin, StringResultsFromHighCodesAreCopiedIntoTheirTemporary) {
    static constexpr BuiltinCommand HIGH = {false, "High", T_STRING, 80, 0x0405, BK_PLAIN, 0, nullptr, 0, nullptr};
    static constexpr BuiltinCommand LOW = {false, "Low", T_STRING, 80, 0x0305, BK_PLAIN, 0, nullptr, 0, nullptr};
    struct Case {
        const BuiltinCommand* row;
        const char* listing;
    };
    const Case cases[] = {
        {&HIGH, "0000 ADDRLOCAL -0052\n0003 PUSH\n0004 ScrollToRow\n0006 STSTR 50\n"},
        {&LOW, "0000 ADDRLOCAL -0052\n0003 PUSH\n0004 AddTrailingSlash\n"},
    };
    for (const Case& k : cases) {
        int type = -1;
        // The row is passed in directly, not looked up, so its name need not match the text
        // "Result()".
        Compiled r = compile_direct("Result()", declare_variables, [&](Compiler& c) { type = compile_builtin_call(c, *k.row); });
        EXPECT_EQ(r.listing, k.listing) << k.row->name;
        EXPECT_EQ(type, T_STRING) << k.row->name;
        EXPECT_EQ(r.diagnostics, "") << k.row->name;
    }
}

// Error 227 is reported with the name as written, even in lower case, and the statements after it
// still compile without further errors.
TEST(CallBuiltin, HintsAreReportedAndCompilationGoesOn) {
    const ErrorCase cases[] = {
        {"x = FindFirst(s, 1)", error(227, 4, 5, "'FindFirst' not supported in the Win32 version. See FindFirstFile() command")},
        {"register r\nIntr(1, r)", error(227, 5, 1, "'Intr' not supported in the Win32 version. ")},
        {"x = findfirst(s, 1) x = y", error(227, 4, 5, "'findfirst' not supported in the Win32 version. See FindFirstFile() command")},
    };
    expect_errors(cases);
}

// Unrolled calls cost one byte each and the loop six (LDLITBYTE, PUSH, the call, LOOP), so 5
// unrolls while 6, which would tie, loops; 0 emits nothing, -1 still loops, and 2 * 2 folds to 4.
TEST(CallRepeat, ConstantCountsUnrollWhileShorterThanTheLoop) {
    const BodyCase cases[] = {
        {"Down()", "0000 Down\n0001 RET\n"},
        {"Down(0)", "0000 RET\n"},
        {"Down(1)", "0000 Down\n0001 RET\n"},
        {"Down(5)", "0000 Down\n0001 Down\n0002 Down\n0003 Down\n0004 Down\n0005 RET\n"},
        {"Down(6)", "0000 LDLITBYTE 06\n0002 PUSH\n0003 Down\n0004 LOOP -> 0003\n0006 RET\n"},
        {"Down(300)", "0000 LDLITINT 012c\n0003 PUSH\n0004 Down\n0005 LOOP -> 0004\n0007 RET\n"},
        {"Down(-1)", "0000 LDLITBYTE -01\n0002 PUSH\n0003 Down\n0004 LOOP -> 0003\n0006 RET\n"},
        {"Down(2 * 2)", "0000 Down\n0001 Down\n0002 Down\n0003 Down\n0004 RET\n"},
    };
    expect_bodies(cases);
}

// The count is tested with JFS before the loop, so a zero count jumps past it instead of looping;
// CurrLine takes no repeat count, hence "')' expected".
TEST(CallRepeat, VariableCountsSkipTheLoopWhenZero) {
    const BodyCase cases[] = {
        {"Down(y)", "0000 LDGLOBALB 0004\n0002 JFS -> 0008\n0004 PUSH\n0005 Down\n0006 LOOP -> 0005\n0008 RET\n"},
        {"x = WordRight(y + 1)", "0000 LDGLOBALB 0004\n0002 INC\n0003 JFS -> 0009\n0005 PUSH\n0006 WordRight\n0007 LOOP -> 0006\n0009 STGLOBALB 0000\n000b RET\n"},
    };
    expect_bodies(cases);
    const ErrorCase errors[] = {
        {"Down(s)", error(336, 4, 6, "numeric expression expected")},
        {"CurrLine(1)", error(336, 4, 10, "')' expected")},
    };
    expect_errors(errors);
}

// Kinds 1 to 4 load then push as nothing, byte, word and long; 11 and 13 add 2 to the address with
// two INCs; 12 and 16 push address and length, with 0xff for p, which has no length slot; PM_TEMP
// with size n uses an n plus 2 byte temporary, 0x20 giving -0022.
TEST(CallArguments, EveryPassingKind) {
    struct Case {
        const char* text;
        std::initializer_list<ParamEntry> params;
        const char* listing;
    };
    const Case cases[] = {
        {"(y)", {{T_INT, 1}}, "0000 LDGLOBALB 0004\n"},
        {"('a')", {{T_CHAR, 2}}, "0000 LDLITBYTE 61\n0002 PUSHBYTE\n"},
        {"(y)", {{T_INT, 3}}, "0000 LDGLOBALB 0004\n0002 PUSHINT\n"},
        {"(y)", {{T_INT, 4}}, "0000 LDGLOBALB 0004\n0002 PUSHLONG\n"},
        {"(s)", {{T_STRING, 5}}, "0000 ADDRGLOBAL 000c\n0003 PUSHSTR\n"},
        {"(s)", {{T_STRING, 6}}, "0000 ADDRGLOBAL 000c\n0003 PUSHCSTR -0101 ff\n"},
        {"(1)", {{T_INT, 7}}, "0000 PUSHONE\n"},
        {"(y)", {{T_INT, 8}}, "0000 LDGLOBALB 0004\n0002 PUSH\n"},
        {"(s)", {{T_STRING, 11}}, "0000 ADDRGLOBAL 000c\n0003 INC\n0004 INC\n0005 PUSHLONG\n"},
        {"(s)", {{T_VARSTR, 12}}, "0000 ADDRGLOBAL 000c\n0003 PUSHLONG\n0004 LDLITBYTE 0a\n0006 PUSHINT\n"},
        {"(w)", {{T_VARSTR, 12}}, "0000 LDLOCALB 18\n0002 PUSHLONG\n0003 LDLOCALB 14\n0005 PUSHINT\n"},
        {"(s)", {{T_VARSTR, 13}}, "0000 ADDRGLOBAL 000c\n0003 INC\n0004 INC\n0005 PUSHLONG\n0006 LDLITBYTE 0a\n0008 PUSHINT\n"},
        {"(y)", {{T_VARINT, 14}}, "0000 ADDRGLOBAL 0004\n0003 PUSH\n"},
        {"(v)", {{T_VARINT, 14}}, "0000 LDLOCALB 0c\n0002 PUSH\n"},
        {"(p)", {{T_STRPARAM, 15}}, "0000 LDLOCALB 10\n0002 PUSH\n"},
        {"(s)", {{T_VARSTR, 16}}, "0000 ADDRGLOBAL 000c\n0003 PUSH\n0004 LDLITBYTE 0a\n0006 PUSH\n"},
        {"(w)", {{T_VARSTR, 16}}, "0000 LDLOCALB 18\n0002 PUSH\n0003 LDLOCALB 14\n0005 PUSH\n"},
        {"(p)", {{T_VARSTR, 16}}, "0000 LDLOCALB 10\n0002 PUSH\n0003 LDLITINT 00ff\n0006 PUSH\n"},
        {"(s)", {{T_STRING, PM_TEMP | 0xFF}}, "0000 ADDRGLOBAL 000c\n0003 PUSHSTRN -0101 ff\n"},
        {"(s)", {{T_STRING, PM_TEMP | 0x20}}, "0000 ADDRGLOBAL 000c\n0003 PUSHSTRN -0022 20\n"},
        {"(,y)", {{T_INT, PK_WORD | PM_EMPTY}, {T_INT, PK_LONG | PM_EMPTY}}, "0000 LDLITBYTE -01\n0002 PUSHINT\n0003 LDGLOBALB 0004\n0005 PUSHLONG\n"},
    };
    for (const Case& k : cases) {
        Compiled r = compile_argument_list(k.text, k.params);
        // The message names only the first parameter's passing kind.
        EXPECT_EQ(r.listing, k.listing) << k.text << " passed as " << k.params.begin()->passing;
        EXPECT_EQ(r.diagnostics, "") << k.text;
    }
}

TEST(CallArguments, DefaultsByTypeAndPassingKind) {
    struct Case {
        ParamEntry param;
        const char* listing;
    };
    // Kinds with PM_EMPTY and procedure references default to -1, a plain string to the empty
    // literal, and other values to zero.
    const Case cases[] = {
        {{T_INT, 4}, "0000 LDZERO\n0001 PUSHLONG\n"},
        {{T_PROCREF, 3}, "0000 LDLITBYTE -01\n0002 PUSHINT\n"},
        {{T_STRING, 4 | PM_EMPTY}, "0000 LDLITBYTE -01\n0002 PUSHLONG\n"},
        {{T_STRING, 5}, "0000 LDLITSTR \"\"\n0003 PUSHSTR\n"},
        {{T_VARSTR, 12}, "0000 LDZERO\n0001 PUSHLONG\n0002 PUSHINT\n"},
        {{T_VARSTR, 16}, "0000 PUSHZERO\n0001 PUSH\n"},
    };
    for (const Case& k : cases) {
        Compiled r = compile_argument_list("()", {k.param}, 1);
        EXPECT_EQ(r.listing, k.listing) << k.param.type << "/" << k.param.passing;
        EXPECT_EQ(r.diagnostics, "") << k.param.type << "/" << k.param.passing;
    }
}

// Kinds 0, 9, 10, 17 and 0x20 have no meaning; they are found only once y is read, so the error
// points at column 3, while an unknown type is caught at y itself, column 2.
TEST(CallArguments, PassingKindsWithoutAMeaningAreSyntaxErrors) {
    for (int passing : {0, 9, 10, 17, 0x20}) {
        Compiled r = compile_argument_list("(y)", {{T_INT, passing}});
        EXPECT_EQ(r.diagnostics, error(333, 1, 3, "syntax error")) << passing;
        EXPECT_TRUE(r.stopped) << passing;
    }
    Compiled r = compile_argument_list("(y)", {{0x1234, 4}});
    EXPECT_EQ(r.diagnostics, error(333, 1, 2, "syntax error"));
}

// Variables passed by address count as assigned, so reading a to d afterwards gives no diagnostic;
// Read passes t's address and its size 0x14.
TEST(CallArguments, VariablesPassedByAddressAreMarkedAssigned) {
    const BodyCase cases[] = {
        {"integer a, b, c, d\nGetDate(a, b, c, d)\nx = a + b + c + d",
         "0000 FRAME 0010\n0003 ADDRLOCAL -0004\n0006 PUSHLONG\n0007 ADDRLOCAL -0008\n000a PUSHLONG\n000b ADDRLOCAL -000c\n000e PUSHLONG\n"
         "000f ADDRLOCAL -0010\n0012 PUSHLONG\n0013 GetDate\n0015 LDLOCALB -04\n0017 PUSH\n0018 LDLOCALB -08\n001a ADD\n"
         "001b PUSH\n001c LDLOCALB -0c\n001e ADD\n001f PUSH\n0020 LDLOCALB -10\n0022 ADD\n0023 STGLOBALB 0000\n0025 RET\n"},
        {"integer a\nx = Addr(a)\nx = a", "0000 FRAME 0004\n0003 ADDRLOCAL -0004\n0006 STGLOBALB 0000\n0008 LDLOCALB -04\n000a STGLOBALB 0000\n000c RET\n"},
        {"x = Addr(s)", "0000 ADDRGLOBAL 000c\n0003 STGLOBALB 0000\n0005 RET\n"},
        {"x = Addr(r.bx)", "0000 ADDRGLOBAL 0036\n0003 STGLOBALB 0000\n0005 RET\n"},
        {"x = Read(t)", "0000 ADDRGLOBAL 0018\n0003 PUSHLONG\n0004 LDLITBYTE 14\n0006 PUSHINT\n0007 LDZERO\n0008 PUSHLONG\n0009 Read\n000b STGLOBALB 0000\n000d RET\n"},
    };
    expect_bodies(cases, "register r\n");
}

TEST(CallArguments, WrongKindsOfArgumentsAreReported) {
    const ErrorCase cases[] = {
        {"x = Addr(5)", error(336, 7, 10, "variable expected")},
        {"x = Addr(K)", error(336, 7, 10, "variable expected")},
        {"x = Addr(r)", error(336, 7, 11, "'.' expected")},
        {"x = Read(\"a\")", error(336, 7, 10, "String variable expected")},
        {"GetDate(x, y, z, s)", error(336, 7, 18, "Integer variable expected")},
        {"x = Hook(1, 2)", error(336, 7, 13, "'Proc' type expected")},
        {"x = Hook(1, x)", error(336, 7, 13, "'Proc' type expected")},
        {"Intr(1, x)", error(227, 7, 1, "'Intr' not supported in the Win32 version. ") + error(336, 7, 9, "'Register' type expected")},
        {"Disable(x)", error(336, 7, 9, "'KeyDef' type expected")},
        {"x = InsertData(Q)", error(336, 7, 16, "'Data' type expected")},
        {"x = QuickHelp(x)", error(336, 7, 15, "'Help' type expected")},
        {"s = MenuStr(x, 1)", error(336, 7, 13, "'Menu' type expected")},
        {"x = SetMenuBar(s)", error(336, 7, 16, "Integer variable expected")},
        {"PutChar(1)", error(302, 7, 9, "type mismatch error")},
        {"GotoXY(s, 1)", error(336, 7, 8, "numeric expression expected")},
        {"GotoXY(1 2)", error(336, 7, 10, "',' expected")},
        {"GotoXY(1, 2, 3)", error(336, 7, 12, "')' expected")},
        {"GotoXY 1", error(336, 7, 8, "'(' expected")},
    };
    expect_errors(cases, "register r\nconstant K = 1\nproc Q() end\n");
}

// P's signature decides the passing: the constant 1 becomes PUSHONE, a string or var integer
// pushes an address, and var string t adds its size 0x14; G's string result goes through a
// temporary and STSTR ff even when unused.
TEST(CallProcedures, ArgumentsFollowTheSignature) {
    const BodyCase cases[] = {
        {"P(1, s, y, t)",
         "0000 PUSHONE\n0001 ADDRGLOBAL 000c\n0004 PUSH\n0005 ADDRGLOBAL 0004\n0008 PUSH\n0009 ADDRGLOBAL 0018\n000c PUSH\n"
         "000d LDLITBYTE 14\n000f PUSH\n0010 CALL 002e\n0013 RET\n"},
        {"x = F(y)", "0000 LDGLOBALB 0004\n0002 PUSH\n0003 CALL 0032\n0006 STGLOBALB 0000\n0008 RET\n"},
        {"s = G()", "0000 FRAME 0101\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0101\n000a PUSH\n000b CALL 0038\n000e STSTR ff\n"
                    "0010 STSTR 0a\n0012 RET\n"},
        {"G()", "0000 FRAME 0101\n0003 ADDRLOCAL -0101\n0006 PUSH\n0007 CALL 0038\n000a STSTR ff\n000c RET\n"},
    };
    expect_bodies(cases,
                  "#warning AssignedButNeverUsed 0\n"
                  "proc P(integer a, string b, var integer c, var string d) end\n"
                  "integer proc F(integer n) return(n) end\n"
                  "string proc G() return(\"g\") end\n");
}

// Both calls to the forward F are written before F exists and are later given its final offset,
// 003d.
TEST(CallProcedures, ForwardCallsArePatchedWithTheOffset) {
    Compiled r = compile(std::string(GLOBALS) +
                         "forward integer proc F(integer n)\nproc Main()\nx = F(2)\nF(3)\nend\ninteger proc F(integer n) return(n) end\n");
    EXPECT_EQ(r.listing,
              "0000 LDLITBYTE 02\n0002 PUSH\n0003 CALL 003d\n0006 STGLOBALB 0000\n0008 LDLITBYTE 03\n000a PUSH\n000b CALL 003d\n"
              "000e RET\n");
    EXPECT_EQ(r.diagnostics, "");
}

// A library call starts with EXTBEGIN and ends with CALLEXT; the cstrval string goes through a
// 0x101-byte temporary with PUSHCSTR.
TEST(CallProcedures, LibraryProceduresUseTheirEntry) {
    const char* library = "dll \"kernel\"\ninteger proc Beep(integer f, string s:cstrval, var string t, var integer n)\nend\n";
    Compiled r = compile(std::string(GLOBALS) + library + "proc Main()\nx = Beep(1, s, t, y)\nend\n");
    EXPECT_EQ(r.listing,
              "0000 FRAME 0101\n0003 EXTBEGIN\n0004 LDONE\n0005 PUSHLONG\n0006 ADDRGLOBAL 000c\n0009 PUSHCSTR -0101 ff\n"
              "000d ADDRGLOBAL 0018\n0010 PUSHLONG\n0011 LDLITBYTE 14\n0013 PUSHINT\n0014 ADDRGLOBAL 0004\n0017 PUSHLONG\n"
              "0018 CALLEXT 0033\n001b STGLOBALB 0000\n001d RET\n");
    EXPECT_EQ(r.diagnostics, "");
}

TEST(CallProcedures, CountsAndTypesAreChecked) {
    const ErrorCase cases[] = {
        {"P(1)", error(336, 6, 4, "',' expected")},
        {"P(1, s, 2)", error(336, 6, 7, "')' expected")},
        {"P(s, s)", error(336, 6, 3, "numeric expression expected")},
        {"P(1, 2)", error(302, 6, 6, "type mismatch error")},
        {"N(1)", error(336, 6, 3, "')' expected")},
        {"N", error(336, 7, 1, "'(' expected")},
        {"x = N", error(336, 7, 1, "'(' expected")},
    };
    expect_errors(cases, "proc P(integer a, string b) x = a t = b end\nproc N() end\n");
}

// A menu placed at an offset.
void declare_menus(Compiler& c) { declare(c, c.syms.global, "Placed", SYM_MENU, T_INT, 0x1234, PLACED); }

TEST(CallMenus, MenusAreCalledWithOrWithoutAnArgument) {
    const BodyCase cases[] = {
        {"Placed()", "0000 MENUCALL 1234\n0003 RET\n"},
        {"x = Placed(s)", "0000 ADDRGLOBAL 000c\n0003 MENUCALLARG 1234\n0006 STGLOBALB 0000\n0008 RET\n"},
        {"s = MenuStr(Placed, 2)", "0000 FRAME 0101\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0101\n000a PUSH\n"
                                   "000b LDLITINT 1234\n000e PUSHINT\n000f LDLITBYTE 02\n0011 PUSHINT\n0012 MenuStr\n0014 STSTR 0a\n0016 RET\n"},
        {"x = SetMenuBar(y)", "0000 LDGLOBALB 0004\n0002 PUSHLONG\n0003 SetMenuBar\n0005 STGLOBALB 0000\n0007 RET\n"},
    };
    expect_bodies(cases, "", declare_menus);
}

// Compiles a source whose Main refers to a definition placed after it; the listing of Main's `size` bytes with the
// definition's final offset (in hexadecimal) written as "@" (offsets in the listing count from Main).
std::string listing_with_later(const std::string& source, const char* name, std::int32_t size) {
    QuietCompiler q(true);
    ignore_unused_names(q.c);
    EXPECT_TRUE(compile_unit_text(q, "source.s", source)) << source;
    EXPECT_EQ(diagnostics_of(q.out), "") << source;
    const Symbol* later = sym_find(q.c.syms, name, q.c.syms.global);
    const Symbol* main = sym_find(q.c.syms, "Main", q.c.syms.global);
    // A missing symbol returns text the caller's EXPECT_EQ reports, instead of reading through a
    // null pointer.
    if (later == nullptr || main == nullptr) return "not compiled";
    std::string listing = listing_between(q.c, main->offset, main->offset + size);
    char offset[16];
    // The offset appears as four lower-case hex digits ending a line; only its first such
    // occurrence is replaced with "@".
    std::snprintf(offset, sizeof offset, " %04x\n", static_cast<unsigned>(later->offset));
    if (std::size_t at = listing.find(offset); at != std::string::npos) listing.replace(at, std::strlen(offset), " @\n");
    return listing;
}

TEST(CallMenus, MenusDefinedLaterArePatchedToTheirRecords) {
    const BodyCase cases[] = {
        {"Later(\"ab\")", "0000 LDLITSTR \"ab\"\n0005 MENUCALLARG @\n0008 RET\n"},
        {"x = Later() + 1", "0000 MENUCALL @\n0003 INC\n0004 STGLOBALB 0000\n0006 RET\n"},
        {"x = SetMenuBar(Later)", "0000 LDLITINT @\n0003 PUSHINT\n0004 SetMenuBar\n0006 STGLOBALB 0000\n0008 RET\n"},
    };
    for (const BodyCase& k : cases) {
        std::string source = std::string(GLOBALS) + "forward menu Later()\nproc Main()\n" + k.body +
                             "\nend\nmenu Later()\n\"&Open\", BegLine()\nend\n";
        std::string listing = k.listing;
        // The expected listing ends either at offset 6 or at offset 8, so 7 or 9 bytes of Main are
        // listed.
        EXPECT_EQ(listing_with_later(source, "Later", listing.ends_with("0006 RET\n") ? 7 : 9), k.listing) << k.body;
    }
}

// Definitions of every kind: placed ones and far ones beyond 16 signed bits, and one key definition not yet placed.
void declare_definitions(Compiler& c) {
    // 40000 does not fit 16 signed bits: LDLITINT shows it as -63c0, since 40000 minus 65536 is
    // -25536.
    declare(c, c.syms.global, "Keys", SYM_KEYDEF, T_NONE, 0x0100, PLACED);
    declare(c, c.syms.global, "FarKeys", SYM_KEYDEF, T_NONE, 40000, PLACED);
    declare(c, c.syms.global, "FarMap", SYM_CMDMAP, T_NONE, 40000, PLACED);
    declare(c, c.syms.global, "FarData", SYM_DATADEF, T_NONE, 40000, PLACED);
    declare(c, c.syms.global, "FarHelp", SYM_HELPDEF, T_NONE, 40000, PLACED);
    declare(c, c.syms.global, "FarMenu", SYM_MENU, T_INT, 40000, PLACED);
}

// In this non-system compilation the far offsets load as -63c0 with no diagnostic.
TEST(CallDefinitions, ReferencesLoadTheOffset) {
    const BodyCase cases[] = {
        {"Disable(Keys)", "0000 LDLITINT 0100\n0003 PUSHINT\n0004 Disable\n0006 RET\n"},
        {"x = InsertData(FarData)", "0000 LDLITINT -63c0\n0003 PUSHINT\n0004 InsertData\n0006 STGLOBALB 0000\n0008 RET\n"},
        {"s = MenuStr(FarMenu, 1)", "0000 FRAME 0101\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0101\n000a PUSH\n"
                                    "000b LDLITINT -63c0\n000e PUSHINT\n000f LDONE\n0010 PUSHINT\n0011 MenuStr\n0013 STSTR 0a\n0015 RET\n"},
    };
    expect_bodies(cases, "", declare_definitions);
}

TEST(CallDefinitions, ReferencesToLaterDefinitionsArePatched) {
    std::string source = "forward keydef LaterKeys\nproc Main()\nEnable(LaterKeys)\nend\nkeydef LaterKeys\n<F2> BegLine()\nend\n";
    EXPECT_EQ(listing_with_later(source, "LaterKeys", 9),
              "0000 LDLITINT @\n0003 PUSHINT\n0004 LDZERO\n0005 PUSHLONG\n0006 Enable\n0008 RET\n");
}

// In system mode, PARAMS 000c sizes three 4-byte parameters; the last, h, sits at 0x0c and each
// earlier one 4 higher, and each call loads the parameter's value from its slot.
TEST(CallDefinitions, DefinitionParametersPassTheirValue) {
    QuietCompiler q(true);
    TempDir dir;
    Compiler& c = q.c;
    code_init(c.code);
    fixup_reset(c.code.program);
    open_source(c.lex, dir.write("source.si", "proc P(keydef k, cmdmap m, helpdef h)\nDisable(k)\nlProcess(m)\nQuickHelp(h)\nend\n"), 0, 0, 0);
    next_token(c.lex);
    parse_procedure(c, T_NONE);
    EXPECT_EQ(listing_between(c, 0, c.code.size),
              "0000 PARAMS 000c\n0003 LDLOCALB 14\n0005 PUSHINT\n0006 Disable\n0008 LDLOCALB 10\n000a PUSHINT\n000b lProcess\n"
              "000d LDLOCALB 0c\n000f PUSHINT\n0010 QuickHelp\n0012 RET\n");
    EXPECT_EQ(diagnostics_of(q.out), "");
}

TEST(CallDefinitions, FarOffsetsOfSomeReferencesAreFatal) {
    struct Case {
        const char* body;
        const char* kind;
        int column;
    };
    const Case cases[] = {
        {"Disable(FarKeys)", "keydef ptr", 9},
        {"lProcess(FarMap)", "cmdmap ptr", 10},
        {"x = QuickHelp(FarHelp)", "helpdef ptr", 15},
        {"x = SetMenuBar(FarMenu)", "menu integer ptr", 16},
    };
    // The fourth argument turns on system mode; these references are fatal there, and the text
    // gives the kind, the source location and -25536.
    for (const Case& k : cases) {
        Compiled r = compile_main("", k.body, declare_definitions, true);
        std::string where = ":4:" + std::to_string(k.column) + ")";
        EXPECT_EQ(r.diagnostics, error(347, 4, k.column, "") + "(" + r.path + where + " LDLITINT " + k.kind +
                                     " may not work with offset: -25536\n")
            << k.body;
        EXPECT_TRUE(r.stopped) << k.body;
    }
}

TEST(CallOutput, ItemsAreFormattedAndJoined) {
    const BodyCase cases[] = {
        {"Message(s)", "0000 ADDRGLOBAL 000c\n0003 Message\n0005 RET\n"},
        {"Message()", "0000 LDLITSTR \"\"\n0003 Message\n0005 RET\n"},
        {"Write(y)", "0000 LDGLOBALB 0004\n0002 PUSHLONG\n0003 LDZERO\n0004 ITEMINT\n0006 Write\n0008 RET\n"},
        {"Write(y:5)", "0000 LDGLOBALB 0004\n0002 PUSHLONG\n0003 LDLITBYTE 05\n0005 ITEMINT\n0007 Write\n0009 RET\n"},
        {"Write(y:5:'0')",
         "0000 LDGLOBALB 0004\n0002 PUSHLONG\n0003 LDLITBYTE 05\n0005 PUSH\n0006 LDLITBYTE 30\n0008 ITEMFILL\n000a POP\n000b ITEMINT\n"
         "000d Write\n000f RET\n"},
        {"Write(y:x:' ':16)",
         "0000 LDGLOBALB 0004\n0002 PUSHLONG\n0003 LDGLOBALB 0000\n0005 PUSH\n0006 LDLITBYTE 20\n0008 PUSH\n0009 LDLITBYTE 10\n"
         "000b ITEMBASE\n000d POP\n000e ITEMFILL\n0010 POP\n0011 ITEMINT\n0013 Write\n0015 RET\n"},
        {"Write(s:10)", "0000 ADDRGLOBAL 000c\n0003 PUSHSTR\n0004 LDLITBYTE 0a\n0006 ITEMSTR\n0008 Write\n000a RET\n"},
        {"Write(s:-10:'.')",
         "0000 ADDRGLOBAL 000c\n0003 PUSHSTR\n0004 LDLITBYTE -0a\n0006 PUSH\n0007 LDLITBYTE 2e\n0009 ITEMFILL\n000b POP\n"
         "000c ITEMSTR\n000e Write\n0010 RET\n"},
        {"Write(\"a\"; \"b\")",
         "0000 FRAME 0101\n0003 LDLITSTR \"a\"\n0007 PUSH\n0008 ADDRLOCAL -0101\n000b SWAP\n000c STSTR ff\n000e PUSH\n"
         "000f LDLITSTR \" \"\n0013 APPEND ff\n0015 PUSH\n0016 LDLITSTR \"b\"\n001a APPEND ff\n001c Write\n001e RET\n"},
        {"Warn(s, y)",
         "0000 FRAME 0101\n0003 ADDRGLOBAL 000c\n0006 PUSH\n0007 ADDRLOCAL -0101\n000a SWAP\n000b STSTR ff\n000d PUSH\n"
         "000e LDGLOBALB 0004\n0010 PUSHLONG\n0011 LDZERO\n0012 ITEMINT\n0014 APPEND ff\n0016 Warn\n0018 RET\n"},
        {"WriteLine()", "0000 WriteLine\n0002 RET\n"},
        {"WriteLine(s)", "0000 ADDRGLOBAL 000c\n0003 Write\n0005 WriteLine\n0007 RET\n"},
        {"t = Format(y:3)", "0000 ADDRGLOBAL 0018\n0003 PUSH\n0004 LDGLOBALB 0004\n0006 PUSHLONG\n0007 LDLITBYTE 03\n0009 ITEMINT\n000b STSTR 14\n000d RET\n"},
        {"Write('x')", "0000 LDLITSTR \"x\"\n0004 Write\n0006 RET\n"},
    };
    expect_bodies(cases);
    const ErrorCase errors[] = {
        {"Write(Message(s))", error(345, 4, 7, "String or Numeric expression expected")},
        {"Write(s:)", error(204, 4, 9, "Unknown operand ')'")},
        {"Write(s y)", error(336, 4, 9, "')' expected")},
        {"Write(s:1:'x':3)", error(336, 4, 14, "')' expected")},
        {"Write(s:1:2)", error(302, 4, 11, "type mismatch error")},
    };
    expect_errors(errors);
}

// The symbols of the action cases: a global procedure Q(integer) placed at 0x40, a global variable g, a local
// variable named Q that the action does not see, and a menu.
void declare_action_symbols(Compiler& c) {
    // Q is placed at 0x40 and takes one integer; the local Q at -4 is not chosen by the command
    // lookup, which calls the global procedure.
    Symbol& q = declare(c, c.syms.global, "Q", SYM_PROC, T_NONE, 0x40, PLACED);
    q.signature = {1, 0, T_INT, 7};
    declare(c, c.syms.global, "g", SYM_DATA, T_INT, 4, PLACED).global = true;
    declare(c, c.syms.local, "Q", SYM_DATA, T_INT, -4, PLACED);
    declare(c, c.syms.global, "Pick", SYM_MENU, T_INT, 0x80, PLACED);
}

TEST(CallCommand, ActionsAreGlobalRoutinesOrBuiltins) {
    struct Case {
        const char* text;
        const char* listing;
        std::string diagnostics;
        int type;
    };
    const Case cases[] = {
        {"Q(2)", "LDLITBYTE 02\nPUSH\nCALL 0040\n", "", T_NONE},
        {"Pick()", "MENUCALL 0080\n", "", T_INT},
        {"Down(2)", "Down\nDown\n", "", T_BOOL},
        {"CurrLine()", "CurrLine\n", "", T_INT},
        {"g()", "", error(343, 1, 1, "Procedure or Menu 'g' not found"), 0},
        {"Nowhere()", "", error(335, 1, 1, "Undefined symbol 'Nowhere' encountered"), 0},
    };
    for (const Case& k : cases) {
        int type = -1;
        Compiled r = compile_direct(k.text, declare_action_symbols, [&](Compiler& c) { type = compile_command_call(c); });
        std::string instructions;
        std::istringstream lines(r.listing);
        // The first five characters, the offset and its blank, are removed so only the
        // instructions are compared.
        for (std::string line; std::getline(lines, line);) instructions += line.substr(5) + "\n";
        EXPECT_EQ(instructions, k.listing) << k.text;
        EXPECT_EQ(r.diagnostics, k.diagnostics) << k.text;
        // Type is checked only for cases without diagnostics; every failing case must also have
        // stopped the compilation.
        if (k.diagnostics.empty()) EXPECT_EQ(type, k.type) << k.text;
        else EXPECT_TRUE(r.stopped) << k.text;
    }
}

TEST(CallTemporaries, TheMarkerOfTheValueInATemporaryIsRestored) {
    int after = -1;
    Compiled r = compile_direct("SubStr(s, 1, 2)", declare_variables, [&](Compiler& c) {
        // inTemp is set to an arbitrary 7 before the string call; the call may change it while it
        // uses its temporary but must give back that value.
        c.parse.inTemp = 7;
        compile_builtin_call(c, *builtin_lookup("SubStr", c.lex.systemMode));
        after = c.parse.inTemp;
    });
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(after, 7);
}

}  // namespace
