// The code buffer: primitive emitters, instruction shapes, last-opcode rewrites and the opcode table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support.h"
#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "codegen/state.h"
#include "parser/parser.h"
#include "symbols/types.h"

namespace {

using Bytes = std::vector<int>;

// A compiler with an empty code buffer, its console output collected.
struct Emitting : QuietCompiler {
    // Each fixture starts from a freshly initialised buffer, so offsets and last-opcode tracking
    // begin at zero.
    Emitting() { code_init(c.code); }
    // The code bytes from an offset to the end.
    Bytes bytes(std::int32_t from = 0) const {
        // The raw bytes are copied into ints so that they can be compared against Bytes literals
        // written with opcode names and hex values.
        return Bytes(c.code.bytes.get() + from, c.code.bytes.get() + c.code.size);
    }
    // Runs an emitter that must stop the run with "Macro too long".
    void expect_too_long(const std::function<void()>& emit) {
        // A fatal emit error leaves the run by throwing CompilerExit, and its message lands in the
        // collected console output.
        EXPECT_THROW(emit(), CompilerExit);
        EXPECT_NE(out.find("Macro too long"), std::string::npos) << out;
    }
};

TEST(CodeShapes, IntegerLiteralsTakeTheShortestForm) {
    // Zero and one have their own opcodes. A signed byte covers -128..127, a signed word covers
    // -32768..32767, and anything else takes four bytes. Operands are little-endian: -129 is
    // 0xFF7F, written as 7F FF, and 128 no longer fits a signed byte, so it needs a word.
    const std::pair<std::int32_t, Bytes> cases[] = {
        {0, {OP_LDZERO}},
        {1, {OP_LDONE}},
        {2, {OP_LDLITBYTE, 2}},
        {-1, {OP_LDLITBYTE, 0xFF}},
        {127, {OP_LDLITBYTE, 127}},
        {-128, {OP_LDLITBYTE, 0x80}},
        {128, {OP_LDLITINT, 0x80, 0x00}},
        {-129, {OP_LDLITINT, 0x7F, 0xFF}},
        {32767, {OP_LDLITINT, 0xFF, 0x7F}},
        {-32768, {OP_LDLITINT, 0x00, 0x80}},
        {32768, {OP_LDLITLONG, 0x00, 0x80, 0x00, 0x00}},
        {-32769, {OP_LDLITLONG, 0xFF, 0x7F, 0xFF, 0xFF}},
        {0x12345678, {OP_LDLITLONG, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& [value, expected] : cases) {
        Emitting e;
        emit_load_int(e.c.code, value);
        EXPECT_EQ(e.bytes(), expected) << value;
        // last_opcode gives the opcode byte of the latest instruction, not its final operand byte.
        EXPECT_EQ(last_opcode(e.c.code), expected[0]) << value;
    }
}

TEST(CodeShapes, VariableAccessFormsByScopeOffsetAndType) {
    struct Case {
        bool global;
        std::int32_t offset;
        bool indirect;  // the slot holds the address of the value
        bool reference;  // the variable is a caller's, stored through the pushed reference
        Bytes load, store;
    };
    // Global offsets use the byte form for an unsigned 0..255, and locals use it for a signed
    // -128..127. Larger offsets write their low 16 bits, so -40000 + 65536 = 0x63C0 is written as
    // C0 63. Indirect loads append DEREF. A reference store is a bare STIND, while an indirect
    // slot that is not a reference is stored directly.
    const Case cases[] = {
        {true, 0, false, false, {OP_LDGLOBALB, 0}, {OP_STGLOBALB, 0}},
        {true, 255, false, false, {OP_LDGLOBALB, 255}, {OP_STGLOBALB, 255}},
        {true, 256, false, false, {OP_LDGLOBAL, 0x00, 0x01}, {OP_STGLOBAL, 0x00, 0x01}},
        {true, 0xFFFF, false, false, {OP_LDGLOBAL, 0xFF, 0xFF}, {OP_STGLOBAL, 0xFF, 0xFF}},
        {false, 127, false, false, {OP_LDLOCALB, 127}, {OP_STLOCALB, 127}},
        {false, 128, false, false, {OP_LDLOCAL, 0x80, 0x00}, {OP_STLOCAL, 0x80, 0x00}},
        {false, -128, false, false, {OP_LDLOCALB, 0x80}, {OP_STLOCALB, 0x80}},
        {false, -129, false, false, {OP_LDLOCAL, 0x7F, 0xFF}, {OP_STLOCAL, 0x7F, 0xFF}},
        {false, -40000, false, false, {OP_LDLOCAL, 0xC0, 0x63}, {OP_STLOCAL, 0xC0, 0x63}},
        {false, 12, true, true, {OP_LDLOCALB, 12, OP_DEREF}, {OP_STIND}},
        {false, 12, true, false, {OP_LDLOCALB, 12, OP_DEREF}, {OP_STLOCALB, 12}},
    };
    for (const Case& k : cases) {
        // Load and store go into separate compilers so that each buffer holds only its own
        // instruction.
        Emitting load, store;
        emit_load_variable(load.c.code, k.global, k.offset, k.indirect);
        emit_store_variable(store.c.code, k.global, k.offset, k.reference);
        EXPECT_EQ(load.bytes(), k.load) << k.global << " " << k.offset;
        EXPECT_EQ(store.bytes(), k.store) << k.global << " " << k.offset;
    }
}

TEST(CodeShapes, AddressOfAVariableAlwaysTakesAWord) {
    Emitting e;
    emit_address_of(e.c.code, true, 5);
    emit_address_of(e.c.code, false, -4);
    // Address forms always carry a word operand, even for offset 5. The local -4 becomes 0xFFFC,
    // written FC FF.
    EXPECT_EQ(e.bytes(), (Bytes{OP_ADDRGLOBAL, 5, 0, OP_ADDRLOCAL, 0xFC, 0xFF}));
}

TEST(CodeShapes, OffsetsAboveSixteenBitsAreMacroTooLong) {
    {
        Emitting e;
        e.expect_too_long([&] { emit_load_slot(e.c.code, true, 0x10000); });
        EXPECT_EQ(e.c.code.size, 0);
    }
    {
        Emitting e;
        e.expect_too_long([&] { emit_address_of(e.c.code, false, 0x10000); });
        EXPECT_EQ(e.c.code.size, 0);
    }
    {
        Emitting e;
        // The guarded word accepts negative values down to -2 as their 16-bit pattern, but rejects
        // 0x10000.
        emit_word_guarded(e.c.code, -2);
        EXPECT_EQ(e.bytes(), (Bytes{0xFE, 0xFF}));
        e.expect_too_long([&] { emit_word_guarded(e.c.code, 0x10000); });
    }
}

TEST(CodeShapes, StringLiteralsAreCodeOnlyInCodeContexts) {
    // Outside code contexts a string is only its data: a little-endian word length followed by the
    // characters. From CONTEXT_PROCEDURE onward, in_code is true and LDLITSTR comes first.
    for (int context = CONTEXT_GLOBAL; context <= CONTEXT_CMDMAP; ++context) {
        Emitting e;
        e.c.parse.context = context;
        emit_load_string(e.c.code, "ab", in_code(e.c));
        Bytes data{2, 0, 'a', 'b'};
        if (context >= CONTEXT_PROCEDURE) data.insert(data.begin(), OP_LDLITSTR);
        EXPECT_EQ(e.bytes(), data) << context;
    }
}

TEST(CodeShapes, ReemittedConstantReplacesTheOperandCode) {
    Emitting e;
    emit_opcode(e.c.code, OP_HALT);
    std::int32_t start = e.c.code.size;
    emit_load_slot(e.c.code, true, 4);
    emit_push(e.c.code);
    emit_load_slot(e.c.code, true, 8);
    emit_opcode(e.c.code, OP_MUL);
    // reemit_constant truncates back to start, discarding both operand loads and the MUL, and
    // emits the constant there. 300 = 0x012C becomes LDLITINT 2C 01.
    reemit_constant(e.c.code, start, 300);
    EXPECT_EQ(e.bytes(), (Bytes{OP_HALT, OP_LDLITINT, 0x2C, 0x01}));
    // With the true flag the string is emitted in its in-code form with LDLITSTR, again replacing
    // everything after start.
    reemit_constant(e.c.code, start, std::string_view("x"), true);
    EXPECT_EQ(e.bytes(), (Bytes{OP_HALT, OP_LDLITSTR, 1, 0, 'x'}));
}

TEST(CodeBuffer, BuiltinCodesUseCodePagePrefixes) {
    // Codes below 0x100 are one byte. For codes 0x100..0x5FF, the high byte 1..5 selects prefix
    // 0xF8..0xFC, followed by the low byte, so 0x0123 becomes F8 23. A code of -1 emits nothing.
    const std::pair<int, Bytes> cases[] = {
        {0x0028, {0x28}},
        {0x00FF, {0xFF}},
        {0x0123, {0xF8, 0x23}},
        {0x0112, {0xF8, 0x12}},
        {0x0200, {0xF9, 0x00}},
        {CODE_QUERYINT, {0xFA, 0x00}},
        {CODE_ITEM_FILL, {0xFA, 0x20}},
        {0x0456, {0xFB, 0x56}},
        {0x05FF, {0xFC, 0xFF}},
        {-1, {}},
    };
    for (const auto& [code, expected] : cases) {
        Emitting e;
        emit_code(e.c.code, code);
        EXPECT_EQ(e.bytes(), expected) << code;
        // With nothing emitted for -1, last_opcode stays unset.
        EXPECT_EQ(last_opcode(e.c.code), expected.empty() ? -1 : expected[0]) << code;
    }
}

TEST(CodeBuffer, FillsToCapacityExactly) {
    Emitting e;
    ASSERT_EQ(e.c.code.capacity, CODE_CAPACITY);
    // The buffer may be filled to exactly CODE_CAPACITY without error. Only the byte after that
    // exits, and it leaves size unchanged.
    emit_bytes(e.c.code, std::string(CODE_CAPACITY - 1, '\x90'));
    emit_byte(e.c.code, 7);
    EXPECT_EQ(e.c.code.size, CODE_CAPACITY);
    EXPECT_EQ(e.out, "");
    e.expect_too_long([&] { emit_byte(e.c.code, 7); });
    EXPECT_EQ(e.c.code.size, CODE_CAPACITY);
}

TEST(CodeBuffer, AnInstructionThatDoesNotFitWritesNothing) {
    struct Case {
        const char* what;
        std::int32_t freeBytes;
        void (*emit)(Compiler&);
        bool fits;
    };
    // Each row leaves freeBytes free and emits an instruction of known size. A word literal such
    // as 1000 needs 3 bytes, a long literal 5, a two-byte code 2, and a non-code "abc" 2 + 3 = 5.
    // Whether it fits is decided before any byte is written.
    const Case cases[] = {
        {"word", 2, [](Compiler& c) { emit_word(c.code, 1); }, true},
        {"word", 1, [](Compiler& c) { emit_word(c.code, 1); }, false},
        {"long", 4, [](Compiler& c) { emit_long(c.code, 1); }, true},
        {"long", 3, [](Compiler& c) { emit_long(c.code, 1); }, false},
        {"bytes", 2, [](Compiler& c) { emit_bytes(c.code, "abc"); }, false},
        {"two-byte code", 1, [](Compiler& c) { emit_code(c.code, 0x0123); }, false},
        {"word literal", 2, [](Compiler& c) { emit_load_int(c.code, 1000); }, false},
        {"long literal", 5, [](Compiler& c) { emit_load_int(c.code, 100000); }, true},
        {"long literal", 4, [](Compiler& c) { emit_load_int(c.code, 100000); }, false},
        {"string", 5, [](Compiler& c) { emit_load_string(c.code, "abc", false); }, true},
        {"string", 4, [](Compiler& c) { emit_load_string(c.code, "abc", false); }, false},
    };
    for (const Case& k : cases) {
        Emitting e;
        std::int32_t filled = CODE_CAPACITY - k.freeBytes;
        emit_bytes(e.c.code, std::string(static_cast<std::size_t>(filled), '\x90'));
        if (k.fits) {
            k.emit(e.c);
            EXPECT_EQ(e.c.code.size, CODE_CAPACITY) << k.what;
            EXPECT_EQ(e.out, "") << k.what;
        } else {
            e.expect_too_long([&] { k.emit(e.c); });
            // A failing instruction writes nothing at all, so size stays at the fill level rather
            // than at a partial instruction.
            EXPECT_EQ(e.c.code.size, filled) << k.what;
        }
    }
}

TEST(CodeBuffer, LastOpcodeIsForgottenByCutsAndDrops) {
    Emitting e;
    // A fresh buffer reports -1 as its last opcode.
    EXPECT_EQ(last_opcode(e.c.code), -1);
    emit_opcode(e.c.code, OP_RET);
    emit_load_int(e.c.code, 300);
    EXPECT_EQ(last_opcode(e.c.code), OP_LDLITINT);
    // drop_last_opcode removes the whole instruction with its operands, here three bytes.
    // Afterwards no last opcode is known, even though RET precedes it.
    drop_last_opcode(e.c.code);
    EXPECT_EQ(e.bytes(), Bytes{OP_RET});
    EXPECT_EQ(last_opcode(e.c.code), -1);
    emit_opcode(e.c.code, OP_NOT);
    // Cutting to size 1 removes NOT and also forgets the last opcode, so the following drop finds
    // nothing to remove.
    code_cut(e.c.code, 1);
    EXPECT_EQ(last_opcode(e.c.code), -1);
    drop_last_opcode(e.c.code);
    EXPECT_EQ(e.bytes(), Bytes{OP_RET});
}

TEST(CodeRewrites, PushMergesAPrecedingLoadOfZeroOrOne) {
    // A push right after a load of 0 or 1 replaces that load with PUSHZERO or PUSHONE. Other
    // values keep the load and push separate.
    const std::pair<std::int32_t, Bytes> cases[] = {
        {0, {OP_PUSHZERO}},
        {1, {OP_PUSHONE}},
        {2, {OP_LDLITBYTE, 2, OP_PUSH}},
    };
    for (const auto& [value, expected] : cases) {
        Emitting e;
        emit_load_int(e.c.code, value);
        emit_push(e.c.code);
        EXPECT_EQ(e.bytes(), expected) << value;
    }
    Emitting e;
    emit_load_int(e.c.code, 0);
    // Cutting at the current size changes no bytes but forgets the last opcode, which is enough to
    // block the merge.
    code_cut(e.c.code, e.c.code.size);
    emit_push(e.c.code);
    EXPECT_EQ(e.bytes(), (Bytes{OP_LDZERO, OP_PUSH}));
}

TEST(CodeRewrites, AddingOrSubtractingZeroOrOneShrinks) {
    struct Case {
        Opcode op;
        std::int32_t right;
        Bytes tail;
    };
    // A right operand of constant 0 removes both the push and the constant, leaving the left
    // value. A constant 1 becomes INC or DEC. Any other constant keeps the full push, load and
    // operator sequence.
    const Case cases[] = {
        {OP_ADD, 0, {}},
        {OP_SUB, 0, {}},
        {OP_ADD, 1, {OP_INC}},
        {OP_SUB, 1, {OP_DEC}},
        {OP_ADD, 2, {OP_PUSH, OP_LDLITBYTE, 2, OP_ADD}},
        {OP_SUB, -1, {OP_PUSH, OP_LDLITBYTE, 0xFF, OP_SUB}},
    };
    for (const Case& k : cases) {
        Emitting e;
        emit_load_slot(e.c.code, true, 4);
        emit_push(e.c.code);
        std::int32_t rightStart = e.c.code.size;
        emit_load_int(e.c.code, k.right);
        emit_add_sub(e.c.code, k.op, rightStart);
        Bytes expected{OP_LDGLOBALB, 4};
        expected.insert(expected.end(), k.tail.begin(), k.tail.end());
        EXPECT_EQ(e.bytes(), expected) << k.op << " " << k.right;
    }
}

TEST(CodeRewrites, ARightOperandEndingInALoadOfOneIsNotFolded) {
    Emitting e;
    emit_load_slot(e.c.code, true, 4);
    emit_push(e.c.code);
    std::int32_t rightStart = e.c.code.size;
    // The fold only applies when the right operand is exactly the constant load. Here LDONE is
    // preceded by other operand code, so nothing is rewritten.
    emit_load_slot(e.c.code, true, 8);
    emit_opcode(e.c.code, OP_LDONE);
    emit_add_sub(e.c.code, OP_ADD, rightStart);
    EXPECT_EQ(e.bytes(), (Bytes{OP_LDGLOBALB, 4, OP_PUSH, OP_LDGLOBALB, 8, OP_LDONE, OP_ADD}));
}

TEST(CodeRewrites, EqualityWithZeroBecomesNotOrNothing) {
    struct Case {
        Opcode op;
        std::int32_t right;
        bool folded;
        Bytes tail;
    };
    // Comparing equal to 0 becomes NOT, and not-equal to 0 leaves the left value as it is.
    // Comparisons with 1 keep the full form.
    const Case cases[] = {
        {OP_IEQ, 0, true, {OP_NOT}},
        {OP_INE, 0, true, {}},
        {OP_IEQ, 1, false, {OP_PUSH, OP_LDONE, OP_IEQ}},
        {OP_INE, 1, false, {OP_PUSH, OP_LDONE, OP_INE}},
    };
    for (const Case& k : cases) {
        Emitting e;
        emit_load_slot(e.c.code, false, -4);
        emit_push(e.c.code);
        std::int32_t rightStart = e.c.code.size;
        emit_load_int(e.c.code, k.right);
        // The return value reports whether the comparison was folded.
        EXPECT_EQ(emit_int_equality(e.c.code, k.op, rightStart), k.folded);
        Bytes expected{OP_LDLOCALB, 0xFC};
        expected.insert(expected.end(), k.tail.begin(), k.tail.end());
        EXPECT_EQ(e.bytes(), expected) << k.op << " " << k.right;
    }
}

TEST(CodeRewrites, RepeatedBitnotAndNegCancelInPairs) {
    // Consecutive identical NEG or BITNOT instructions cancel in pairs, so three NEGs leave one.
    // Different unary operators never cancel each other.
    const std::pair<std::vector<Opcode>, Bytes> cases[] = {
        {{OP_NEG, OP_NEG}, {}},
        {{OP_NEG, OP_NEG, OP_NEG}, {OP_NEG}},
        {{OP_BITNOT, OP_BITNOT}, {}},
        {{OP_BITNOT, OP_NEG}, {OP_BITNOT, OP_NEG}},
    };
    for (const auto& [ops, tail] : cases) {
        Emitting e;
        emit_load_slot(e.c.code, true, 4);
        for (Opcode op : ops) emit_unary(e.c.code, op);
        Bytes expected{OP_LDGLOBALB, 4};
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(e.bytes(), expected) << ops.size();
    }
}

TEST(OpcodeTable, LookupByValueGivesNameAndOperands) {
    const std::tuple<int, const char*, const char*> cases[] = {
        {144, "PUSHZERO", ""}, {162, "PUSHSTRN", "ib"}, {166, "LDLITBYTE", "c"}, {168, "LDLITLONG", "d"},
        {173, "LDGLOBALB", "b"}, {186, "LDLITSTR", "s"}, {206, "JMP", "j"},     {211, "JFS", "k"},
        {231, "INDEX", "w"},     {247, "MENUCALLARG", "w"},
    };
    for (const auto& [value, name, operands] : cases) {
        // find_opcode returns the table row for a byte value, which carries the mnemonic and an
        // operand descriptor string.
        const OpcodeInfo* row = find_opcode(value);
        ASSERT_NE(row, nullptr) << value;
        EXPECT_STREQ(row->name, name);
        EXPECT_STREQ(row->operands, operands) << name;
    }
    // Values outside 0..255 and unassigned values inside that range have no row.
    for (int value : {-1, 0x28, 143, 148, 154, 177, 183, 232, 245, 248, 0xFC, 256})
        EXPECT_EQ(find_opcode(value), nullptr) << value;
    // Each row must be found at its own address, so no two rows may share an opcode value.
    for (const OpcodeInfo& row : opcode_table()) EXPECT_EQ(find_opcode(row.op), &row) << row.name;
}

}  // namespace
