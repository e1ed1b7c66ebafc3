// Key lines, keydef blocks and command maps: the key-table area they give, the bindings' values, duplicate keys,
// help-line bodies, PromptKeys, the look-up of a binding's keys and the command-map tables.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "defs/key_definitions.h"
#include "parser/procedures.h"
#include "support.h"
#include "symbols/builtins.h"
#include "symbols/keys.h"
#include "tools/dump.h"

namespace {

// What a compilation gave.
struct Compiled {
    std::string area;  // the key-table area in hex, "" when it was not written
    std::size_t block = 0;  // size of the key-definition block of the compiled file
    std::int32_t promptKeys = -1;
    std::string code;  // the whole code buffer in hex
    std::string listing;  // the code buffer disassembled
    std::string diagnostics;
    bool stopped = false;
};

// Compiles a source in-process ("source.si" in system mode) after `prepare`, through the whole pipeline.
Compiled compile(const std::string& source, bool system = false, const std::function<void(Compiler&)>& prepare = {}) {
    QuietCompiler q(true);
    Compiler& c = q.c;
    Compiled result;
    ignore_unused_names(c);
    result.stopped = !compile_unit_text(q, system ? "source.si" : "source.s", source, prepare);
    result.area = hex(c.keys.area.data(), c.keys.area.size());
    result.block = key_definition_block(c.keys).size();
    result.promptKeys = prompt_keys_offset(c.keys);
    result.code = hex(c.code.bytes.get(), static_cast<std::size_t>(c.code.size));
    result.listing = disassemble(c.code.bytes.get(), static_cast<std::size_t>(c.code.size));
    result.diagnostics = diagnostics_of(q.out);
    return result;
}

// A source and the key-table area it gives (annotated), without diagnostics.
struct AreaCase {
    const char* source;
    const char* area;
};

// Runs a table of sources against their areas.
template <std::size_t N>
void expect_areas(const AreaCase (&cases)[N]) {
    for (const AreaCase& k : cases) {
        Compiled r = compile(k.source);
        EXPECT_EQ(r.area, plain(k.area)) << k.source;
        EXPECT_EQ(r.diagnostics, "") << k.source;
    }
}

// A warning or an error as the console shows it.
std::string diagnostic(int number, int line, int column, const std::string& text) {
    std::string position = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    position.resize(12, ' ');
    std::string head = number >= 200 ? "Error" : "Warning";
    head.resize(8, ' ');
    return head + std::to_string(number + (number >= 200 ? 2000 : 1000)) + " " + position + text + "\n";
}

// The 106 warning at the start of a line.
std::string duplicate(int line) { return diagnostic(106, line, 1, "Duplicate key defined... ignored"); }

TEST(KeyDefArea, MainTableEntriesAndTheirValues) {
    // Area: table count | table length, reserved | name length, entry count | keys | values.
    const AreaCase cases[] = {
        {"proc P() end", "01 00 | 08 00 00 00 | 00 00 00 00"},
        {"<F1> BegLine()", "01 00 | 0d 00 00 00 | 00 01 00 | 70 10 | 03 00 00 00"},
        {"<F1> BegLine()\n<Alt x> EndLine()",
         "01 00 | 13 00 00 00 | 00 02 00 | 70 10 78 04 | 03 00 00 00 1c 00 00 00"},
        // An earlier procedure's offset plus 100; a later one keeps the body CALL RET at 1.
        {"proc Early() end\nforward proc Late()\n<F1> Early()\n<F2> Late()\nproc Late() end",
         "01 00 | 13 00 00 00 | 00 02 00 | 70 10 71 10 | 00 01 00 00 01 01 00 00"},
        // Two commands stay as a body at 0.
        {"<F1> BegLine() EndLine()", "01 00 | 0d 00 00 00 | 00 01 00 | 70 10 | 00 01 00 00"},
        // A line without statements binds nothing.
        {"<F1>\n<F2> BegLine()", "01 00 | 0d 00 00 00 | 00 01 00 | 71 10 | 03 00 00 00"},
    };
    expect_areas(cases);
}

TEST(KeyDefArea, TwoKeySequencesWriteSubListsNamedByThePrefixKey) {
    const AreaCase cases[] = {
        // Root: Ctrl K -> sub-list at 0e from the root list; sub-list "\2K\0": B -> BegFile, E -> EndLine.
        {"<Ctrl K> <B> BegFile()\n<Ctrl K> <E> EndLine()",
         "01 00 | 1f 00 00 00 | 00 01 00 | 6b 02 | 09 00 00 80"
         " | 03 02 4b 00 | 02 00 | 42 00 45 00 | 02 00 00 00 1c 00 00 00"},
        // Each sub-list follows what was written before it: F1's after the root list, F2's after F1's.
        {"<F1> <A> BegLine()\n<F3> EndLine()\n<F2> <A> BegFile()",
         "01 00 | 31 00 00 00 | 00 03 00 | 70 10 72 10 71 10 | 15 00 00 80 1c 00 00 00 21 00 00 80"
         " | 03 46 31 00 | 01 00 | 41 00 | 03 00 00 00"
         " | 03 46 32 00 | 01 00 | 41 00 | 02 00 00 00"},
    };
    expect_areas(cases);
}

TEST(KeyDefArea, HelpLineBodiesAreOneStringExpression) {
    const AreaCase cases[] = {
        {"<HelpLine> \"Help\"", "01 00 | 0d 00 00 00 | 00 01 00 | 0e 10 | 00 01 00 00"},
        // A key after HelpLine is ignored.
        {"<HelpLine> <F6> \"Help\"", "01 00 | 0d 00 00 00 | 00 01 00 | 0e 10 | 00 01 00 00"},
        // HelpLine as the second key: the text is bound to the sequence.
        {"<F5> <HelpLine> \"F5 \" + \"help\"",
         "01 00 | 19 00 00 00 | 00 01 00 | 74 10 | 09 00 00 80 | 03 46 35 00 | 01 00 | 0e 10 | 00 01 00 00"},
    };
    expect_areas(cases);
    EXPECT_EQ(compile("<HelpLine> \"Help\"").listing, "  0000  LDLITSTR \"Help\"\n  0007  RET\n");
}

TEST(KeyDefArea, KeydefTablesFollowInDeclarationOrderWithBit15) {
    const AreaCase cases[] = {
        {"keydef Mine\n<F1> BegLine()\nend Mine",
         "02 00 | 08 00 00 00 | 00 00 00 00 | 0d 80 00 00 | 00 01 00 | 70 10 | 03 00 00 00"},
        // B was declared first, so its table comes first; an empty keydef has 4 zero bytes.
        {"forward keydef B\nkeydef A\n<F2> EndLine()\nend\nkeydef B\nend\n<F1> BegLine()",
         "03 00 | 0d 00 00 00 | 00 01 00 | 70 10 | 03 00 00 00 | 08 80 00 00 | 00 00 00 00"
         " | 0d 80 00 00 | 00 01 00 | 71 10 | 1c 00 00 00"},
    };
    expect_areas(cases);
}

TEST(KeyDefArea, EmptyAreaGivesNoBlock) {
    EXPECT_EQ(compile("proc P() end").block, 0u);
    EXPECT_EQ(compile("<F1> BegLine()").block, 15u);
    EXPECT_EQ(compile("keydef K\nend").block, 18u);
}

TEST(KeyDefArea, PromptKeysInAnyCaseGivesItsTableOffset) {
    const struct {
        const char* source;
        std::int32_t offset;
    } cases[] = {
        {"<F1> BegLine()", -1},
        {"keydef PromptKeys\n<Enter> CReturn()\nend", 10},
        {"<F1> BegLine()\nkeydef Other\nend\nkeydef promptkeys\nend", 23},
    };
    for (const auto& k : cases) {
        Compiled r = compile(k.source);
        EXPECT_EQ(r.promptKeys, k.offset) << k.source;
        EXPECT_EQ(r.diagnostics, "") << k.source;
    }
}

TEST(KeyDefArea, ReferencesToAKeydefGetItsTableOffset) {
    // Other's table follows the empty main table at 10 (0a); Enable's argument is loaded as that offset.
    Compiled r = compile("forward keydef Other\nproc Main()\nEnable(Other)\nend\nkeydef Other\n<F1> BegLine()\nend", true);
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_NE(r.listing.find("LDLITINT 000a\n"), std::string::npos) << r.listing;
    EXPECT_EQ(r.area, plain("02 00 | 08 00 00 00 | 00 00 00 00 | 0d 80 00 00 | 00 01 00 | 70 10 | 03 00 00 00"));
}

TEST(KeyDefArea, AreaFullIsOutOfMemory) {
    std::string source;
    for (int key = 0x21; key < 0x21 + 1400; ++key) source += "<" + std::to_string(key) + "> BegLine()\n";
    Compiled r = compile(source, false, [](Compiler& c) { set_warning_suppressed(c.session, warning_switch_named("KiteKeyName"), true); });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.diagnostics, diagnostic(304, 0, 0, "Out of Memory"));
}

