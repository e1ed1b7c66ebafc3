/*
 * Recognizes the tokens that can begin a menu or help option, and passes over a rejected option's
 * value up to the end of its source line.
 */
#include "defs/options.h"

#include "frontend/lexer.h"
#include "frontend/state.h"
#include "symbols/token_codes.h"

bool begins_option(int code) { return code == TK_IDENT || code == TK_KEYDEF || code == TK_PROC; }

void skip_option_value(Lexer& lex) {
    if (lex.current.code != TK_ASSIGN) return;
    // The skip stops at the first token from another line or file, or at an end or EOF token.
    const int file = lex.current.file, line = lex.current.line;
    next_token(lex);
    while (lex.current.file == file && lex.current.line == line && lex.current.code != TK_END &&
           lex.current.code != TK_EOF)
        next_token(lex);
}
