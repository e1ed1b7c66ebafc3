/*
 * Builds a macro's compiled code in one fixed byte buffer. The emitters append opcodes with
 * little-endian byte, word or long operands, choosing the shortest form for constants and variable
 * offsets. When a write would pass the capacity they report "Macro too long" instead. lastOpcode
 * holds where the latest opcode starts; the peephole steps (push, add, equality, unary) use it to
 * rewrite code just emitted. Every cut clears it and tells the debug records what was dropped, and
 * code_init must run first.
 */
#include <cstring>
#include <new>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "codegen/debug_records.h"
#include "base/little_endian.h"

namespace {

// Writes the low 16 bits of a value little-endian.
void put_word(std::uint8_t* at, std::int32_t value) {
    store_u16(at, 0, static_cast<std::uint32_t>(value));
}

// Reports that the code does not fit ("Macro too long"); kept out of line so that the emitters stay small.
[[gnu::cold]] [[gnu::noinline]] void report_too_long(CodeBuffer& code) {
    report_here(code.session, Msg::MACRO_TOO_LONG);
}

// Emits one of the four forms of a variable access, chosen by scope and by the size of the offset.
void emit_variable_op(CodeBuffer& code, bool global, std::int32_t offset, const Opcode (&forms)[4]) {
    // Global offsets start at 0, so a byte form covers 0 to 255, while locals take a signed byte
    // from -128 to 127. Example: a local at -200 takes forms[3], the word form, written as its low
    // 16 bits.
    const bool byteOffset = global ? offset >= 0 && offset < 256 : offset >= -128 && offset <= 127;
    const Opcode op = forms[(global ? 0 : 2) + (byteOffset ? 0 : 1)];
    if (byteOffset) emit_op_byte(code, op, offset);
    else emit_op_word(code, op, offset);
}

// The bytes of a string literal before its text: LDLITSTR (when loaded as code) and the length word.
std::int32_t string_head_size(bool inCode) { return inCode ? 3 : 2; }

// Whether the code from start begins with the head of a string literal of a length, its text within the code.
bool loads_string_of_length(const CodeBuffer& code, std::int32_t start, std::size_t length, bool inCode) {
    const std::int32_t head = string_head_size(inCode);
    // If too few bytes follow the head to hold text of that length, there is no such literal here;
    // longer code passes and is cut later.
    if (start < 0 || code.size - start - head < static_cast<std::int32_t>(length)) return false;
    const std::uint8_t* at = &code.bytes[static_cast<std::size_t>(start)];
    if (inCode && at[0] != OP_LDLITSTR) return false;
    return load_u16(at, static_cast<std::size_t>(head - 2)) == length;
}

// Whether the code from start is exactly the one opcode op.
bool code_is_single(const CodeBuffer& code, std::int32_t start, Opcode op) {
    // True only when op was the last thing emitted and nothing follows it, so an operand that is a
    // constant 0 or 1 can be folded.
    return code.size - start == 1 && code.lastOpcode == start && last_opcode(code) == op;
}

}  // namespace

void code_init(CodeBuffer& code) {
    // The request halves after each failed allocation, so a short heap yields a smaller buffer; at
    // 16 bytes or less it gives up. A buffer that already exists skips the loop and is only
    // emptied.
    for (std::int32_t request = CODE_CAPACITY; !code.bytes; request /= 2) {
        if (request <= 16) {
            report_nowhere(code.session, Msg::OUT_OF_MEMORY);
            return;
        }
        code.bytes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(request)]);
        code.capacity = code.bytes ? request : 0;
    }
    code.size = 0;
    code.lastOpcode = -1;
}

bool code_room(CodeBuffer& code, std::int32_t count) {
    if (code.capacity - code.size >= count) return true;
    report_too_long(code);
    return false;
}

void emit_byte(CodeBuffer& code, std::int32_t value) {
    if (!code_room(code, 1)) return;
    code.bytes[static_cast<std::size_t>(code.size++)] = static_cast<std::uint8_t>(value & 0xFF);
}

void emit_word(CodeBuffer& code, std::int32_t value) {
    if (!code_room(code, 2)) return;
    put_word(&code.bytes[static_cast<std::size_t>(code.size)], value);
    code.size += 2;
}

void emit_word_guarded(CodeBuffer& code, std::int32_t value) {
    // Only values above 0xFFFF are refused; negative values pass as their low 16 bits.
    if (value > 0xFFFF) report_too_long(code);
    else emit_word(code, value);
}