TEST(KeyDefDuplicates, SecondBindingOfAKeyWarnsAndKeepsTheFirst) {
    const struct {
        const char* source;
        std::string diagnostics;
        const char* area;
        const char* code;
    } cases[] = {
        {"<F1> BegLine()\n<F1> BegLine()", "", "01 00 | 0d 00 00 00 | 00 01 00 | 70 10 | 03 00 00 00", ""},
        {"<F1> BegLine()\n<F1> EndLine()", duplicate(2), "01 00 | 0d 00 00 00 | 00 01 00 | 70 10 | 03 00 00 00", ""},
        // The second body's code is removed.
        {"<F1> BegLine() EndLine()\n<F1> BegLine() EndLine()", duplicate(2),
         "01 00 | 0d 00 00 00 | 00 01 00 | 70 10 | 00 01 00 00", "03 1c 97"},
        {"<Ctrl K> <B> BegFile()\n<Ctrl K> BegLine()", duplicate(2),
         "01 00 | 19 00 00 00 | 00 01 00 | 6b 02 | 09 00 00 80 | 03 02 4b 00 | 01 00 | 42 00 | 02 00 00 00", ""},
        {"<F2> BegLine()\n<F2> <B> BegFile()", duplicate(2), "01 00 | 0d 00 00 00 | 00 01 00 | 71 10 | 03 00 00 00", ""},
        {"<F2> <B> BegLine()\n<F2> <B> BegFile()", duplicate(2),
         "01 00 | 19 00 00 00 | 00 01 00 | 71 10 | 09 00 00 80 | 03 46 32 00 | 01 00 | 42 00 | 03 00 00 00", ""},
        // The same key in two tables is no duplicate.
        {"<F1> BegLine()\nkeydef K\n<F1> EndLine()\nend", "",
         "02 00 | 0d 00 00 00 | 00 01 00 | 70 10 | 03 00 00 00 | 0d 80 00 00 | 00 01 00 | 70 10 | 1c 00 00 00", ""},
    };
    for (const auto& k : cases) {
        Compiled r = compile(k.source);
        EXPECT_EQ(r.diagnostics, k.diagnostics) << k.source;
        EXPECT_EQ(r.area, plain(k.area)) << k.source;
        EXPECT_EQ(r.code, k.code) << k.source;
    }
}

