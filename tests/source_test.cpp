// Source names, the include stack, line and column counting, and the file slots.
#include <gtest/gtest.h>

#include <csignal>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "frontend/state.h"
#include "platform/platform.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using Captured = QuietCompiler;

// Reads the current source to its end: each character with its line and column, line ends as '|'.
std::string read_all(Compiler& c) {
    // Each character is recorded with its line and column, e.g. "a1:1 ", so a miscounted position
    // shows in the compared string.
    std::string seen;
    // The loop ends only on END_OF_FILE, which the reader gives once the outermost source is done,
    // so included sources are read through as well.
    while (c.lex.reading.currentChar != END_OF_FILE) {
        int ch = c.lex.reading.currentChar;
        // Line ends go through take_line_end instead of next_char; the cases below show it takes a
        // "\r\n" pair as one end, so each end is recorded once as '|', with no position.
        if (ch == '\r' || ch == '\n') {
            take_line_end(c.lex);
            seen += '|';
            continue;
        }
        seen += static_cast<char>(ch) + std::to_string(c.lex.reading.line) + ":" +
                std::to_string(c.lex.reading.column) + " ";
        next_char(c.lex);
    }
    return seen;
}

TEST(SourceReading, LineEndsOfEveryKindCountOnce) {
    TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"a\nb", "a1:1 |b2:1 "},
        {"a\rb", "a1:1 |b2:1 "},
        {"a\r\nb", "a1:1 |b2:1 "},
        {"a\n\rb", "a1:1 ||b3:1 "},
        {"\tx", "\t1:1 x1:2 "},
        {"", ""},
    };
    // Each case gets its own compiler so line counts and open slots do not carry over between
    // cases. The last two open_source arguments are the directive's line and column, as the
    // missing-include case shows; zeros mean a main source.
    for (const auto& [text, expected] : cases) {
        Captured t;
        open_source(t.c.lex, dir.write("s.s", text), 0, 0, 0);
        EXPECT_EQ(read_all(t.c), expected) << text;
    }
}

TEST(SourceReading, AByteOrderMarkIsPassedOverAtTheStartOfASourceOnly) {
    TempDir dir;
    // Only one mark at the very start is passed over: a second mark, a mark after 'a', or a
    // partial mark followed by 'x' is read byte by byte and counts columns like any other
    // character.
    const std::pair<const char*, const char*> cases[] = {
        {"\xEF\xBB\xBF" "ab\nc", "a1:1 b1:2 |c2:1 "},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF" "1:1 \xBB" "1:2 \xBF" "1:3 "},
        {"a\xEF\xBB\xBF", "a1:1 \xEF" "1:2 \xBB" "1:3 \xBF" "1:4 "},
        {"\xEF\xBBx", "\xEF" "1:1 \xBB" "1:2 x1:3 "},
    };
    // Every case runs once from the file on disk and once from the same text registered with hold
    // under that name, and both must give the same result.
    for (bool held : {false, true}) {
        for (const auto& [text, expected] : cases) {
            Captured t;
            std::string name = dir.write("s.s", text);
            if (held) t.sources.hold(name, text);
            open_source(t.c.lex, name, 0, 0, 0);
            EXPECT_EQ(read_all(t.c), expected) << text << " held " << held;
        }
    }
}

TEST(SourceReading, AnIncludeMayBeginWithAByteOrderMarkItsIncluderNotAfterTheDirective) {
    TempDir dir;
    Captured t;
    // main.s's leading mark is passed over when it is opened, so its second mark is not at its
    // start and is read as three plain bytes after inc.s and empty.s are done.
    open_source(t.c.lex, dir.write("main.s", "\xEF\xBB\xBF\xEF\xBB\xBF"), 0, 0, 0);
    open_source(t.c.lex, dir.write("empty.s", ""), 0, 1, 1);
    // The include's own leading mark is passed over, so 'x' is at 1:1.
    open_source(t.c.lex, dir.write("inc.s", "\xEF\xBB\xBFx"), 0, 1, 1);
    EXPECT_EQ(read_all(t.c), "x1:1 \xEF" "1:3 \xBB" "1:4 \xBF" "1:5 ");  // each return to main.s counts a column
}

