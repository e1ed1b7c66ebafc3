// The debug section: the exact bytes of its header and records, and the fields at the edges of their widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fstream>
#include <iterator>

#include "driver/driver.h"
#include "output/debug_section.h"
#include "support.h"
#include "tools/dump.h"

namespace {

// The record texts of a section after its 50-byte header; each record's length byte must match its text.
std::vector<std::string> records_of(const std::vector<std::uint8_t>& section) {
    std::vector<std::string> records;
    for (std::size_t at = 50; at < section.size(); at += 1 + section[at]) {
        EXPECT_LE(at + 1 + section[at], section.size()) << "record at " << at << " runs past the end";
        if (at + 1 + section[at] > section.size()) break;
        records.emplace_back(section.begin() + static_cast<long>(at) + 1, section.begin() + static_cast<long>(at) + 1 + section[at]);
    }
    return records;
}

// Compiles a unit held in memory with "-v"; `files` are further sources in memory, by the name they are included by.
std::vector<std::uint8_t> section_of(const std::string& name, const std::string& text,
                                     const std::map<std::string, std::string>& files = {}) {
    QuietCompiler q(true);
    for (const auto& [included, content] : files) q.sources.hold(included, content);
    bool finished = compile_unit_text(q, name, text, [&](Compiler& c) {
        c.session.options.debugInfo = true;
    });
    EXPECT_TRUE(finished) << q.out;
    EXPECT_EQ(q.c.session.diag.errorCount, 0) << q.out;
    return debug_section(q.c.session, q.c.code.debug);
}

TEST(DebugSection, HeaderThenCountsFilesProceduresVariablesAndLines) {
    const std::string inc = "#ifndef INC\n#define INC 1\ninteger Shared\n#endif\n";
    const std::string unit =
        "integer Count\n"
        "#include \"/v/inc.s\"\n"
        "proc Main()\n"
        "  if Count > 0\n"
        "    Count = Shared\n"
        "  endif\n"
        "end\n"
        "#include \"/v/inc.s\"\n"
        "integer proc Two(integer n, var string s)\n"
        "  string t[10]\n"
        "  t = s\n"
        "  return(n)\n"
        "end\n";
    std::vector<std::uint8_t> section = section_of("/v/a.s", unit, {{"/v/inc.s", inc}});
    ASSERT_GE(section.size(), 50u);
    EXPECT_EQ(hex(section.data(), 10), "ff ff 4b 65 6c 70 6f ae 30 04");
    EXPECT_EQ(std::vector<std::uint8_t>(section.begin() + 10, section.begin() + 50), std::vector<std::uint8_t>(40, 0));
    EXPECT_EQ(records_of(section), (std::vector<std::string>{
                                       "   2   3   2   6   3",  // procedures, locals, globals, lines, files
                                       "   1   0   0/v/a.s",
                                       "   2   0   0/v/inc.s",
                                       "   3   0   0/v/inc.s",
                                       " 1   1   8  13   0   0   0   2Main",
                                       " 1   2  14  27   3   0  12   2Two",
                                       " 1      14  12   0n",
                                       " 1      10 c28   0s",
                                       " 1fffffff4  28   at",
                                       " 1       0  12   0Count",
                                       " 2       4  12   0Shared",
                                       " 1   8   4",  // the if, at Main's first byte: its FRAME is gone
                                       " 1   f   5",  // after the shortened JF
                                       " 1  13   7",  // Main's end, its RET
                                       " 1  1d   b",
                                       " 1  25   c",
                                       " 1  27   d",  // Two's end: the RET of its return
                                   }));
}

TEST(DebugSection, SourcesIncludedAfterTheirIncluderEndedKeepTheirOwnNumbers) {
    // Each directive is the last text of its source, carried out after that source has ended; the sources are
    // numbered in the order they opened, and each declaration, procedure and line carries the number of its own.
    std::vector<std::string> records = records_of(section_of(
        "/v/m.s", "proc M()\nend\n#include \"/v/d.s\"",
        {{"/v/d.s", "integer D\n#include \"/v/b.s\""},
         {"/v/b.s", "integer B\n#include \"/v/c.s\"\ninteger B2\nproc P()\n  B = B2\nend"},
         {"/v/c.s", "integer C\nproc Q()\n  C = 1\nend\n"}}));
    EXPECT_EQ(records, (std::vector<std::string>{
                           "   3   0   4   5   4",
                           "   1   0   0/v/m.s",
                           "   2   0   0/v/d.s",
                           "   3   0   0/v/b.s",
                           "   4   0   0/v/c.s",
                           " 1   1   0   0   0   0   0   2M",
                           " 4   2   d  10   0   0   0   2Q",
                           " 3   3  15  19   0   0   0   2P",
                           " 2       1  12   0D",
                           " 3       5  12   0B",
                           " 4       9  12   0C",
                           " 3      11  12   0B2",
                           " 1   0   2",
                           " 4   d   3",
                           " 4  10   4",
                           " 3  15   5",
                           " 3  19   6",
                       }));
}

TEST(DebugSection, EachProcedurePlacesItsVariablesAfterThoseOfTheProceduresBeforeIt) {
    // The index of the first variable record counts the records before it, for a procedure without variables too.
    std::vector<std::string> records = records_of(section_of("/v/p.s",
                                                             "proc One(integer a, integer b)\n  a = b\nend\n"
                                                             "proc Two()\nend\n"
                                                             "proc Three(integer c)\n  c = 1\nend\n"
                                                             "proc Four()\nend\n"));
    ASSERT_GE(records.size(), 6u);
    EXPECT_EQ(records[0].substr(0, 12), "   4   3   0");
    EXPECT_EQ(std::vector<std::string>(records.begin() + 2, records.begin() + 6),
              (std::vector<std::string>{
                  " 1   1   0   7   2   0   0   2One",
                  " 1   2   8   8   0   2   0   2Two",  // none, after the two of One
                  " 1   3   9   f   1   2   0   2Three",
                  " 1   4  10  10   0   3   0   2Four",  // none, after all three
              }));
}

TEST(DebugSection, FieldsBeyondTheirWidth) {
    // A line number above 65535 keeps its low 16 bits; offsets from 32768 up are unsigned; a file number above 255
    // does not fit two places and is written as asterisks; a path longer than a record keeps its end.
    std::map<std::string, std::string> files;
    std::string unit = "integer Big[9000]\ninteger After\n";
    for (int i = 2; i <= 257; ++i) {
        std::string name = "/v/i" + std::to_string(i) + ".s";
        files[name] = i == 257 ? "integer Last\n" : "";
        unit += "#include \"" + name + "\"\n";
    }
    unit += std::string(70000 - 2 - 256, '\n') + "proc P()\n  After = Last\nend\n";
    const std::string longName = "/v/" + std::string(300, 'p') + ".si";
    std::vector<std::string> records = records_of(section_of(longName, unit, files));
    ASSERT_GE(records.size(), 262u);
    EXPECT_EQ(records[1], "   1   0   0" + longName.substr(longName.size() - 243));
    EXPECT_EQ(records[1].size(), 255u);
    EXPECT_EQ(records[256], " 100   0   0/v/i256.s");
    EXPECT_EQ(records[257], " 101   0   0/v/i257.s");
    EXPECT_EQ(records[258], " 1   18ca88cae   0   0   0   2P");  // at 36008, from 32768 up
    EXPECT_EQ(records[259], " 1       0 e12   0Big");
    EXPECT_EQ(records[260], " 1    8ca0  12   0After");
    EXPECT_EQ(records[261], "**    8ca4  12   0Last");
    EXPECT_EQ(records[262], " 18ca81172");  // line 70002 (0x11172)
}

// The bytes of the compiled file of a source compiled with "-v", and the size of its part before the section.
std::vector<std::uint8_t> compiled_with_debug(const std::string& source, std::size_t& sectionStart) {
    TempDir dir;
    std::string path = dir.write("d.s", source);
    CollectedOutput out;
    Compiler c;
    c.session.consumer = &out;
    char program[] = "quollc", quiet[] = "-q", debug[] = "-v";
    char* argv[] = {program, quiet, debug, path.data(), nullptr};
    EXPECT_EQ(compiler_run(c, 4, argv), 0) << out.text;
    std::ifstream in(dir.path / "d.mac", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sectionStart = bytes.size() - debug_section(c.session, c.code.debug).size();
    return bytes;
}

TEST(DebugSection, TheDumpToolSaysWhatIsWrongWithACutSection) {
    std::size_t start = 0;
    const std::vector<std::uint8_t> bytes = compiled_with_debug("integer g\nproc P()\n  g = 1\nend\n", start);
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(bytes, listing, error)) << error;
    EXPECT_NE(listing.find("\ndebug\n  counts: 1 procedures, 0 locals and parameters, 1 globals, 2 lines, 1 files\n"),
              std::string::npos) << listing;
    EXPECT_NE(listing.find("  line 3 of file 1 at 0004  LDONE\n"), std::string::npos) << listing;
    for (std::size_t size = start; size < bytes.size(); ++size) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        ASSERT_TRUE(dump_compiled_file(cut, listing, error)) << size << ": " << error;
        const char* says = size == start ? "\ndebug\n  none\n" : "  malformed debug section at ";
        EXPECT_NE(listing.find(says), std::string::npos) << size << "\n" << listing;
    }
}

}  // namespace
