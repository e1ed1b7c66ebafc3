#include <cstring>
#include <new>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "codegen/debug_records.h"
#include "compiler.h"
#include "base/little_endian.h"

namespace {

// Writes the low 16 bits of a value little-endian.
void put_word(std::uint8_t* at, std::int32_t value) {
    store_u16(at, 0, static_cast<std::uint32_t>(value));
}

// Emits one of the four forms of a variable access, chosen by scope and by the size of the offset.
void emit_variable_op(Compiler& c, bool global, std::int32_t offset, const Opcode (&forms)[4]) {
    if (global && offset >= 0 && offset < 256) emit_op_byte(c, forms[0], offset);
    else if (global) emit_op_word(c, forms[1], offset);
    else if (offset >= -128 && offset <= 127) emit_op_byte(c, forms[2], offset);
    else emit_op_word(c, forms[3], offset);
}

// The bytes of a string literal before its text: LDLITSTR (when loaded as code) and the length word.
std::int32_t string_head_size(bool inCode) { return inCode ? 3 : 2; }

// Whether the code from start begins with the head of a string literal of a length, its text within the code.
bool loads_string_of_length(const Compiler& c, std::int32_t start, std::size_t length, bool inCode) {
    const std::int32_t head = string_head_size(inCode);
    if (start < 0 || c.code.size - start - head < static_cast<std::int32_t>(length)) return false;
    const std::uint8_t* at = &c.code.bytes[static_cast<std::size_t>(start)];
    if (inCode && at[0] != OP_LDLITSTR) return false;
    return load_u16(at, static_cast<std::size_t>(head - 2)) == length;
}

// Whether the code from start is exactly the one opcode op.
bool code_is_single(const Compiler& c, std::int32_t start, Opcode op) {
    return c.code.size - start == 1 && c.code.lastOpcode == start && last_opcode(c) == op;
}

}  // namespace

void code_init(Compiler& c) {
    CodeBuffer& code = c.code;
    for (std::int32_t request = CODE_CAPACITY; !code.bytes; request /= 2) {
        if (request <= 16) {
            report_nowhere(c.session, Msg::OUT_OF_MEMORY);
            return;
        }
        code.bytes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(request)]);
        code.capacity = code.bytes ? request : 0;
    }
    code.size = 0;
    code.lastOpcode = -1;
}

bool code_room(Compiler& c, std::int32_t count) {
    if (c.code.capacity - c.code.size >= count) return true;
    report_here(c.session, Msg::MACRO_TOO_LONG);
    return false;
}

void emit_byte(Compiler& c, std::int32_t value) {
    if (!code_room(c, 1)) return;
    c.code.bytes[static_cast<std::size_t>(c.code.size++)] = static_cast<std::uint8_t>(value & 0xFF);
}

void emit_word(Compiler& c, std::int32_t value) {
    if (!code_room(c, 2)) return;
    put_word(&c.code.bytes[static_cast<std::size_t>(c.code.size)], value);
    c.code.size += 2;
}

void emit_word_guarded(Compiler& c, std::int32_t value) {
    if (value > 0xFFFF) report_here(c.session, Msg::MACRO_TOO_LONG);
    else emit_word(c, value);
}

void emit_long(Compiler& c, std::int32_t value) {
    if (!code_room(c, 4)) return;
    put_word(&c.code.bytes[static_cast<std::size_t>(c.code.size)], value);
    put_word(&c.code.bytes[static_cast<std::size_t>(c.code.size + 2)], value >> 16);
    c.code.size += 4;
}

void emit_bytes(Compiler& c, std::string_view bytes) {
    if (bytes.empty() || !code_room(c, static_cast<std::int32_t>(bytes.size()))) return;
    std::memcpy(&c.code.bytes[static_cast<std::size_t>(c.code.size)], bytes.data(), bytes.size());
    c.code.size += static_cast<std::int32_t>(bytes.size());
}

void emit_opcode(Compiler& c, int op) {
    if (!code_room(c, 1)) return;
    c.code.lastOpcode = c.code.size;
    emit_byte(c, op);
}

void emit_code(Compiler& c, int code) {
    if (code == -1) return;
    if (code < 256) {
        emit_opcode(c, code);
    } else if (code_room(c, 2)) {
        emit_opcode(c, ((code >> 8) - 9) & 0xFF);
        emit_byte(c, code & 0xFF);
    }
}

void emit_op_byte(Compiler& c, int op, std::int32_t operand) {
    if (!code_room(c, 2)) return;
    emit_opcode(c, op);
    emit_byte(c, operand);
}

void emit_op_word(Compiler& c, int op, std::int32_t operand) {
    if (operand > 0xFFFF) {
        report_here(c.session, Msg::MACRO_TOO_LONG);
        return;
    }
    if (!code_room(c, 3)) return;
    emit_opcode(c, op);
    emit_word(c, operand);
}

int last_opcode(const Compiler& c) {
    if (c.code.lastOpcode < 0 || c.code.lastOpcode >= c.code.size) return -1;
    return c.code.bytes[static_cast<std::size_t>(c.code.lastOpcode)];
}

void drop_last_opcode(Compiler& c) {
    if (c.code.lastOpcode >= 0) code_cut(c, c.code.lastOpcode);
}

