// Symbol tables: declaration, search, end-of-scope messages, the publics block and colour words.
#include <gtest/gtest.h>

#include "support.h"
#include "base/diagnostics.h"
#include "frontend/lexer.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "symbols/symbols.h"
#include "symbols/types.h"

namespace {

// Declares a global name at a line of the main source.
Symbol* declare_global(Compiler& c, const char* name, int line) {
    // Every name declared here sits at column 1 of the given line of the main source, the position
    // that end-of-scope messages about it report.
    return sym_declare(c.syms, name, c.syms.global, DECLARE_GLOBAL, {0, line, 1}, false);
}

// A compiler with its vocabulary loaded and its console output collected.
struct Fixture : QuietCompiler {
    // Passing true loads the vocabulary, so the global table already holds predefined names such
    // as False, ON, main and MainMenu before a case declares its own.
    Fixture() : QuietCompiler(true) {}
    Symbol* declare(const char* name, int line) { return declare_global(c, name, line); }
};

// The vocabulary's global list starts with False. ON is a boolean constant of value 1 with the
// five lowest flag bits all set, and main is a procedure whose offset starts at -1.
TEST(Symbols, PredefinedNamesComeFirstWithFalseFirst) {
    Fixture f;
    ASSERT_NE(f.c.syms.global.first, nullptr);
    EXPECT_EQ(f.c.syms.global.first->name, "False");
    Symbol* on = sym_find(f.c.syms, "ON", f.c.syms.global);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->type, T_BOOL);
    EXPECT_EQ(on->value, 1);
    EXPECT_EQ(on->flags & 31, 31);
    Symbol* main = sym_find(f.c.syms, "main", f.c.syms.global);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->kind, SYM_PROC);
    EXPECT_EQ(main->offset, -1);
    EXPECT_EQ(sym_find(f.c.syms, "MainMenu", f.c.syms.global)->kind, SYM_MENU);
}

// Names are compared without regard to case, so 'COUNTER' clashes with 'Counter'. The clash is
// fatal, and its message shows the second spelling and position, (7,9), with 327 printed as 2327.
TEST(Symbols, SecondDeclarationInOtherCaseIsADuplicate) {
    Fixture f;
    f.declare("Counter", 3);
    EXPECT_THROW(sym_declare(f.c.syms, "COUNTER", f.c.syms.global, DECLARE_GLOBAL, {0, 7, 9}, false), CompilerExit);
    EXPECT_EQ(f.out, "Error   2327  (7,9)      duplicate identifier 'COUNTER'\n");
    Fixture quiet;
    Symbol* first = quiet.declare("Counter", 3);
    bool found = false;
    // With DECLARE_QUIET the same clash becomes a lookup: the first symbol comes back, found is
    // set and the console stays empty.
    EXPECT_EQ(sym_declare(quiet.c.syms, "counter", quiet.c.syms.global, DECLARE_GLOBAL | DECLARE_QUIET, {0, 8, 1}, false, &found), first);
    EXPECT_TRUE(found);
    EXPECT_EQ(quiet.out, "");
}

// The upper-case search still finds x but leaves SF_USED clear while markUsed is off; once it is
// switched on, sym_lookup marks the symbol.
TEST(Symbols, FindMarksUsedOnlyWhileTheSwitchIsOn) {
    Fixture f;
    Symbol* x = f.declare("x", 1);
    f.c.syms.markUsed = false;
    sym_find(f.c.syms, "X", f.c.syms.global);
    EXPECT_FALSE(x->flags & SF_USED);
    f.c.syms.markUsed = true;
    sym_lookup(f.c.syms, "x");
    EXPECT_TRUE(x->flags & SF_USED);
}

// sym_lookup tries the local table before the global one, so 'n' resolves to the local 'N', a
// separate symbol whose global field is false.
TEST(Symbols, LocalNamesHideGlobalOnes) {
    Fixture f;
    Symbol* global = f.declare("n", 1);
    Symbol* local = sym_declare(f.c.syms, "N", f.c.syms.local, 0, {0, 2, 1}, false);
    EXPECT_EQ(sym_lookup(f.c.syms, "n"), local);
    EXPECT_NE(local, global);
    EXPECT_FALSE(local->global);
}

