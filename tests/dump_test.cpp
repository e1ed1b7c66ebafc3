// The dump tool reads what the compiler writes and rejects damaged files without crashing.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "driver/driver.h"
#include "support.h"
#include "tools/dump.h"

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
