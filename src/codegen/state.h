// The state records of the code generator: the code buffer and the fixup tables.
#pragma once
#include <cstdint>
#include <memory>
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
    // The entries given each label and the highest offset, so that placing a label or redirecting the jumps that
    // land at the end of the code visits only them; a listed entry counts while it is active and still has that
    // destination. The lists keep their room from one block to the next.
    std::vector<std::vector<std::uint32_t>> byLabel;  // by label id, -4 first
    std::size_t labelsUsed = 0;
    std::int32_t highestOffset = -1;
    std::vector<std::uint32_t> atHighestOffset;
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