// A compiler reading a source text with one register record "regs" holding the member "ax".
struct RegisterFixture : SourceCompiler {
    Symbol* regs = nullptr;
    explicit RegisterFixture(const std::string& text) : SourceCompiler(text) {
        regs = declare_global(c, "regs", 1);
        regs->kind = SYM_DATA;
        regs->type = T_REGISTER;
        // The record owns its member table; the member's parent pointer lets sym_qualified_name
        // build 'regs.ax' from the member.
        regs->members = std::make_unique<SymbolTable>();
        sym_declare(c.syms, "ax", *regs->members, 0, {0, 1, 1}, false)->parent = regs;
        // Reading the first token makes the record's name current, which sym_lookup_current starts
        // from.
        next_token(c.lex);
    }
};

TEST(Symbols, RegisterMembersAreReachedThroughTheRecord) {
    RegisterFixture f("REGS.AX");
    // With true the lookup follows the dot to the member, marks the record both used and assigned,
    // and leaves the member's token current in its source spelling; the qualified name keeps the
    // declared spellings.
    Symbol* member = sym_lookup_current(f.c, true);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(sym_qualified_name(*member), "regs.ax");
    EXPECT_EQ(f.regs->flags & (SF_USED | SF_ASSIGNED), SF_USED | SF_ASSIGNED);
    EXPECT_EQ(f.c.lex.current.text, "AX");
    RegisterFixture whole("regs.ax");
    // With false the lookup stops at the record itself even though a dot follows.
    EXPECT_EQ(sym_lookup_current(whole.c, false), whole.regs);
    RegisterFixture missing("regs ax");
    // Without the dot, asking for the member is fatal, reported at column 6 where 'ax' starts.
    EXPECT_THROW(sym_lookup_current(missing.c, true), CompilerExit);
    EXPECT_EQ(missing.out, "Error   2336  (1,6)      '.' expected\n");
}

// sym_check_scope reports in declaration order. Data with no flags gets note 1 and data only
// assigned gets note 2. A procedure never used gets note 1 even when assigned, and a used
// procedure never defined gets error 224. A record's member is judged by its own flags under its
// qualified name. Used-and-assigned and constant names pass silently.
TEST(Symbols, EndOfScopeMessagesAtTheirDeclarations) {
    Fixture f;
    SymbolTable& local = f.c.syms.local;
    Symbol* unused = sym_declare(f.c.syms, "unused", local, 0, {0, 2, 5}, false);
    unused->kind = SYM_DATA;
    Symbol* assigned = sym_declare(f.c.syms, "assigned", local, 0, {0, 3, 5}, false);
    assigned->kind = SYM_DATA;
    assigned->flags = SF_ASSIGNED;
    Symbol* routine = sym_declare(f.c.syms, "routine", local, 0, {0, 4, 5}, false);
    routine->kind = SYM_PROC;
    routine->flags = SF_ASSIGNED;
    Symbol* undefined = sym_declare(f.c.syms, "later", local, 0, {0, 5, 9}, false);
    undefined->kind = SYM_PROC;
    undefined->flags = SF_USED;
    sym_declare(f.c.syms, "fine", local, 0, {0, 6, 5}, false)->flags = SF_USED | SF_ASSIGNED;
    sym_declare(f.c.syms, "k", local, 0, {0, 7, 5}, false)->flags = SF_CONST;
    Symbol* regs = sym_declare(f.c.syms, "regs", local, 0, {0, 8, 5}, false);
    regs->type = T_REGISTER;
    regs->flags = SF_USED | SF_ASSIGNED;
    regs->members = std::make_unique<SymbolTable>();
    Symbol* ax = sym_declare(f.c.syms, "ax", *regs->members, 0, {0, 8, 5}, false);
    ax->parent = regs;
    ax->kind = SYM_DATA;
    ax->flags = SF_ASSIGNED;
    // Error 224 does not throw here, and afterwards the table is empty, so its names can no longer
    // be found.
    sym_check_scope(f.c.syms, local, false);
    EXPECT_EQ(f.out,
              "Note    0001  (2,5)      'unused' declared but never used\n"
              "Note    0002  (3,5)      'assigned' is assigned a value but never used\n"
              "Note    0001  (4,5)      'routine' declared but never used\n"
              "Error   2224  (5,9)      'later' declared but not defined\n"
              "Note    0002  (8,5)      'regs.ax' is assigned a value but never used\n");
    EXPECT_EQ(sym_find(f.c.syms, "unused", local), nullptr);
    EXPECT_EQ(local.first, nullptr);
}

