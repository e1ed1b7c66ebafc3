// The verifier: silent on what the compiler writes, and one fault of the right kind for each way of damaging a
// compiled file, a compiled file with a debug section, or an installed interface (a burned editor, kiteui.dat,
// kitecfg.dat).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "base/little_endian.h"
#include "output/compiled_file.h"
#include "support.h"
#include "symbols/config.h"
#include "tools/dump_debug.h"
#include "tools/file_check.h"
#include "tools/installed_check.h"
#include "tools/verify.h"

namespace {

// A system source (for lProcess) with procedures, key tables, a keydef reference, a command map, a menu, a
// public procedure after an unused global string, and compressed text lines.
const char* GOOD_SOURCE =
    "$ first\n$ second\n$ third\n"
    "integer g = 0x41414141\ninteger n\n"
    "forward proc Helper()\nforward menu Pick()\n"
    "keydef Keys\n<F1> BegLine()\nend\n"
    "<F2> EndLine()\n<F3> Helper()\n"
    "proc Main()\n  while n < 5\n    n = n + 1\n  endwhile\n  n = 0x1234\n  Helper()\n  Pick()\n  Enable(Keys)\nend\n"
    "proc Helper()\n  integer i\n  i = n\n  n = i + 1\nend\n"
    "cmdmap Map\n  keydef = Keys\n  [BegLine] Helper()\n  [CReturn] BegLine() EndLine()\nend\n"
    "menu Pick()\n  \"&Open\", Helper()\n  \"&Close\", CReturn()\nend\n"
    "string pad[16]\n"
    "public proc Tool()\n  integer j\n  j = n\n  lProcess(Map)\nend\n";

// An interface with settings, a loop, a menu and key bindings, to install.
const char* GOOD_INTERFACE =
    "config\n  TabWidth = 4\n  BackupExt = \".old\"\nendconfig\n"
    "integer n\nforward menu Pick()\n"
    "proc Main()\n  while n < 3\n    n = n + 1\n  endwhile\n  Pick()\nend\n"
    "menu Pick()\n  \"&Open\", BegLine()\nend\n"
    "<F2> Main()\n<F3> EndLine()\n";

// The good files that rows damage: GOOD_SOURCE compiled plain, with a debug section, and to C with its debug section
// in a file of its own, and GOOD_INTERFACE burned into an editor and written as separate files.
enum class Made { Compiled, Debug, DebugFile, Editor, InterfaceFile, Settings };

// A good file and what reading it found, to find the places that rows damage.
struct Good {
    std::vector<std::uint8_t> bytes;
    FileCheck check;            // the compiled file, or an installed file's interface block
    InstalledCheck installed;   // an installed file's area and block
    std::size_t base = 0;       // where the bytes that `check` read begin in the file

