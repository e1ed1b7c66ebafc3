// Installing interfaces: the interface block and its recorded source name, the home abbreviation, where the
// separate files go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/files.h"
#include "base/little_endian.h"
#include "install/interface_block.h"
#include "install/separate_files.h"
#include "platform/platform.h"
#include "support.h"
#include "symbols/config.h"

namespace {

TEST(Install, HomeIsAbbreviatedOnlyAsAWholePathPrefix) {
    struct Row {
        const char* path;
        const char* home;
        const char* expected;
    };
    // Home must match a whole leading path component in any letter case, ignoring a trailing slash
    // and reading backslashes as slashes; "/home/meg" is not under "/home/me", and an empty home
    // or "/" leaves the path unchanged.
    const Row rows[] = {
        {"/home/me/ui/my.ui", "/home/me", "~/ui/my.ui"},
        {"/home/me/ui/my.ui", "/home/me/", "~/ui/my.ui"},
        {"/HOME/Me/my.ui", "/home/me", "~/my.ui"},
        {"/home/me", "/home/me", "~"},
        {"/home/meg/my.ui", "/home/me", "/home/meg/my.ui"},
        {"/home/my.ui", "/home/me", "/home/my.ui"},
        {"/srv/home/me/my.ui", "/home/me", "/srv/home/me/my.ui"},
        {"/home/me/my.ui", "", "/home/me/my.ui"},
        {"/home/me/my.ui", "/", "/home/me/my.ui"},
        {"/users/me/ui/my.ui", "\\users\\me", "~/ui/my.ui"},
    };
    for (const Row& row : rows) EXPECT_EQ(abbreviate_home(row.path, row.home), row.expected) << row.path << " " << row.home;
}

TEST(Install, RecordedSourceNameMovesANumberedDirectoryToUiOnlyWithQuietAndNoPrompt) {
    struct Row {
        const char* source;
        bool quiet;
        bool noPrompt;
        const char* expected;
    };
    // Only when both quiet and noPrompt are set is a parent directory made of digits and dots,
    // such as "4.5" or "4", replaced by "ui". "v4.5" is kept, and the home abbreviation then
    // applies.
    const Row rows[] = {
        {"/ed/4.5/my.ui", true, true, "/ed/ui/my.ui"},
        {"/ed/4.5/my.ui", true, false, "/ed/4.5/my.ui"},
        {"/ed/4.5/my.ui", false, true, "/ed/4.5/my.ui"},
        {"/ed/v4.5/my.ui", true, true, "/ed/v4.5/my.ui"},
        {"/4.5/my.ui", true, true, "/ui/my.ui"},
        {"/my.ui", true, true, "/my.ui"},
        {"/home/me/4/my.ui", true, true, "~/ui/my.ui"},
    };
    for (const Row& row : rows) {
        Compiler c;
        c.session.options.sourceName = row.source;
        c.session.options.quiet = row.quiet;
        c.session.options.noPrompt = row.noPrompt;
        EXPECT_EQ(recorded_source_name(c.session, "/home/me"), row.expected) << row.source;
    }
}

TEST(Install, RecordedSourceNameIsCutToLeaveItsTerminatorInTheField) {
    Compiler c;
    // The 305-character name is longer than the field; only its start is kept, leaving the last
    // byte for the terminator.
    c.session.options.sourceName = "/" + std::string(300, 'n') + ".ui";
    std::string name = recorded_source_name(c.session, "");
    EXPECT_EQ(name.size(), static_cast<std::size_t>(CONFIG_SOURCE_NAME_SIZE - 1));
    EXPECT_EQ(name, c.session.options.sourceName.substr(0, CONFIG_SOURCE_NAME_SIZE - 1));
}

TEST(Install, SeparateFilesGoIntoTheDirectoryOfTheEditorName) {
    std::string here = platform::absolute_path(".");
    // A trailing slash is added so that the relative cases compare by plain concatenation.
    if (here.back() != '/') here += '/';
    struct Row {
        std::string editorName;
        SeparateFile which;
        std::string expected;
    };
    // The directory is everything up to the last slash, so "/opt/dir" without a trailing slash
    // resolves to /opt. Backslashes become slashes, and names with no slash or an empty name
    // resolve to the current directory.
    const Row rows[] = {
        {"/opt/dir", SEPARATE_INTERFACE, "/opt/kiteui.dat"},
        {"/opt/dir/", SEPARATE_INTERFACE, "/opt/dir/kiteui.dat"},
        {"/opt/dir/", SEPARATE_SETTINGS, "/opt/dir/kitecfg.dat"},
        {"\\opt\\dir\\", SEPARATE_SETTINGS, "/opt/dir/kitecfg.dat"},
        {"/opt/kiteg32.exe", SEPARATE_SETTINGS, "/opt/kitecfg.dat"},
        {"", SEPARATE_INTERFACE, here + "kiteui.dat"},
        {"dir", SEPARATE_INTERFACE, here + "kiteui.dat"},
        {"dir/", SEPARATE_SETTINGS, here + "dir/kitecfg.dat"},
    };
    for (const Row& row : rows) EXPECT_EQ(separate_file_name(row.editorName, row.which), row.expected) << row.editorName;
}

// The interface data of a unit compiled in memory: its size after the head, 0 when empty.
std::uint32_t data_size_of(const std::string& source) {
    QuietCompiler q(true);
    // burnIn is set before compiling through the callback, and a failed compile is reported with
    // the console text.
    EXPECT_TRUE(compile_unit_text(q, "a.ui", source, [](Compiler& c) { c.session.options.burnIn = true; })) << q.out;
    return interface_data_size(q.c.code, q.c.syms, q.c.keys);
}

TEST(Install, InterfaceDataIsEmptyWithoutKeysPublicsAndCode) {
    struct Row {
        const char* source;
        std::uint32_t size;
    };
    // Config settings and "$" text lines add no interface data.
    const Row rows[] = {
        {"", 0},
        {"config\n TabWidth = 4\nendconfig\n", 0},
        {"$ a text line\n", 0},
        {"<F2> BegLine()\n", 15 + 26},
        {"keydef Empty\nend\n", 18 + 4},
        {"proc Main()\nend\n", 26 + 1},
        {"config\n TabWidth = 4\nendconfig\nproc Main()\n BegLine()\nend\n<F2> Main()\n", 15 + 26 + 2},
    };
    for (const Row& row : rows) EXPECT_EQ(data_size_of(row.source), row.size) << row.source;
}

TEST(Install, InterfaceBlockIsTheAreaHeadThenKeyTablesPublicsAndCode) {
    TempDir dir;
    QuietCompiler q(true);
    std::string source = "config\n TabWidth = 4\nendconfig\nproc Main()\n BegLine()\nend\n<F2> Main()\n";
    ASSERT_TRUE(compile_unit_text(q, dir.write("a.ui", source), source, [](Compiler& c) { c.session.options.burnIn = true; }));
    Compiler& c = q.c;
    prepare_interface_head(finished_unit(c));
    std::string name = (dir.path / "kiteui.dat").string();
    int slot = make_work_file(c.session, name, false);
    ASSERT_GE(slot, 0);
    std::size_t written = write_interface_block(c.session, finished_unit(c), slot);
    // Turning off delete-on-close lets the file survive closing so it can be read back.
    set_delete_on_close(c.session, slot, false);
    ASSERT_TRUE(close_slot(c.session, slot));
    std::ifstream in(name, std::ios::binary);
    std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(block.size(), written);
    ASSERT_EQ(block.size(), CONFIG_HEAD_SIZE + interface_data_size(c.code, c.syms, c.keys));
    EXPECT_EQ(hex(block.data(), 10), "ff ff 4b 65 6c 70 6f ae 30 05");
    EXPECT_EQ(load_u32(block, CONFIG_SPECIAL_OFFSETS), 0u) << "Main";
    // Each section is a 16-bit size then a 32-bit offset: key area 15 at 0, publics 26 at 15, code
    // 2 at 41. Each offset is the sum of the sizes before it, matching the tail checked below.
    EXPECT_EQ(hex(block.data() + CONFIG_SECTIONS, 24),
              plain("0f 00 | 00 00 00 00 | 1a 00 | 0f 00 00 00 | 02 00 | 29 00 00 00 | 00 00 | 00 00 00 00"));
    // The source name is stored as a zero-terminated string at CONFIG_SOURCE_NAME.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[CONFIG_SOURCE_NAME])), c.session.options.sourceName);
    std::vector<std::uint8_t> tail(block.begin() + CONFIG_HEAD_SIZE, block.end());
    std::vector<std::uint8_t> expected = c.keys.area;
    expected.insert(expected.end(), c.syms.publics.begin(), c.syms.publics.end());
    expected.insert(expected.end(), c.code.bytes.get(), c.code.bytes.get() + c.code.size);
    EXPECT_EQ(tail, expected);
    // Only the interface file is written; no settings file appears beside it.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "kitecfg.dat"));
}

TEST(Install, GuiStartupFlagsSlotIsTheOneTheSettingsTableNames) {
    const ConfigVariable* row = nullptr;
    for (const ConfigVariable& candidate : config_variables())
        if (std::string(candidate.name) == "GuiStartupFlags") row = &candidate;
    ASSERT_NE(row, nullptr);
    // The settings table must name a word slot at exactly CONFIG_GUI_STARTUP_FLAGS.
    EXPECT_EQ(row->slot.kind, CS_WORD);
    EXPECT_EQ(row->slot.offset, CONFIG_GUI_STARTUP_FLAGS);
}

}  // namespace