// With declaringForward set, closing the scope drops the never-used parameter p without a note.
TEST(Symbols, ForwardDeclarationParametersAreDroppedSilently) {
    Fixture f;
    sym_declare(f.c.syms, "p", f.c.syms.local, 0, {0, 1, 1}, false);
    f.c.syms.declaringForward = true;
    sym_check_scope(f.c.syms, f.c.syms.local, false);
    EXPECT_EQ(f.out, "");
}

// The records of a publics block as (kind, offset, name).
std::vector<std::tuple<int, int, std::string>> records(const std::vector<std::uint8_t>& block) {
    // Records start after the 4-byte header. Each holds a 16-bit little-endian size and offset, a
    // kind byte at +4, eight zero bytes, a length byte at +13 and the name from +14.
    std::vector<std::tuple<int, int, std::string>> result;
    std::size_t pos = 4;
    while (pos < block.size()) {
        int size = block[pos] | block[pos + 1] << 8;
        int offset = block[pos + 2] | block[pos + 3] << 8;
        int length = block[pos + 13];
        // The size field counts 12 plus the name's length, two less than the record spans, so the
        // loop steps by 14 plus the length: 'beta' has size 16, and the next record starts 18
        // bytes on.
        EXPECT_EQ(size, 12 + length);
        for (int i = 5; i < 13; ++i) EXPECT_EQ(block[pos + static_cast<std::size_t>(i)], 0);
        result.emplace_back(block[pos + 4], offset, std::string(block.begin() + static_cast<long>(pos) + 14,
                                                                  block.begin() + static_cast<long>(pos) + 14 + length));
        pos += 14 + static_cast<std::size_t>(length);
    }
    return result;
}

// Main comes first, renamed '++main++' with kind 1. A public and protected procedure gets kind 2,
// a plain public kind 0, and 'hidden', lacking SF_PUBLIC, is left out.
TEST(Symbols, PublicsBlockListsMainFirstThenByName) {
    Fixture f;
    const std::tuple<const char*, int, int> procs[] = {{"zeta", 0x30, SF_PUBLIC}, {"Alpha", 0x10, SF_PUBLIC | SF_PROTECTED},
                                                      {"beta", 0x20, SF_PUBLIC}, {"hidden", 0x40, 0}};
    for (const auto& [name, offset, flags] : procs) {
        Symbol* s = f.declare(name, 1);
        s->kind = SYM_PROC;
        s->offset = offset;
        s->flags = flags;
    }
    Symbol* main = sym_find(f.c.syms, "Main", f.c.syms.global);
    main->offset = 0x1234;
    main->flags |= SF_PUBLIC;
    sym_collect_publics(f.c.syms, true);
    const auto& block = f.c.syms.publics;
    // The first 16-bit word holds the whole block's size, and the second holds 4, the offset where
    // records begins reading.
    EXPECT_EQ(block[0] | block[1] << 8, static_cast<int>(block.size()));
    EXPECT_EQ(block[2] | block[3] << 8, 4);
    EXPECT_EQ(records(block), (std::vector<std::tuple<int, int, std::string>>{
                                  {1, 0x1234, "++main++"}, {2, 0x10, "Alpha"}, {0, 0x20, "beta"}, {0, 0x30, "zeta"}}));
}