void emit_long(CodeBuffer& code, std::int32_t value) {
    if (!code_room(code, 4)) return;
    put_word(&code.bytes[static_cast<std::size_t>(code.size)], value);
    put_word(&code.bytes[static_cast<std::size_t>(code.size + 2)], value >> 16);
    code.size += 4;
}

void emit_bytes(CodeBuffer& code, std::string_view bytes) {
    if (bytes.empty() || !code_room(code, static_cast<std::int32_t>(bytes.size()))) return;
    std::memcpy(&code.bytes[static_cast<std::size_t>(code.size)], bytes.data(), bytes.size());
    code.size += static_cast<std::int32_t>(bytes.size());
}

void emit_opcode(CodeBuffer& code, int op) {
    if (!code_room(code, 1)) return;
    code.lastOpcode = code.size;
    emit_byte(code, op);
}

void emit_code(CodeBuffer& code, int value) {
    if (value == -1) return;
    // A code of 256 or more takes two bytes, room-checked together: the high byte less 9 as the
    // opcode, then the low byte. Example: 0x0A05 becomes 0x01, 0x05.
    if (value < 256) {
        emit_opcode(code, value);
    } else if (code_room(code, 2)) {
        emit_opcode(code, ((value >> 8) - 9) & 0xFF);
        emit_byte(code, value & 0xFF);
    }
}

void emit_op_byte(CodeBuffer& code, int op, std::int32_t operand) {
    if (!code_room(code, 2)) return;
    emit_opcode(code, op);
    emit_byte(code, operand);
}

void emit_op_word(CodeBuffer& code, int op, std::int32_t operand) {
    if (operand > 0xFFFF) {
        report_too_long(code);
        return;
    }
    if (!code_room(code, 3)) return;
    emit_opcode(code, op);
    emit_word(code, operand);
}

int last_opcode(const CodeBuffer& code) {
    if (code.lastOpcode < 0 || code.lastOpcode >= code.size) return -1;
    return code.bytes[static_cast<std::size_t>(code.lastOpcode)];
}

void drop_last_opcode(CodeBuffer& code) {
    if (code.lastOpcode >= 0) code_cut(code, code.lastOpcode);
}

void code_cut(CodeBuffer& code, std::int32_t size) {
    if (size >= 0 && size <= code.size) {
        code.size = size;
        debug_code_dropped(code.debug, size + 1);
    }
    // Cleared even when size is out of range and nothing was cut.
    code.lastOpcode = -1;
}

void code_discard(CodeBuffer& code, std::int32_t start) {
    // Tells the debug records from start itself, one position earlier than code_cut alone does.
    if (start >= 0 && start <= code.size) debug_code_dropped(code.debug, start);
    code_cut(code, start);
}

void patch_byte(CodeBuffer& code, std::int32_t at, std::int32_t value) {
    code.bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value & 0xFF);
}

void patch_word(CodeBuffer& code, std::int32_t at, std::int32_t value) {
    put_word(&code.bytes[static_cast<std::size_t>(at)], value);
}

void patch_long(CodeBuffer& code, std::int32_t at, std::int32_t value) {
    patch_word(code, at, value);
    patch_word(code, at + 2, value >> 16);
}

void emit_load_int(CodeBuffer& code, std::int32_t value) {
    // Uses the shortest load: 0 and 1 have their own opcodes, then a signed byte, a signed word,
    // and a 5-byte long. Example: 200 takes LDLITINT; -5 takes LDLITBYTE.
    if (value == 0) emit_opcode(code, OP_LDZERO);
    else if (value == 1) emit_opcode(code, OP_LDONE);
    else if (value >= -128 && value <= 127) emit_op_byte(code, OP_LDLITBYTE, value);
    else if (value >= -32768 && value <= 32767) emit_op_word(code, OP_LDLITINT, value);
    else if (code_room(code, 5)) {
        emit_opcode(code, OP_LDLITLONG);
        emit_long(code, value);
    }
}

void emit_load_slot(CodeBuffer& code, bool global, std::int32_t offset) {
    static constexpr Opcode LOADS[4] = {OP_LDGLOBALB, OP_LDGLOBAL, OP_LDLOCALB, OP_LDLOCAL};
    emit_variable_op(code, global, offset, LOADS);
}

void emit_load_variable(CodeBuffer& code, bool global, std::int32_t offset, bool indirect) {
    emit_load_slot(code, global, offset);
    if (indirect) emit_opcode(code, OP_DEREF);
}

