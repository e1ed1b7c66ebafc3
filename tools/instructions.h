// One instruction of compiled code: decoding it, what it does to the flow of control, and its listing text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "codegen/codegen.h"
#include "symbols/builtins.h"
#include "tools/faults.h"

// How an instruction passes control on, and what its offset operand names.
enum class Flow {
    Next,      // goes on with the next instruction
    Stop,      // RET, HALT: the block's run ends
    Jump,      // JMP, JMPS: goes to its target only
    Branch,    // JT, JF, JTS, JFS, LOOP: goes to its target or on
    Call,      // CALL: runs the block at its target, then goes on
    MenuCall,  // MENUCALL, MENUCALLARG: shows the menu record at its target, then goes on
    Library,   // CALLEXT: calls through the library-table entry at its target, then goes on
    Global,    // loads, stores or addresses the global variable at its target, then goes on
    Prologue,  // PARAMS, FRAME: only at the start of a block
};

// A decoded instruction. Offsets count from the start of the code.
struct Instruction {
    std::size_t at = 0;
    std::size_t size = 0;
    int command = -1;                  // the built-in command's code, -1 for the compiler's own opcodes
    const OpcodeInfo* info = nullptr;  // the compiler's opcode, null for a built-in command
    Flow flow = Flow::Next;
    long long target = 0;          // the offset that a flow other than Next, Stop and Prologue names
    std::size_t width = 0;         // bytes of data at the target of a Global or Library flow
    long long values[2] = {0, 0};  // the numeric operands in order
    std::size_t textAt = 0;        // a string operand's bytes
    std::size_t textSize = 0;
};

// Decodes the instruction at `at`; false with the fault kind and reason when the byte is no opcode or the
// operands run past the end.
bool decode_instruction(std::span<const std::uint8_t> code, std::size_t at, Instruction& out, FaultKind& kind, std::string& why);

// Whether control can go on to the next instruction after this one.
bool falls_through(const Instruction& ins);

// The instruction's name and operands as the listing shows them (every number in hexadecimal).
std::string instruction_text(std::span<const std::uint8_t> code, const Instruction& ins);

// The name of a built-in command or internal code, or "code XXXX" for a number without a name.
std::string command_name(int code);

// The built-in command row of a code when exactly one row carries it, else null.
const BuiltinCommand* command_row(int code);
