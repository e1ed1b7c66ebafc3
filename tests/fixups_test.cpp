// Jumps, labels and fixups: emission, redirection, shortening, patching and their diagnostics.
#include <cstring>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "support.h"
#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "codegen/debug_records.h"
#include "codegen/state.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "symbols/symbols.h"
#include "symbols/types.h"

namespace {

using Bytes = std::vector<int>;

// Filler code of n one-byte instructions.
Bytes pads(int n) { return Bytes(static_cast<std::size_t>(n), OP_POP); }

// The parts joined in order.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A compiler inside a procedure body with an empty code buffer; the current token sits at (3,7).
struct Block : QuietCompiler {
    Block() {
        code_init(c.code);
        fixup_reset(c.code.block);
        fixup_reset(c.code.program);
        c.parse.context = CONTEXT_PROCEDURE;
        // Fatal diagnostics raised while emitting or resolving a jump report this position, which
        // is why the expected error lines read (3,7). Undefined-fixup reports read (0,0) instead.
        c.session.here = {0, 3, 7};
    }
    // Each OP_POP is one byte, so pad(n) advances c.code.size by exactly n. The tests rely on this
    // to set jump distances to the byte.
    void pad(int n) { emit_bytes(c.code, std::string(static_cast<std::size_t>(n), static_cast<char>(OP_POP))); }
    void go(const char* name) {
        // goto_label takes the label name from the current token, so the text must be set before
        // the call. The jump is emitted as an OP_JMP that resolution may later shorten.
        c.lex.current.text.assign(name, std::strlen(name));
        goto_label(c, OP_JMP);
    }
    // Places the label at the current code size. A name that a goto already used becomes defined
    // there, and the jumps waiting for it get this offset.
    void label(const char* name) { place_label(c, name, 0, 3, 7); }
    // Emits a jump of the block.
    std::int32_t jump(Opcode op, std::int32_t destination, bool allowInversion, bool plain = false) {
        // Returns the destination the table recorded. That is a new label id for NEW_LABEL, or the
        // given offset, lowered by one when a folded NOT sat before it.
        return emit_jump(c.code, c.code.block, op, destination, allowInversion, plain);
    }
    // Copies only the first size bytes, which is the code emitted so far.
    Bytes bytes() const { return Bytes(c.code.bytes.get(), c.code.bytes.get() + c.code.size); }
    // Ends the block and resolves its jumps.
    void close() {
        // The final return goes in before resolving, because a label placed at the end must land
        // on that return. Resolving may then shorten jumps and move every byte after them.
        emit_final_return(c.code);
        fixup_resolve_block(c.code);
    }
    Symbol& routine(const char* name) {
        Symbol* symbol = sym_declare(c.syms, name, c.syms.global, DECLARE_GLOBAL, {0, 1, 1}, false);
        symbol->kind = SYM_PROC;
        return *symbol;
    }
};

// The line of an error diagnostic as the console shows it.
std::string error_line(int number, int line, int column, const std::string& text) {
    std::string position = " (" + std::to_string(line) + "," + std::to_string(column) + ")";
    // For 347 at (3,7) the position text " (3,7)" has 6 characters and is padded with spaces to
    // 12, so the text starts at the same column for every position.
    position.resize(12, ' ');
    return "Error   " + std::to_string(2000 + number) + " " + position + text + "\n";
}

TEST(JumpResolve, GotoDistanceDecidesTheJumpForm) {
    struct Case {
        bool forward;
        int padding;
        Bytes expected;
    };
    // The short form is chosen when the long form's displacement, counted from its operand, fits
    // in a signed byte. Forward with 125 pads: label at 128, operand at 1, displacement 127, so it
    // shortens and becomes 126 once the byte is gone. With 126 pads it would be 128, so it stays
    // long. Backward with 127 pads: operand at 128, displacement -128, giving short 0x80. With 128
    // pads it is -129, which stays long as 0xFF7F.
    const Case cases[] = {
        {true, 100, join({{OP_JMPS, 101}, pads(100), {OP_RET}})},
        {true, 125, join({{OP_JMPS, 126}, pads(125), {OP_RET}})},
        {true, 126, join({{OP_JMP, 128, 0}, pads(126), {OP_RET}})},
        {true, 200, join({{OP_JMP, 202, 0}, pads(200), {OP_RET}})},
        {false, 127, join({pads(127), {OP_JMPS, 0x80}, {OP_RET}})},
        {false, 128, join({pads(128), {OP_JMP, 0x7F, 0xFF}, {OP_RET}})},
    };
    for (const Case& k : cases) {
        Block b;
        if (k.forward) {
            b.go("L");
            b.pad(k.padding);
            b.label("L");
        } else {
            b.label("L");
            b.pad(k.padding);
            b.go("L");
        }
        b.close();
        EXPECT_EQ(b.bytes(), k.expected) << k.forward << " " << k.padding;
        EXPECT_EQ(b.out, "");
    }
}

TEST(JumpResolve, LongJumpsOverAShortenedJumpLoseItsByte) {
    {
        Block b;
        b.go("far");
        b.go("near");
        b.pad(10);
        b.label("near");
        b.pad(200);
        b.label("far");
        b.close();
        // near is at 16 with its jump's operand at 4, so it shortens to JMPS 11. far was at 216
        // with its operand at 1; the byte removed from the near jump brings it to 215, so the
        // operand reads 214.
        EXPECT_EQ(b.bytes(), join({{OP_JMP, 214, 0, OP_JMPS, 11}, pads(210), {OP_RET}}));
    }
    {
        Block b;
        b.label("top");
        b.go("near");
        b.pad(3);
        b.label("near");
        b.pad(200);
        b.go("top");
        b.close();
        // top stays at 0. The near jump shortens, so the jump back starts at 205 with its operand
        // at 206 and stores -206, which is 0xFF32 little-endian.
        EXPECT_EQ(b.bytes(), join({{OP_JMPS, 4}, pads(203), {OP_JMP, 0x32, 0xFF, OP_RET}}));
    }
}

TEST(JumpResolve, LongJumpsAcrossManyShortenedOnesLandOnTheirTargets) {
    Block b;
    b.label("top");
    b.go("far");
    const int shortened = 40;
    for (int i = 0; i < shortened; ++i) {
        const std::string name = "L" + std::to_string(i);
        b.go(name.c_str());
        b.pad(1);
        b.label(name.c_str());
        b.pad(1);  // so that no jump lands on the next one and is redirected
    }
    b.pad(200);
    b.go("top");
    b.label("far");
    b.close();
    // JMP far, then each short jump with its padding in 4 bytes, the padding, JMP top; "far" is the final RET.
    const int backOperand = 3 + 4 * shortened + 200 + 1, far = backOperand + 2;
    Bytes expected = {OP_JMP, (far - 1) & 0xFF, (far - 1) >> 8};
    for (int i = 0; i < shortened; ++i) expected = join({expected, {OP_JMPS, 2}, pads(2)});
    expected = join({expected, pads(200), {OP_JMP, -backOperand & 0xFF, (-backOperand >> 8) & 0xFF, OP_RET}});
    EXPECT_EQ(b.bytes(), expected);
    EXPECT_EQ(b.out, "");
}

TEST(JumpResolve, FinalReturnTakesOverTheJumpsToTheEnd) {
    {
        Block b;
        std::int32_t end = b.jump(OP_JF, NEW_LABEL, true);
        b.pad(2);
        emit_opcode(b.c.code, OP_RET);
        // The label is placed just past the explicit RET at 5, that is, at 6.
        fixup_place(b.c.code.block, end, b.c.code.size);
        // No second return is emitted. Instead, the final return retargets the label from 6 onto
        // the RET at 5, which fixup_targets confirms before resolving.
        emit_final_return(b.c.code);
        EXPECT_TRUE(fixup_targets(b.c.code.block, 5));
        fixup_resolve_block(b.c.code);
        // Shortening removes one byte, so the RET moves to 4, and the operand at 1 stores 3.
        EXPECT_EQ(b.bytes(), join({{OP_JFS, 3}, pads(2), {OP_RET}}));
    }
    {
        Block b;
        std::int32_t end = b.jump(OP_JF, NEW_LABEL, true);
        b.pad(2);
        // Here the label sits at the end of the code and close adds the RET there, so the result
        // matches the first case.
        fixup_place(b.c.code.block, end, b.c.code.size);
        b.close();
        EXPECT_EQ(b.bytes(), join({{OP_JFS, 3}, pads(2), {OP_RET}}));
    }
}

TEST(JumpEmit, NotBeforeAConditionalJumpIsFolded) {
    enum Mode { FOLDING, NO_INVERSION, PLAIN };
    struct Case {
        Opcode op;
        Mode mode;
        Bytes tail;
    };
    // With folding, the NOT before a JF or JT is removed and the jump's sense is inverted. An
    // unconditional JMP, a call with allowInversion false, or a plain jump leaves the NOT in
    // place.
    const Case cases[] = {
        {OP_JF, FOLDING, {OP_JT, 2, 0}},
        {OP_JT, FOLDING, {OP_JF, 2, 0}},
        {OP_JMP, FOLDING, {OP_NOT, OP_JMP, 2, 0}},
        {OP_JF, NO_INVERSION, {OP_NOT, OP_JF, 2, 0}},
        {OP_JF, PLAIN, {OP_NOT, OP_JF, 2, 0}},
    };
    for (const Case& k : cases) {
        Block b;
        // LDGLOBALB 4 fills offsets 0 and 1, so the NOT sits at 2.
        emit_load_slot(b.c.code, true, 4);
        emit_opcode(b.c.code, OP_NOT);
        b.jump(k.op, NEW_LABEL, k.mode != NO_INVERSION, k.mode == PLAIN);
        EXPECT_EQ(b.bytes(), join({{OP_LDGLOBALB, 4}, k.tail})) << k.op << " " << k.mode;
        ASSERT_EQ(b.c.code.block.entries.size(), 1u);
        // The entry keeps the requested opcode as its kind, even when the emitted byte is the
        // inverted one.
        EXPECT_EQ(b.c.code.block.entries[0].kind, k.op);
        // origin is the offset of the two-byte operand, which ends the code.
        EXPECT_EQ(b.c.code.block.entries[0].origin, b.c.code.size - 2);
    }
}

TEST(JumpEmit, AFoldedNotStaysInvertedWhenShortened) {
    Block b;
    emit_load_slot(b.c.code, true, 4);
    emit_opcode(b.c.code, OP_NOT);
    std::int32_t skip = b.jump(OP_JF, NEW_LABEL, true);
    b.pad(3);
    fixup_place(b.c.code.block, skip, b.c.code.size);
    b.close();
    // The NOT's removal puts the JT at 2 with its operand at 3. The label at 8 becomes 7 after
    // shortening, so the short form stores 4 and keeps the emitted, inverted sense.
    EXPECT_EQ(b.bytes(), join({{OP_LDGLOBALB, 4, OP_JTS, 4}, pads(3), {OP_RET}}));
}

TEST(JumpEmit, AFoldedNotMovesATargetAfterItBackOneByte) {
    // The NOT sits at offset 2. Destinations 3 and 2 are recorded one lower because the removed
    // byte shifts them, while 1, which lies before the NOT, stays.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{3, 2}, {2, 1}, {1, 1}};
    for (const auto& [destination, recorded] : cases) {
        Block b;
        emit_load_slot(b.c.code, true, 4);
        emit_opcode(b.c.code, OP_NOT);
        EXPECT_EQ(b.jump(OP_JF, destination, true), recorded) << destination;
        EXPECT_EQ(b.c.code.block.entries.back().destination, recorded) << destination;
    }
}

TEST(JumpEmit, JumpsLandingOnANewJumpAreRedirected) {
    enum Before { PLAIN_CODE, NOT_DROPPED, PLAIN_JUMPS };
    enum Result { TO_TARGET, PAST_IT, STAYS };
    struct Case {
        Opcode earlier;
        Before before;
        Opcode next;
        Result result;
    };
    // A jump landing on a new jump takes the new jump's target when the new one is a JMP or tests
    // the same sense. It goes just past the new jump when that one tests the opposite sense. It
    // stays put when a JMP lands on a conditional jump or the new jump is plain. The sense
    // compared is that of the requested opcode, also when a folded NOT made the emitted one
    // differ.
    const Case cases[] = {
        {OP_JF, PLAIN_CODE, OP_JMP, TO_TARGET},  {OP_JT, PLAIN_CODE, OP_JMP, TO_TARGET},
        {OP_JMP, PLAIN_CODE, OP_JMP, TO_TARGET}, {OP_JF, PLAIN_CODE, OP_JF, TO_TARGET},
        {OP_JT, PLAIN_CODE, OP_JT, TO_TARGET},   {OP_JF, PLAIN_CODE, OP_JT, PAST_IT},
        {OP_JT, PLAIN_CODE, OP_JF, PAST_IT},     {OP_JMP, PLAIN_CODE, OP_JF, STAYS},
        {OP_JF, NOT_DROPPED, OP_JF, TO_TARGET},  {OP_JT, NOT_DROPPED, OP_JF, PAST_IT},
        {OP_JF, PLAIN_JUMPS, OP_JMP, STAYS},
    };
    constexpr std::int32_t TARGET = 1;
    for (const Case& k : cases) {
        Block b;
        b.pad(2);
        // allowInversion false keeps this earlier jump from folding anything. It sits at 2 with
        // its operand at 3.
        std::int32_t landing = b.jump(k.earlier, NEW_LABEL, false);
        b.pad(2);
        if (k.before == NOT_DROPPED) emit_opcode(b.c.code, OP_NOT);
        // fixup_place returns the offset it placed, which is where the next jump starts.
        std::int32_t start = fixup_place(b.c.code.block, landing, b.c.code.size);
        b.jump(k.next, TARGET, true, k.before == PLAIN_JUMPS);
        // PAST_IT means the offset right after the new jump, which is the code size once that jump
        // is emitted.
        std::int32_t expected = k.result == TO_TARGET ? TARGET : k.result == PAST_IT ? b.c.code.size : start;
        EXPECT_EQ(b.c.code.block.entries[0].destination, expected) << k.earlier << " " << k.before << " " << k.next;
    }
}

TEST(JumpEmit, ARedirectedJumpWaitsForTheSameLabel) {
    Block b;
    std::int32_t landing = b.jump(OP_JF, NEW_LABEL, true);
    fixup_place(b.c.code.block, landing, b.c.code.size);
    std::int32_t exit = b.jump(OP_JMP, NEW_LABEL, true);
    // The first jump was placed on the JMP at 3, so it now waits for the JMP's label id instead of
    // an offset. Placing that label at 40 then settles both entries.
    EXPECT_EQ(b.c.code.block.entries[0].destination, exit);
    fixup_place(b.c.code.block, exit, 40);
    EXPECT_EQ(b.c.code.block.entries[0].destination, 40);
    EXPECT_EQ(b.c.code.block.entries[1].destination, 40);
}

TEST(JumpEmit, APlacedTargetOver32KAwayIsFatal) {
    // The jump's opcode lands at 40000 with its operand at 40001. A target of 7233 gives -32768
    // and passes, while 7232 gives -32769 and is fatal at once. An unplaced label is not checked
    // at emission.
    const std::pair<std::int32_t, bool> cases[] = {{40000 - 32767, false}, {40000 - 32768, true}, {NEW_LABEL, false}};
    for (const auto& [destination, fatal] : cases) {
        Block b;
        b.pad(40000);
        if (fatal) {
            EXPECT_THROW(b.jump(OP_JMP, destination, false), CompilerExit);
            EXPECT_EQ(b.out, error_line(347, 3, 7, "Range of loop or goto > 32k, please reduce size"));
        } else {
            b.jump(OP_JMP, destination, false);
            EXPECT_EQ(b.out, "") << destination;
        }
    }
}

TEST(JumpEmit, GlobalJumpsGoToTheProgramTable) {
    Block b;
    b.c.parse.context = CONTEXT_GLOBAL;
    b.c.parse.plainJumps = true;
    // Global context with plainJumps set routes the jump to the program table instead of the block
    // table.
    emit_context_jump(b.c, OP_JF, NEW_LABEL, true);
    EXPECT_EQ(b.c.code.program.entries.size(), 1u);
    EXPECT_TRUE(b.c.code.block.entries.empty());
}

TEST(FixupTable, LabelIdsCountDownFromMinusFourPerTable) {
    Block b;
    FixupTable& block = b.c.code.block;
    // Each table counts its own ids down from -4. fixup_add with NEW_LABEL takes the next id and
    // returns it, while a concrete destination is returned as given and uses no id, so the next
    // new label is -6.
    EXPECT_EQ(fixup_new_label(b.c.code, block), -4);
    EXPECT_EQ(fixup_add(b.c.code, block, OP_JMP, 1, NEW_LABEL), -5);
    EXPECT_EQ(fixup_add(b.c.code, block, OP_JMP, 4, 40), 40);
    EXPECT_EQ(fixup_new_label(b.c.code, block), -6);
    EXPECT_EQ(fixup_new_label(b.c.code, b.c.code.program), -4);
    fixup_reset(block);
    EXPECT_TRUE(block.entries.empty());
    EXPECT_EQ(fixup_new_label(b.c.code, block), -4);
}

TEST(FixupTable, RunningOutOfLabelIdsIsAnOverflow) {
    Block b;
    // With the counter at its lowest value no further id can be taken, and the failure is fatal.
    b.c.code.block.labelCounter = INT32_MIN;
    EXPECT_THROW(fixup_new_label(b.c.code, b.c.code.block), CompilerExit);
    EXPECT_EQ(b.out, error_line(337, 3, 7, "Fixup table overflow"));
}

TEST(FixupTable, PoppingAnEmptyTableIsAFixupError) {
    Block b;
    fixup_add(b.c.code, b.c.code.block, OP_JMP, 1, NEW_LABEL);
    // fixup_pop drops the last entry. Popping with nothing left reports the error and throws.
    fixup_pop(b.c.code, b.c.code.block);
    EXPECT_TRUE(b.c.code.block.entries.empty());
    EXPECT_THROW(fixup_pop(b.c.code, b.c.code.block), CompilerExit);
    EXPECT_EQ(b.out, error_line(347, 3, 7, "Fixup error"));
}

TEST(FixupTable, PlaceShiftAndDisableTouchOnlyActiveEntries) {
    Block b;
    FixupTable& t = b.c.code.block;
    fixup_add(b.c.code, t, OP_JMP, 5, -4);
    fixup_add(b.c.code, t, OP_JMP, 10, 20);
    fixup_add(b.c.code, t, OP_JMP, 15, -4);
    fixup_add(b.c.code, t, OP_JMP, 12, -4);
    // Entry 3 is also waiting for -4 but is inactive, so place, shift and targets leave it alone.
    t.entries[3].active = false;
    EXPECT_EQ(fixup_place(t, -4, 30), 30);
    // Shifting by -2 above 10 turns origin 15 into 13 while origin 10 stays. Destinations 30 and
    // 20 become 28 and 18.
    fixup_shift(t, 10, -2);
    const std::pair<std::int32_t, std::int32_t> moved[] = {{5, 28}, {10, 18}, {13, 28}, {12, -4}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.entries[i].origin, moved[i].first) << i;
        EXPECT_EQ(t.entries[i].destination, moved[i].second) << i;
    }
    // Of origins 5, 10 and 13, only 10 is disabled, so both ends of the range stay active.
    fixup_disable(t, 5, 13);
    EXPECT_TRUE(t.entries[0].active);
    EXPECT_FALSE(t.entries[1].active);
    EXPECT_TRUE(t.entries[2].active);
    // fixup_targets sees only active entries. 28 is still the target of entries 0 and 2, while 18
    // belongs only to the disabled entry 1.
    EXPECT_TRUE(fixup_targets(t, 28));
    EXPECT_FALSE(fixup_targets(t, 18));
}