    // The file offset of a code offset.
    std::size_t file(std::size_t codeAt) const { return base + check.layout.code.at + codeAt; }
    // The file offset of a field of the configuration area.
    std::size_t area(std::size_t field) const { return installed.areaAt + field; }
    // The n-th reached instruction (in code order) with an opcode.
    const Instruction& nth(Opcode op, int n = 0) const {
        for (const auto& [at, ins] : check.walk.instructions)
            if (ins.info && ins.info->op == op && n-- == 0) return ins;
        throw std::runtime_error(std::string("no such instruction: ") + find_opcode(op)->name);
    }
    // The code offset of the first item of a kind.
    std::size_t item(ItemKind kind) const {
        for (const auto& [at, found] : check.walk.items)
            if (found.kind == kind) return at;
        throw std::runtime_error("no such item");
    }
    // The code offset where the procedure Helper begins: the target of the first CALL.
    std::size_t helper() const { return static_cast<std::size_t>(nth(OP_CALL).target); }
    // The code offset of the public procedure Tool and its publics record in the file.
    std::size_t tool() const { return check.layout.publicRecords.back().offset; }
    std::size_t tool_record() const { return check.layout.publics.at + check.layout.publicRecords.back().at; }
    // The file offset of a key table entry's value.
    std::size_t key_value(std::size_t table, std::size_t entry) const {
        return check.layout.keys.at + check.layout.keyTables[table].entries[entry].valueAt;
    }
};

// Runs the compiler with arguments; it must succeed.
void run_compiler(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Compiler c;
    CollectedOutput out;
    c.session.consumer = &out;
    EXPECT_EQ(compiler_run(c, static_cast<int>(args.size()), argv.data()), 0) << out.text;
}

// A file's bytes.
std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An editor executable: 1000 bytes of its own, the default configuration area (kind 5), 500 more bytes.
std::string editor_bytes() {
    const std::vector<std::uint8_t> area = default_config_area();
    return std::string(1000, 'x') + std::string(area.begin(), area.end()) + std::string(500, 'y');
}

// The three installed files of GOOD_INTERFACE as the compiler writes them: a burned editor, kiteui.dat, kitecfg.dat.
std::map<Made, std::vector<std::uint8_t>> installed_files() {
    TempDir dir;
    const std::string source = dir.write("good.ui", GOOD_INTERFACE), editor = dir.write("kiteg32.exe", editor_bytes());
    run_compiler({"quollc", "-q", "-!", "-b" + editor, source});
    run_compiler({"quollc", "-q", "-!", "-s" + dir.path.string() + "/", source});
    return {{Made::Editor, bytes_of(editor)},
            {Made::InterfaceFile, bytes_of(dir.path / "kiteui.dat")},
            {Made::Settings, bytes_of(dir.path / "kitecfg.dat")}};
}

// GOOD_SOURCE compiled with a debug section (-v), or to C (-a -v), which writes the section alone.
std::vector<std::uint8_t> debug_file(bool alone) {
    TempDir dir;
    std::vector<std::string> args = {"quollc", "-q", "-v", dir.write("good.si", GOOD_SOURCE)};
    if (alone) args.insert(args.begin() + 1, "-a");
    run_compiler(args);
    return bytes_of(dir.path / "good.mac");
}

// Reads a good file as the verifier does.
Good read_good(std::vector<std::uint8_t> bytes) {
    Good made;
    made.bytes = std::move(bytes);
    if (is_debug_file(made.bytes)) {
        made.check.layout.debug = {0, made.bytes.size()};  // the section is the whole file
        return made;
    }
    if (!is_installed_file(made.bytes)) {
        made.check = check_compiled_file(made.bytes);
        return made;
    }
    made.installed = check_installed_file(made.bytes);
    made.check = made.installed.block;
    made.base = made.installed.blockAt;
    return made;
}

// Each good file, made once.
const Good& good(Made which = Made::Compiled) {
    static const std::map<Made, Good> files = [] {
        std::map<Made, Good> made;
        made[Made::Compiled] = read_good(compiled_file_bytes(GOOD_SOURCE, "good.si"));
        made[Made::Debug] = read_good(debug_file(false));
        made[Made::DebugFile] = read_good(debug_file(true));
        for (auto& [kind, bytes] : installed_files()) made[kind] = read_good(bytes);
        return made;
    }();
    return files.at(which);
}

// Stores a 16-bit value at a file offset.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

// Stores a 32-bit value at a file offset.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16 & 0xFFFF);
}

// Makes the first JMPS (a relative jump) land on `target`, a code offset near it.
void retarget_jump(std::vector<std::uint8_t>& bytes, const Good& g, std::size_t target) {
    const Instruction& jump = g.nth(OP_JMPS);
    bytes[g.file(jump.at + 1)] += static_cast<std::uint8_t>(static_cast<long long>(target) - jump.target);
}

// Makes the procedure record of Tool, which has one variable after Helper's one, say that its variables begin at
// record 0: the last place field of the last record that names Tool.
void misplace_tool_variables(std::vector<std::uint8_t>& bytes, const Good& g) {
    const std::string text(bytes.begin() + static_cast<long>(g.check.layout.debug.at), bytes.end());
    const std::size_t record = text.rfind("   2Tool") - 26;  // its kind field, after seven fields in 26 places
    ASSERT_EQ(text.substr(record + 14, 8), "   1   1");
    bytes[g.check.layout.debug.at + record + 21] = '0';
}

