// The dump tool reads what the compiler writes and rejects damaged files without crashing.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "driver/driver.h"
#include "output/compiled_file.h"
#include "support.h"
#include "tools/dump.h"
#include "tools/file_bytes.h"

namespace {

// Compiles a source in-process and returns the bytes of its compiled file.
std::vector<std::uint8_t> compile(const std::string& source) {
    TempDir dir;
    std::string path = dir.write("d.s", source);
    std::string out;
    Compiler c;
    c.diag.capture = &out;
    c.options.quiet = true;
    char program[] = "quollc";
    char* argv[] = {program, path.data(), nullptr};
    EXPECT_EQ(compiler_run(c, 2, argv), 0) << out;
    std::ifstream in(dir.path / "d.mac", std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* SOURCE =
    "$ first line\n$ second line\n$ third\n"
    "proc Main() end\npublic proc Pub() end\nprotected proc Prot() end\n";

TEST(DumpReading, ReadsARegularFileWholeAndNothingElse) {
    TempDir dir;
    const std::string content("\xff\xff\0zero\0\x80", 9);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(read_file_bytes(dir.write("f.mac", content), bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    EXPECT_FALSE(read_file_bytes(dir.path.string(), bytes, error));
    EXPECT_EQ(error, "is a directory, not a file");
}

TEST(Dump, ListsEveryBlock) {
    std::vector<std::uint8_t> bytes = compile(SOURCE);
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(bytes, listing, error)) << error;
    for (const char* part : {"  Main: 0000\n", "  \"first line\"\n  \"second line\"\n  \"third\"\n", "  ++main++ main 0000\n",
                             "  Prot protected 0002\n", "  Pub public 0001\n", "  0002  RET\n"})
        EXPECT_NE(listing.find(part), std::string::npos) << part << "\n" << listing;
}

TEST(Dump, RejectsEveryTruncation) {
    std::vector<std::uint8_t> bytes = compile(SOURCE);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        std::string listing, error;
        EXPECT_FALSE(dump_compiled_file(cut, listing, error)) << size;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Dump, SurvivesDamagedBytes) {
    std::vector<std::uint8_t> bytes = compile(SOURCE);
    std::mt19937 random(11);
    int rejected = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> damaged = bytes;
        for (int n = 0; n < 3; ++n) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        std::string listing, error;
        if (!dump_compiled_file(damaged, listing, error)) ++rejected;
    }
    EXPECT_GT(rejected, 0);
}

const char* KEYS_AND_MENUS =
    "forward menu Pick()\n"
    "proc Early()\nend\n"
    "<F1> BegLine()\n<Ctrl K> <B> BegFile()\n<F2> Early()\n"
    "keydef Other\n<Enter> CReturn()\n<Ctrl Q> <F> EndLine()\nend Other\n"
    "proc Main()\n  Pick()\nend\n"
    "menu Pick()\n  title = \"Choose\"\n  \"&Open\", BegLine()\n  \"x\", , divide\n"
    "  \"Sa&ve\"[ \"v\" : 5 ], Early(), , \"Stores\"\nend\n"
    "proc After()\nend\n";

// Whether every line is in the listing, in the given order.
void expect_lines_in_order(const std::string& listing, std::initializer_list<const char*> lines) {
    std::size_t at = 0;
    for (const char* line : lines) {
        std::size_t found = listing.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << listing;
        at = found + std::string(line).size();
    }
}

TEST(Dump, DecodesKeyTablesWithSubLists) {
    std::vector<std::uint8_t> bytes = compile(KEYS_AND_MENUS);
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(bytes, listing, error)) << error;
    expect_lines_in_order(listing, {"keys\n  0000  02 00 ",
                                    "  table 1 at 0002, 37 bytes, main\n"
                                    "    F1 -> BegLine (03)\n"
                                    "    Ctrl K -> sub-list at 001b, name \"\\x02K\"\n"
                                    "      B -> BegFile (02)\n"
                                    "    F2 -> code 0000\n",
                                    "  table 2 at 0027, 31 bytes, keydef\n"
                                    "    Enter -> CReturn (0d)\n"
                                    "    Ctrl Q -> sub-list at 003a, name \"\\x02Q\"\n"
                                    "      F -> EndLine (1c)\n"
                                    "publics\n"});
    EXPECT_EQ(listing.find("malformed"), std::string::npos) << listing;
}

TEST(Dump, DecodesMenuRecordsAndContinuesAfterThem) {
    std::vector<std::uint8_t> bytes = compile(KEYS_AND_MENUS);
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(bytes, listing, error)) << error;
    expect_lines_in_order(listing, {"  0001  MENUCALL 10\n",
                                    "  000a  menu record: flags 01d8, 3 items, width 19, history 0, x 0, y 0\n"
                                    "          name \"Pick\", title \"Choose\"\n"
                                    "          item 1: flags 02050000, text \"Open\", quick key \"o\" at 1, command BegLine (03), key text ",
                                    "          item 2: flags 00080000, text \"x\", quick key none at 0\n"
                                    "          item 3: flags 07050000, text \"Save\", quick key \"v\" at 3, help \"Stores\", "
                                    "value code 0005 width 5, command code 0000, key text ",
                                    "  RET\n", "  key text \"F1\"\n", "  key text \"F2\"\n"});
    EXPECT_EQ(listing.find("db f7"), std::string::npos) << listing;
}

TEST(Dump, DecodesTheMainMenuBarAndAMenuDefinedBeforeItsCall) {
    std::vector<std::uint8_t> bytes = compile("menu Pick()\n  \"&Open\", BegLine()\nend\n"
                                              "menubar MainMenu()\n  \"&File\", Pick, , \"Files\"\nend\n");
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(bytes, listing, error)) << error;
    expect_lines_in_order(listing, {"  MainMenu: 0023\n", "code\n"
                                    "  0000  menu record: flags 01d0, 1 items, width 6, history 0, x 0, y 0\n"
                                    "          name \"Pick\", title \"\"\n"
                                    "          item 1: flags 02050000, text \"Open\", quick key \"o\" at 1, command BegLine (03), key text none\n"
                                    "  001f  MENUCALL 0\n"
                                    "  0022  RET\n"
                                    "  0023  menu record: flags 0038, 1 items, width 6, history 1, x 1, y 1\n"
                                    "          name \"MainMenu\", title \"\"\n"
                                    "          item 1: flags 03000000, text \"File\", quick key \"f\"/\"F\" at 1, help \"Files\", command code 001f\n"});
}