TEST(FixupResolve, AGotoToALabelNeverPlacedIsAnUndefinedFixup) {
    Block b;
    b.go("nowhere");
    b.close();
    // The report carries the origin and the label id at position (0,0). It is not fatal: close
    // returns, and only the exit code becomes 2.
    EXPECT_EQ(b.out, error_line(225, 0, 0, "Undefined Fixup  Origin: 1   Destination: -4"));
    EXPECT_EQ(b.c.session.exitCode, 2);
}

TEST(FixupResolve, OriginsOutOfOrderAreUndefinedFixups) {
    struct Entry {
        std::int32_t origin;
        bool active;
    };
    // Every destination is 12, inside 20 bytes of code, so only the order of origins decides.
    // Origin 5 after 10 is reported even when 10 is inactive. An origin of -1 between them, or an
    // inactive 5 before 7, leaves the later origin unreported.
    const std::pair<std::vector<Entry>, std::vector<std::int32_t>> cases[] = {
        {{{5, true}, {10, true}}, {}},
        {{{10, true}, {5, true}}, {5}},
        {{{10, true}, {-1, true}, {5, true}}, {}},
        {{{10, false}, {5, true}}, {5}},
        {{{10, true}, {5, false}, {7, true}}, {}},
    };
    for (const auto& [entries, reported] : cases) {
        Block b;
        b.pad(20);
        for (const Entry& entry : entries) {
            fixup_add(b.c.code, b.c.code.program, FIXUP_REFERENCE, entry.origin, 12);
            b.c.code.program.entries.back().active = entry.active;
        }
        fixup_resolve_program(b.c.code);
        std::string expected;
        for (std::int32_t origin : reported)
            expected += error_line(225, 0, 0, "Undefined Fixup  Origin: " + std::to_string(origin) + "   Destination: 12");
        EXPECT_EQ(b.out, expected) << entries.size();
    }
}

