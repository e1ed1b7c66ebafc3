/*
 * Compiles the control statements (if, while, repeat, loop, for, do, case, break, continue) into
 * jumps through the current block's jump table. Forward targets are labels from new_label that
 * place_here fixes once their offset is known. Loop tops are recorded as table entries by
 * mark_loop_top and read back through loop_top just before the closing jump, since that entry
 * moves with the code. Each loop saves the outer LoopContext in enter_loop and restores it in
 * leave_loop, which also places the break label, so break and continue always reach the innermost
 * loop. for, do and case hold values in frame temporaries or on the stack and restore the temp
 * base when they end.
 */
#include "parser/control.h"

#include "base/diagnostics.h"
#include "base/scoped_value.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/expressions.h"
#include "parser/parser.h"
#include "parser/statements.h"

namespace {

// Places a label of the current block's jump table at the current offset.
void place_here(Compiler& c, std::int32_t label) { fixup_place(jump_table(c), label, c.code.size); }

// A new label id of the current block's jump table.
std::int32_t new_label(Compiler& c) { return fixup_new_label(c.code, jump_table(c)); }

// Records the top of a loop as a target entry that moves (and is redirected) with the code; returns it.
int mark_loop_top(Compiler& c, Opcode closing) {
    // The entry records the current offset and the closing jump that will return to it; its index
    // in the entries is the marker the caller keeps.
    fixup_add(c.code, jump_table(c), closing, -1, c.code.size);
    return static_cast<int>(jump_table(c).entries.size()) - 1;
}

// Where a loop-top entry leads now.
std::int32_t loop_top(Compiler& c, int marker) { return jump_table(c).entries[static_cast<std::size_t>(marker)].destination; }

// Opens a loop's context: a new break label and the continue target; returns the outer context.
LoopContext enter_loop(Compiler& c, std::int32_t continueLabel, int continueMarker) {
    // The saved context is handed back to leave_loop, so nested loops unwind in order.
    LoopContext outer = c.parse.block.loop;
    c.parse.block.loop = LoopContext{new_label(c), continueLabel, continueMarker};
    return outer;
}

// Places the break label of the loop just compiled and restores the outer context.
void leave_loop(Compiler& c, const LoopContext& outer) {
    place_here(c, c.parse.block.loop.breakLabel);
    c.parse.block.loop = outer;
}

// Consumes a word that is not a keyword (`to`, `downto`, `times`); "<expected> expected" when absent.
int expect_word(Compiler& c, std::initializer_list<const char*> words, const char* expected) {
    // The token is consumed even when no word matched; a missing word returns -1.
    int index = match_word(c, words);
    if (index < 0) report_expected(c, expected);
    next_token(c.lex);
    return index;
}

// The variable of a `for`, or a stand-in after an error so that the loop still compiles.
Symbol& loop_variable(Compiler& c, Symbol& standIn) {
    Symbol* variable = nullptr;
    {
        // Lookup runs with markUsed off so finding the variable does not count as a use; parse_for
        // sets SF_USED itself after the assignment.
        ScopedValue unmarked(c.syms.markUsed, false);
        variable = find_assignable_variable(c);
    }
    next_token(c.lex);
    if (!variable) {
        standIn.type = T_INT;
        standIn.flags = SF_INIT | SF_DEFINED | SF_ASSIGNED;
        return standIn;
    }
    return *variable;
}

// Stores the accumulator into a reserved frame slot.
void store_slot(Compiler& c, std::int32_t slot) { emit_store_variable(c.code, false, slot, false); }

// if_rest: condition statements [elseif if_rest | else statements]
void parse_if_rest(Compiler& c) {
    ExprValue condition;
    parse_condition(c, condition);
    // A false condition jumps past the statements to the label placed later as skip.
    std::int32_t skip = emit_context_jump(c, OP_JF, NEW_LABEL, true);
    parse_statements(c);
    bool elseIf = c.lex.current.code == TK_ELSEIF;
    // elseif is only looked at here and consumed in its branch, while test_next consumes else;
    // each elseif level adds its own jump to its end label, placed after the nested chain.
    if (elseIf || test_next(c, TK_ELSE)) {
        std::int32_t end = emit_context_jump(c, OP_JMP, NEW_LABEL, true);
        place_here(c, skip);
        if (elseIf) {
            next_token(c.lex);
            parse_if_rest(c);
        } else {
            parse_statements(c);
        }
        place_here(c, end);
    } else {
        place_here(c, skip);
    }
}

// for_step: v = v + step (or - step, INC, DEC), stored as an assignment stores it
void emit_for_step(Compiler& c, const Symbol& variable, bool down, bool hasStep, std::int32_t stepSlot) {
    // For a reference variable its slot (the address) is pushed first, so the final store writes
    // through it.
    if (variable.type & TYPE_REFERENCE) {
        emit_load_slot(c.code, variable.global, variable.offset);
        emit_push(c.code);
    }
    emit_load_variable(c.code, variable.global, variable.offset, variable.type & TYPE_ADDRESS);
    if (hasStep) {
        emit_push(c.code);
        emit_load_slot(c.code, false, stepSlot);
        emit_opcode(c.code, down ? OP_SUB : OP_ADD);
    } else {
        emit_opcode(c.code, down ? OP_DEC : OP_INC);
    }
    emit_store_variable(c.code, variable.global, variable.offset, variable.type & TYPE_REFERENCE);
}

// Reports a value of another class than the case selector.
void check_selector_class(Compiler& c, const ExprValue& selector, const ExprValue& value) {
    // A type of 0 on either side skips the check.
    if (selector.type != 0 && value.type != 0 && type_class(selector.type) != type_class(value.type))
        report_here(c.session, Msg::TYPE_MISMATCH);
}

// when_value: expression ['..' expression], tested against the selector kept on the stack
std::int32_t parse_when_value(Compiler& c, const ExprValue& selector, std::int32_t body) {
    // The selector stays on the stack across tests; each value begins by peeking at it.
    emit_opcode(c.code, OP_PEEK);
    next_token(c.lex);
    ExprValue value;
    parse_expression(c, value);
    check_selector_class(c, selector, value);
    if (!test_next(c, TK_DOTDOT)) {
        emit_item_equality(c, selector, value);
        // With no comma after it, a failed test jumps to a new label returned as the open one;
        // before a comma, NOT turns the jump into one to the body on a match, and 0 means nothing
        // is left open.
        if (c.lex.current.code != TK_COMMA) return emit_context_jump(c, OP_JF, NEW_LABEL, true);
        emit_opcode(c.code, OP_NOT);
        emit_context_jump(c, OP_JF, body, true);
        return 0;
    }
    // selector < low, negated, jumps to the range label when the selector lies below the range.
    // Example: when 3..5 with selector 7 passes this test.
    emit_comparison(c, TK_LT, selector, value);
    emit_opcode(c.code, OP_NOT);
    std::int32_t range = emit_context_jump(c, OP_JF, NEW_LABEL, true);
    emit_opcode(c.code, OP_PEEK);
    ExprValue high;
    parse_expression(c, high);
    check_selector_class(c, selector, high);
    emit_opcode(c.code, OP_SWAP);
    // After SWAP the selector is the right operand, so a value of its type and length, starting
    // here, stands for it in the comparison.
    ExprValue swapped{c.code.size, selector.type, false, false, selector.length, 0, {}};
    emit_comparison(c, TK_LT, high, swapped);
    // Before a comma, selector not above high jumps to the body; otherwise NOT makes high <
    // selector jump to range, so 7 against 3..5 skips the body.
    if (c.lex.current.code == TK_COMMA) {
        emit_context_jump(c, OP_JF, body, true);
    } else {
        emit_opcode(c.code, OP_NOT);
        emit_context_jump(c, OP_JF, range, true);
    }
    return range;
}

// when_clause: when value {',' value} statements
void parse_when(Compiler& c, const ExprValue& selector, std::int32_t end) {
    debug_line_here(c);
    // Each value places the label left open by the previous one, so its failure falls through to
    // the next test; the body's POP drops the selector only on the matching path.
    std::int32_t body = new_label(c);
    std::int32_t open = 0;
    do {
        if (open != 0) place_here(c, open);
        open = parse_when_value(c, selector, body);
    } while (c.lex.current.code == TK_COMMA);
    place_here(c, body);
    emit_opcode(c.code, OP_POP);
    parse_statements(c);
    if (open == 0) return;
    emit_context_jump(c, OP_JMP, end, true);
    place_here(c, open);
}

}  // namespace