TEST(Dump, ListsADamagedKeyBlockAsHexWithAnError) {
    std::vector<std::uint8_t> bytes = compile(KEYS_AND_MENUS);
    const std::size_t keyAt = HEADER_SIZE + (bytes[44] | bytes[45] << 8);
    bytes[keyAt] = 9;
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(bytes, listing, error)) << error;
    EXPECT_NE(listing.find("  0000  09 00 "), std::string::npos) << listing;
    EXPECT_NE(listing.find("  malformed key block: "), std::string::npos) << listing;
}

TEST(Dump, ListsAMenuCallToNoRecordAsCode) {
    const std::uint8_t code[] = {OP_MENUCALL, 0x04, 0x00, OP_RET, 0xF7, 0x10};
    EXPECT_EQ(disassemble(code, sizeof code),
              "  0000  MENUCALL 4\n"
              "  0003  RET\n"
              "  0004  (malformed menu record, listed as code)\n"
              "  0004  db f7\n"
              "  0005  CutToWinClip\n");
}

TEST(Dump, SurvivesEveryTruncationAndDamageOfKeysAndMenus) {
    std::vector<std::uint8_t> bytes = compile(KEYS_AND_MENUS);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        std::string listing, error;
        EXPECT_FALSE(dump_compiled_file(cut, listing, error)) << size;
    }
    std::mt19937 random(23);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> damaged = bytes;
        for (int n = 0; n < 3; ++n) damaged[HEADER_SIZE + random() % (damaged.size() - HEADER_SIZE)] = static_cast<std::uint8_t>(random());
        std::string listing, error;
        dump_compiled_file(damaged, listing, error);
    }
}

TEST(Dump, DisassemblesOperandsAndJumpTargets) {
    const std::uint8_t code[] = {OP_LDLITINT, 0x34, 0x12, OP_JFS, 0x02, OP_LDLITSTR, 0x02, 0x00, 'o', 'k', OP_JMP, 0xF5, 0xFF,
                                 0x04, 0xF8, 0x12, 0xFF};
    EXPECT_EQ(disassemble(code, sizeof code),
              "  0000  LDLITINT 4660\n"
              "  0003  JFS -> 0006\n"
              "  0005  LDLITSTR \"ok\"\n"
              "  000a  JMP -> 0000\n"
              "  000d  Down\n"
              "  000e  Write\n"
              "  0010  db ff\n");
}

}  // namespace