TEST(FixupResolve, AJumpOutOfRangeIsFatalAtItsOwnPosition) {
    Block b;
    b.pad(40005);
    // The entry is added while the position is (3,7). Moving the line to 9 before resolving shows
    // that the report uses the position taken when the entry was added.
    fixup_add(b.c.code, b.c.code.block, OP_JMP, 1, 40000);
    b.c.session.here.line = 9;
    EXPECT_THROW(fixup_resolve_block(b.c.code), CompilerExit);
    EXPECT_EQ(b.out, error_line(347, 3, 7, "Range of loop or goto > 32k, please reduce size"));
}

TEST(FixupResolve, AForwardJumpReachesExactly32767Bytes) {
    // The displacement counts from the jump's operand, one byte after its opcode at 0.
    for (const auto& [distance, fatal] : {std::pair{32767, false}, std::pair{32768, true}}) {
        Block b;
        b.go("L");
        // JMP takes offsets 0 to 2, so with distance - 2 pads the label lands at distance + 1. The
        // displacement from the operand at 1 therefore equals distance.
        b.pad(distance - 2);
        b.label("L");
        if (fatal) {
            EXPECT_THROW(b.close(), CompilerExit);
            EXPECT_EQ(b.out, error_line(347, 3, 7, "Range of loop or goto > 32k, please reduce size"));
        } else {
            b.close();
            EXPECT_EQ(b.out, "") << distance;
            // The long operand is read little-endian.
            EXPECT_EQ(b.bytes()[1] | b.bytes()[2] << 8, distance);
        }
    }
}

