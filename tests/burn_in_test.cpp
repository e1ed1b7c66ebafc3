// Burning an interface into the editor: patching the found configuration area, and the guarantee that the
// editor is never missing or damaged: whichever file operation fails, and wherever the compiler is killed, the
// editor exists under its name with its mode, either the old bytes or the complete new ones, and no work file
// is left (except after SIGKILL, which leaves no chance to remove one).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/version.h"
#include "base/little_endian.h"
#include "compiler.h"
#include "install/burn_in.h"
#include "support.h"
#include "symbols/config.h"

namespace fs = std::filesystem;

namespace {

// Where the synthetic editor carries its area.
constexpr std::size_t AREA_AT = 1000;

// An executable image of `before` bytes, a default area (kind 5) and `after` bytes.
std::vector<std::uint8_t> editor_image(std::size_t before = AREA_AT, std::size_t after = 500) {
    std::vector<std::uint8_t> image(before, 'x');
    std::vector<std::uint8_t> area = default_config_area();
    std::fill(area.begin() + CONFIG_SETTINGS, area.end(), std::uint8_t{0});
    image.insert(image.end(), area.begin(), area.end());
    image.insert(image.end(), after, 'y');
    return image;
}

// The unit's side of a patch: an area whose settings are all 0xAB.
struct StampFixture {
    std::vector<std::uint8_t> area = std::vector<std::uint8_t>(CONFIG_AREA_SIZE, 0xAB);
    BurnStamp stamp;
    StampFixture(bool settings, std::uint32_t blockSize) {
        stamp.area = &area;
        stamp.settings = settings;
        stamp.kind = CONFIG_KIND_ALTERNATE;
        stamp.blockSize = blockSize;
        stamp.date = 0x5A21;
        stamp.time = 0x6B42;
    }
};

TEST(BurnIn, PatchRefusesImagesWithoutAUsableArea) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> image;
        PatchResult expected;
    };
    std::vector<std::uint8_t> otherVersion = editor_image();
    store_u16(otherVersion, AREA_AT + CONFIG_VERSION, INTERNAL_VERSION - 1);
    std::vector<std::uint8_t> cut = editor_image(AREA_AT, 0);
    cut.resize(cut.size() - 1);
    std::vector<std::uint8_t> markAtEnd(CONFIG_MARK.begin(), CONFIG_MARK.end());
    std::vector<std::uint8_t> recordedInsideArea = editor_image();
    store_u32(recordedInsideArea, AREA_AT + CONFIG_EXECUTABLE_SIZE, AREA_AT + CONFIG_AREA_SIZE - 1);
    std::vector<std::uint8_t> recordedBeyondFile = editor_image();
    store_u32(recordedBeyondFile, AREA_AT + CONFIG_EXECUTABLE_SIZE, static_cast<std::uint32_t>(recordedBeyondFile.size() + 1));
    const Row rows[] = {
        {"no mark", std::vector<std::uint8_t>(6000, 0xFF), PATCH_AREA_NOT_FOUND},
        {"other version", otherVersion, PATCH_VERSION_MISMATCH},
        {"area cut short", cut, PATCH_AREA_DAMAGED},
        {"mark at the very end", markAtEnd, PATCH_AREA_DAMAGED},
        {"recorded size inside the area", recordedInsideArea, PATCH_AREA_DAMAGED},
        {"recorded size beyond the file", recordedBeyondFile, PATCH_AREA_DAMAGED},
    };
    for (const Row& row : rows) {
        StampFixture fixture(true, 400);
        std::vector<std::uint8_t> image = row.image;
        std::size_t editorSize = 0;
        EXPECT_EQ(patch_image(image, fixture.stamp, editorSize), row.expected) << row.what;
        EXPECT_EQ(image, row.image) << row.what << ": a refused image stays as it was";
    }
}

TEST(BurnIn, FirstPatchRecordsTheSizeAndStampsSettingsAndInterface) {
    StampFixture fixture(true, 400);
    std::vector<std::uint8_t> image = editor_image();
    const std::vector<std::uint8_t> before = image;
    std::size_t editorSize = 0;
    ASSERT_EQ(patch_image(image, fixture.stamp, editorSize), PATCH_DONE);
    EXPECT_EQ(editorSize, before.size());
    EXPECT_EQ(load_u32(image, AREA_AT + CONFIG_EXECUTABLE_SIZE), before.size());
    EXPECT_EQ(image[AREA_AT + CONFIG_KIND], CONFIG_KIND_ALTERNATE);
    EXPECT_EQ(load_u16(image, AREA_AT + CONFIG_SETTINGS_DATE), 0x5A21u);
    EXPECT_EQ(load_u16(image, AREA_AT + CONFIG_SETTINGS_TIME), 0x6B42u);
    EXPECT_EQ(load_u16(image, AREA_AT + CONFIG_INTERFACE_DATE), 0x5A21u);
    EXPECT_EQ(load_u16(image, AREA_AT + CONFIG_INTERFACE_TIME), 0x6B42u);
    EXPECT_EQ(load_u32(image, AREA_AT + CONFIG_INTERFACE_SIZE), 400u);
    EXPECT_TRUE(std::all_of(image.begin() + AREA_AT + CONFIG_SETTINGS, image.begin() + AREA_AT + CONFIG_AREA_SIZE,
                            [](std::uint8_t byte) { return byte == 0xAB; }));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + AREA_AT + CONFIG_KIND, image.begin()));
    EXPECT_TRUE(std::equal(before.begin() + AREA_AT + CONFIG_KIND + 1, before.begin() + AREA_AT + CONFIG_EXECUTABLE_SIZE,
                           image.begin() + AREA_AT + CONFIG_KIND + 1));
    EXPECT_TRUE(std::equal(before.begin() + AREA_AT + CONFIG_AREA_SIZE, before.end(), image.begin() + AREA_AT + CONFIG_AREA_SIZE));
}