// With false and no publics the block is only a header whose second word is 0. With true, main's
// record appears with offset 0xFFFF, the low 16 bits of its initial -1. Under C binding even that
// record is omitted.
TEST(Symbols, PublicsWithoutCodeOrUnderCBinding) {
    Fixture f;
    sym_collect_publics(f.c.syms, false);
    EXPECT_EQ(f.c.syms.publics, (std::vector<std::uint8_t>{4, 0, 0, 0}));
    sym_collect_publics(f.c.syms, true);
    EXPECT_EQ(records(f.c.syms.publics), (std::vector<std::tuple<int, int, std::string>>{{1, 0xFFFF, "++main++"}}));
    Fixture binding;
    binding.c.session.options.cBinding = true;
    sym_collect_publics(binding.c.syms, true);
    EXPECT_EQ(binding.c.syms.publics.size(), 4u);
}

TEST(Symbols, PublicsBlockStaysBelowEightThousandBytes) {
    Fixture f;
    // Each record of a 50-character name takes 64 bytes: 124 of them fill 7940 bytes with the header.
    for (int i = 0; i < 125; ++i) {
        char name[64];
        // Each name is p, three digits of i and 46 zeros, giving 50 unique characters.
        std::snprintf(name, sizeof name, "p%03d%046d", i, 0);
        Symbol* s = f.declare(name, 1);
        s->kind = SYM_PROC;
        s->flags = SF_PUBLIC;
    }
    // The 125th record would take the block to 8004 bytes, so collecting fails with a fatal error
    // reported at (0,0).
    EXPECT_THROW(sym_collect_publics(f.c.syms, false), CompilerExit);
    EXPECT_EQ(f.out, "Error   2315  (0,0)      Too many publics\n");
}

// Colour words ignore case. The background goes in the high nibble and the foreground in the low
// one, bright adds 8, and blink or intense sets 0x80. For example, 'bright yellow on blue' gives
// 0x10 + 6 + 8 = 30, and 'intense bright white on red' gives 0x80 + 0x40 + 15 = 207.
TEST(Symbols, ColourAttributes) {
    const std::pair<const char*, int> cases[] = {
        {"bright yellow on blue", 30}, {"intense bright white on red", 207}, {"blink black", 0x80},
        {"WHITE", 7}, {"Green On Cyan", 0x32},
    };
    for (const auto& [text, value] : cases) {
        SourceCompiler f(std::string(text) + " ;");
        next_token(f.c.lex);
        EXPECT_EQ(read_color_attribute(f.c), value) << text;
        EXPECT_EQ(f.c.lex.current.code, TK_SEMICOLON);
        EXPECT_EQ(f.out, "");
    }
}

TEST(Symbols, UnknownColourWordIsUndefinedAndCountsAsZero) {
    SourceCompiler f("bright pink on blue");
    next_token(f.c.lex);
    EXPECT_THROW(read_color_attribute(f.c), CompilerExit);  // 335 is fatal
    EXPECT_EQ(f.out, "Error   2335  (1,8)      Undefined symbol 'pink' encountered\n");
}

}  // namespace

namespace {

// Setting keptScopes makes each closed procedure scope land in the vector in order, parameters
// before locals, while the live local table is still emptied. The notes for the unused k and s are
// switched off first.
TEST(SymbolScopes, ClosedLocalScopesAreKeptWhenAsked) {
    QuietCompiler q(true);
    std::vector<SymbolTable> scopes;
    q.c.syms.keptScopes = &scopes;
    ignore_unused_names(q.c);
    ASSERT_TRUE(compile_unit_text(q, "scopes.s", "proc A(integer n)\n  integer k = n\nend\nproc B()\n  string s[4]\nend\n"));
    std::vector<std::string> names;
    for (const SymbolTable& scope : scopes) {
        std::string list;
        for (const Symbol* s = scope.first; s; s = s->next) list += (list.empty() ? "" : ",") + s->name + "@" + std::to_string(s->declared.line);
        names.push_back(list);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"n@1,k@2", "s@5"}));
    EXPECT_EQ(q.c.syms.local.first, nullptr);
}

}  // namespace