TEST(FixupResolve, ANonJumpCloseToItsTargetIsAnInvalidJump) {
    Block b;
    emit_opcode(b.c.code, OP_CALL);
    // The reference has origin 1, right after the CALL, and target 10, only 9 bytes ahead.
    // Resolving it is fatal with an invalid jump report.
    fixup_add(b.c.code, b.c.code.block, FIXUP_REFERENCE, 1, 10);
    b.pad(12);
    EXPECT_THROW(fixup_resolve_block(b.c.code), CompilerExit);
    EXPECT_EQ(b.out, error_line(348, 3, 7, "Invalid jump"));
}

TEST(FixupResolve, NothingIsResolvedAfterAnError) {
    Block b;
    // With an error already counted, resolving leaves the code as emitted: long form, not
    // shortened, and the operand unpatched.
    b.c.session.diag.errorCount = 1;
    b.go("L");
    b.pad(3);
    b.label("L");
    b.close();
    EXPECT_EQ(b.bytes(), join({{OP_JMP, 2, 0}, pads(3), {OP_RET}}));
}

// The offsets of the debugger's line records.
std::vector<std::int32_t> line_offsets(const Compiler& c) {
    std::vector<std::int32_t> offsets;
    for (const DebugLine& record : c.code.debug.lines) offsets.push_back(record.offset);
    return offsets;
}

