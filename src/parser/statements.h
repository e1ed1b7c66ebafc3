// Statements: assignments, labels, the control statements, goto/break/continue/return/halt and calls.
#pragma once

struct Compiler;
struct Symbol;

// statements: { statement } up to a token that ends the list in the current context (not consumed)
void parse_statements(Compiler& c);
// assignment: ['[' index (':' length | '..' end | ) ']'] '=' expression, stored into the target
void parse_assignment(Compiler& c, Symbol& target, bool indexAllowed);
// Whether the current token ends a statement list in the current declaration context.
bool ends_statement_list(const Compiler& c);
// Tells the debugger records that the code from here on comes from the current token's line ("-v").
void debug_line_here(Compiler& c);
