#include "tools/instructions.h"

#include <map>

#include "tools/format.h"

namespace {

// The bytes of data that instructions name: a global integer, the length word that begins a global string
// (all that its address alone says), and a library-table entry (a form byte and a 32-bit name offset).
constexpr std::size_t INTEGER_BYTES = 4;
constexpr std::size_t STRING_LENGTH_BYTES = 2;
constexpr std::size_t LIBRARY_ENTRY_BYTES = 5;

// An opcode whose flow is not Next, with the bytes of data that a data-naming operand covers.
struct FlowRow {
    Opcode op;
    Flow flow;
    std::size_t width;
};

constexpr FlowRow FLOWS[] = {
    {OP_CALLEXT, Flow::Library, LIBRARY_ENTRY_BYTES},
    {OP_PARAMS, Flow::Prologue, 0},
    {OP_FRAME, Flow::Prologue, 0},
    {OP_RET, Flow::Stop, 0},
    {OP_HALT, Flow::Stop, 0},
    {OP_CALL, Flow::Call, 0},
    {OP_LDGLOBAL, Flow::Global, INTEGER_BYTES},
    {OP_LDGLOBALB, Flow::Global, INTEGER_BYTES},
    {OP_ADDRGLOBAL, Flow::Global, STRING_LENGTH_BYTES},
    {OP_STGLOBAL, Flow::Global, INTEGER_BYTES},
    {OP_STGLOBALB, Flow::Global, INTEGER_BYTES},
    {OP_LOOP, Flow::Branch, 0},
    {OP_JMP, Flow::Jump, 0},
    {OP_JT, Flow::Branch, 0},
    {OP_JF, Flow::Branch, 0},
    {OP_JMPS, Flow::Jump, 0},
    {OP_JTS, Flow::Branch, 0},
    {OP_JFS, Flow::Branch, 0},
    {OP_MENUCALL, Flow::MenuCall, 0},
    {OP_MENUCALLARG, Flow::MenuCall, 0},
};

// The internal two-byte codes with their listing names.
struct InternalName {
    int code;
    const char* name;
};

constexpr InternalName INTERNAL_NAMES[] = {
    {CODE_QUERYINT, "QueryInt"},
    {CODE_QUERYSTR, "QueryStr"},
    {CODE_SETINT, "SetInt"},
    {CODE_SETSTR, "SetStr"},
    {CODE_TOGGLEINT, "ToggleInt"},
    {CODE_ITEM_STRING, "ITEMSTR"},
    {CODE_ITEM_INT, "ITEMINT"},
    {CODE_ITEM_BASE, "ITEMBASE"},
    {CODE_ITEM_FILL, "ITEMFILL"},
};

// The last byte value that is a one-byte built-in command, and the range of the two-byte code prefixes.
constexpr int LAST_COMMAND_BYTE = 0x6D;
constexpr int FIRST_PREFIX = 0xF8;
constexpr int LAST_PREFIX = 0xFC;

// The flow row of an opcode, or null for an opcode that just goes on.
const FlowRow* flow_row(int op) {
    for (const FlowRow& row : FLOWS)
        if (row.op == op) return &row;
    return nullptr;
}

// Bytes of an operand of the given letter (a string operand: its length field).
std::size_t operand_width(char letter) {
    if (letter == 'b' || letter == 'c' || letter == 'k') return 1;
    return letter == 'd' ? 4 : 2;
}

// The value of an operand field, signed when its letter says so.
long long operand_value(std::span<const std::uint8_t> code, std::size_t at, char letter) {
    switch (letter) {
        case 'c':
        case 'k': return static_cast<std::int8_t>(code[at]);
        case 'b': return code[at];
        case 'i':
        case 'j': return static_cast<std::int16_t>(load_u16(code.data(), at));
        case 'd': return static_cast<std::int32_t>(load_u32(code.data(), at));
        default: return load_u16(code.data(), at);
    }
}

// Decodes the operands of a compiler opcode after its byte; false when they run past the end.
bool decode_operands(std::span<const std::uint8_t> code, Instruction& ins) {
    std::size_t pos = ins.at + 1, index = 0;
    for (const char* letter = ins.info->operands; *letter; ++letter) {
        const std::size_t width = operand_width(*letter);
        if (!fits(code.size(), pos, width)) return false;
        const long long value = operand_value(code, pos, *letter);
        if (*letter == 's') {
            if (!fits(code.size(), pos + 2, static_cast<std::size_t>(value))) return false;
            ins.textAt = pos + 2, ins.textSize = static_cast<std::size_t>(value);
            pos += ins.textSize;
        }
        if (*letter == 'j')
            ins.target = static_cast<long long>(pos) + value;
        else if (*letter == 'k' || ins.info->op == OP_LOOP)
            ins.target = static_cast<long long>(pos) + static_cast<std::int8_t>(value & 0xFF);
        else if (index == 0)
            ins.target = value;
        if (index < 2) ins.values[index++] = value;
        pos += width;
    }
    ins.size = pos - ins.at;
    return true;
}

// Builds the look-up of command codes: the first row of each code, or null when rows disagree on the descriptor.
std::map<int, const BuiltinCommand*> command_rows() {
    std::map<int, const BuiltinCommand*> rows;
    std::map<int, int> counts;
    for (const BuiltinCommand& row : builtin_commands()) {
        if (row.code == 0) continue;
        if (counts[row.code]++ == 0) rows[row.code] = &row;
    }
    return rows;
}

// The text of one numeric operand: offsets as four digits, other values with the digits of their field.
std::string operand_text(const Instruction& ins, char letter, long long value) {
    if (letter == 'j' || letter == 'k' || ins.info->op == OP_LOOP) return " -> " + signed_hex(ins.target, 4);
    if (ins.flow != Flow::Next && ins.flow != Flow::Prologue) return text(" %04llx", value);
    const int digits = static_cast<int>(2 * operand_width(letter));
    return " " + signed_hex(value, digits);
}

}  // namespace