TEST(BurnIn, LaterPatchKeepsTheRecordedSizeAndTouchesOnlyWhatTheUnitHas) {
    StampFixture fixture(false, 0);
    std::vector<std::uint8_t> image = editor_image();
    const std::size_t editorOwnSize = image.size();
    store_u32(image, AREA_AT + CONFIG_EXECUTABLE_SIZE, static_cast<std::uint32_t>(editorOwnSize));
    image.resize(image.size() + 300, 'z');
    const std::vector<std::uint8_t> before = image;
    std::size_t editorSize = 0;
    ASSERT_EQ(patch_image(image, fixture.stamp, editorSize), PATCH_DONE);
    EXPECT_EQ(editorSize, editorOwnSize);
    EXPECT_EQ(image, before) << "neither settings nor an interface block: nothing to stamp";
}

// A run of the compiler in a directory: its exit status and standard output and error.
struct RunResult {
    int status = 0;
    std::string out;
    std::string err;
};

// The whole content of a file.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names in a directory.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// A file's permission bits.
unsigned mode_of(const fs::path& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// One installation to break: the arguments, the file it replaces and that file's mode before.
struct Scenario {
    const char* name;
    const char* args;
    const char* watched;
    unsigned mode;
    std::set<std::string> outputs;  // what a run may leave besides the source and the watched file
    bool announcedWhenReplaced;  // the success line appears exactly when the watched file was replaced
    const char* partner;  // a new file that is put in place together with the watched one, or null
};

const char* const SOURCE =
    "config\n    TabWidth = 4\nendconfig\nproc Main()\n    BegLine()\nend\n<F2> Main()\n";

// Prepares the directory of a scenario: the source, the synthetic editor and an old kiteui.dat.
void prepare(const fs::path& dir, const Scenario& scenario) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.ui", std::ios::binary) << SOURCE;
    std::string make = "sh '" + std::string(QUOLLC_SOURCE_DIR) + "/tests/fixtures/make_editor.sh' '" + (dir / "kiteg32.exe").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream(dir / "kiteui.dat", std::ios::binary) << "the old interface";
    fs::permissions(dir / scenario.watched, static_cast<fs::perms>(scenario.mode));
}

// Runs the compiler with the scenario's arguments and extra environment in its directory.
RunResult run(const fs::path& dir, const Scenario& scenario, const std::string& environment) {
    fs::path out = dir.parent_path() / "out", err = dir.parent_path() / "err";
    std::string command = "cd '" + dir.string() + "' && " + environment + " '" + QUOLLC_BINARY + "' " + scenario.args +
                          " < /dev/null > '" + out.string() + "' 2> '" + err.string() + "'";
    RunResult result;
    result.status = std::system(command.c_str());
    result.out = read_all(out);
    result.err = read_all(err);
    return result;
}

// The bytes of an editor with the burn-in's date and time fields blanked, which differ from run to run.
std::string without_stamps(std::string bytes, const char* watched) {
    if (std::string(watched) != "kiteg32.exe" || bytes.size() < AREA_AT + CONFIG_INTERFACE_SIZE) return bytes;
    std::fill(bytes.begin() + AREA_AT + CONFIG_SETTINGS_DATE, bytes.begin() + AREA_AT + CONFIG_INTERFACE_SIZE, '\0');
    return bytes;
}

// Whether a name is a work file of the writer.
bool is_work_file(const std::string& name) { return std::regex_match(name, std::regex(R"(\..*\.[0-9]+-[0-9]+\.tmp)")); }