TEST(FixupResolve, ShortenedJumpsAndRemovedBytesMoveTheLineRecordsBehindThem) {
    for (bool debugInfo : {false, true}) {
        Block b;
        b.c.session.options.debugInfo = debugInfo;
        b.pad(3);  // stands for a FRAME that is removed
        debug_line(b.c.code, 1, 2, b.c.code.size);
        b.go("L");
        debug_line(b.c.code, 1, 3, b.c.code.size);
        b.pad(3);
        b.label("L");
        debug_line(b.c.code, 1, 4, b.c.code.size);
        b.close();
        // Records go at 3, 6 and 9. Shortening the jump moves the last two down by one, to 5 and
        // 8, and removing the first 3 bytes then moves all three down by 3. Without debugInfo no
        // records are kept at all.
        EXPECT_EQ(line_offsets(b.c), debugInfo ? (std::vector<std::int32_t>{3, 5, 8}) : std::vector<std::int32_t>{});
        code_remove(b.c.code, 0, 3);
        EXPECT_EQ(line_offsets(b.c), debugInfo ? (std::vector<std::int32_t>{0, 2, 5}) : std::vector<std::int32_t>{});
        EXPECT_EQ(b.bytes(), join({{OP_JMPS, 4}, pads(3), {OP_RET}}));
    }
}

