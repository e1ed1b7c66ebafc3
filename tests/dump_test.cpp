// The dump tool reads what the compiler writes: it lists the code the file's entries reach, shows everything
// else as data, and lists damaged files without crashing.
#include <gtest/gtest.h>

#include <random>

#include "output/compiled_file.h"
#include "support.h"
#include "tools/dump.h"
#include "tools/file_bytes.h"

namespace {

// Lists the compiled file of a source; the listing must succeed.
std::string listing_of_source(const std::string& source, const std::string& name = "d.s") {
    // The name is passed through to the compiler; the tests below pass d.si and d.ui where other
    // kinds of file are wanted, and the d.ui listing shows kind interface.
    std::string listing, error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the enclosing function,
    // which compiles only in functions returning void, and this one returns the listing. On
    // failure the error is printed and the test goes on with whatever listing was produced.
    EXPECT_TRUE(dump_compiled_file(compiled_file_bytes(source, name), listing, error)) << error;
    return listing;
}

// Whether every line is in the listing, in the given order.
void expect_lines_in_order(const std::string& listing, std::initializer_list<const char*> lines) {
    // The next search starts at this position, and each match moves it past the matched text.
    // Lines must therefore appear in the given order without overlapping, though other text may
    // lie between them. One entry may hold several listing lines joined by newlines.
    std::size_t at = 0;
    for (const char* line : lines) {
        std::size_t found = listing.find(line, at);
        // ASSERT stops at the first missing line and prints the whole listing. Going on would add
        // the line's size to npos.
        ASSERT_NE(found, std::string::npos) << line << "\n" << listing;
        at = found + std::string(line).size();
    }
}

// The source has three text lines and three procedures of three visibilities. ListsEveryBlock
// expects Main at 0000, Pub at 0001 and Prot at 0002, one RET each, with Prot listed before Pub
// among the publics.
const char* SOURCE =
    "$ first line\n$ second line\n$ third\n"
    "proc Main() end\npublic proc Pub() end\nprotected proc Prot() end\n";

TEST(DumpReading, ReadsARegularFileWholeAndNothingElse) {
    TempDir dir;
    // The length argument keeps the two NUL bytes, where the plain literal constructor would stop
    // at the first one. The ff and 80 bytes check that bytes above 7f come back unchanged.
    const std::string content("\xff\xff\0zero\0\x80", 9);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(read_file_bytes(dir.write("f.mac", content), bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    // Reading the directory itself must fail, with this exact message.
    EXPECT_FALSE(read_file_bytes(dir.path.string(), bytes, error));
    EXPECT_EQ(error, "is a directory, not a file");
}

TEST(Dump, ListsEveryBlock) {
    expect_lines_in_order(listing_of_source(SOURCE),
                          {"header\n  kind: macro\n  version: 30ae\n  Main: 0000\n",
                           "  sizes: text 0024 (first 000a), keys 0000, publics 003d, code 0003\n",
                           "text\n  \"first line\"\n  \"second line\"\n  \"third\"\n", "publics\n  ++main++ main 0000\n",
                           "  Prot protected 0002\n  Pub public 0001\n",
                           "code\n  0000  RET\n  0001  RET\n  0002  RET\n"});
}

// Every proper prefix, from the empty file up to one byte short, must be rejected with a message.
// The full file is left out because it is valid.
TEST(Dump, RejectsEveryTruncation) {
    std::vector<std::uint8_t> bytes = compiled_file_bytes(SOURCE);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // The cast gives the iterator arithmetic a signed count.
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        std::string listing, error;
        EXPECT_FALSE(dump_compiled_file(cut, listing, error)) << size;
        EXPECT_FALSE(error.empty());
    }
}

// Early comes before the key bindings so that <F2> can name it. Pick is declared forward so that
// Main can call it before its definition. After is never named, so its code is listed as data.
const char* KEYS_AND_MENUS =
    "forward menu Pick()\n"
    "proc Early()\nend\n"
    "<F1> BegLine()\n<Ctrl K> <B> BegFile()\n<F2> Early()\n"
    "keydef Other\n<Enter> CReturn()\n<Ctrl Q> <F> EndLine()\nend Other\n"
    "proc Main()\n  Pick()\nend\n"
    "menu Pick()\n  title = \"Choose\"\n  \"&Open\", BegLine()\n  \"x\", , divide\n"
    "  \"Sa&ve\"[ \"v\" : 5 ], Early(), , \"Stores\"\nend\n"
    "proc After()\nend\n";

// Each trial overwrites three random bytes, 2000 trials per source, and the fixed seed 23 makes
// every run damage the same bytes. Any outcome passes except a crash, a success without a code
// section, or a failure without a message.
TEST(Dump, SurvivesDamageAnywhereAndListsWhatItCanLocate) {
    for (const char* source : {SOURCE, KEYS_AND_MENUS}) {
        const std::vector<std::uint8_t> bytes = compiled_file_bytes(source);
        std::mt19937 random(23);
        for (int trial = 0; trial < 2000; ++trial) {
            std::vector<std::uint8_t> damaged = bytes;
            // random() yields 32 bits and the cast keeps the low byte. One position may be hit
            // twice in the same trial.
            for (int n = 0; n < 3; ++n) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            std::string listing, error;
            if (dump_compiled_file(damaged, listing, error)) EXPECT_NE(listing.find("\ncode\n"), std::string::npos) << listing;
            else EXPECT_FALSE(error.empty());
        }
    }
}

// <F2> binds the user procedure Early, so its entry shows code 0000, Early's offset, instead of a
// command number in parentheses. Each Ctrl chord opens a sub-list that holds the second key.
TEST(Dump, DecodesKeyTablesWithSubLists) {
    const std::string listing = listing_of_source(KEYS_AND_MENUS);
    expect_lines_in_order(listing, {"keys\n  0000  02 00 ",
                                    "  table 1 at 0002, 0025 bytes, main\n"
                                    "    F1 -> BegLine (03)\n"
                                    "    Ctrl K -> sub-list at 001b, name \"\\x02K\"\n"
                                    "      B -> BegFile (02)\n"
                                    "    F2 -> code 0000\n",
                                    "  table 2 at 0027, 001f bytes, keydef\n"
                                    "    Enter -> CReturn (0d)\n"
                                    "    Ctrl Q -> sub-list at 003a, name \"\\x02Q\"\n"
                                    "      F -> EndLine (1c)\n"
                                    "publics\n"});
    // A key block that decodes without trouble leaves no faults section in the listing.
    EXPECT_EQ(listing.find("faults"), std::string::npos) << listing;
}

// Main's call shows as MENUCALL 000a, the offset of Pick's record. Item 3's value code 0005 is the
// LDLITSTR "v" and RET compiled for its bracket, and its command code 0000 is Early. The key texts
// at 0051 and 0054 hold F1 and F2, the keys bound to BegLine and Early.
TEST(Dump, DecodesMenuRecordsTheirKeyTextsAndListsUnreachedCodeAsData) {
    // After is named by nothing: its RET at 0050 is data.
    expect_lines_in_order(listing_of_source(KEYS_AND_MENUS),
                          {"code\n  0000  RET\n  0001  MENUCALL 000a\n  0004  RET\n  0005  LDLITSTR \"v\"\n  0009  RET\n"
                           "  000a  menu record: flags 01d8, 03 items, width 13, history 00, x 0000, y 0000\n"
                           "          name \"Pick\", title \"Choose\"\n"
                           "          item 1: flags 02050000, text \"Open\", quick key \"o\" at 01, command BegLine (03), key text 0051\n"
                           "          item 2: flags 00080000, text \"x\", quick key none at 00\n"
                           "          item 3: flags 07050000, text \"Save\", quick key \"v\" at 03, help \"Stores\", "
                           "value code 0005 width 05, command code 0000, key text 0054\n"
                           "  0050  data 97\n  0051  key text \"F1\"\n  0054  key text \"F2\"\n"});
}

// Pick is defined first and sits at 0000. The menubar item naming Pick gets a MENUCALL 0000 and
// RET at 001f as its command code, and the header names MainMenu's record at 0023.
TEST(Dump, DecodesTheMainMenuBarAndAMenuDefinedBeforeItsCall) {
    expect_lines_in_order(listing_of_source("menu Pick()\n  \"&Open\", BegLine()\nend\n"
                                            "menubar MainMenu()\n  \"&File\", Pick, , \"Files\"\nend\n"),
                          {"  MainMenu: 0023\n", "code\n"
                           "  0000  menu record: flags 01d0, 01 items, width 06, history 00, x 0000, y 0000\n"
                           "          name \"Pick\", title \"\"\n"
                           "          item 1: flags 02050000, text \"Open\", quick key \"o\" at 01, command BegLine (03), key text none\n"
                           "  001f  MENUCALL 0000\n"
                           "  0022  RET\n"
                           "  0023  menu record: flags 0038, 01 items, width 06, history 01, x 0001, y 0001\n"
                           "          name \"MainMenu\", title \"\"\n"
                           "          item 1: flags 03000000, text \"File\", quick key \"f\"/\"F\" at 01, help \"Files\", command code 001f\n"});
}

TEST(Dump, ListsGlobalDataBetweenProceduresAsDataEvenWhenItLooksLikeCode) {
    // The global g holds f6 05 00 00: read as code it would be MENUCALL 0005, a "menu" inside Main. The string s
    // and the RET of Other, which nothing names, are data too.
    expect_lines_in_order(listing_of_source("integer g = 0x05F6\nproc Main()\n  g = g + 1\nend\nstring s[3] = \"ab\"\n"
                                            "proc Other() end\n"),
                          {"code\n  0000  data f6 05 00 00\n  0004  LDGLOBALB 0000\n  0006  INC\n  0007  STGLOBALB 0000\n"
                           "  0009  RET\n  000a  data 02 00 61 62 00 97\n"});
}

// The arguments of lProcess, QuickHelp, InsertData and Enable name a command map, a help
// definition, a data definition and a key table. Each load of such an offset is annotated with
// what it names, and the key table word at 0000 holds 000a, the offset that Enable(Keys) loads.
TEST(Dump, ListsCommandMapsAndDefinitionsThatArgumentsName) {
    const std::string listing = listing_of_source(
        "keydef Keys\n<F1> BegLine()\nend\n"
        "cmdmap Map\n  keydef = Keys\n  [BegLine] EndLine()\nend\n"
        "helpdef Tips title = \"T\"\n  \"line\"\nend\n"
        "datadef Names\n  \"one\"\n  \"two\"\nend\n"
        "proc Main()\n  lProcess(Map)\n  QuickHelp(Tips)\n  InsertData(Names)\n  Enable(Keys)\nend\n",
        "d.si");
    expect_lines_in_order(listing, {"code\n  0000  key table word: table 000a\n",
                                    "  0002  command map: 01 entries, flags 0000\n"
                                    "          default none, prologue none, epilogue none, startup none, cleanup none, keydef 0000\n"
                                    "          BegLine (03) -> EndLine (1c)\n",
                                    "  0015  help definition: flags 00c0, height 01, width 04, history 00, x 0000, y 0000\n"
                                    "          title \"T\"\n          \"line\"\n",
                                    "compressed lines: 02 lines\n          \"one\"\n          \"two\"\n",
                                    "LDLITINT 0002 (command map)\n", "LDLITINT 0015 (help definition)\n",
                                    "(data definition)\n", "LDLITINT 000a (key table)\n"});
    EXPECT_EQ(listing.find("faults"), std::string::npos) << listing;
}

TEST(Dump, DecodesTheTextLinesAndTheKeyAssignmentsOfAnInterface) {
    // The KeyAssignments offset names the lines of the help definition, which are listed as part of it.
    const std::string listing = listing_of_source(
        "$ first\nconfig\nendconfig\n$ second\n$ third line\n"
        "helpdef KeyAssignments\n  \"F1 help\"\nend\nkeydef PromptKeys\n<Enter> CReturn()\nend\n"
        "proc Main()\n  QuickHelp(KeyAssignments)\nend\n",
        "d.ui");
    expect_lines_in_order(listing, {"  kind: interface\n", "  KeyAssignments: 000b\n  PromptKeys: 000a\n", "(first 0005)",
                                    "text\n  \"first\"\n  \"second\"\n  \"third line\"\nkeys\n",
                                    "code\n  0000  help definition: flags 00c0, height 01, width 07, history 00, x 0000, y 0000\n"
                                    "          title \"\"\n          \"F1 help\"\n  0020  LDLITINT 0000 (help definition)\n"});
    EXPECT_EQ(listing.find("faults"), std::string::npos) << listing;
}

TEST(Dump, ListsADamagedKeyBlockAsHexWithItsFault) {
    std::vector<std::uint8_t> bytes = compiled_file_bytes(KEYS_AND_MENUS);
    // The little-endian word at bytes 44 and 45, plus HEADER_SIZE, is taken as the start of the
    // key block. Putting 9 in its first byte makes the tables undecodable: the block is listed as
    // hex from 09 00 and a faults section follows, yet the dump still succeeds and lists no table.
    const std::size_t keyAt = HEADER_SIZE + (bytes[44] | bytes[45] << 8);
    bytes[keyAt] = 9;
    std::string listing, error;
    ASSERT_TRUE(dump_compiled_file(bytes, listing, error)) << error;
    expect_lines_in_order(listing, {"keys\n  0000  09 00 ", "publics\n", "faults\n  keys 0046: key-table: "});
    EXPECT_EQ(listing.find("  table 1"), std::string::npos) << listing;
}

// In the expected listing, jump operands count from the operand byte itself. JFS's 02 at 0004
// gives 0006, and JMP's f5 ff, which is -11, at 000b gives 0000. The local offset fc shows signed
// as -04, and the final ff is listed as db.
TEST(Dump, DisassemblesOperandsInHexAndJumpTargets) {
    const std::uint8_t code[] = {OP_LDLITINT, 0x34, 0x12, OP_JFS, 0x02, OP_LDLITSTR, 0x02, 0x00, 'o', 'k', OP_JMP, 0xF5, 0xFF,
                                 0x04, 0xF8, 0x12, OP_STLOCALB, 0xFC, OP_CALL, 0x10, 0x00, 0xFF};
    EXPECT_EQ(disassemble(code, sizeof code),
              "  0000  LDLITINT 1234\n"
              "  0003  JFS -> 0006\n"
              "  0005  LDLITSTR \"ok\"\n"
              "  000a  JMP -> 0000\n"
              "  000d  Down\n"
              "  000e  Write\n"
              "  0010  STLOCALB -04\n"
              "  0012  CALL 0010\n"
              "  0015  db ff\n");
}

}  // namespace
