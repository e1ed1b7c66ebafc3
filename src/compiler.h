// The run: every piece of compiler state, grouped by subsystem and passed by reference.
#pragma once
#include <vector>

#include "base/state.h"
#include "codegen/state.h"
#include "defs/state.h"
#include "frontend/state.h"
#include "output/state.h"
#include "parser/state.h"
#include "symbols/state.h"

// The run modes that the command line selects.
enum RunMode {
    MODE_INTERACTIVE = 0,
    MODE_COMPILE = 1,
    MODE_MULTIPLE = 2,
    MODE_SHOW_DEFINES = 3,
    MODE_USAGE = 201,
};

struct Compiler {
    Session session;
    Lexer lex{session};
    SymbolTables syms{session};
    CodeBuffer code{session};
    ParseState parse;
    TextLines text;
    ConfigState config;
    KeyState keys;
    MenuState menus;
};
