// Menus and menu bars: the records they compile to, quick keys, widths, key texts and their diagnostics.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler.h"
#include "defs/menus.h"
#include "parser/procedures.h"
#include "parser/variables.h"
#include "support.h"

namespace {

// What a compilation gave: the code in hex, the offset of the last menu and the diagnostics.
struct Compiled {
    std::string code;
    std::int32_t menu = -1;
    int menuFlags = 0;
    std::string diagnostics;
    bool stopped = false;
};

// Compiles a source in-process through the whole pipeline; the code from `from` on is kept in hex.
Compiled compile(const std::string& source, std::int32_t from = 0) {
    QuietCompiler q(true);
    Compiler& c = q.c;
    Compiled result;
    result.stopped = !compile_unit_text(q, "source.s", source);
    for (Symbol* s = c.syms.global.first; s; s = s->next)
        if (s->kind == SYM_MENU && (s->flags & SF_DEFINED)) result.menu = s->offset;
    const auto size = static_cast<std::size_t>(c.code.size);
    const auto start = std::min(static_cast<std::size_t>(from), size);
    result.code = hex(c.code.bytes.get() + start, size - start);
    result.diagnostics = diagnostics_of(q.out);
    return result;
}

// A source and the code it gives (annotated) from an offset on, without diagnostics.
struct RecordCase {
    const char* source;
    std::int32_t from;
    const char* code;
};

// The note every case gives whose menu M is never called: M is declared on the first or second line.
std::string unused_menu_note(const std::string& source) {
    return source.rfind("menu M", 0) == 0 ? "Note    0001  (1,6)      'M' declared but never used\n"
                                            : "Note    0001  (2,6)      'M' declared but never used\n";
}

// Runs a table of sources against their code.
template <std::size_t N>
void expect_records(const RecordCase (&cases)[N]) {
    for (const RecordCase& k : cases) {
        Compiled r = compile(k.source, k.from);
        EXPECT_EQ(r.code, plain(k.code)) << k.source;
        EXPECT_EQ(r.diagnostics, unused_menu_note(k.source)) << k.source;
    }
}

// An error or note line as the console shows it.
std::string diagnostic(const char* head, int number, int line, int column, const std::string& text) {
    std::string position = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    position.resize(12, ' ');
    std::string kind = head;
    kind.resize(8, ' ');
    return kind + std::to_string(number) + " " + position + text + "\n";
}

TEST(MenuRecord, HeaderItemsAndFlags) {
    // Header: F7 | flags | count | width | history | x | y | name | title | quick keys | items.
    // Item: flags | quick position | text | [help] | [binding | key text].
    const RecordCase cases[] = {
        // BegLine is the direct binding 03; no key runs it, so the key text is FFFF. Width: "Open" + 2.
        {"menu M()\n\"&Open\", BegLine()\nend",
         0,
         "f7 | d0 01 | 01 | 06 | 00 | 00 00 | 00 00 | 01 4d | 00 | 6f"
         " | 00 00 05 02 | 01 | 04 4f 70 65 6e | 03 00 | ff ff"},
        // Options: title, x, y, width, history 3, noescape; the item without a command keeps only the default flags.
        {"menu M()\ntitle = \"T\"\nx = 5\ny = 6\nwidth = 9\nhistory = 3\nnoescape\n\"Save &As\"\nend",
         0,
         "f7 | 01 01 | 01 | 09 | 03 | 05 00 | 06 00 | 01 4d | 01 54 | 61"
         " | 00 00 05 00 | 06 | 07 53 61 76 65 20 41 73"},
        // dontclose gives flags 0; help text sets 01000000 and menu flag 0008; nokeys drops the key-text word.
        {"menu M()\nnokeys\n\"R&&D\", BegLine(), dontclose, \"Hi\"\nend",
         0,
         "f7 | d8 00 | 01 | 05 | 00 | 00 00 | 00 00 | 01 4d | 00 | 00"
         " | 00 00 00 03 | 00 | 03 52 26 44 | 02 48 69 | 03 00"},
        // An empty command field; divide loses its quick key; checkboxes add 2 to every item.
        {"menu M()\ncheckboxes\n\"&A\", , closeafter\n\"&-\", , divide\nend",
         0,
         "f7 | d0 03 | 02 | 05 | 00 | 00 00 | 00 00 | 01 4d | 00 | 61 00"
         " | 00 00 02 00 | 01 | 01 41 | 00 00 08 00 | 00 | 01 2d"},
        // A constant flags expression.
        {"menu M()\n\"X\", , 0x10000 + 0x20000\nend",
         0,
         "f7 | d0 01 | 01 | 03 | 00 | 00 00 | 00 00 | 01 4d | 00 | 00 | 00 00 03 00 | 00 | 01 58"},
    };
    expect_records(cases);
}

TEST(MenuRecord, CodeBodiesBeforeTheRecord) {
    const RecordCase cases[] = {
        // A value field: LDLITBYTE 07 RET at 0, string flag 0C000000, width -4 counts 4 + 3; command option 03.
        {"menu M()\ncommand = BegLine()\n\"V\" [7 : -4]\nend",
         0,
         "a6 07 97 | f7 | d0 01 | 01 | 0a | 00 | 00 00 | 00 00 | 01 4d | 00 | 00"
         " | 00 00 05 0e | 00 | 01 56 | 00 00 fc | 03 00 | ff ff"},
        // The same with a flags field: the flags replace the close bits but keep the value field's bits.
        {"menu M()\ncommand = BegLine()\n\"V\" [7 : -4], , dontclose\nend",
         0,
         "a6 07 97 | f7 | d0 01 | 01 | 0a | 00 | 00 00 | 00 00 | 01 4d | 00 | 00"
         " | 00 00 00 0e | 00 | 01 56 | 00 00 fc | 03 00 | ff ff"},
        // Computed history and flags (global h at 0): bodies at 4 and 7, menu flags 0003, item flags 10000000 and the code word.
        {"integer h\nmenu M()\nhistory = h\n\"F\", , h\nend",
         4,
         "ad 00 97 | ad 00 97 | f7 | d3 01 | 01 | 03 | 01 | 00 00 | 00 00 | 01 4d | 00 | 00 | 04 00"
         " | 00 00 00 10 | 07 00 | 00 | 01 46"},
    };
    expect_records(cases);
}

TEST(MenuRecord, MenuBarsSumWidthsAndCallTheirMenus) {
    // Menu A's record at 0 (0x19 bytes); the bar's items bind the bodies MENUCALL A RET at 0x19 and 0x1d (+100);
    // the bar at 0x21 starts with flags 0030, history, x and y 1; help text adds 0008; width (4 + 2) * 2.
    Compiled r = compile("menu A()\n\"x\", BegLine()\nend\nmenubar B()\n\"&File\", A\n\"&Edit\", A, , \"h\"\nend", 0x19);
    EXPECT_EQ(r.code, plain("f6 00 00 97 | f6 00 00 97 | f7 | 38 00 | 02 | 0c | 01 | 01 00 | 01 00 | 01 42 | 00"
                            " | 66 65 | 46 45 | 00 00 00 02 | 01 | 04 46 69 6c 65 | 19 01"
                            " | 00 00 00 03 | 01 | 04 45 64 69 74 | 01 68 | 1d 01"));
    EXPECT_EQ(r.menu, 0x21);
    EXPECT_EQ(r.diagnostics, "Note    0001  (4,9)      'B' declared but never used\n");
}

TEST(MenuQuickKeys, MarksAndEscapes) {
    const struct {
        const char* source;
        const char* text;
        int key;
        int position;
    } cases[] = {
        {"&Open", "Open", 'o', 1}, {"Save &As", "Save As", 'a', 6}, {"R&&D", "R&D", 0, 0},
        {"A \\& B", "A & B", '&', 3}, {"&a&B", "aB", 'b', 2}, {"Tail&", "Tail&", 0, 0},
    };
    for (const auto& k : cases) {
        int key = -1, position = -1;
        EXPECT_EQ(menu_item_text(k.source, key, position), k.text) << k.source;
        EXPECT_EQ(key, k.key) << k.source;
        EXPECT_EQ(position, k.position) << k.source;
    }
}

TEST(MenuKeyTexts, KeyOfTheSameCommandIsAppendedAndWidens) {
    // F1 runs BegLine: the text "F1\0" goes to the end of the code and the width becomes 6 + 3 + 2.
    Compiled r = compile("<F1> BegLine()\nmenu M()\n\"&Open\", BegLine()\nend");
    EXPECT_EQ(r.code, plain("f7 | d0 01 | 01 | 0b | 00 | 00 00 | 00 00 | 01 4d | 00 | 6f"
                            " | 00 00 05 02 | 01 | 04 4f 70 65 6e | 03 00 | 1c 00 | 46 31 00"));
    // With keydef = K only K is searched: F1 of the main table is not shown, F2 of K is.
    Compiled k = compile("keydef K\n<F2> BegLine()\nend\n<F1> BegLine()\nmenu M()\nkeydef = K\n\"O\", BegLine()\nend");
    EXPECT_EQ(k.code, plain("f7 | d0 01 | 01 | 08 | 00 | 00 00 | 00 00 | 01 4d | 00 | 00"
                            " | 00 00 05 02 | 00 | 01 4f | 03 00 | 19 00 | 46 32 00"));
}

TEST(MenuDiagnostics, UnknownOptionsNoSelectableItemsAndWidth) {
    const struct {
        const char* source;
        std::string diagnostics;
    } cases[] = {
        {"menu M()\ncolour = 5 + 1\n\"A\"\nend", diagnostic("Error", 2207, 2, 1, "Unknown menu option 'colour'")},
        {"menubar M()\ncheckboxes\nend", diagnostic("Error", 2207, 2, 1, "Unknown menu option 'checkboxes'") +
                                             diagnostic("Error", 2220, 1, 9, "No selectable menu options defined") +
                                             "Note    0001  (1,9)      'M' declared but never used\n"},
        {"menu M()\n\"\", , divide\n\"\", , skip\nend", diagnostic("Error", 2220, 1, 6, "No selectable menu options defined")},
        {"menu M()\nwidth = 201\n\"A\"\nend", "Note    0004  (1,6)      Menu width may exceed screen width\n"},
        {"menu M()\nwidth = 200\n\"A\"\nend", ""},
    };
    for (const auto& k : cases) {
        const std::string unused = std::string(k.source).rfind("menu M", 0) == 0 ? unused_menu_note(k.source) : "";
        EXPECT_EQ(compile(k.source).diagnostics, k.diagnostics + unused) << k.source;
    }
}

TEST(MenuDiagnostics, TooManyItemsStops) {
    std::string source = "menu M()\n";
    for (int i = 0; i < 256; ++i) source += "\"A\"\n";
    Compiled r = compile(source + "end");
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.diagnostics, diagnostic("Error", 2316, 257, 1, "Too many menu options"));
    EXPECT_FALSE(compile("menu M()\n" + source.substr(9, 255 * 4) + "end").stopped);
}

TEST(MenuCalls, CallsResolveToTheRecord) {
    // The call in P waits for M; M is placed at 4 after P's MENUCALL ? RET.
    Compiled r = compile("forward menu M()\nproc P() M() end\nmenu M()\n\"A\", BegLine()\nend");
    EXPECT_EQ(r.menu, 4);
    EXPECT_EQ(r.code.substr(0, 11), "f6 04 00 97");
    // M is defined: no "declared but not defined" for it.
    EXPECT_EQ(r.diagnostics, "Note    0001  (2,6)      'P' declared but never used\n");
}

}  // namespace