// One way of damaging a good file and the one kind of fault it must give.
struct FaultRow {
    const char* damage;
    std::function<void(std::vector<std::uint8_t>&, const Good&)> apply;
    FaultKind kind;
    Made from = Made::Compiled;
};

const FaultRow FAULT_ROWS[] = {
    {"no signature", [](auto& b, auto&) { b[3] = 'X'; }, FaultKind::Format},
    {"a kind byte that is neither macro nor interface", [](auto& b, auto&) { b[9] = 7; }, FaultKind::Format},
    {"another compiler version", [](auto& b, auto&) { b[7] ^= 1; }, FaultKind::Header},
    {"a publics offset that is not the key block's size", [](auto& b, auto&) { b[34] ^= 1; }, FaultKind::Header},
    {"a code size larger than the file holds", [](auto& b, auto& g) { put16(b, 38, g.check.layout.code.size + 1); },
     FaultKind::Truncated},
    {"the last byte cut off", [](auto& b, auto&) { b.pop_back(); }, FaultKind::Truncated},
    {"a byte after the code", [](auto& b, auto&) { b.push_back(0x97); }, FaultKind::Trailing},
    {"compressed text lines that do not decode",
     [](auto& b, auto& g) { b[g.check.layout.text.at + g.check.layout.firstText] = 9; }, FaultKind::Text},
    {"a key table longer than the key block", [](auto& b, auto& g) { b[g.check.layout.keys.at + 2] += 1; }, FaultKind::KeyTable},
    {"a key bound to neither a command nor code", [](auto& b, auto& g) { put16(b, g.key_value(0, 0), 0x95); },
     FaultKind::Binding},
    {"a key bound into the middle of a procedure", [](auto& b, auto& g) { put16(b, g.key_value(0, 1), 0x100 + g.helper() + 3); },
     FaultKind::NotBlock},
    {"a publics record whose size does not fit its name", [](auto& b, auto& g) { b[g.tool_record()] += 1; }, FaultKind::Publics},
    {"a public procedure beyond the code",
     [](auto& b, auto& g) { put16(b, g.tool_record() + 2, g.check.layout.code.size + 0x10); }, FaultKind::Outside},
    {"a jump into the middle of an instruction", [](auto& b, auto& g) { b[g.file(g.nth(OP_JMPS).at + 1)] += 1; },
     FaultKind::BadTarget},
    {"a jump before the start of the code", [](auto& b, auto& g) { b[g.file(g.nth(OP_JMPS).at + 1)] = 0x80; },
     FaultKind::Outside},
    {"a call into the middle of a procedure", [](auto& b, auto& g) { put16(b, g.file(g.nth(OP_CALL).at + 1), g.helper() + 3); },
     FaultKind::NotBlock},
    {"a call beyond the end of the code",
     [](auto& b, auto& g) { put16(b, g.file(g.nth(OP_CALL).at + 1), g.check.layout.code.size + 4); }, FaultKind::Outside},
    {"a menu call to a procedure", [](auto& b, auto& g) { put16(b, g.file(g.nth(OP_MENUCALL).at + 1), g.helper()); },
     FaultKind::NotMenu},
    {"a menu record without its marker", [](auto& b, auto& g) { b[g.file(g.item(ItemKind::Menu))] = 0; }, FaultKind::NotMenu},
    {"a byte that is no opcode on a reached path", [](auto& b, auto& g) { b[g.file(g.nth(OP_RET, 1).at)] = 0x94; },
     FaultKind::BadOpcode},
    {"an instruction cut by the end of the code", [](auto& b, auto&) { b.back() = OP_LDLITINT; }, FaultKind::CutInstruction},
    {"code that runs on past the end of the code", [](auto& b, auto&) { b.back() = 0x03; }, FaultKind::FallsOff},
    {"a prologue in the middle of a body", [](auto& b, auto& g) { b[g.file(g.nth(OP_LDLITINT).at)] = OP_PARAMS; },
     FaultKind::Prologue},
    {"a global variable on code",
     [](auto& b, auto& g) { b[g.file(g.nth(OP_LDGLOBALB).at + 1)] = static_cast<std::uint8_t>(g.check.layout.specials[0]); },
     FaultKind::Global},
    {"a command map whose entries run past the code",
     [](auto& b, auto& g) { put16(b, g.file(g.item(ItemKind::CommandMap)), 0x7FFF); }, FaultKind::CommandMap},
    {"a keydef reference to no key table", [](auto& b, auto& g) { b[g.file(g.nth(OP_LDLITINT, 1).at + 1)] += 1; },
     FaultKind::Reference},
    {"a command map's key table word naming no table",
     [](auto& b, auto& g) { put16(b, g.file(g.item(ItemKind::KeyTableWord)), 3); }, FaultKind::Reference},
    {"a menu record laid over the start of a procedure",
     [](auto& b, auto& g) {
         // A record without items in the unused string before Tool: its 3-byte title takes Tool's FRAME.
         const std::size_t at = g.tool() - 12;
         const std::uint8_t record[] = {0xF7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
         std::copy(std::begin(record), std::end(record), b.begin() + static_cast<long>(g.file(at)));
         b[22] = static_cast<std::uint8_t>(at), b[23] = b[24] = b[25] = 0;
     },
     FaultKind::Overlap},
    {"a jump from Main into Helper, with the debug section's procedures",
     [](auto& b, auto& g) { retarget_jump(b, g, g.helper() + 3); }, FaultKind::LeavesProcedure, Made::Debug},
    {"the jump into the middle of an instruction, with a debug section",
     [](auto& b, auto& g) { b[g.file(g.nth(OP_JMPS).at + 1)] += 1; }, FaultKind::BadTarget, Made::Debug},
    {"the public Tool's variables placed before those of Helper, with a debug section",
     [](auto& b, auto& g) { misplace_tool_variables(b, g); }, FaultKind::Debug, Made::Debug},
    {"a file of debugger information of another version", [](auto& b, auto&) { b[CONFIG_VERSION] ^= 1; },
     FaultKind::Header, Made::DebugFile},
    {"a file of debugger information with a non-zero header byte", [](auto& b, auto&) { b[49] = 1; }, FaultKind::Header,
     Made::DebugFile},
    {"a file of debugger information cut by a byte", [](auto& b, auto&) { b.pop_back(); }, FaultKind::Debug,
     Made::DebugFile},
    {"a file of debugger information with a byte after its records", [](auto& b, auto&) { b.push_back('0'); },
     FaultKind::Debug, Made::DebugFile},
    {"a file of debugger information cut inside its header", [](auto& b, auto&) { b.resize(20); }, FaultKind::Truncated,
     Made::DebugFile},
    {"the public Tool's variables placed before those of Helper, in a file of debugger information",
     [](auto& b, auto& g) { misplace_tool_variables(b, g); }, FaultKind::Debug, Made::DebugFile},
    {"an editor's area of another version", [](auto& b, auto& g) { b[g.area(CONFIG_VERSION)] ^= 1; }, FaultKind::Header,
     Made::Editor},
    {"an editor's area of kind 01", [](auto& b, auto& g) { b[g.area(CONFIG_KIND)] = CONFIG_KIND_INTERFACE; },
     FaultKind::Header, Made::Editor},
    {"a recorded editor size inside its own area",
     [](auto& b, auto& g) { put32(b, g.area(CONFIG_EXECUTABLE_SIZE), g.area(100)); }, FaultKind::Installation, Made::Editor},
    {"a recorded block size that is not what the editor carries after its own bytes",
     [](auto& b, auto& g) { b[g.area(CONFIG_INTERFACE_SIZE)] += 1; }, FaultKind::Installation, Made::Editor},
    {"a recorded editor size that leaves the block's first byte to the editor",
     [](auto& b, auto& g) {
         put32(b, g.area(CONFIG_EXECUTABLE_SIZE), g.installed.blockAt + 1);
         put32(b, g.area(CONFIG_INTERFACE_SIZE), b.size() - g.installed.blockAt - 1);
     },
     FaultKind::Format, Made::Editor},
    {"a burned text setting without its terminating zero", [](auto& b, auto& g) { put16(b, g.area(3228 + 2), 3); },
     FaultKind::Settings, Made::Editor},
    {"a jump into the middle of an instruction in the appended block",
     [](auto& b, auto& g) { b[g.file(g.nth(OP_JMPS).at + 1)] += 1; }, FaultKind::BadTarget, Made::Editor},
    {"an appended block's WhenLoaded beyond its code",
     [](auto& b, auto& g) { put32(b, g.base + CONFIG_SPECIAL_OFFSETS + 4, g.check.layout.code.size + 5); },
     FaultKind::Outside, Made::Editor},
    {"an interface file cut by a byte", [](auto& b, auto&) { b.pop_back(); }, FaultKind::Truncated, Made::InterfaceFile},
    {"a byte after an interface file's code", [](auto& b, auto&) { b.push_back(0x97); }, FaultKind::Trailing,
     Made::InterfaceFile},
    {"an interface block whose publics offset is not the key block's size", [](auto& b, auto&) { b[34] ^= 1; },
     FaultKind::Header, Made::InterfaceFile},
    {"an interface block with a fourth section", [](auto& b, auto&) { b[44] = 1; }, FaultKind::Header, Made::InterfaceFile},
    {"an interface block whose source name has no end",
     [](auto& b, auto&) { std::fill_n(b.begin() + CONFIG_SOURCE_NAME, CONFIG_SOURCE_NAME_SIZE, 'a'); }, FaultKind::Header,
     Made::InterfaceFile},
    {"an interface block that records an installation", [](auto& b, auto&) { b[CONFIG_INTERFACE_DATE] = 1; },
     FaultKind::Installation, Made::InterfaceFile},
    {"an interface block's key table longer than its key block", [](auto& b, auto& g) { b[g.check.layout.keys.at + 2] += 1; },
     FaultKind::KeyTable, Made::InterfaceFile},
    {"an interface block's publics record that does not fit its name",
     [](auto& b, auto& g) { b[g.check.layout.publics.at + 4] += 1; }, FaultKind::Publics, Made::InterfaceFile},
    {"a settings file of another version", [](auto& b, auto&) { b[CONFIG_VERSION] ^= 1; }, FaultKind::Header,
     Made::Settings},
    {"a settings file cut by a byte", [](auto& b, auto&) { b.pop_back(); }, FaultKind::Truncated, Made::Settings},
    {"a settings file whose section table does not chain", [](auto& b, auto&) { b[40] ^= 1; }, FaultKind::Header,
     Made::Settings},
    {"a settings file that records an installation", [](auto& b, auto&) { b[CONFIG_EXECUTABLE_SIZE] = 1; },
     FaultKind::Installation, Made::Settings},
    {"a text slot of another capacity", [](auto& b, auto&) { put16(b, CONFIG_STRINGS, 0x40); }, FaultKind::Settings,
     Made::Settings},
    {"a text slot whose length exceeds its capacity", [](auto& b, auto&) { put16(b, CONFIG_STRINGS + 2, 0x42); },
     FaultKind::Settings, Made::Settings},
    {"a non-zero word before the text slots", [](auto& b, auto&) { put16(b, CONFIG_HEAD_SIZE, 1); }, FaultKind::Settings,
     Made::Settings},
};

// The kinds of the faults found, as names.
std::set<std::string> kinds_of(const Faults& faults) {
    std::set<std::string> kinds;
    for (const Fault& fault : faults) kinds.insert(fault_kind_name(fault.kind));
    return kinds;
}

// Every fault as its line, for messages.
std::string lines_of(const Faults& faults) {
    std::string out;
    for (const Fault& fault : faults) out += fault_text(fault) + "\n";
    return out;
}

TEST(Verify, TheGoodFileHasEveryPartAndNoFault) {
    const Good& g = good();
    ASSERT_TRUE(g.check.located);
    EXPECT_EQ(lines_of(g.check.faults), "");
    EXPECT_EQ(g.check.layout.keyTables.size(), 2u);
    EXPECT_EQ(g.check.layout.publicRecords.size(), 2u);
    EXPECT_EQ(g.check.layout.laterText.size(), 2u);
    for (ItemKind kind : {ItemKind::Menu, ItemKind::CommandMap, ItemKind::KeyTableWord}) EXPECT_NO_THROW(g.item(kind));
}

TEST(Verify, TheGoodDebugAndInstalledFilesHaveEveryPartAndNoFault) {
    const Good& debug = good(Made::Debug);
    EXPECT_NE(debug.check.layout.debug.size, 0u);
    EXPECT_EQ(lines_of(verify_bytes(debug.bytes)), "");
    EXPECT_EQ(lines_of(verify_bytes(good(Made::DebugFile).bytes)), "");
    for (Made which : {Made::Editor, Made::InterfaceFile, Made::Settings}) {
        const Good& g = good(which);
        ASSERT_TRUE(is_installed_file(g.bytes));
        EXPECT_TRUE(g.installed.located);
        EXPECT_EQ(lines_of(verify_bytes(g.bytes)), "") << static_cast<int>(which);
        EXPECT_EQ(g.installed.hasBlock, which != Made::Settings);
    }
    const Good& editor = good(Made::Editor);
    EXPECT_EQ(editor.installed.areaAt, 1000u);
    EXPECT_EQ(editor.installed.blockAt, editor_bytes().size());
    EXPECT_EQ(std::vector<std::uint8_t>(editor.bytes.begin() + static_cast<long>(editor.installed.blockAt), editor.bytes.end()),
              good(Made::InterfaceFile).bytes);
    EXPECT_EQ(load_u16(editor.bytes, editor.area(3927)), 4u);
    EXPECT_NO_THROW(editor.nth(OP_JMPS));
    EXPECT_NO_THROW(editor.item(ItemKind::Menu));
}

TEST(Verify, EachDamageGivesItsOneKindOfFault) {
    for (const FaultRow& row : FAULT_ROWS) {
        const Good& g = good(row.from);
        std::vector<std::uint8_t> bytes = g.bytes;
        row.apply(bytes, g);
        const Faults faults = verify_bytes(bytes);
        EXPECT_EQ(kinds_of(faults), std::set<std::string>{fault_kind_name(row.kind)}) << row.damage << "\n" << lines_of(faults);
    }
}

TEST(Verify, FaultLinesNameTheFileTheAreaTheOffsetAndTheKind) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = good().bytes;
    const Instruction& jump = good().nth(OP_JMPS);
    bytes[good().file(jump.at + 1)] += 1;
    const std::string path = dir.write("bad.mac", std::string(bytes.begin(), bytes.end()));
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  ": code %04zx: bad-target: JMPS at %04zx names %04llx, which lies inside the instruction at %04llx", jump.at,
                  jump.at, jump.target + 1, jump.target);
    const std::vector<std::string> lines = verify_file(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], path + expected);
    std::vector<std::uint8_t> editor = good(Made::Editor).bytes;
    editor[good(Made::Editor).area(CONFIG_INTERFACE_SIZE)] += 1;
    const std::string editorPath = dir.write("kiteg32.exe", std::string(editor.begin(), editor.end()));
    const std::vector<std::string> editorLines = verify_file(editorPath);
    ASSERT_EQ(editorLines.size(), 1u);
    EXPECT_EQ(editorLines[0].rfind(editorPath + ": area 0046: installation: the recorded interface block size ", 0), 0u)
        << editorLines[0];
    EXPECT_EQ(verify_file(dir.path.string()),
              std::vector<std::string>{dir.path.string() + ": file: unreadable: is a directory, not a file"});
}

}  // namespace
