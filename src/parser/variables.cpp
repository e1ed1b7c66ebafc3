#include "parser/variables.h"

#include <algorithm>
#include <memory>

#include "base/diagnostics.h"
#include "codegen/code_map.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "parser/preprocessor.h"
#include "parser/expressions.h"
#include "parser/procedures.h"
#include "parser/statements.h"
#include "symbols/symbols.h"

namespace {

// The largest local data size of a block.
constexpr std::int32_t LOCAL_DATA_LIMIT = 32767;
// Above this many characters a global string initialiser is reported even without a written capacity.
constexpr std::size_t LONG_INITIALISER = 1024;
// The flags a variable gets once it has a value: SF_INIT, SF_DEFINED and SF_ASSIGNED.
constexpr int INITIALISED = SF_INIT | SF_DEFINED | SF_ASSIGNED;
// The flags of a constant: never reported unused.
constexpr int CONSTANT_FLAGS = SF_CONST | SF_USED | INITIALISED;
// The fields of a register record, in storage order.
constexpr const char* REGISTER_FIELDS[] = {"flags", "ax", "bx", "cx", "dx", "si", "di", "bp", "es", "ds"};

// Whether declarations go to the global table.
bool declaring_global(const Compiler& c) { return c.parse.context == CONTEXT_GLOBAL; }

// Declares the current name as a variable of a type (global or local by the context).
Symbol& declare_variable(Compiler& c, int type) {
    Symbol* symbol = sym_declare_current(c, declaring_global(c) ? DECLARE_GLOBAL : 0);
    symbol->kind = SYM_DATA;
    symbol->type = type;
    return *symbol;
}

// Emits zero bytes of global storage, reporting "Macro too long" when they do not fit.
void emit_zeros(Compiler& c, std::int64_t count) {
    if (count <= 0) return;
    if (count > CODE_CAPACITY || !code_room(c.code, static_cast<std::int32_t>(count))) {
        report_here(c.session, Msg::MACRO_TOO_LONG);
        return;
    }
    emit_bytes(c.code, std::string(static_cast<std::size_t>(count), '\0'));
}

// Gives a variable storage: bytes at the current code offset, or frame bytes below the locals.
void allocate(Compiler& c, Symbol& variable, std::int64_t bytes) {
    if (declaring_global(c)) {
        variable.offset = c.code.size;
        emit_zeros(c, bytes);
    } else {
        grow_local_data(c, static_cast<std::int32_t>(std::min<std::int64_t>(bytes, LOCAL_DATA_LIMIT + 1)));
        variable.offset = -c.parse.block.localSize;
    }
}

// Extends a global array's storage to cover a number of elements.
void cover_elements(Compiler& c, const Symbol& array, std::int32_t elements) {
    emit_zeros(c, array.offset + 4LL * elements - c.code.size);
}

// array_value: [constant_expression], written at an element index unless beyond a fixed count
void parse_array_value(Compiler& c, Symbol& array, std::int32_t index) {
    if (c.lex.current.code == TK_COMMA || c.lex.current.code == TK_RBRACKET) return;
    bool open = array.elementCount < 0;
    if (!open && index == array.elementCount) report_here(c.session, Msg::TOO_MANY_ELEMENTS);
    std::int32_t value = parse_constant_expression(c);
    if (!open && index >= array.elementCount) return;
    if (open) cover_elements(c, array, index + 1);
    patch_long(c.code, array.offset + 4 * index, value);
}

// array_initialiser: '=' '[' [array_value {',' array_value}] ']'
void parse_array_initialiser(Compiler& c, Symbol& array) {
    next_token(c.lex);
    expect_punctuation(c, TK_LBRACKET);
    std::int32_t index = 0;
    bool empty = c.lex.current.code == TK_RBRACKET;
    parse_array_value(c, array, index);
    while (c.lex.current.code == TK_COMMA) {
        if (++index == array.elementCount) report_here(c.session, Msg::TOO_MANY_ELEMENTS);
        next_token(c.lex);
        parse_array_value(c, array, index);
    }
    expect_punctuation(c, TK_RBRACKET);
    if (array.elementCount >= 0) return;
    array.elementCount = empty ? 0 : index + 1;
    if (empty) code_cut(c.code, array.offset);
    else cover_elements(c, array, array.elementCount);
}

// array_part: '[' [count] ']' ['=' array_initialiser] after an integer name (system sources)
void declare_array(Compiler& c, Symbol& array) {
    bool global = declaring_global(c);
    array.type = T_INTARRAY;
    next_token(c.lex);
    bool open = global && c.lex.current.code == TK_RBRACKET;
    std::int32_t count = -1;
    if (!open) {
        count = c.lex.current.code == TK_RBRACKET ? 0 : parse_constant_expression(c);
        if (count <= 0) report_syntax_error(c.lex), count = 1;
    }
    expect_punctuation(c, TK_RBRACKET);
    array.elementCount = count;
    if (count > 1 && global) cover_elements(c, array, count);
    else if (count > 1) allocate(c, array, 4LL * (count - 1));
    if (!global) return;
    if (c.lex.current.code == TK_ASSIGN) {
        parse_array_initialiser(c, array);
    } else if (count < 0) {
        report_here(c.session, Msg::CONSTANT_EXPRESSION_EXPECTED);
        array.elementCount = 0;
        code_cut(c.code, array.offset);
    }
    array.flags |= INITIALISED;
}

// integer_variable: name [array_part] ['=' value]
void declare_integer(Compiler& c) {
    Symbol& variable = declare_variable(c, T_INT);
    variable.size = 4;
    allocate(c, variable, 4);
    expect_identifier(c, "variable or constant");
    if (c.lex.systemMode && c.lex.current.code == TK_LBRACKET) {
        declare_array(c, variable);
    } else if (!declaring_global(c) && c.lex.current.code == TK_ASSIGN) {
        parse_assignment(c, variable, false);
        variable.flags &= ~SF_USED;
    } else if (declaring_global(c)) {
        if (test_next(c, TK_ASSIGN)) patch_long(c.code, variable.offset, parse_constant_expression(c));
        variable.flags |= INITIALISED;
    }
    if (c.parse.external) variable.flags |= SF_USED;
}

// local_string: '[' length ']' ['=' value] (the length is required)
void declare_local_string(Compiler& c, Symbol& variable) {
    std::int32_t capacity = 0;
    if (c.lex.current.code == TK_RBRACKET) report_here(c.session, Msg::LOCAL_STRING_LENGTH);
    else capacity = std::clamp(parse_string_length(c), 0, 255);
    variable.size = capacity;
    allocate(c, variable, capacity + 2);
    expect_punctuation(c, TK_RBRACKET);
    if (c.lex.current.code == TK_ASSIGN) {
        parse_assignment(c, variable, false);
        variable.flags &= ~SF_USED;
    } else {
        emit_op_word(c.code, OP_INITSTR, variable.offset);
    }
}

// global_string: '[' [length] ']' ['=' constant_string], stored as length, text and zero fill
void declare_global_string(Compiler& c, Symbol& variable) {
    variable.offset = c.code.size;
    std::int32_t capacity = -1;
    if (c.lex.current.code != TK_RBRACKET) capacity = std::clamp(parse_string_length(c), 0, 255);
    expect_punctuation(c, TK_RBRACKET);
    std::string text;
    bool initialised = test_next(c, TK_ASSIGN);
    const SourcePlace start = token_place(c.lex);
    if (initialised) parse_constant_string(c, text);
    else if (capacity < 0) report_here(c.session, Msg::CONSTANT_EXPRESSION_EXPECTED), capacity = 0;
    if (capacity < 0) {
        capacity = static_cast<std::int32_t>(text.size());
        if (text.size() > LONG_INITIALISER) report_at(c.session, Msg::STRING_TRUNCATED, start);
    } else if (text.size() > static_cast<std::size_t>(capacity)) {
        report_at(c.session, Msg::STRING_TRUNCATED, start);
        text.resize(static_cast<std::size_t>(capacity));
    }
    code_cut(c.code, variable.offset);
    variable.size = capacity;
    if (!code_room(c.code, 2 + capacity)) return;
    emit_word(c.code, static_cast<std::int32_t>(text.size()));
    emit_bytes(c.code, text);
    emit_zeros(c, capacity - static_cast<std::int64_t>(text.size()));
    variable.flags |= INITIALISED;
}

// string_variable: name '[' (local_string | global_string)
void declare_string(Compiler& c) {
    release_statement_temps(c);
    Symbol& variable = declare_variable(c, T_STRING);
    expect_identifier(c, "variable");
    expect_punctuation(c, TK_LBRACKET);
    if (declaring_global(c)) declare_global_string(c, variable);
    else declare_local_string(c, variable);
    if (c.parse.external) variable.flags |= SF_USED;
}

// constant_value: one-character string | constant_expression
std::int32_t parse_constant_value(Compiler& c) {
    if (c.lex.current.code != TK_STRING_LIT || c.lex.current.text.size() != 1) return parse_constant_expression(c);
    std::int32_t value = static_cast<unsigned char>(c.lex.current.text[0]);
    next_token(c.lex);
    return value;
}

// The implicit value of a constant after one of this value: one more, wrapping in 32 bits as the editor's integers do.
std::int32_t next_implicit_value(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

// constant: name ['='] value, or name alone taking the implicit value; returns the value
std::int32_t declare_constant(Compiler& c, std::int32_t implicit, bool equalsWritten) {
    bool global = c.parse.context == CONTEXT_GLOBAL || c.parse.context == CONTEXT_KEYDEF;
    Symbol* constant = sym_declare_current(c, global ? DECLARE_GLOBAL : 0);
    constant->kind = SYM_DATA;
    constant->type = T_INT;
    constant->flags = CONSTANT_FLAGS;
    expect_identifier(c, "variable or constant");
    std::int32_t value = implicit;
    if (!equalsWritten || test_next(c, TK_ASSIGN)) value = parse_constant_value(c);
    constant->value = value;
    return value;
}

}  // namespace

void grow_local_data(Compiler& c, std::int32_t bytes) {
    if (c.parse.block.localSize + static_cast<std::int64_t>(bytes) > LOCAL_DATA_LIMIT) report_here(c.session, Msg::LOCAL_DATA_TOO_LARGE);
    c.parse.block.localSize += bytes;
}

void declare_integers(Compiler& c, bool procAllowed) {
    next_token(c.lex);
    if (procAllowed && c.lex.current.code == TK_PROC) {
        parse_procedure(c, T_INT);
        return;
    }
    std::int32_t start = c.code.size;
    do declare_integer(c);
    while (test_next(c, TK_COMMA));
    if (declaring_global(c)) map_add(c.code, MAP_VARIABLE, c.code.size - start);
}

void declare_strings(Compiler& c, bool procAllowed) {
    next_token(c.lex);
    if (procAllowed && c.lex.current.code == TK_PROC) {
        parse_procedure(c, T_STRING);
        return;
    }
    std::int32_t start = c.code.size;
    do declare_string(c);
    while (test_next(c, TK_COMMA));
    if (declaring_global(c)) map_add(c.code, MAP_VARIABLE, c.code.size - start);
}

void declare_constants(Compiler& c) {
    next_token(c.lex);
    std::int32_t value = 0;
    do value = declare_constant(c, next_implicit_value(value), true);
    while (test_next(c, TK_COMMA));
}

void declare_constant_value(Compiler& c) { declare_constant(c, 1, false); }

void declare_register(Compiler& c) {
    next_token(c.lex);
    bool global = declaring_global(c);
    Symbol& record = declare_variable(c, T_REGISTER);
    record.size = 40;
    record.offset = global ? c.code.size : -(c.parse.block.localSize + 40);
    if (global) map_add(c.code, MAP_VARIABLE, 40);
    next_token(c.lex);
    record.members = std::make_unique<SymbolTable>();
    std::int32_t field = 0;
    // The fields count as declared at the token after the record's name: the debugger gives them its file.
    for (const char* fieldName : REGISTER_FIELDS) {
        Symbol* member = sym_declare(c.syms, fieldName, *record.members, global ? DECLARE_GLOBAL : 0, c.lex.current.place(), c.lex.systemMode);
        member->kind = SYM_DATA;
        member->type = T_INT;
        member->size = 4;
        member->flags = SF_USED | INITIALISED;
        member->parent = &record;
        allocate(c, *member, 4);
        member->offset = record.offset + 4 * field++;
    }
}

void declare_locals(Compiler& c) {
    for (;;) {
        switch (c.lex.current.code) {
            case TK_INTEGER: declare_integers(c, false); break;
            case TK_STRING: declare_strings(c, false); break;
            case TK_CONSTANT: declare_constants(c); break;
            case TK_REGISTER: declare_register(c); break;
            case TK_HASH: do_directive(c); break;
            default: return;
        }
    }
}