TEST(FixupResolve, CutCodeTakesTheLineRecordsPastTheNewEndAndADiscardedBodyAllOfItsOwn) {
    Block b;
    b.c.session.options.debugInfo = true;
    for (int line = 1; line <= 3; ++line) {
        debug_line(b.c.code, 1, line, b.c.code.size);
        b.pad(2);
    }
    // Lines sit at 0, 2 and 4. Cutting the code to 2 bytes drops the record at 4 but keeps the one
    // at 2, and discarding from 2 drops that one as well.
    code_cut(b.c.code, 2);
    EXPECT_EQ(line_offsets(b.c), (std::vector<std::int32_t>{0, 2}));
    code_discard(b.c.code, 2);
    EXPECT_EQ(line_offsets(b.c), (std::vector<std::int32_t>{0}));
}

TEST(LabelGoto, ForwardGotoDeclaresTheLabelThatPlacingDefines) {
    Block b;
    b.go("L");
    // A forward goto declares the label in the local scope, with the label id -4 as its offset and
    // only SF_USED set.
    Symbol* label = sym_find(b.c.syms, "L", b.c.syms.local);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, SYM_LABEL);
    EXPECT_EQ(label->offset, -4);
    EXPECT_EQ(label->flags, SF_USED);
    b.pad(2);
    // The lowercase name finds the same symbol, so label lookup here ignores case. JMP at 0 to 2
    // plus two pads puts the label at 5.
    b.label("l");
    EXPECT_EQ(label->offset, 5);
    EXPECT_EQ(label->flags, SF_USED | SF_INIT | SF_DEFINED | SF_ASSIGNED);
    EXPECT_EQ(b.c.code.block.entries[0].destination, 5);
}