void parse_if(Compiler& c) {
    next_token(c.lex);
    parse_if_rest(c);
    expect_keyword(c, TK_ENDIF);
}

void parse_while(Compiler& c) {
    // The top is marked before the condition, so continue (through the marker) re-tests it.
    int top = mark_loop_top(c, OP_JMP);
    LoopContext outer = enter_loop(c, 0, top);
    next_token(c.lex);
    ExprValue condition;
    parse_condition(c, condition);
    std::int32_t exit = emit_context_jump(c, OP_JF, NEW_LABEL, true);
    parse_statements(c);
    expect_keyword(c, TK_ENDWHILE);
    emit_context_jump(c, OP_JMP, loop_top(c, top), true);
    place_here(c, exit);
    leave_loop(c, outer);
}

void parse_repeat(Compiler& c) {
    // continue goes to the test label before until; JF loops back while the condition is false.
    int top = mark_loop_top(c, OP_JF);
    std::int32_t test = new_label(c);
    LoopContext outer = enter_loop(c, test, -1);
    next_token(c.lex);
    parse_statements(c);
    place_here(c, test);
    debug_line_here(c);
    expect_keyword(c, TK_UNTIL);
    ExprValue condition;
    parse_condition(c, condition);
    emit_context_jump(c, OP_JF, loop_top(c, top), true);
    leave_loop(c, outer);
}

