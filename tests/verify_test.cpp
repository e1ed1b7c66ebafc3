// The verifier: silent on what the compiler writes, and one fault of the right kind for each way of damaging a
// compiled file.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "output/compiled_file.h"
#include "support.h"
#include "tools/file_check.h"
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

// The good file and what reading it found, to find the places that rows damage.
struct Good {
    std::vector<std::uint8_t> bytes;
    FileCheck check;

    // The file offset of a code offset.
    std::size_t file(std::size_t codeAt) const { return check.layout.code.at + codeAt; }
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

// The good file, compiled once.
const Good& good() {
    static const Good file = [] {
        Good made;
        made.bytes = compiled_file_bytes(GOOD_SOURCE, "good.si");
        made.check = check_compiled_file(made.bytes);
        return made;
    }();
    return file;
}

// Stores a 16-bit value at a file offset.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

// One way of damaging the good file and the one kind of fault it must give.
struct FaultRow {
    const char* damage;
    std::function<void(std::vector<std::uint8_t>&, const Good&)> apply;
    FaultKind kind;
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

TEST(Verify, EachDamageGivesItsOneKindOfFault) {
    for (const FaultRow& row : FAULT_ROWS) {
        std::vector<std::uint8_t> bytes = good().bytes;
        row.apply(bytes, good());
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
    EXPECT_EQ(verify_file(dir.path.string()),
              std::vector<std::string>{dir.path.string() + ": file: unreadable: is a directory, not a file"});
}

}  // namespace
