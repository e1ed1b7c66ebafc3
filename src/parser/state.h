// The state records of the parser: the declaration context, the block context and what declarations share.
#pragma once
#include <cstdint>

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

// Where `break` and `continue` of the innermost loop go.
struct LoopContext {
    std::int32_t breakLabel = 0;  // label id of the loop's end, 0 outside every loop
    std::int32_t continueLabel = 0;  // label id of a forward continue target, 0 when none
    int continueMarker = -1;  // block-table entry of a backward continue target, -1 when none
};

// The block context: where the code block being compiled starts, what its frame and temporaries hold, and its
// innermost loop. Code blocks never nest (each is opened at declaration level), so there is one, reset when a block
// opens.
struct BlockState {
    std::int32_t start = 0;
    std::int32_t paramSize = 0;
    std::int32_t localSize = 0;
    std::int32_t tempBase = 0;
    std::int32_t tempSize = 0;
    std::int32_t tempHigh = 0;
    std::int32_t codeSize = 0;
    std::int32_t frameSize = 0;  // local data and temporaries, known once the block is closed
    int debugProcedure = 0;  // the debugger's number of the procedure whose body this is, 0 for other blocks
    std::int32_t tempLast = 0;  // frame offset of the latest temporary
    LoopContext loop;
};

// What the declaration parsers share across one compilation.
struct ParseState {
    bool external = false;  // a dll or binary block: headers only, external passing kinds
    bool cForm = true;  // the procedure being declared uses the C calling form
    bool codeBlockCompiled = false;  // any code block (procedure or key assignment) was opened
    bool keyAssignmentCompiled = false;
    int context = CONTEXT_GLOBAL;  // the declaration context, kept by the declaration parsers
    BlockState block;
    // A break, goto, halt or return was compiled: each of them sets it; `loop` clears it for its body, reads it and
    // restores the outer value.
    bool exitMark = false;
    // The capacity of the temporary holding the string value just compiled, 0 when none: a temporary's allocation and
    // a concatenation set it, each operand clears it, undoing a temporary restores it, and an expression and a
    // built-in call restore the outer value when they end.
    int inTemp = 0;
    // Off when the expression just compiled is an assignment, which a condition refuses: each expression start and
    // binary operator sets it, an assignment clears it; nothing restores it.
    bool comparisonMark = false;
    // On: jumps are emitted without NOT folding or redirection. An assignment, a return and the values of `iif` turn
    // it on and `iif`'s condition turns it off, each restoring it when it ends.
    bool plainJumps = false;
    int resultType = 0;  // result type of the procedure compiled last, for `return`
    std::int32_t largestFrame = 0;  // the largest frame of the blocks closed since a definition began
    int nesting = 0;  // operands and statement lists being compiled, one inside the other
};