TEST(KeyDefDuplicates, DuplicateBodyTakesItsPendingCallsAlong) {
    Compiled r = compile("forward proc Late()\n<F1> BegLine()\n<F1> Late() Late()\nproc Late() end");
    EXPECT_EQ(r.diagnostics, duplicate(3));
    EXPECT_EQ(r.code, "97");
}

TEST(KeyDefBinding, AddKeyBindingAcceptsEqualValuesAndRejectsOthers) {
    const struct {
        KeyCode first, second;
        std::uint32_t value;
        bool added;
    } steps[] = {
        {0x1070, 0, 3, true},      {0x1070, 0, 3, true},         {0x1070, 0, 4, false},
        {0x026B, 0x42, 0x105, true}, {0x026B, 0x42, 0x105, true}, {0x026B, 0x43, 7, true},
        {0x026B, 0, 7, false},     {0x1070, 0x42, 7, false},     {0x026B, 0x42, 0x106, false},
    };
    KeyList root;
    for (const auto& step : steps)
        EXPECT_EQ(add_key_binding(root, step.first, step.second, step.value, 0), step.added)
            << std::hex << step.first << " " << step.second << " " << step.value;
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[1].value, BINDING_PREFIX);
    ASSERT_EQ(root[1].children.size(), 2u);
    EXPECT_EQ(root[1].children[1].key, 0x43);
}

TEST(KeyDefBinding, FindKeyForBindingByValueOrByEqualBodies) {
    QuietCompiler q;
    Compiler& c = q.c;
    code_init(c.code);
    emit_bytes(c.code, std::string("\x03\x1c\x97\x03\x1c\x97\x02\x97", 8));
    KeyList root;
    add_key_binding(root, 0x1070, 0, 0x1C, 0);
    add_key_binding(root, 0x026B, 0x42, 0x100, 3);
    add_key_binding(root, 0x026B, 0x43, 3, 0);
    add_key_binding(root, 0x1071, 0, 3, 0);
    const struct {
        std::uint32_t value;
        std::int32_t length;
        KeyCode first, second;
    } cases[] = {
        {0x1C, 0, 0x1070, KEY_INVALID},
        {3, 0, 0x026B, 0x43},
        {0x103, 3, 0x026B, 0x42},
        {0x106, 2, KEY_INVALID, KEY_INVALID},
        {0x100, 0, 0x026B, 0x42},
        {0x50, 0, KEY_INVALID, KEY_INVALID},
    };
    for (const auto& k : cases) {
        KeyPair keys = find_key_for_binding(c.code, root, k.value, k.length);
        EXPECT_EQ(keys.first, k.first) << std::hex << k.value;
        EXPECT_EQ(keys.second, k.second) << std::hex << k.value;
    }
}