TEST(SourceReading, ReadsAcrossBlockBoundaries) {
    TempDir dir;
    // The text is long enough to span several read blocks; the two marked characters make any
    // shifted, lost or repeated span near that offset show in the comparison.
    std::string text(40000, 'x');
    text[16382] = 'A';
    text[16383] = 'B';
    text += "\nend";
    Captured t;
    open_source(t.c.lex, dir.write("big.s", text), 0, 0, 0);
    std::string seen;
    while (t.c.lex.reading.currentChar != END_OF_FILE) {
        // The single '\n' goes through take_line_end as in read_all, so only it is left out of the
        // comparison and the line count ends at 2.
        if (t.c.lex.reading.currentChar == '\n') take_line_end(t.c.lex);
        else seen += static_cast<char>(t.c.lex.reading.currentChar), next_char(t.c.lex);
    }
    EXPECT_EQ(seen, text.substr(0, 40000) + "end");
    EXPECT_EQ(t.c.lex.reading.line, 2);
}

// A held text is read as its file is: in blocks (a line-start "<>>" whose first '>' ends a block reads as the file's
// does, the look-ahead stopping at the block's end), holding a file slot while it is open.
TEST(SourceReading, AHeldTextIsReadInTheBlocksOfItsFile) {
    TempDir dir;
    // The spaces and '\n' fill the block up to its last two bytes, so the line-start "<>>" has its
    // first '>' as the block's final byte.
    const std::string text = std::string(READ_BLOCK_SIZE - 3, ' ') + "\n<>>\nx\n";
    std::string tokens[2];
    for (bool held : {false, true}) {
        QuietCompiler t(true);
        // In the held case nothing is written at this path, so the text can only come from the
        // held copy.
        std::string name = (dir.path / "held.s").string();
        if (held) t.sources.hold(name, text);
        else name = dir.write("disk.s", text);
        open_source(t.c.lex, name, 0, 0, 0);
        // A held text takes a file slot as an opened file does, so both runs must show one slot in
        // use.
        EXPECT_EQ(t.c.session.files.topSlot, 1) << "held " << held;
        // Tokens are collected as "code:text " so both the kind and the spelling of each token are
        // compared.
        for (next_token(t.c.lex); t.c.lex.current.code != TK_EOF; next_token(t.c.lex))
            tokens[held] += std::to_string(t.c.lex.current.code) + ":" + t.c.lex.current.text.str() + " ";
    }
    EXPECT_EQ(tokens[1], tokens[0]);
    EXPECT_NE(tokens[0].find(":x "), std::string::npos) << tokens[0];
    QuietCompiler within(true);  // the same line inside a block reads otherwise, as one text read whole would
    // Here "<>>" sits well inside the first block, so it must tokenize differently from the
    // block-edge case.
    open_source(within.c.lex, dir.write("within.s", "\n<>>\nx\n"), 0, 0, 0);
    std::string inside;
    for (next_token(within.c.lex); within.c.lex.current.code != TK_EOF; next_token(within.c.lex))
        inside += std::to_string(within.c.lex.current.code) + ":" + within.c.lex.current.text.str() + " ";
    EXPECT_NE(inside, tokens[0]);
}

