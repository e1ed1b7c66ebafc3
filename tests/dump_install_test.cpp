// The dump tool reads installed interfaces back: the settings file, the interface file and a burned editor,
// and refuses damaged ones without crashing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "base/version.h"
#include "base/files.h"
#include "base/little_endian.h"
#include "install/burn_in.h"
#include "install/interface_block.h"
#include "support.h"
#include "symbols/config.h"
#include "tools/dump_install.h"

namespace {

// A config block that changes TabWidth and WordSet, one procedure, and F2 bound to that procedure.
// The listings below look for each of these.
const char* const SOURCE = "config\n TabWidth = 4\n WordSet = chrset(\"a-b\")\nendconfig\nproc Main()\n BegLine()\nend\n<F2> Main()\n";

// The interface block of SOURCE as an installation writes it, and the unit's settings area.
struct Installed {
    // The bytes of the interface file as written to disk.
    std::vector<std::uint8_t> block;
    // A copy of the compiled unit's settings area, which the tests later retag or burn into an
    // editor image.
    std::vector<std::uint8_t> area;
};

// Compiles SOURCE in memory and writes its interface block through the installation's own writer.
Installed install_source() {
    TempDir dir;
    QuietCompiler q(true);
    std::string name = dir.write("a.ui", SOURCE);
    EXPECT_TRUE(compile_unit_text(q, name, SOURCE, [](Compiler& c) { c.session.options.burnIn = true; })) << q.out;
    // The head is prepared before the block is written from the same finished unit.
    prepare_interface_head(finished_unit(q.c));
    std::string file = (dir.path / "kiteui.dat").string();
    int slot = make_work_file(q.c.session, file, false);
    write_interface_block(q.c.session, finished_unit(q.c), slot);
    // Delete-on-close is turned off before the slot is closed, so the work file is still there to
    // be read back below.
    set_delete_on_close(q.c.session, slot, false);
    close_slot(q.c.session, slot);
    std::ifstream in(file, std::ios::binary);
    Installed installed;
    installed.block.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    installed.area = q.c.config.area;
    return installed;
}

// An editor image: 1000 bytes, an area of kind 5 without settings, 500 bytes.
std::vector<std::uint8_t> editor_image() {
    // The area sits at offset 1000, which the burned listing reports as "configuration area at
    // 1000". Its mark, version and kind are set, but it holds no settings.
    std::vector<std::uint8_t> image(1000, 'x');
    std::vector<std::uint8_t> area(CONFIG_AREA_SIZE, 0);
    std::copy(CONFIG_MARK.begin(), CONFIG_MARK.end(), area.begin());
    store_u16(area, CONFIG_VERSION, INTERNAL_VERSION);
    area[CONFIG_KIND] = CONFIG_KIND_DEFAULT;
    image.insert(image.end(), area.begin(), area.end());
    image.insert(image.end(), 500, 'y');
    return image;
}

// The listing of installed bytes, failing the test when they are refused.
std::string listing_of(const std::vector<std::uint8_t>& bytes) {
    // The bytes must first be recognized as an installation, and then listed without error.
    EXPECT_TRUE(is_installed_file(bytes));
    std::string listing, error;
    EXPECT_TRUE(dump_installed_file(bytes, listing, error)) << error;
    return listing;
}

// Expects every part in the listing.
void expect_parts(const std::string& listing, std::initializer_list<const char*> parts) {
    // Each part may appear anywhere in the listing. On a miss, the whole listing is printed.
    for (const char* part : parts) EXPECT_NE(listing.find(part), std::string::npos) << part << "\n" << listing;
}

TEST(DumpInstalled, SettingsFileListsTheSettingsByName) {
    std::vector<std::uint8_t> area = install_source().area;
    // A settings file is the bare area with its kind set to the interface kind, listed as "kind:
    // 1". Settings the source left alone show their defaults without "(changed)", and
    // chrset("a-b") is listed as the codes {97-98}.
    area[CONFIG_KIND] = CONFIG_KIND_INTERFACE;
    expect_parts(listing_of(area), {"settings file\n  kind: 1\n", "\nsettings\n", "  TabWidth = 4  (changed)\n",
                                    "  TabType = 1\n", "  VarTabs = {4 8 16 24 40}\n", "  WordSet = {97-98}  (changed)\n",
                                    "  BackupExt = \".bak\"\n", "  StartupVideoMode = 0\n", "  HelpTopicAttr = 23\n"});
}

TEST(DumpInstalled, InterfaceFileListsItsHeadKeyTablesPublicsAndCode) {
    // The sections are laid end to end: keys take 15 bytes at 0, publics 26 bytes at 15 (0 + 15),
    // and code 2 bytes at 41 (15 + 26), one byte each for BegLine and RET.
    expect_parts(listing_of(install_source().block),
                 {"interface file\n  kind: 5\n", "  Main: 0000\n", "  section keys: 15 bytes at 0\n", "  section publics: 26 bytes at 15\n",
                  "  section code: 2 bytes at 41\n", "a.ui\"\n", "    F2 -> code 0000\n", "publics\n  ++main++ main 0000\n",
                  "code\n  0000  BegLine\n  0001  RET\n"});
}

TEST(DumpInstalled, BurnedEditorListsItsAreaSettingsAndTheAppendedInterface) {
    Installed installed = install_source();
    std::vector<std::uint8_t> image = editor_image();
    BurnStamp stamp;
    stamp.area = &installed.area;
    stamp.settings = true;
    stamp.kind = CONFIG_KIND_ALTERNATE;
    stamp.blockSize = static_cast<std::uint32_t>(installed.block.size());
    // The date and time are packed in the DOS layout. The year counts from 1980 (42 gives 2022),
    // and seconds are stored halved (13 is listed as 26).
    stamp.date = (42 << 9) | (3 << 5) | 14;
    stamp.time = (15 << 11) | (9 << 5) | 13;
    std::size_t editorSize = 0;
    ASSERT_EQ(patch_image(image, stamp, editorSize), PATCH_DONE);
    image.insert(image.end(), installed.block.begin(), installed.block.end());
    // The total size is the editor part plus the block: 5503 + 372 = 5875. The block starts where
    // the editor part ends, at 5503.
    expect_parts(listing_of(image),
                 {"editor\n  size: 5875\n  configuration area at 1000\narea\n  kind: 254\n", "  editor size before the interface: 5503\n",
                  "  settings burned: 2022-03-14 15:09:26\n", "  interface burned: 2022-03-14 15:09:26\n",
                  "  interface block size: 372\n", "  TabWidth = 4  (changed)\n", "interface appended at 5503, 372 bytes\n",
                  "    F2 -> code 0000\n", "  0001  RET\n"});
    // An image never patched reports no burn date and no appended interface.
    std::vector<std::uint8_t> unburned = editor_image();
    expect_parts(listing_of(unburned), {"  settings burned: never\n", "no interface appended\n"});
}

TEST(DumpInstalled, DamagedInstallationsAreRefusedWithTheReason) {
    Installed installed = install_source();
    // Each damaged copy stays recognizable as an installation, so dump_installed_file must refuse
    // it and give a reason. One copy lacks the block's last byte. One cuts the image 100 bytes
    // into its area. One records an executable size of 4000, which falls inside the area.
    std::vector<std::uint8_t> shortBlock(installed.block.begin(), installed.block.end() - 1);
    std::vector<std::uint8_t> cutArea = editor_image();
    cutArea.resize(1000 + 100);
    std::vector<std::uint8_t> wrongSize = editor_image();
    store_u32(wrongSize, 1000 + CONFIG_EXECUTABLE_SIZE, 4000);
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Row rows[] = {
        {"block shorter than its sections", shortBlock, "before its blocks end"},
        {"area cut short", cutArea, "runs past the end of the file"},
        {"recorded size inside the area", wrongSize, "does not fit the file"},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(is_installed_file(row.bytes)) << row.what;
        std::string listing, error;
        EXPECT_FALSE(dump_installed_file(row.bytes, listing, error)) << row.what;
        EXPECT_NE(error.find(row.reason), std::string::npos) << row.what << ": " << error;
    }
}

TEST(DumpInstalled, AnInterfaceFileWithBytesAfterItsCodeIsListedWithItsFault) {
    // A single extra byte after the code does not stop the listing. It is reported as a fault with
    // a count of 0001 trailing bytes.
    std::vector<std::uint8_t> block = install_source().block;
    block.push_back(0x97);
    expect_parts(listing_of(block), {"interface file\n", "code\n  0000  BegLine\n  0001  RET\n",
                                     "faults\n  file: trailing: 0001 bytes after the code block\n"});
}

TEST(DumpInstalled, CompiledFilesAndOtherBytesAreNotInstallations) {
    // Only the bare settings area is recognized. The same area with three extra bytes is not. A
    // macro-kind area cut to 50 bytes is not, and neither are 100 bytes of 0xFF or an empty file.
    std::vector<std::uint8_t> settings = install_source().area;
    settings[CONFIG_KIND] = CONFIG_KIND_INTERFACE;
    std::vector<std::uint8_t> compiledInterface = settings;
    compiledInterface.resize(compiledInterface.size() + 3);
    std::vector<std::uint8_t> compiledMacro = settings;
    compiledMacro[CONFIG_KIND] = CONFIG_KIND_MACRO;
    compiledMacro.resize(50);
    EXPECT_TRUE(is_installed_file(settings));
    EXPECT_FALSE(is_installed_file(compiledInterface));
    EXPECT_FALSE(is_installed_file(compiledMacro));
    EXPECT_FALSE(is_installed_file(std::vector<std::uint8_t>(100, 0xFF)));
    EXPECT_FALSE(is_installed_file({}));
}

}  // namespace