void parse_loop(Compiler& c) {
    // exitMark is cleared so only a break inside this body counts, and restored afterwards so it
    // does not leak to an enclosing loop.
    bool outerExit = c.parse.exitMark;
    c.parse.exitMark = false;
    int top = mark_loop_top(c, OP_JMP);
    LoopContext outer = enter_loop(c, 0, top);
    const SourcePlace keyword = token_place(c.lex);
    next_token(c.lex);
    parse_statements(c);
    if (!c.parse.exitMark) report_at(c.session, Msg::INFINITE_LOOP, keyword);
    debug_line_here(c);
    expect_keyword(c, TK_ENDLOOP);
    emit_context_jump(c, OP_JMP, loop_top(c, top), true);
    leave_loop(c, outer);
    c.parse.exitMark = outerExit;
}

void parse_for(Compiler& c) {
    next_token(c.lex);
    Symbol standIn;
    Symbol& variable = loop_variable(c, standIn);
    parse_assignment(c, variable, true);
    variable.flags |= SF_USED;
    // A missing word gives -1, which is nonzero and so compiles as downto.
    bool down = expect_word(c, {"to", "downto"}, "'to' or 'downto'") != 0;
    std::int32_t savedBase = 0, stepBase = 0, stepSlot = 0;
    // The limit, and the step below, are evaluated once into temporaries.
    std::int32_t limitSlot = reserve_temp_slot(c, savedBase);
    ExprValue limit;
    parse_numeric_expression(c, limit);
    store_slot(c, limitSlot);
    bool hasStep = c.lex.current.code == TK_BY;
    if (hasStep) {
        const SourcePlace by = token_place(c.lex);
        next_token(c.lex);
        ExprValue step;
        parse_numeric_expression(c, step);
        // Example: a constant step of 0, or downto with step -1, which is subtracted and so raises
        // the variable, is reported.
        if (step.constant && (step.value == 0 || (down && step.value < 0)))
            report_at(c.session, Msg::INFINITE_LOOP_BY, by);
        stepSlot = reserve_temp_slot(c, stepBase);
        store_slot(c, stepSlot);
    }
    emit_load_variable(c.code, variable.global, variable.offset, variable.type & TYPE_ADDRESS);
    // The top is marked after the first load, so each pass tests the value in the accumulator;
    // without SWAP for downto, the exit is taken once the variable falls below the limit, and with
    // it, for to, once it exceeds it.
    int top = mark_loop_top(c, OP_JMP);
    emit_push(c.code);
    emit_load_slot(c.code, false, limitSlot);
    if (!down) emit_opcode(c.code, OP_SWAP);
    emit_opcode(c.code, OP_ILT);
    std::int32_t exit = emit_context_jump(c, OP_JT, NEW_LABEL, true);
    std::int32_t next = new_label(c);
    // continue goes to next, which runs the step before jumping back.
    LoopContext outer = enter_loop(c, next, -1);
    parse_statements(c);
    expect_keyword(c, TK_ENDFOR);
    place_here(c, next);
    emit_for_step(c, variable, down, hasStep, stepSlot);
    emit_context_jump(c, OP_JMP, loop_top(c, top), true);
    place_here(c, exit);
    leave_loop(c, outer);
    // Releases the limit and step slots.
    restore_temp_base(c, savedBase);
}