void code_cut(Compiler& c, std::int32_t size) {
    if (size >= 0 && size <= c.code.size) {
        c.code.size = size;
        debug_code_dropped(c, size + 1);
    }
    c.code.lastOpcode = -1;
}

void code_discard(Compiler& c, std::int32_t start) {
    if (start >= 0 && start <= c.code.size) debug_code_dropped(c, start);
    code_cut(c, start);
}

void patch_byte(Compiler& c, std::int32_t at, std::int32_t value) {
    c.code.bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value & 0xFF);
}

void patch_word(Compiler& c, std::int32_t at, std::int32_t value) {
    put_word(&c.code.bytes[static_cast<std::size_t>(at)], value);
}

void patch_long(Compiler& c, std::int32_t at, std::int32_t value) {
    patch_word(c, at, value);
    patch_word(c, at + 2, value >> 16);
}

void emit_load_int(Compiler& c, std::int32_t value) {
    if (value == 0) emit_opcode(c, OP_LDZERO);
    else if (value == 1) emit_opcode(c, OP_LDONE);
    else if (value >= -128 && value <= 127) emit_op_byte(c, OP_LDLITBYTE, value);
    else if (value >= -32768 && value <= 32767) emit_op_word(c, OP_LDLITINT, value);
    else if (code_room(c, 5)) {
        emit_opcode(c, OP_LDLITLONG);
        emit_long(c, value);
    }
}

void emit_load_slot(Compiler& c, bool global, std::int32_t offset) {
    static constexpr Opcode LOADS[4] = {OP_LDGLOBALB, OP_LDGLOBAL, OP_LDLOCALB, OP_LDLOCAL};
    emit_variable_op(c, global, offset, LOADS);
}

void emit_load_variable(Compiler& c, bool global, std::int32_t offset, bool indirect) {
    emit_load_slot(c, global, offset);
    if (indirect) emit_opcode(c, OP_DEREF);
}

void emit_store_variable(Compiler& c, bool global, std::int32_t offset, bool reference) {
    static constexpr Opcode STORES[4] = {OP_STGLOBALB, OP_STGLOBAL, OP_STLOCALB, OP_STLOCAL};
    if (reference) emit_opcode(c, OP_STIND);
    else emit_variable_op(c, global, offset, STORES);
}

void emit_address_of(Compiler& c, bool global, std::int32_t offset) {
    emit_op_word(c, global ? OP_ADDRGLOBAL : OP_ADDRLOCAL, offset);
}

void emit_load_string(Compiler& c, std::string_view text, bool inCode) {
    if (!code_room(c, string_head_size(inCode) + static_cast<std::int32_t>(text.size()))) return;
    if (inCode) emit_opcode(c, OP_LDLITSTR);
    emit_word(c, static_cast<std::int32_t>(text.size()));
    emit_bytes(c, text);
}

void reemit_constant(Compiler& c, std::int32_t start, std::int32_t value) {
    code_cut(c, start);
    emit_load_int(c, value);
}

void reemit_constant(Compiler& c, std::int32_t start, std::string_view text, bool inCode) {
    code_cut(c, start);
    emit_load_string(c, text, inCode);
}

void reemit_extended_string(Compiler& c, std::int32_t start, std::string_view text, std::size_t kept, bool inCode) {
    if (!loads_string_of_length(c, start, kept, inCode)) return reemit_constant(c, start, text, inCode);
    const std::int32_t head = string_head_size(inCode);
    debug_code_dropped(c, start + 1);
    code_cut(c, start + head + static_cast<std::int32_t>(kept));
    if (!code_room(c, static_cast<std::int32_t>(text.size() - kept))) return;
    emit_bytes(c, text.substr(kept));
    patch_word(c, start + head - 2, static_cast<std::int32_t>(text.size()));
    if (inCode) c.code.lastOpcode = start;
}

void emit_push(Compiler& c) {
    int last = last_opcode(c);
    if (last == OP_LDZERO || last == OP_LDONE) {
        drop_last_opcode(c);
        emit_opcode(c, last == OP_LDZERO ? OP_PUSHZERO : OP_PUSHONE);
    } else {
        emit_opcode(c, OP_PUSH);
    }
}

void emit_add_sub(Compiler& c, Opcode op, std::int32_t rightStart) {
    bool zero = code_is_single(c, rightStart, OP_LDZERO);
    bool one = code_is_single(c, rightStart, OP_LDONE);
    if (!zero && !one) {
        emit_opcode(c, op);
        return;
    }
    code_cut(c, rightStart - 1);
    if (one) emit_opcode(c, op == OP_ADD ? OP_INC : OP_DEC);
}

bool emit_int_equality(Compiler& c, Opcode op, std::int32_t rightStart) {
    if (!code_is_single(c, rightStart, OP_LDZERO)) {
        emit_opcode(c, op);
        return false;
    }
    code_cut(c, rightStart - 1);
    if (op == OP_IEQ) emit_opcode(c, OP_NOT);
    return true;
}

void emit_unary(Compiler& c, Opcode op) {
    if (last_opcode(c) == op) drop_last_opcode(c);
    else emit_opcode(c, op);
}
