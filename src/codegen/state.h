// The state records of the code generator: the code buffer, the fixup tables, what the map file lists and what
// the macro debugger is told.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state.h"

// The kind of a fixup entry that is a reference operand or a label definition, not a jump.
constexpr int FIXUP_REFERENCE = 148;

// A jump or reference operand waiting for its target, or a target that must move with the code.
struct FixupEntry {
    bool active = true;
    int kind = FIXUP_REFERENCE;
    std::int32_t origin = -1;  // offset of the operand to patch; -1 when the entry only records a target
    std::int32_t destination = 0;  // a code offset, or a (negative) label id while not placed
    int file = 0;
    int line = 0;
    int column = 0;
};

// A node of a label's chain of entries: an entry's index and the node listed before it under the label (-1 none).
struct ListedEntry {
    std::uint32_t entry;
    std::int32_t before;
};

// The entries in the order they were added, and the counter that hands out label ids -4, -5, ...
struct FixupTable {
    std::vector<FixupEntry> entries;
    std::int32_t labelCounter = -3;
    // The entries given each label and the highest offset, so that placing a label or redirecting the jumps that
    // land at the end of the code visits only them; a listed entry counts while it is active and still has that
    // destination. A label's entries are a chain through `listed`, newest first; the vectors keep their room from
    // one block to the next.
    std::vector<std::int32_t> labelHead;  // by label id, -4 first: the newest node of its chain, or -1
    std::size_t labelsUsed = 0;
    std::vector<ListedEntry> listed;
    std::int32_t highestOffset = -1;
    std::vector<std::uint32_t> atHighestOffset;
    std::vector<std::uint32_t> found;  // the entries a search found, kept here so that searching allocates nothing
};

// The kinds of definition the map file lists and totals; where a symbol kind exists the number is the same.
enum MapKind {
    MAP_UNKNOWN = 0,
    MAP_LABEL = 1,
    MAP_PROC = 2,
    MAP_BINARY = 3,
    MAP_PUBLICS = 4,
    MAP_KEYDEF = 5,
    MAP_CMDMAP = 6,
    MAP_MENU = 7,
    MAP_HELP = 8,
    MAP_DATA = 9,
    MAP_VARIABLE = 10,
    MAP_KIND_COUNT = 11,
};

// One finished definition: its kind, whether it is marked ('*'), its name, its code size and stack need.
struct MapEntry {
    int kind = MAP_UNKNOWN;
    bool marked = false;
    std::string name;
    std::int32_t codeSize = 0;
    std::int32_t stackNeed = 0;
};

// What the map file lists: the definitions in the order they finished, and the running total of each kind.
struct MapRecords {
    std::vector<MapEntry> entries;
    std::array<std::int64_t, MAP_KIND_COUNT> totals{};
};

// A compiled procedure: its file and number, its first and last code byte, result type, symbol kind and name.
struct DebugProcedure {
    int file = 0;
    int number = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    int resultType = 0;
    int kind = 0;
    std::string name;
};

// A variable as its scope ended: its file, its procedure's number (0 for a global), offset, type, size and name.
struct DebugVariable {
    int file = 0;
    int procedure = 0;
    std::int32_t offset = 0;
    int type = 0;
    std::int32_t size = 0;
    std::string name;
};

// A code offset and the source line its code comes from.
struct DebugLine {
    int file = 0;
    std::int32_t offset = 0;
    std::int32_t line = 0;
};

// What the macro debugger is told ("-v"), collected while compiling; procedures are numbered from 1, files by the
// sources' registry.
// The line records lie in the order of their offsets: each is made at the end of the code, and records beyond
// a point where code is cut or a block ends are dropped first.
struct DebugRecords {
    int procedureCount = 0;
    std::vector<DebugProcedure> procedures;
    std::vector<DebugVariable> variables;
    std::vector<DebugLine> lines;
};

// The code buffer of the run: its bytes, the jump and fixup tables, and the map and debugger records that follow
// the code.
struct CodeBuffer {
    Session& session;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int32_t capacity = 0;
    std::int32_t size = 0;
    std::int32_t lastOpcode = -1;  // offset of the most recent opcode byte, -1 when forgotten
    FixupTable block;  // jumps and labels of the code block being compiled
    FixupTable program;  // absolute references to routines and definitions
    std::vector<std::int32_t> shortened;  // origins of the block's jumps made short, kept from block to block
    MapRecords map;
    DebugRecords debug;

    // An empty code buffer that reports to a session.
    explicit CodeBuffer(Session& s) : session(s) {}
};
