/*
 * Builds, at compile time, the table of the compiler's opcodes, each with its listing name and
 * operand layout string, and a 256-slot index from byte value to table row. Static assertions
 * reject a build whose table length differs from OPCODE_COUNT, whose rows leave ascending order,
 * or whose last opcode reaches 0xF8. opcode_table hands out every row for listing, while
 * find_opcode turns one byte value into its row through the index.
 */
#include <array>

#include "codegen/codegen.h"

namespace {

// Every compiler opcode with its listing name and operand layout, in ascending value.
constexpr OpcodeInfo OPCODES[] = {
    {OP_PUSHZERO, "PUSHZERO", ""},
    {OP_PUSHONE, "PUSHONE", ""},
    {OP_INITSTR, "INITSTR", "i"},
    {OP_CALLEXT, "CALLEXT", "w"},
    {OP_PARAMS, "PARAMS", "w"},
    {OP_FRAME, "FRAME", "w"},
    {OP_RET, "RET", ""},
    {OP_HALT, "HALT", ""},
    {OP_CALL, "CALL", "w"},
    {OP_EXTBEGIN, "EXTBEGIN", ""},
    {OP_POP, "POP", ""},
    {OP_PUSH, "PUSH", ""},
    {OP_PUSHBYTE, "PUSHBYTE", ""},
    {OP_PUSHINT, "PUSHINT", ""},
    {OP_PUSHLONG, "PUSHLONG", ""},
    {OP_PUSHSTR, "PUSHSTR", ""},
    {OP_PUSHSTRN, "PUSHSTRN", "ib"},
    {OP_PUSHCSTR, "PUSHCSTR", "ib"},
    {OP_LDZERO, "LDZERO", ""},
    {OP_LDONE, "LDONE", ""},
    {OP_LDLITBYTE, "LDLITBYTE", "c"},
    {OP_LDLITINT, "LDLITINT", "i"},
    {OP_LDLITLONG, "LDLITLONG", "d"},
    {OP_LDLOCAL, "LDLOCAL", "i"},
    {OP_ADDRLOCAL, "ADDRLOCAL", "i"},
    {OP_LDLOCALB, "LDLOCALB", "c"},
    {OP_LDGLOBAL, "LDGLOBAL", "w"},
    {OP_LDGLOBALB, "LDGLOBALB", "b"},
    {OP_ADDRGLOBAL, "ADDRGLOBAL", "w"},
    {OP_LDBYTE, "LDBYTE", ""},
    {OP_STRLEN, "STRLEN", ""},
    {OP_DEREF, "DEREF", ""},
    {OP_STLOCAL, "STLOCAL", "i"},
    {OP_STLOCALB, "STLOCALB", "c"},
    {OP_STGLOBAL, "STGLOBAL", "w"},
    {OP_STGLOBALB, "STGLOBALB", "b"},
    {OP_STIND, "STIND", ""},
    {OP_LDLITSTR, "LDLITSTR", "s"},
    {OP_STSTR, "STSTR", "b"},
    {OP_STSTRREF, "STSTRREF", ""},
    {OP_APPEND, "APPEND", "b"},
    {OP_STCHAR, "STCHAR", "b"},
    {OP_STCHARREF, "STCHARREF", ""},
    {OP_APPENDCHAR, "APPENDCHAR", "b"},
    {OP_SUBSTR, "SUBSTR", "b"},
    {OP_STSUBSTR, "STSUBSTR", "b"},
    {OP_STSUBSTRREF, "STSUBSTRREF", ""},
    {OP_QUERYVAR, "QUERYVAR", "b"},
    {OP_QUERYSTRVAR, "QUERYSTRVAR", "b"},
    {OP_SETVAR, "SETVAR", "b"},
    {OP_SETSTRVAR, "SETSTRVAR", "b"},
    {OP_TOGGLEVAR, "TOGGLEVAR", "b"},
    {OP_PEEK, "PEEK", ""},
    {OP_LOOP, "LOOP", "b"},
    {OP_SWAP, "SWAP", ""},
    {OP_JMP, "JMP", "j"},
    {OP_JT, "JT", "j"},
    {OP_JF, "JF", "j"},
    {OP_JMPS, "JMPS", "k"},
    {OP_JTS, "JTS", "k"},
    {OP_JFS, "JFS", "k"},
    {OP_MIN, "MIN", ""},
    {OP_MAX, "MAX", ""},
    {OP_INC, "INC", ""},
    {OP_DEC, "DEC", ""},
    {OP_TOBOOL, "TOBOOL", ""},
    {OP_ABS, "ABS", ""},
    {OP_BITNOT, "BITNOT", ""},
    {OP_NOT, "NOT", ""},
    {OP_NEG, "NEG", ""},
    {OP_MUL, "MUL", ""},
    {OP_MOD, "MOD", ""},
    {OP_DIV, "DIV", ""},
    {OP_ADD, "ADD", ""},
    {OP_SUB, "SUB", ""},
    {OP_BITAND, "BITAND", ""},
    {OP_BITXOR, "BITXOR", ""},
    {OP_BITOR, "BITOR", ""},
    {OP_SHL, "SHL", ""},
    {OP_SHR, "SHR", ""},
    {OP_INDEX, "INDEX", "w"},
    {OP_ILT, "ILT", ""},
    {OP_IGT, "IGT", ""},
    {OP_IGE, "IGE", ""},
    {OP_ILE, "ILE", ""},
    {OP_SLT, "SLT", ""},
    {OP_SGT, "SGT", ""},
    {OP_SLE, "SLE", ""},
    {OP_SGE, "SGE", ""},
    {OP_IEQ, "IEQ", ""},
    {OP_INE, "INE", ""},
    {OP_SEQ, "SEQ", ""},
    {OP_SNE, "SNE", ""},
    {OP_MENUCALL, "MENUCALL", "w"},
    {OP_MENUCALLARG, "MENUCALLARG", "w"},
};
// The loops below run to OPCODE_COUNT, so this size check is what keeps them inside the array.
static_assert(std::size(OPCODES) == OPCODE_COUNT);

// Whether the rows follow the enum in strictly ascending value, inside the compiler's opcode range.
constexpr bool rows_in_order() {
    // Checking both ends pins the table to the span from PUSHZERO to MENUCALLARG before the loop
    // checks every step between them.
    if (OPCODES[0].op != OP_PUSHZERO || OPCODES[OPCODE_COUNT - 1].op != OP_MENUCALLARG) return false;
    // Strictly rising values also mean no two rows share a value, so build_index never has one row
    // overwrite another's slot.
    for (int i = 1; i < OPCODE_COUNT; ++i)
        if (OPCODES[i].op <= OPCODES[i - 1].op) return false;
    // Order is already proven, so testing only the last row bounds every opcode below 0xF8.
    return OPCODES[OPCODE_COUNT - 1].op < 0xF8;
}
static_assert(rows_in_order());

// Row index by byte value, -1 for bytes that are not compiler opcodes.
constexpr std::array<short, 256> build_index() {
    std::array<short, 256> index{};
    // A value-initialized array holds 0, which would point every unlisted byte at row 0
    // (PUSHZERO); -1 marks "not an opcode" instead.
    index.fill(-1);
    // Row i stores i at the slot of its own value; for example, row 1 puts 1 at index[OP_PUSHONE].
    for (int i = 0; i < OPCODE_COUNT; ++i) index[OPCODES[i].op] = static_cast<short>(i);
    return index;
}
constexpr std::array<short, 256> INDEX = build_index();

}  // namespace

// The span views a namespace-scope array, so it stays valid for the whole run.
std::span<const OpcodeInfo> opcode_table() { return OPCODES; }

const OpcodeInfo* find_opcode(int value) {
    // The range test comes first because INDEX has only 256 slots; negative values, values above
    // 255 and unlisted bytes all give null.
    if (value < 0 || value > 255 || INDEX[static_cast<std::size_t>(value)] < 0) return nullptr;
    return &OPCODES[INDEX[static_cast<std::size_t>(value)]];
}