TEST(LabelGoto, DuplicateLabelsAndNonLabelsAreReported) {
    {
        Block b;
        b.label("L");
        b.pad(1);
        // The second placement, at 1, is reported but not fatal, and the label keeps its first
        // offset 0.
        b.label("L");
        EXPECT_EQ(b.out, error_line(214, 3, 7, "duplicate label 'L'"));
        EXPECT_EQ(sym_find(b.c.syms, "L", b.c.syms.local)->offset, 0);
    }
    for (bool definition : {true, false}) {
        Block b;
        sym_declare(b.c.syms, "x", b.c.syms.local, 0, {0, 1, 1}, false)->kind = SYM_DATA;
        // A data symbol used as a label or as a goto target is a fatal type mismatch, raised
        // before any code is emitted.
        EXPECT_THROW(definition ? b.label("x") : b.go("x"), CompilerExit);
        EXPECT_EQ(b.out, error_line(302, 3, 7, "type mismatch error"));
        EXPECT_EQ(b.c.code.size, 0);
    }
}

TEST(FixupProgram, CallsBeforeTheDefinitionArePatchedWithItsOffset) {
    Block b;
    Symbol& p = b.routine("P");
    emit_opcode(b.c.code, OP_CALL);
    // Before P is defined, each call gets the same program-table label id -4, written into the
    // operand as 0xFFFC little-endian.
    EXPECT_EQ(emit_routine_reference(b.c, p), -4);
    emit_opcode(b.c.code, OP_CALL);
    EXPECT_EQ(emit_routine_reference(b.c, p), -4);
    EXPECT_EQ(b.bytes(), (Bytes{OP_CALL, 0xFC, 0xFF, OP_CALL, 0xFC, 0xFF}));
    b.pad(2);
    // place_routine settles the pending id at 8. Setting SF_DEFINED then makes later references
    // emit 8 directly with no table entry, so the table still holds 2.
    place_routine(b.c.code, p, b.c.code.size);
    p.flags |= SF_DEFINED;
    emit_opcode(b.c.code, OP_CALL);
    EXPECT_EQ(emit_routine_reference(b.c, p), 8);
    EXPECT_EQ(b.c.code.program.entries.size(), 2u);
    fixup_resolve_program(b.c.code);
    EXPECT_EQ(b.bytes(), join({{OP_CALL, 8, 0, OP_CALL, 8, 0}, pads(2), {OP_CALL, 8, 0}}));
    EXPECT_EQ(b.out, "");
}

