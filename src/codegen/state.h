// The state records of the code generator: the code buffer, the fixup tables and what the map file lists.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Compiler;

// What kind of code is being compiled; decides string literal form and which table takes global jumps.
enum DeclContext {
    CONTEXT_GLOBAL = 0,
    CONTEXT_DEFINITION = 1,
    CONTEXT_CONFIG = 2,
    CONTEXT_PROCEDURE = 3,
    CONTEXT_KEYDEF = 4,
    CONTEXT_MENU = 5,
    CONTEXT_CMDMAP = 6,
};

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

// The entries in the order they were added, and the counter that hands out label ids -4, -5, ...
struct FixupTable {
    std::vector<FixupEntry> entries;
    std::int32_t labelCounter = -3;
};

// Moves the debugger's line records after a point by delta (set by the debugger records when "-v" is on).
using LineRecordShift = void (*)(Compiler& c, std::int32_t point, std::int32_t delta);

// The code buffer and the jump and fixup tables of the run.
struct CodeState {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int32_t capacity = 0;
    std::int32_t size = 0;
    std::int32_t lastOpcode = -1;  // offset of the most recent opcode byte, -1 when forgotten
    FixupTable block;  // jumps and labels of the code block being compiled
    FixupTable program;  // absolute references to routines and definitions
    bool plainJumps = false;  // on: jumps are emitted without NOT folding or redirection
    int context = CONTEXT_GLOBAL;  // the declaration context, kept by the declaration parsers
    LineRecordShift shiftLineRecords = nullptr;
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