// What every broken run must leave: the watched file old or complete, with its mode; no unknown file; no work
// file unless the run was killed outright. Returns whether the watched file is the new one.
bool check_leftovers(const fs::path& dir, const Scenario& scenario, const std::string& before, const std::string& after,
                     bool workFilesAllowed, const std::string& what) {
    std::string now = without_stamps(read_all(dir / scenario.watched), scenario.watched);
    EXPECT_TRUE(now == before || now == after) << what << ": " << scenario.watched << " is neither old nor new";
    EXPECT_EQ(mode_of(dir / scenario.watched), scenario.mode) << what;
    for (const std::string& name : names_in(dir)) {
        if (name == "a.ui" || name == scenario.watched || scenario.outputs.count(name)) continue;
        EXPECT_TRUE(workFilesAllowed && is_work_file(name)) << what << ": left " << name;
    }
    bool replaced = now == after && now != before;
    if (scenario.partner && !workFilesAllowed) {
        EXPECT_EQ(fs::exists(dir / scenario.partner), replaced) << what << ": " << scenario.partner << " without its pair";
    }
    return replaced;
}

const Scenario SCENARIOS[] = {
    {"burn-in", "-q -! -b a.ui", "kiteg32.exe", 0755, {"kiteui.dat"}, true, nullptr},
    {"separate files", "-q -! -s a.ui", "kiteui.dat", 0640, {"kiteg32.exe", "kitecfg.dat"}, false, "kitecfg.dat"},
};

// The watched file of a scenario before and after a run without faults.
void reference_bytes(const fs::path& dir, const Scenario& scenario, std::string& before, std::string& after) {
    prepare(dir, scenario);
    before = without_stamps(read_all(dir / scenario.watched), scenario.watched);
    RunResult clean = run(dir, scenario, "");
    ASSERT_EQ(WEXITSTATUS(clean.status), 0) << clean.out;
    after = without_stamps(read_all(dir / scenario.watched), scenario.watched);
    ASSERT_NE(before, after);
}

TEST(BurnIn, EachFailingFileOperationLeavesTheOldFileWholeOrTheNewOneComplete) {
    TempDir temp;
    fs::path dir = temp.path / "work";
    for (const Scenario& scenario : SCENARIOS) {
        std::string before, after;
        reference_bytes(dir, scenario, before, after);
        std::set<std::string> operations;
        for (int op = 1; op < 200; ++op) {
            prepare(dir, scenario);
            RunResult broken = run(dir, scenario, "QUOLLC_FAIL_FILE_OP=" + std::to_string(op));
            std::smatch found;
            if (!std::regex_search(broken.err, found, std::regex("file operation [0-9]+ \\((.*)\\): fails"))) break;
            operations.insert(found[1]);
            std::string what = std::string(scenario.name) + ", operation " + std::to_string(op) + " (" + found[1].str() + ") failing";
            ASSERT_TRUE(WIFEXITED(broken.status)) << what;
            bool replaced = check_leftovers(dir, scenario, before, after, false, what);
            bool announced = broken.out.find("Installation successful!") != std::string::npos;
            if (announced || scenario.announcedWhenReplaced) {
                EXPECT_EQ(replaced, announced) << what << "\n" << broken.out;
            }
        }
        for (const char* operation : {"open", "read", "create", "write", "flush", "close", "rename"})
            EXPECT_TRUE(operations.count(operation)) << scenario.name << ": no " << operation << " was broken";
    }
}

TEST(BurnIn, KillingTheCompilerAtAnyFileOperationLeavesTheOldFileWholeOrTheNewOneComplete) {
    TempDir temp;
    fs::path dir = temp.path / "work";
    for (const Scenario& scenario : SCENARIOS) {
        std::string before, after;
        reference_bytes(dir, scenario, before, after);
        for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
            int reached = 0;
            for (int op = 1; op < 200; ++op) {
                prepare(dir, scenario);
                RunResult killed = run(dir, scenario, "QUOLLC_SIGNAL=" + std::to_string(signal) + " QUOLLC_SIGNAL_FILE_OP=" + std::to_string(op));
                if (killed.err.find("file operation " + std::to_string(op) + " ") == std::string::npos) break;
                reached = op;
                std::string what = std::string(scenario.name) + ", signal " + std::to_string(signal) + " at operation " + std::to_string(op);
                bool bySignal = (WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == signal) ||
                                (WIFEXITED(killed.status) && WEXITSTATUS(killed.status) == 128 + signal);
                EXPECT_TRUE(bySignal) << what << ": status " << killed.status;
                check_leftovers(dir, scenario, before, after, signal == SIGKILL, what);
            }
            EXPECT_GT(reached, 8) << scenario.name << ": the run reached too few file operations to be broken";
        }
    }
}

TEST(BurnIn, NewEditorKeepsTheOwnerOfTheOldOneWherePermitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process may give a new file another owner";
    TempDir temp;
    fs::path dir = temp.path / "work";
    const Scenario& burn = SCENARIOS[0];
    prepare(dir, burn);
    ASSERT_EQ(::chown((dir / burn.watched).c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod((dir / burn.watched).c_str(), 04750), 0);
    RunResult result = run(dir, burn, "");
    ASSERT_EQ(WEXITSTATUS(result.status), 0) << result.out;
    struct stat info{};
    ASSERT_EQ(::stat((dir / burn.watched).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(info.st_mode & 07777, 04750u);
    EXPECT_GT(info.st_size, 5503);
}

}  // namespace