void parse_do(Compiler& c) {
    next_token(c.lex);
    std::int32_t savedBase = 0;
    std::int32_t counter = reserve_temp_slot(c, savedBase);
    ExprValue count;
    parse_numeric_expression(c, count);
    store_slot(c, counter);
    expect_word(c, {"times"}, "'times'");
    std::int32_t exit = 0;
    // The entry test (skip unless 0 < count) is emitted only when the count is not a positive
    // constant.
    if (!count.constant || count.value <= 0) {
        emit_push(c.code);
        emit_opcode(c.code, OP_LDZERO);
        emit_opcode(c.code, OP_SWAP);
        emit_opcode(c.code, OP_ILT);
        exit = emit_context_jump(c, OP_JF, NEW_LABEL, true);
    }
    // Example: do 3 times: the counter goes 3, 2, 1, 0 after each pass and JT stops at 0.
    int top = mark_loop_top(c, OP_JT);
    std::int32_t next = new_label(c);
    LoopContext outer = enter_loop(c, next, -1);
    parse_statements(c);
    expect_keyword(c, TK_ENDDO);
    place_here(c, next);
    emit_load_slot(c.code, false, counter);
    emit_opcode(c.code, OP_DEC);
    store_slot(c, counter);
    emit_context_jump(c, OP_JT, loop_top(c, top), true);
    if (exit != 0) place_here(c, exit);
    leave_loop(c, outer);
    restore_temp_base(c, savedBase);
}

void parse_case(Compiler& c) {
    next_token(c.lex);
    ExprValue selector;
    parse_expression(c, selector);
    normalize_boolean(c, selector);
    std::int32_t savedBase = raise_temp_base(c);
    emit_push(c.code);
    std::int32_t end = new_label(c);
    while (c.lex.current.code == TK_WHEN) parse_when(c, selector, end);
    // Reached when no when matched: the selector is dropped before otherwise runs.
    emit_opcode(c.code, OP_POP);
    if (c.lex.current.code == TK_OTHERWISE) {
        debug_line_here(c);
        next_token(c.lex);
        parse_statements(c);
    }
    expect_keyword(c, TK_ENDCASE);
    place_here(c, end);
    restore_temp_base(c, savedBase);
}

// A breakLabel of 0 means no enclosing loop; exitMark tells an enclosing loop statement that it
// can end.
void parse_break(Compiler& c) {
    debug_line_here(c);
    if (c.parse.block.loop.breakLabel == 0) report_here(c.session, Msg::BREAK_OUTSIDE_LOOP);
    else emit_context_jump(c, OP_JMP, c.parse.block.loop.breakLabel, true);
    next_token(c.lex);
    c.parse.exitMark = true;
    debug_line_here(c);
}

void parse_continue(Compiler& c) {
    // The marker (while, loop) is preferred over the label (repeat, for, do); neither gives the
    // same message as break.
    const LoopContext& loop = c.parse.block.loop;
    if (loop.continueMarker >= 0) emit_context_jump(c, OP_JMP, loop_top(c, loop.continueMarker), true);
    else if (loop.continueLabel != 0) emit_context_jump(c, OP_JMP, loop.continueLabel, true);
    else report_here(c.session, Msg::BREAK_OUTSIDE_LOOP);
    next_token(c.lex);
}