const BuiltinCommand* command_row(int code) {
    static const std::map<int, const BuiltinCommand*> rows = command_rows();
    auto found = rows.find(code);
    return found == rows.end() ? nullptr : found->second;
}

std::string command_name(int code) {
    if (const BuiltinCommand* row = command_row(code)) return row->name;
    for (const InternalName& row : INTERNAL_NAMES)
        if (row.code == code) return row.name;
    return text("code %04x", code);
}

bool decode_instruction(std::span<const std::uint8_t> code, std::size_t at, Instruction& out, FaultKind& kind, std::string& why) {
    out = Instruction{};
    out.at = at;
    const int byte = code[at];
    if (byte <= LAST_COMMAND_BYTE) {
        out.command = byte, out.size = 1;
        return true;
    }
    if (byte >= FIRST_PREFIX && byte <= LAST_PREFIX) {
        if (at + 1 >= code.size())
            return kind = FaultKind::CutInstruction,
                   why = text("command prefix %02x at %04zx is the last byte of the code", byte, at), false;
        out.command = ((byte + 9) & 0xFF) << 8 | code[at + 1], out.size = 2;
        return true;
    }
    out.info = find_opcode(byte);
    if (!out.info) return kind = FaultKind::BadOpcode, why = text("byte %02x at %04zx is no opcode", byte, at), false;
    if (const FlowRow* row = flow_row(byte)) out.flow = row->flow, out.width = row->width;
    if (!decode_operands(code, out))
        return kind = FaultKind::CutInstruction, why = text("%s at %04zx runs past the end of the code", out.info->name, at),
               false;
    return true;
}

bool falls_through(const Instruction& ins) { return ins.flow != Flow::Stop && ins.flow != Flow::Jump; }

std::string instruction_text(std::span<const std::uint8_t> code, const Instruction& ins) {
    if (!ins.info) return command_name(ins.command);
    std::string line = ins.info->name;
    std::size_t index = 0;
    for (const char* letter = ins.info->operands; *letter; ++letter) {
        if (*letter == 's')
            line += " " + quoted(code.data() + ins.textAt, ins.textSize);
        else
            line += operand_text(ins, *letter, index < 2 ? ins.values[index] : 0);
        ++index;
    }
    return line;
}