// The command map table of a source: the bytes at the offset of the symbol Map, 16 + 3 N of them.
std::string cmdmap_table(const Compiled& r, std::size_t offset) { return r.code.substr(offset * 3); }

TEST(CmdMapTable, OptionsEntriesAndValues) {
    const struct {
        const char* source;
        std::size_t offset;  // of the table in the code
        const char* table;  // count | default prologue epilogue startup cleanup flags keydef | commands | values
    } cases[] = {
        {"cmdmap Map\nend", 0, "00 00 | ff ff ff ff ff ff ff ff ff ff 00 00 ff ff"},
        // BegLine is bound to EndLine's opcode; EndLine to an empty body (RET at 0); CReturn to a body at 1.
        {"cmdmap Map\n[BegLine] EndLine()\n[EndLine]\n[CReturn] BegLine() EndLine()\nend Map", 4,
         "03 00 | ff ff ff ff ff ff ff ff ff ff 00 00 ff ff | 03 1c 0d | 1c 00 00 01 01 01"},
        // default: CALL 0000 RET at 1; cleanup: BegFile RET at 7; keydef: word at 5 fixed up to the table at 0a.
        {"proc Start() end\nkeydef Keys\nend\ncmdmap Map\ndefault = Start()\nflags = 3 + 4\nkeydef = Keys\n"
         "cleanup = BegFile()\n[BegLine] EndLine()\nend",
         9, "01 00 | 01 00 ff ff ff ff ff ff 07 00 07 00 05 00 | 03 | 1c 00"},
    };
    for (const auto& k : cases) {
        Compiled r = compile(k.source);
        EXPECT_EQ(r.diagnostics, "") << k.source;
        EXPECT_EQ(cmdmap_table(r, k.offset), plain(k.table)) << k.source << "\n" << r.listing;
    }
    EXPECT_EQ(compile("proc Start() end\nkeydef Keys\nend\ncmdmap Map\ndefault = Start()\nkeydef = Keys\nend").code.substr(0, 20),
              "97 99 00 00 97 0a 00");
}

TEST(CmdMapTable, MoreThan64EntriesGrowTheTable) {
    std::string source = "cmdmap Map\n";
    int count = 0;
    for (const BuiltinCommand& row : builtin_commands())
        if (!row.restricted && !row.hint && row.code >= 0 && row.code < 0x90 && count < 70) source += "[" + std::string(row.name) + "]\n", ++count;
    ASSERT_EQ(count, 70);
    Compiled r = compile(source + "end\n");
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(r.code.substr(70 * 3, 5), "46 00");
    EXPECT_EQ(r.code.size(), (70 + 16 + 3 * 70) * 3 - 1);
}

TEST(CmdMapErrors, UnknownCommandsOptionsAndNames) {
    const struct {
        const char* source;
        std::string diagnostics;
    } cases[] = {
        {"cmdmap Map\n[AbandonEditor] BegLine()\nend", diagnostic(334, 2, 2, "Unknown command 'AbandonEditor'")},
        {"cmdmap Map\n[Nothing] BegLine()\nend", diagnostic(334, 2, 2, "Unknown command 'Nothing'")},
        {"cmdmap Map\nwrong = BegLine()\nend", diagnostic(335, 2, 1, "Undefined symbol 'wrong' encountered")},
        {"cmdmap Map\ndefault = Nowhere()\nend", diagnostic(335, 2, 11, "Undefined symbol 'Nowhere' encountered")},
        {"proc P() end\ncmdmap Map\nkeydef = P\nend", diagnostic(336, 3, 10, "'KeyDef' type expected")},
        {"cmdmap Map\nend Other", diagnostic(336, 2, 5, "identifier 'Map' expected")},
    };
    for (const auto& k : cases) {
        Compiled r = compile(k.source);
        EXPECT_EQ(r.diagnostics, k.diagnostics) << k.source;
        EXPECT_TRUE(r.stopped) << k.source;
    }
}

}  // namespace
