// Help and data definitions: their compiled bytes and compressed lines, options and defaults, references to
// them, the KeyAssignments offset, and their diagnostics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "defs/help_definitions.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "parser/preprocessor.h"
#include "base/compress.h"
#include "parser/procedures.h"
#include "parser/variables.h"
#include "support.h"
#include "symbols/types.h"
#include "tools/dump.h"

namespace {

// What a compilation left: the code, the console, and whether a fatal error stopped it.
struct Compiled {
    // Holds only the first c.code.size bytes of the compiler's code buffer, so any spare capacity
    // is left out.
    std::vector<std::uint8_t> code;
    std::string console;
    bool stopped = false;
    // Copied from key_assignments_offset; the cases below expect -1 when no helpdef of that name
    // is defined, including when the name belongs to a datadef or has only a forward declaration.
    std::int32_t keyAssignments = -1;
    std::vector<std::pair<std::string, std::int32_t>> offsets;  // definitions and procedures in declaration order
    // Taken from each SYM_HELPDEF symbol's value whether or not SF_DEFINED is set, so a
    // forward-only helpdef also adds an entry.
    std::vector<std::int32_t> lineBlocks;  // help definitions' line block offsets in declaration order
};

// Compiles a whole source in-process through the whole pipeline.
Compiled compile(const std::string& source) {
    QuietCompiler q(true);
    Compiler& c = q.c;
    Compiled result;
    // compile_unit_text returns false when a fatal error ends the unit; the code and console are
    // still collected afterwards, so a stopped compile can be inspected.
    result.stopped = !compile_unit_text(q, "source.s", source);
    result.code.assign(c.code.bytes.get(), c.code.bytes.get() + c.code.size);
    result.console = q.out;
    result.keyAssignments = key_assignments_offset(c.syms);
    for (const Symbol* s = c.syms.global.first; s; s = s->next) {
        // Only defined symbols of kinds other than SYM_DATA are recorded, so forward-only
        // declarations add no offset.
        if ((s->flags & SF_DEFINED) && s->kind != SYM_DATA) result.offsets.emplace_back(s->name, s->offset);
        if (s->kind == SYM_HELPDEF) result.lineBlocks.push_back(s->value);
    }
    return result;
}

// Each helper renders one expected diagnostic; the tests concatenate several and compare them with
// the whole console, so the order of the diagnostics matters.
std::string error(int number, int line, int column, const std::string& text) { return diagnostic("Error", number, line, column, text); }
std::string warning(int number, int line, int column, const std::string& text) { return diagnostic("Warning", number, line, column, text); }
std::string note(int number, int line, int column, const std::string& text) { return diagnostic("Note", number, line, column, text); }

// Bytes as spaced hex pairs.
std::string hex(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < size; ++i) {
        // Every byte but the first gets a leading space, and the four-byte buffer fits the space,
        // two digits and the terminator: {0x00, 0xc0} gives "00 c0".
        std::snprintf(pair, sizeof pair, i ? " %02x" : "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

// The lines of a compressed block from an offset to an end (the end of the code when -1); a malformed block gives
// one line "<bad>".
std::vector<std::string> lines_from(const std::vector<std::uint8_t>& code, std::size_t at, std::int32_t end = -1) {
    std::vector<std::string> lines;
    std::size_t stop = end < 0 ? code.size() : static_cast<std::size_t>(end);
    // A block that decompress_records rejects yields {"<bad>"}, so the comparison fails with a
    // readable value instead of partial lines.
    if (!decompress_records(code.data() + at, stop - at, lines)) return {"<bad>"};
    return lines;
}

// The size the lines take compressed: a block with exactly these lines and nothing after it.
std::size_t packed_size(const std::vector<std::string>& lines) {
    std::string records;
    // Each record is a length byte, a zero byte, then the text, so "abc" becomes 03 00 61 62 63
    // before compression.
    for (const std::string& line : lines) records += std::string{static_cast<char>(line.size()), '\0'} + line;
    // The tests compare this with the bytes left after the block's offset, which proves the block
    // is exactly these lines and ends the code.
    return compress_records(records).bytes.size();
}

// A help definition and what it compiles to: the header and title bytes, then the lines of its block.
struct HelpCase {
    const char* source;
    const char* head;
    std::vector<std::string> lines;
};

TEST(HelpDefinitions, CompileToHeaderTitleAndCompressedLines) {
    // From these cases, byte 3 is the height and byte 4 the width, x and y are little-endian at
    // bytes 5-6 and 7-8 (0x1234 gives 34 12), and byte 10 is the title length followed by the
    // title. Byte 1 is c0 with neither x nor y, 80 with only x, 40 with only y, and 00 with both.
    // A zero width or height is computed from the lines, the last title wins, and #if works in
    // both the options and the body.
    const HelpCase cases[] = {
        {"helpdef H\n\"abc\"\n\"de\"\nend\n", "00 c0 00 02 03 00 00 00 00 00 00", {"abc", "de"}},
        {"helpdef H title = \"Tip\" width = 40 height = 5 x = 3 y = 4\n\"a\"\nend H\n",
         "00 00 00 05 28 00 03 00 04 00 03 54 69 70", {"a"}},
        {"helpdef H x = 2\n\"line\"\nend\n", "00 80 00 01 04 00 02 00 00 00 00", {"line"}},
        {"helpdef H y = 0x1234\n\"line\"\nend\n", "00 40 00 01 04 00 00 00 34 12 00", {"line"}},
        {"helpdef H TITLE = \"a\" + \"b\" WIDTH = 2 * 10\n\"x\"\nend\n", "00 c0 00 01 14 00 00 00 00 00 02 61 62", {"x"}},
        {"helpdef H width = 0 height = 0\n\"four\"\n\"\"\n\"sixsix\"\nend\n", "00 c0 00 03 06 00 00 00 00 00 00",
         {"four", "", "sixsix"}},
        {"helpdef H height = 1 title = \"one\" title = \"two\"\n\"a\"\n\"b\"\nend\n", "00 c0 00 01 01 00 00 00 00 00 03 74 77 6f",
         {"a", "b"}},
        {"helpdef H\nend\n", "00 c0 00 00 00 00 00 00 00 00 00", {}},
        {"helpdef H title = \"Ti\" + chr(0x74) + \"le\"\nchr(65) + \"BC\"\n\"x\" + \"long line\"\nend\n",
         "00 c0 00 02 0a 00 00 00 00 00 05 54 69 74 6c 65", {"ABC", "xlong line"}},
        {"helpdef H\n\"a\"\n#if 0\n\"hidden\"\n#else\n\"shown\"\n#endif\nend\n", "00 c0 00 02 05 00 00 00 00 00 00", {"a", "shown"}},
        {"helpdef H\n#if 1\ntitle = \"c\"\n#endif\n\"a\"\nend\n", "00 c0 00 01 01 00 00 00 00 00 01 63", {"a"}},
    };
    for (const HelpCase& k : cases) {
        Compiled r = compile(k.source);
        ASSERT_FALSE(r.stopped) << k.source;
        ASSERT_EQ(r.lineBlocks.size(), 1u) << k.source;
        // The helpdef is the only code, so its header starts at 0 and everything before its line
        // block is the header.
        std::size_t block = static_cast<std::size_t>(r.lineBlocks[0]);
        ASSERT_LE(block, r.code.size()) << k.source;
        EXPECT_EQ(hex(r.code.data(), block), k.head) << k.source;
        EXPECT_EQ(lines_from(r.code, block), k.lines) << k.source;
        EXPECT_EQ(r.code.size() - block, packed_size(k.lines)) << k.source;
        std::string before(k.source, std::string_view(k.source).find("helpdef"));
        int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        EXPECT_EQ(diagnostics_of(r.console), note(1, line, 9, "'H' declared but never used")) << k.source;
    }
}

TEST(HelpDefinitions, HeightIsTheLineCountUpTo255AndWidthTheLongestLine) {
    struct Lines {
        int count;
        std::size_t length;
        int height;
    };
    // One line of 255 characters gives height 1 and width 255; 300 lines cap the height at 255
    // while all 300 lines are still stored.
    for (Lines k : {Lines{1, 255, 1}, Lines{255, 1, 255}, Lines{300, 7, 255}}) {
        std::string source = "helpdef H\n";
        // Each line repeats a letter that cycles through a to z, so neighbouring lines differ.
        for (int i = 0; i < k.count; ++i) source += "\"" + std::string(k.length, static_cast<char>('a' + i % 26)) + "\"\n";
        Compiled r = compile(source + "end\n");
        ASSERT_FALSE(r.stopped);
        EXPECT_EQ(r.code[3], k.height) << k.count;
        EXPECT_EQ(r.code[4], k.length) << k.count;
        // With no title, the header is 11 bytes, so the block starts at offset 11.
        EXPECT_EQ(lines_from(r.code, 11).size(), static_cast<std::size_t>(k.count));
    }
}

// A data definition and the lines its block holds (no header).
struct DataCase {
    const char* source;
    std::vector<std::string> lines;
};

TEST(DataDefinitions, CompileToTheCompressedLinesOnly) {
    // Several strings may share a source line, "end" may repeat the name, and a line may be a
    // concatenation.
    const DataCase cases[] = {
        {"datadef D\n\"first\"\n\"second\" \"third\"\nend\n", {"first", "second", "third"}},
        {"datadef D \"aaaa\" \"\" end D", {"aaaa", ""}},
        {"datadef D\n\"x\" + \"y\" + \"z\"\nend\n", {"xyz"}},
    };
    for (const DataCase& k : cases) {
        Compiled r = compile(k.source);
        ASSERT_FALSE(r.stopped) << k.source;
        // A datadef has no header, so D and its line block both sit at offset 0.
        std::vector<std::pair<std::string, std::int32_t>> placed = {{"D", 0}};
        EXPECT_EQ(r.offsets, placed) << k.source;
        EXPECT_EQ(lines_from(r.code, 0), k.lines) << k.source;
        EXPECT_EQ(r.code.size(), packed_size(k.lines)) << k.source;
    }
}

TEST(DataDefinitions, WithoutLinesAddNothingAndSitWhereTheNextCodeBegins) {
    Compiled r = compile("datadef D\nend\nhelpdef H\nend\ndatadef E end\nproc P()\nend\n");
    ASSERT_FALSE(r.stopped);
    // The empty datadef D and the empty helpdef H both sit at 0. H's 11-byte header moves E and P
    // to 11, and the code size of 12 leaves one byte for P.
    std::vector<std::pair<std::string, std::int32_t>> expected = {{"D", 0}, {"H", 0}, {"E", 11}, {"P", 11}};
    EXPECT_EQ(r.offsets, expected);
    EXPECT_EQ(r.code.size(), 12u);
}

TEST(HelpDefinitions, KeyAssignmentsOffsetIsItsLineBlockInAnyLetterCase) {
    struct OffsetCase {
        const char* source;
        std::int32_t offset;
    };
    // 1 + 10 + 1 + 2 is one byte for proc P, ten header bytes, the title length byte and the
    // two-character title "ab". An empty KEYASSIGNMENTS at 0 has its block at 11, and the name
    // matches in any letter case.
    const OffsetCase cases[] = {
        {"helpdef Other\n\"a\"\nend\n", -1},
        {"proc P()\nend\nhelpdef keyassignments title = \"ab\"\n\"x\"\nend\n", 1 + 10 + 1 + 2},
        {"helpdef KEYASSIGNMENTS\nend\n", 11},
        {"datadef KeyAssignments\n\"x\"\nend\n", -1},
        {"forward helpdef KeyAssignments\n", -1},
    };
    for (const OffsetCase& k : cases) EXPECT_EQ(compile(k.source).keyAssignments, k.offset) << k.source;
}

TEST(HelpDefinitions, KeyAssignmentsNeedsNoUseWhileOtherDefinitionsDo) {
    Compiled r = compile("helpdef KeyAssignments\nend\ndatadef D\nend\n");
    EXPECT_EQ(diagnostics_of(r.console), note(1, 3, 9, "'D' declared but never used"));
}

TEST(HelpDefinitions, ReferencesResolveToTheDefinitionBeforeAndAfterIt) {
    Compiled r = compile(
        "helpdef Early\n\"e\"\nend\n"
        "forward helpdef Late\nforward datadef Data\n"
        "proc Main()\nQuickHelp(Early)\nQuickHelp(Late)\nInsertData(Data)\nend\n"
        "helpdef Late title = \"t\"\n\"l\"\nend\n"
        "datadef Data\n\"d\"\nend\n");
    ASSERT_FALSE(r.stopped);
    EXPECT_EQ(diagnostics_of(r.console), "");
    // Returns -1 for a name with no recorded offset, which makes the ASSERT_GE below fail.
    auto offset_of = [&](const std::string& name) {
        auto row = std::find_if(r.offsets.begin(), r.offsets.end(), [&](const auto& entry) { return entry.first == name; });
        return row == r.offsets.end() ? -1 : row->second;
    };
    std::int32_t main = offset_of("Main"), late = offset_of("Late"), data = offset_of("Data");
    ASSERT_GE(main, 0);
    char offsets[32];
    // Formats both offsets as four hex digits separated by a space, so the two slices below pick
    // out each one for the disassembly text.
    std::snprintf(offsets, sizeof offsets, "%04x %04x", late, data);
    // Main is followed directly by Late, so the range from main to late covers exactly Main's
    // body. Each reference loads the definition's offset with LDLITINT, then PUSHINT and the call.
    // Early loads 0000 because it is first in the code, and Late loads its header offset rather
    // than its line block.
    EXPECT_EQ(disassemble(r.code.data() + main, static_cast<std::size_t>(late - main)),
              "  0000  LDLITINT 0000\n  0003  PUSHINT\n  0004  QuickHelp\n"
              "  0006  LDLITINT " + std::string(offsets, 4) + "\n  0009  PUSHINT\n  000a  QuickHelp\n"
              "  000c  LDLITINT " + std::string(offsets + 5, 4) + "\n  000f  PUSHINT\n  0010  InsertData\n  0012  RET\n");
    // Late's header with the one-character title "t" is 12 bytes, so its line block runs from late
    // + 12 up to Data's offset.
    EXPECT_EQ(hex(r.code.data() + late, 12), "00 c0 00 01 01 00 00 00 00 00 01 74");
    EXPECT_EQ(lines_from(r.code, static_cast<std::size_t>(late + 12), data), std::vector<std::string>{"l"});
    EXPECT_EQ(lines_from(r.code, static_cast<std::size_t>(data)), std::vector<std::string>{"d"});
}

// A source and the console lines it gives (progress dots left out).
struct DiagnosticCase {
    std::string source;
    std::string console;
};

TEST(HelpDefinitions, Diagnostics) {
    const std::string unusedH = note(1, 1, 9, "'H' declared but never used");
    // Columns point at the offending token: 11 is the option name after "helpdef H ", and 17 is
    // the 3 where '=' was expected. Names clash without regard to letter case, as 'h' after 'H'
    // shows. Cases without the unused note report only the error.
    const DiagnosticCase cases[] = {
        {"helpdef H command = Foo()\n\"a\"\nend\n", error(207, 1, 11, "Unknown menu option 'command'") + unusedH},
        {"helpdef H Colour = 3 NoKeys\n\"a\"\nend\n", error(207, 1, 11, "Unknown menu option 'Colour'") + unusedH},
        {"helpdef H nokeys\n\"a\"\nend\n", error(207, 1, 11, "Unknown menu option 'nokeys'") + unusedH},
        {"helpdef H keydef = Keys\n\"a\"\nend\n", error(207, 1, 11, "Unknown menu option 'keydef'") + unusedH},
        {"helpdef H width 3\n\"a\"\nend\n", error(336, 1, 17, "'=' expected")},
        {"helpdef H width = 256\n\"a\"\nend\n", error(223, 1, 19, "Value out of range") + unusedH},
        {"helpdef H height = -1\n\"a\"\nend\n", error(223, 1, 20, "Value out of range") + unusedH},
        {"integer n\nhelpdef H x = n\n\"a\"\nend\n", error(211, 2, 15, "constant expression expected") + note(1, 2, 9, "'H' declared but never used")},
        {"string s[5]\nhelpdef H\n\"a\"\ns\n\"b\"\nend\n",
         error(212, 4, 1, "constant string required") + note(1, 2, 9, "'H' declared but never used")},
        {"helpdef H\n\"a\"\nend G\n", error(336, 3, 5, "identifier 'H' expected")},
        {"helpdef H\n\"a\"\nend\nhelpdef h\nend\n", error(327, 4, 9, "duplicate identifier 'h'")},
        {"proc H()\nend\nhelpdef H\nend\n", error(217, 3, 9, "Error in redeclaration of 'H'") + error(327, 3, 9, "duplicate identifier 'H'")},
        {"helpdef H\n\"a\"\nproc P()\nend\n", error(336, 3, 1, "'proc' keyword expected")},
        {"helpdef H\n\"a\" )\nend\n", error(204, 2, 5, "Unknown operand ')'") + unusedH},
        {"datadef D\n\"" + std::string(256, 'x') + "\"\nend\n", warning(105, 2, 1, "String truncated") + note(1, 1, 9, "'D' declared but never used")},
        {"forward helpdef H\nproc Main()\nQuickHelp(H)\nend\n",
         error(224, 1, 17, "'H' declared but not defined") + error(225, 0, 0, "Undefined Fixup  Origin: 1   Destination: -4")},
    };
    for (const DiagnosticCase& k : cases) {
        Compiled r = compile(k.source);
        EXPECT_EQ(diagnostics_of(r.console), k.console) << k.source;
    }
}

TEST(HelpDefinitions, TruncatedLinesKeep255Characters) {
    Compiled r = compile("helpdef H title = \"" + std::string(300, 't') + "\"\n\"" + std::string(256, 'x') + "\"\nend\n");
    ASSERT_FALSE(r.stopped);
    // The 300-character title is cut to 255, so its length byte is 255 and the line block starts
    // at 11 + 255.
    EXPECT_EQ(r.code[10], 255);
    // The 256-character line is also cut, so the width computed from it is 255.
    EXPECT_EQ(r.code[4], 255);
    EXPECT_EQ(lines_from(r.code, 11 + 255), std::vector<std::string>{std::string(255, 'x')});
    EXPECT_EQ(diagnostics_of(r.console), warning(105, 1, 19, "String truncated") + warning(105, 2, 1, "String truncated") +
                                             note(1, 1, 9, "'H' declared but never used"));
}

TEST(HelpDefinitions, ALineBlockThatDoesNotFitIsFatal) {
    QuietCompiler q(true);
    Compiler& c = q.c;
    TempDir dir;
    // The buffer is initialised before its size is moved near capacity, and next_token reads the
    // first token that compile_help_or_data_definition expects.
    code_init(c.code);
    c.code.size = c.code.capacity - 30;  // room for the line's literal while it is read, not for the block
    open_source(c.lex, dir.write("source.s", "datadef D\n\"0123456789abcdefghij\"\nend\n"), 0, 0, 0);
    next_token(c.lex);
    EXPECT_THROW(compile_help_or_data_definition(c, SYM_DATADEF), CompilerExit);
    EXPECT_EQ(diagnostics_of(q.out), error(332, 3, 1, "Macro too long"));
}

TEST(HelpDefinitions, EachDefinitionShowsOneProgressDot) {
    Compiled r = compile("helpdef H\nend\ndatadef D\nend\nforward helpdef F\n");
    // H and D each add a dot; the forward declaration F adds none.
    EXPECT_EQ(std::count(r.console.begin(), r.console.end(), '.'), 2);
}

}  // namespace