TEST(SourceReading, IncludedFileReturnsToTheIncludingLine) {
    TempDir dir;
    Captured t;
    open_source(t.c.lex, dir.write("main.s", "ab\ncd"), 0, 0, 0);
    next_char(t.c.lex);  // at 'b'
    open_source(t.c.lex, dir.write("inc.s", "x\ny"), 0, 1, 1);
    EXPECT_EQ(t.c.lex.reading.fileNumber, 1);
    // After the include ends, reading goes back to 'b', now at column 3 instead of 2, and on
    // through the rest of main.s.
    EXPECT_EQ(read_all(t.c), "x1:1 |y2:1 b1:3 |c2:1 d2:2 ");
    // Both the main and the included source are recorded, and by the time reading reaches the main
    // source's end no file slot is left in use.
    EXPECT_EQ(t.c.session.sources.size(), 2u);
    EXPECT_EQ(t.c.session.files.topSlot, 0);
}

TEST(SourceReading, NineNestedSourcesFitTheTenthIsFatal) {
    TempDir dir;
    Captured t;
    std::string name = dir.write("n.s", "n");
    for (int depth = 0; depth < 9; ++depth) open_source(t.c.lex, name, 0, depth ? 1 : 0, 1);
    EXPECT_EQ(t.c.session.files.topSlot, 9);
    // The tenth open exceeds the limit, prints the fatal error and throws CompilerExit.
    EXPECT_THROW(open_source(t.c.lex, name, 0, 1, 1), CompilerExit);
    EXPECT_EQ(t.out, "Error   2317  (0,0)      Too many files open\n");
}

TEST(SourceReading, MissingIncludeReportsTheNameAsWrittenAtTheDirective) {
    TempDir dir;
    Captured t;
    open_source(t.c.lex, dir.write("main.s", "x"), 0, 0, 0);
    // The name is reported exactly as passed, backslash included, at the directive's position
    // (4,10).
    EXPECT_THROW(open_source(t.c.lex, "sub\\nothere.si", 0, 4, 10), CompilerExit);
    EXPECT_EQ(t.out, "Error   2305  (4,10)     Error opening file 'sub\\nothere.si'\n");
}

TEST(SourceReading, ReadingPastTheMainSourceIsAnIncludeError) {
    TempDir dir;
    Captured t;
    open_source(t.c.lex, dir.write("main.s", "x"), 0, 0, 0);
    next_char(t.c.lex);
    EXPECT_EQ(t.c.lex.reading.currentChar, END_OF_FILE);
    // Calling next_char again once the main source has given END_OF_FILE is reported as internal
    // error 2347 and ends the compile.
    EXPECT_THROW(next_char(t.c.lex), CompilerExit);
    EXPECT_NE(t.out.find("2347"), std::string::npos);
    EXPECT_NE(t.out.find("#include error"), std::string::npos);
}

TEST(SourceReading, SystemModeFollowsEachFileAndReturnsWithTheIncludingOne) {
    TempDir dir;
    Captured t;
    open_source(t.c.lex, dir.write("main.s", "ab"), 0, 0, 0);
    EXPECT_FALSE(t.c.lex.systemMode);
    // The upper-case .SI extension still turns system mode on for the included file.
    open_source(t.c.lex, dir.write("inc.SI", "x"), 0, 1, 1);
    EXPECT_TRUE(t.c.lex.systemMode);
    // inc.s holds only 'x', so this step ends it and reading returns to main.s, whose mode comes
    // back.
    next_char(t.c.lex);
    EXPECT_FALSE(t.c.lex.systemMode);
}

TEST(SourceReading, ReadLineStopsAtTheLimitAndLineEnd) {
    TempDir dir;
    Captured t;
    open_source(t.c.lex, dir.write("list", "first line\r\nsecond\n\nabcdef"), 0, 0, 0);
    // The "\r\n" pair is taken as one line end, so the next call starts at "second".
    EXPECT_EQ(read_line(t.c.lex, 254), "first line");
    // A limit of 4 gives at most three characters; the rest of the line, "ond", is left for the
    // next call.
    EXPECT_EQ(read_line(t.c.lex, 4), "sec");
    EXPECT_EQ(read_line(t.c.lex, 254), "ond");
    // The empty line between "second" and "abcdef" gives an empty string.
    EXPECT_EQ(read_line(t.c.lex, 254), "");
    EXPECT_EQ(read_line(t.c.lex, 254), "abcdef");
    // The last line has no line end, and reading it leaves the reader at its end.
    EXPECT_TRUE(t.c.lex.reading.atEnd);
}

