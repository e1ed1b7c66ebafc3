// The control statements: conditionals, loops, selection, and the jumps out of loops.
#pragma once

struct Compiler;

// if_statement: if condition statements {elseif condition statements} [else statements] endif
void parse_if(Compiler& c);
// while_statement: while condition statements endwhile
void parse_while(Compiler& c);
// repeat_statement: repeat statements until condition
void parse_repeat(Compiler& c);
// loop_statement: loop statements endloop
void parse_loop(Compiler& c);
// for_statement: for variable '=' expression (to | downto) expression [by expression] statements endfor
void parse_for(Compiler& c);
// do_statement: do expression times statements enddo
void parse_do(Compiler& c);
// case_statement: case expression {when item {',' item} statements} [otherwise statements] endcase
void parse_case(Compiler& c);
// break_statement: break
void parse_break(Compiler& c);
// continue_statement: continue
void parse_continue(Compiler& c);
