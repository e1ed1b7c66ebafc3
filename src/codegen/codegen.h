// The code buffer, opcodes, labels, jumps and fixups.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "codegen/state.h"

// The compiler's own one-byte opcodes (0x00..0x6D are built-in commands, 0xF8..0xFC code-page prefixes).
enum Opcode : std::uint8_t {
    OP_PUSHZERO = 144,
    OP_PUSHONE = 145,
    OP_INITSTR = 146,
    OP_CALLEXT = 147,
    OP_PARAMS = 149,
    OP_FRAME = 150,
    OP_RET = 151,
    OP_HALT = 152,
    OP_CALL = 153,
    OP_EXTBEGIN = 155,
    OP_POP = 156,
    OP_PUSH = 157,
    OP_PUSHBYTE = 158,
    OP_PUSHINT = 159,
    OP_PUSHLONG = 160,
    OP_PUSHSTR = 161,
    OP_PUSHSTRN = 162,
    OP_PUSHCSTR = 163,
    OP_LDZERO = 164,
    OP_LDONE = 165,
    OP_LDLITBYTE = 166,
    OP_LDLITINT = 167,
    OP_LDLITLONG = 168,
    OP_LDLOCAL = 169,
    OP_ADDRLOCAL = 170,
    OP_LDLOCALB = 171,
    OP_LDGLOBAL = 172,
    OP_LDGLOBALB = 173,
    OP_ADDRGLOBAL = 174,
    OP_LDBYTE = 175,
    OP_STRLEN = 176,
    OP_DEREF = 178,
    OP_STLOCAL = 179,
    OP_STLOCALB = 180,
    OP_STGLOBAL = 181,
    OP_STGLOBALB = 182,
    OP_STIND = 185,
    OP_LDLITSTR = 186,
    OP_STSTR = 188,
    OP_STSTRREF = 189,
    OP_APPEND = 190,
    OP_STCHAR = 191,
    OP_STCHARREF = 192,
    OP_APPENDCHAR = 193,
    OP_SUBSTR = 194,
    OP_STSUBSTR = 196,
    OP_STSUBSTRREF = 197,
    OP_QUERYVAR = 198,
    OP_QUERYSTRVAR = 199,
    OP_SETVAR = 200,
    OP_SETSTRVAR = 201,
    OP_TOGGLEVAR = 202,
    OP_PEEK = 203,
    OP_LOOP = 204,
    OP_SWAP = 205,
    OP_JMP = 206,
    OP_JT = 207,
    OP_JF = 208,
    OP_JMPS = 209,
    OP_JTS = 210,
    OP_JFS = 211,
    OP_MIN = 212,
    OP_MAX = 213,
    OP_INC = 214,
    OP_DEC = 215,
    OP_TOBOOL = 216,
    OP_ABS = 217,
    OP_BITNOT = 218,
    OP_NOT = 219,
    OP_NEG = 220,
    OP_MUL = 221,
    OP_MOD = 222,
    OP_DIV = 223,
    OP_ADD = 224,
    OP_SUB = 225,
    OP_BITAND = 226,
    OP_BITXOR = 227,
    OP_BITOR = 228,
    OP_SHL = 229,
    OP_SHR = 230,
    OP_INDEX = 231,
    OP_ILT = 233,
    OP_IGT = 234,
    OP_IGE = 235,
    OP_ILE = 236,
    OP_SLT = 237,
    OP_SGT = 238,
    OP_SLE = 239,
    OP_SGE = 240,
    OP_IEQ = 241,
    OP_INE = 242,
    OP_SEQ = 243,
    OP_SNE = 244,
    OP_MENUCALL = 246,
    OP_MENUCALLARG = 247,
};
constexpr int OPCODE_COUNT = 95;

// One row of the opcode table. Operand letters, in order: b byte, c signed byte, w 16-bit, i signed 16-bit,
// d 32-bit, s 16-bit length and that many bytes, j / k signed 16-bit / 8-bit displacement from the field.
struct OpcodeInfo {
    Opcode op;
    const char* name;
    const char* operands;
};

// Every compiler opcode in ascending value.
std::span<const OpcodeInfo> opcode_table();
// The row of a byte value, or nullptr when the byte is not one of the compiler's opcodes.
const OpcodeInfo* find_opcode(int value);

// Two-byte codes the compiler emits itself through emit_code.
enum InternalCode {
    CODE_QUERYINT = 0x0300,
    CODE_QUERYSTR = 0x0301,
    CODE_SETINT = 0x0302,
    CODE_SETSTR = 0x0303,
    CODE_TOGGLEINT = 0x0304,
    CODE_ITEM_STRING = 0x0313,
    CODE_ITEM_INT = 0x0314,
    CODE_ITEM_BASE = 0x031F,
    CODE_ITEM_FILL = 0x0320,
};

constexpr std::int32_t CODE_CAPACITY = 65504;
// The destination that asks fixup_add and emit_jump for a new label id.
constexpr std::int32_t NEW_LABEL = -1;
// The maximum-length slot of a `var string` parameter lies this many bytes below its symbol's offset.
constexpr std::int32_t VAR_STRING_LENGTH_SLOT = 4;

// Allocates the buffer on first use (halving the request on failure) and empties it.
void code_init(CodeBuffer& code);
// Whether count more bytes fit; reports "Macro too long" when they do not.
bool code_room(CodeBuffer& code, std::int32_t count);