TEST(FixupProgram, UnplacedOrOutsideReferencesAreUndefinedFixups) {
    Block b;
    Symbol& p = b.routine("P");
    emit_opcode(b.c.code, OP_CALL);
    emit_routine_reference(b.c, p);
    // The id -4 is never placed, and origin 2 with destination 7 points past the 3 bytes of code.
    // Both are reported, in table order.
    fixup_add(b.c.code, b.c.code.program, FIXUP_REFERENCE, 2, 7);
    fixup_resolve_program(b.c.code);
    EXPECT_EQ(b.out, error_line(225, 0, 0, "Undefined Fixup  Origin: 1   Destination: -4") +
                         error_line(225, 0, 0, "Undefined Fixup  Origin: 2   Destination: 7"));
}

TEST(FixupProgram, RemovedCodeMovesTheReferencesAfterIt) {
    Block b;
    Symbol& p = b.routine("P");
    emit_op_word(b.c.code, OP_FRAME, 0);
    emit_opcode(b.c.code, OP_CALL);
    emit_routine_reference(b.c, p);
    emit_opcode(b.c.code, OP_RET);
    // Removing the 3-byte FRAME moves the reference's origin from 4 to 1, so the patch lands in
    // the CALL's operand.
    code_remove(b.c.code, 0, 3);
    place_routine(b.c.code, p, 0);
    fixup_resolve_program(b.c.code);
    EXPECT_EQ(b.bytes(), (Bytes{OP_CALL, 0, 0, OP_RET}));
    EXPECT_EQ(b.out, "");
}

}  // namespace