void emit_store_variable(CodeBuffer& code, bool global, std::int32_t offset, bool reference) {
    static constexpr Opcode STORES[4] = {OP_STGLOBALB, OP_STGLOBAL, OP_STLOCALB, OP_STLOCAL};
    // A reference store goes through an address already loaded, so scope and offset are not used.
    if (reference) emit_opcode(code, OP_STIND);
    else emit_variable_op(code, global, offset, STORES);
}

void emit_address_of(CodeBuffer& code, bool global, std::int32_t offset) {
    emit_op_word(code, global ? OP_ADDRGLOBAL : OP_ADDRLOCAL, offset);
}

void emit_load_string(CodeBuffer& code, std::string_view text, bool inCode) {
    // Head and text are room-checked as a whole, so a head never stands without its text; empty
    // text writes only the head.
    if (!code_room(code, string_head_size(inCode) + static_cast<std::int32_t>(text.size()))) return;
    if (inCode) emit_opcode(code, OP_LDLITSTR);
    emit_word(code, static_cast<std::int32_t>(text.size()));
    emit_bytes(code, text);
}

void reemit_constant(CodeBuffer& code, std::int32_t start, std::int32_t value) {
    code_cut(code, start);
    emit_load_int(code, value);
}

void reemit_constant(CodeBuffer& code, std::int32_t start, std::string_view text, bool inCode) {
    code_cut(code, start);
    emit_load_string(code, text, inCode);
}

void reemit_extended_string(CodeBuffer& code, std::int32_t start, std::string_view text, std::size_t kept,
                            bool inCode) {
    // A literal that already loads the first kept bytes of text is kept and only the rest is
    // appended; any other code at start is rewritten whole.
    if (!loads_string_of_length(code, start, kept, inCode)) return reemit_constant(code, start, text, inCode);
    const std::int32_t head = string_head_size(inCode);
    debug_code_dropped(code.debug, start + 1);
    // Example, in code: LDLITSTR, 3, "abc" with text "abcde" and kept 3 is cut at start + 6, gets
    // "de" appended, and has the word at start + 1 patched to 5.
    code_cut(code, start + head + static_cast<std::int32_t>(kept));
    if (!code_room(code, static_cast<std::int32_t>(text.size() - kept))) return;
    emit_bytes(code, text.substr(kept));
    patch_word(code, start + head - 2, static_cast<std::int32_t>(text.size()));
    // The cut cleared lastOpcode, so it is pointed back at LDLITSTR to keep the literal visible to
    // later peephole steps.
    if (inCode) code.lastOpcode = start;
}

void emit_push(CodeBuffer& code) {
    int last = last_opcode(code);
    // A constant 0 or 1 followed by a push becomes a single PUSHZERO or PUSHONE.
    if (last == OP_LDZERO || last == OP_LDONE) {
        drop_last_opcode(code);
        emit_opcode(code, last == OP_LDZERO ? OP_PUSHZERO : OP_PUSHONE);
    } else {
        emit_opcode(code, OP_PUSH);
    }
}

void emit_add_sub(CodeBuffer& code, Opcode op, std::int32_t rightStart) {
    bool zero = code_is_single(code, rightStart, OP_LDZERO);
    bool one = code_is_single(code, rightStart, OP_LDONE);
    if (!zero && !one) {
        emit_opcode(code, op);
        return;
    }
    // Drops the constant and the byte before it; adding or subtracting 0 then emits nothing, and 1
    // becomes INC, or DEC for any op other than ADD.
    code_cut(code, rightStart - 1);
    if (one) emit_opcode(code, op == OP_ADD ? OP_INC : OP_DEC);
}

bool emit_int_equality(CodeBuffer& code, Opcode op, std::int32_t rightStart) {
    if (!code_is_single(code, rightStart, OP_LDZERO)) {
        emit_opcode(code, op);
        return false;
    }
    // Comparing with 0 drops the constant and the byte before it: IEQ becomes NOT, and any other
    // op emits nothing more. The true result tells the caller it folded.
    code_cut(code, rightStart - 1);
    if (op == OP_IEQ) emit_opcode(code, OP_NOT);
    return true;
}

void emit_unary(CodeBuffer& code, Opcode op) {
    // The same unary op twice cancels, so the earlier one is dropped instead of emitting a second.
    if (last_opcode(code) == op) drop_last_opcode(code);
    else emit_opcode(code, op);
}