TEST(FileNames, MakeFileNameRules) {
    TempDir dir;
    dir.write("Stored.S", "");
    dir.write("out/keep.txt", "");
    std::string d = dir.path.string();
    struct Row {
        std::string area, source;
        const char* extension;
        bool force;
        std::string expected;
        NameUse use = NameUse::INPUT;
    };
    // Rows: an empty area takes the source's name with the new extension; a bare area gets the
    // extension; an existing extension is kept unless forced; a trailing dot leaves no extension;
    // a directory area takes the source name cut at its first dot, so "a.b.s" gives "a.map"; input
    // names take the case of an existing file, output names do not; ".." is resolved and quotes
    // are dropped.
    const Row rows[] = {
        {"", d + "/a.s", ".map", false, d + "/a.map"},
        {d + "/m", d + "/a.s", ".map", false, d + "/m.map"},
        {d + "/m.txt", d + "/a.s", ".map", false, d + "/m.txt"},
        {d + "/m.", d + "/a.s", ".map", false, d + "/m"},
        {d + "/out", d + "/a.b.s", ".map", false, d + "/out/a.map"},
        {d + "/m.txt", d + "/a.s", ".mac", true, d + "/m.mac"},
        {d + "/stored.s", d + "/stored.s", ".s", false, d + "/Stored.S"},
        {d + "/stored.s", d + "/stored.s", ".s", false, d + "/stored.s", NameUse::OUTPUT},
        {d + "/sub/../x.s", "", ".s", false, d + "/x.s"},
        {d + "/q\"r\".s", "", ".s", false, d + "/qr.s"},
    };
    for (const Row& row : rows) {
        Captured t;
        std::string area = row.area;
        // make_file_name rewrites area in place, so each row works on its own copy.
        make_file_name(t.c.session, area, row.source, row.extension, row.force, row.use);
        EXPECT_EQ(area, row.expected) << row.area;
    }
}

TEST(FileNames, DerivedNames) {
    TempDir dir;
    Captured t;
    // The source name has no extension, so one is added, and the output, header and map names
    // follow from it.
    t.c.session.options.sourceName = dir.path.string() + "/prog";
    t.c.session.options.cBinding = true;
    derive_source_name(t.c.session, t.c.lex.systemMode);
    derive_output_names(t.c.session);
    derive_map_name(t.c.session);
    std::string d = dir.path.string();
    EXPECT_EQ(t.c.session.options.sourceName, d + "/prog.s");
    EXPECT_EQ(t.c.session.options.outputName, d + "/prog.c");
    EXPECT_EQ(t.c.session.options.headerName, d + "/prog.h");
    EXPECT_EQ(t.c.session.options.mapName, d + "/prog.map");
    // directory_of keeps the trailing separator.
    EXPECT_EQ(directory_of(t.c.session.options.mapName), d + "/");
}

TEST(FileNames, BurnInAndSystemModeChooseTheSourceExtension) {
    // Setting 0 leaves both flags off and gives ".s", 1 turns on burnIn for ".ui", 2 turns on
    // fixedSystemMode for ".si"; the directory need not exist.
    const std::pair<int, const char*> cases[] = {{0, "x.s"}, {1, "x.ui"}, {2, "x.si"}};
    for (const auto& [setting, ending] : cases) {
        Captured t;
        t.c.session.options.sourceName = "/nowhere/x";
        t.c.session.options.burnIn = setting == 1;
        t.c.session.options.fixedSystemMode = setting == 2;
        derive_source_name(t.c.session, t.c.lex.systemMode);
        EXPECT_EQ(t.c.session.options.sourceName, std::string("/nowhere/") + ending);
    }
}