// Append a byte, a 16-bit or 32-bit value (little-endian) or raw bytes; "Macro too long" when they do not fit.
void emit_byte(CodeBuffer& code, std::int32_t value);
void emit_word(CodeBuffer& code, std::int32_t value);
void emit_long(CodeBuffer& code, std::int32_t value);
void emit_bytes(CodeBuffer& code, std::string_view bytes);
// A 16-bit code or frame offset: above 0xFFFF is "Macro too long"; negative values keep their low 16 bits.
void emit_word_guarded(CodeBuffer& code, std::int32_t value);
// Emits an opcode byte and remembers its offset as the last opcode.
void emit_opcode(CodeBuffer& code, int op);
// Emits a built-in command code: -1 nothing, below 256 one opcode, else a code-page prefix and the low byte.
void emit_code(CodeBuffer& code, int value);
// An opcode with a one-byte operand, written whole or not at all.
void emit_op_byte(CodeBuffer& code, int op, std::int32_t operand);
// An opcode with a guarded 16-bit operand, written whole or not at all.
void emit_op_word(CodeBuffer& code, int op, std::int32_t operand);

// The byte at the last opcode offset, or -1.
int last_opcode(const CodeBuffer& code);
// Cuts the code back to the last opcode, removing it with its operands, and forgets it.
void drop_last_opcode(CodeBuffer& code);
// Sets the size back to an earlier offset and forgets the last opcode; line records past the new end go.
void code_cut(CodeBuffer& code, std::int32_t size);
// Throws away the code from start on, a whole body or header: line records made for it go too.
void code_discard(CodeBuffer& code, std::int32_t start);

// Overwrites bytes that were emitted earlier (little-endian).
void patch_byte(CodeBuffer& code, std::int32_t at, std::int32_t value);
void patch_word(CodeBuffer& code, std::int32_t at, std::int32_t value);
void patch_long(CodeBuffer& code, std::int32_t at, std::int32_t value);
// Removes count bytes at an offset; the rest of the code moves down with the fixups and line records past it.
void code_remove(CodeBuffer& code, std::int32_t at, std::int32_t count);

// Loads an integer literal in its shortest form.
void emit_load_int(CodeBuffer& code, std::int32_t value);
// Loads the integer held in a variable's slot (global or local, byte or word offset form).
void emit_load_slot(CodeBuffer& code, bool global, std::int32_t offset);
// Loads an integer variable: its slot, then DEREF when the slot holds the address of the value.
void emit_load_variable(CodeBuffer& code, bool global, std::int32_t offset, bool indirect);
// Stores acc into an integer variable; a caller's variable is stored with STIND through the pushed reference.
void emit_store_variable(CodeBuffer& code, bool global, std::int32_t offset, bool reference);
// Loads the address of a variable's slot.
void emit_address_of(CodeBuffer& code, bool global, std::int32_t offset);
// Loads a string literal in code (LDLITSTR), or writes it as data (length and bytes) elsewhere.
void emit_load_string(CodeBuffer& code, std::string_view text, bool inCode);
// Replaces the code from start with the load of a constant.
void reemit_constant(CodeBuffer& code, std::int32_t start, std::int32_t value);
void reemit_constant(CodeBuffer& code, std::int32_t start, std::string_view text, bool inCode);
// Replaces the code from start, the load of a string literal that holds the first `kept` bytes of text, with the
// load of the whole text: the same bytes as reemit_constant, written at the cost of the new bytes alone.
void reemit_extended_string(CodeBuffer& code, std::int32_t start, std::string_view text, std::size_t kept,
                            bool inCode);
// Pushes acc; a load of 0 or 1 just before becomes PUSHZERO or PUSHONE.
void emit_push(CodeBuffer& code);
// ADD or SUB; a right operand that compiled to exactly a load of 0 or 1 becomes nothing, INC or DEC.
void emit_add_sub(CodeBuffer& code, Opcode op, std::int32_t rightStart);
// IEQ or INE; against a right operand of exactly 0 it becomes NOT or nothing. True when that folding happened.
bool emit_int_equality(CodeBuffer& code, Opcode op, std::int32_t rightStart);
// BITNOT or NEG; the same opcode emitted just before is removed instead.
void emit_unary(CodeBuffer& code, Opcode op);

// Empties a table and restarts its label ids.
void fixup_reset(FixupTable& table);
// The next label id of a table; fatal "Fixup table overflow" when the ids run out.
std::int32_t fixup_new_label(CodeBuffer& code, FixupTable& table);
// Appends an entry at the current token's position; NEW_LABEL asks for a new label id. Returns the destination.
std::int32_t fixup_add(CodeBuffer& code, FixupTable& table, int kind, std::int32_t origin, std::int32_t destination);
// Gives every active entry waiting for a label id the offset; returns the offset.
std::int32_t fixup_place(FixupTable& table, std::int32_t label, std::int32_t offset);
// Moves origins and destinations above a point by delta.
void fixup_shift(FixupTable& table, std::int32_t point, std::int32_t delta);
// Deactivates the entries whose origin lies strictly between two offsets (code being thrown away).
void fixup_disable(FixupTable& table, std::int32_t from, std::int32_t to);
// Removes the last entry; fatal "Fixup error" when the table is empty.
void fixup_pop(CodeBuffer& code, FixupTable& table);
// Whether any active entry has the destination.
bool fixup_targets(FixupTable& table, std::int32_t destination);

// Emits a jump to a placed offset, a label id or NEW_LABEL and records it in a table; returns the destination it
// recorded. A plain jump is emitted as asked: no NOT before it folded in, no jump landing on it sent on.
std::int32_t emit_jump(CodeBuffer& code, FixupTable& table, Opcode op, std::int32_t destination, bool allowInversion,
                       bool plain);
// Emits RET unless the last opcode is RET, whose end-of-code jumps then move back onto it.
void emit_final_return(CodeBuffer& code);
// Checks, shortens and patches the jumps of the block just closed and compacts its code.
void fixup_resolve_block(CodeBuffer& code);
// Checks the program table and writes every reference as an absolute 16-bit offset.
void fixup_resolve_program(CodeBuffer& code);