TEST(FileSlots, WritesClosesAndDeletesOnClose) {
    TempDir dir;
    Captured t;
    std::string name = (dir.path / "out.bin").string();
    // In a fresh compiler the first slot handed out is 1.
    int slot = create_named_file(t.c.session, name, 'w');
    ASSERT_EQ(slot, 1);
    // A zero-length write succeeds and adds nothing, so the file ends with exactly 3 bytes.
    EXPECT_TRUE(write_slot(t.c.session, slot, "", 0));
    EXPECT_TRUE(write_slot(t.c.session, slot, "abc", 3));
    EXPECT_TRUE(close_slot(t.c.session, slot));
    EXPECT_TRUE(close_slot(t.c.session, slot)) << "closing twice is silent";
    EXPECT_EQ(fs::file_size(name), 3u);
    // The file is reopened in 'u' mode and marked, so close_all must remove it from disk without
    // printing anything.
    slot = open_named_file(t.c.session, name, 'u');
    t.c.session.files.slots[slot].deleteOnClose = true;
    close_all(t.c.session);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(t.out, "");
}

TEST(FileSlots, FailuresNameTheFileAsOpened) {
    TempDir dir;
    // A read-mode failure is reported as an open error (2305), a write-mode failure as a create
    // error (2306), each with the name exactly as passed.
    const std::pair<char, const char*> cases[] = {
        {'r', "Error   2305  (0,0)      Error opening file 'no/such.s'\n"},
        {'w', "Error   2306  (0,0)      Error creating file 'no/such.s'\n"},
    };
    for (const auto& [mode, expected] : cases) {
        Captured t;
        EXPECT_THROW(mode == 'r' ? open_named_file(t.c.session, "no/such.s", mode) : create_named_file(t.c.session, "no/such.s", mode),
                     CompilerExit);
        EXPECT_EQ(t.out, expected);
    }
}

TEST(FileSlots, InvalidSlotIsAnInternalError) {
    Captured t;
    // Slot -1 was never handed out, so the write is rejected as an internal error and ends the
    // compile.
    EXPECT_THROW(write_slot(t.c.session, -1, "x", 1), CompilerExit);
    EXPECT_EQ(t.out, "Error   2347  (0,0)      Invalid file handle\n");
}

}  // namespace

namespace {

// Creates a file marked for deletion on close, optionally completes it, then takes a SIGTERM.
void interrupt_while_writing(const std::string& name, bool complete) {
    // This runs in the death-test child process, so the compiler, its slots and the signal handler
    // live only there.
    QuietCompiler t;
    int slot = create_named_file(t.c.session, name, 'w');
    // The file is marked before anything is written, so an interruption at any later point finds
    // it marked.
    set_delete_on_close(t.c.session, slot, true);
    write_slot(t.c.session, slot, "partial", 7);
    // Clearing the mark once the output is complete is what makes the cleanup keep it.
    if (complete) set_delete_on_close(t.c.session, slot, false);
    // The handler is installed after the file is open, so it sees the slot and its mark when the
    // signal comes.
    platform::install_interrupt_cleanup();
    std::raise(SIGTERM);
}

TEST(FileSlotsDeathTest, InterruptRemovesUnfinishedOutputsOnly) {
    TempDir dir;
    std::string unfinished = (dir.path / "unfinished.mac").string();
    std::string finished = (dir.path / "finished.mac").string();
    // The child must still die by SIGTERM, so the cleanup removes files without swallowing the
    // signal.
    EXPECT_EXIT(interrupt_while_writing(unfinished, false), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(interrupt_while_writing(finished, true), ::testing::KilledBySignal(SIGTERM), "");
    // The files are checked in the parent after both children have died: only the still-marked one
    // is gone.
    EXPECT_FALSE(std::filesystem::exists(unfinished));
    EXPECT_TRUE(std::filesystem::exists(finished));
}

}  // namespace
