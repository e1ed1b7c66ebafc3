#include <iterator>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "base/chars.h"
#include "frontend/lexer.h"
#include "parser/calls.h"
#include "parser/expressions.h"
#include "parser/names.h"
#include "parser/parser.h"
#include "symbols/builtins.h"
#include "symbols/symbols.h"

namespace {

// The capacity of the zero-terminated copy that the cstrval passing kind makes.
constexpr std::int32_t TERMINATED_COPY_CAPACITY = 255;
// What SubStr takes for a length left out: the rest of the string.
constexpr std::int32_t SUBSTR_DEFAULT_LENGTH = 255;
// The capacity assumed for a string whose slot holds its address but no length of its own.
constexpr std::int32_t REFERENCE_CAPACITY = 255;
// The passing kind without its two flags; with PM_TEMP the low byte is the temporary's capacity.
constexpr int PASSING_KIND_MASK = ~(PM_TEMP | PM_EMPTY);
constexpr int TEMP_CAPACITY_MASK = 0xFF;
// An offset that LDLITINT carries as a signed 16-bit operand.
constexpr std::int32_t LITINT_MIN = -32768;
constexpr std::int32_t LITINT_MAX = 32767;

// How a passing kind pushes the value in the accumulator.
struct PassingForm {
    int kind;
    bool valid;  // kinds without a row of their own are a syntax error
    bool textAddress;  // INC INC first: the address of the text after the 16-bit length
    int push;  // the push opcode (OP_PUSH merges with a load of 0 or 1), 0 for none
    bool terminatedCopy;  // instead of a push, a zero-terminated copy in a temporary (PUSHCSTR)
    int lengthPush;  // then the variable's maximum length and this push, 0 for none
};

// The passing kinds by number.
constexpr PassingForm PASSING_FORMS[] = {
    {0, false, false, 0, false, 0},
    {PK_VALUE, true, false, 0, false, 0},
    {PK_BYTE, true, false, OP_PUSHBYTE, false, 0},
    {PK_WORD, true, false, OP_PUSHINT, false, 0},
    {PK_LONG, true, false, OP_PUSHLONG, false, 0},
    {PK_STRVAL, true, false, OP_PUSHSTR, false, 0},
    {PK_CSTRVAL, true, false, 0, true, 0},
    {PK_INT, true, false, OP_PUSH, false, 0},
    {PK_PUSH, true, false, OP_PUSH, false, 0},
    {9, false, false, 0, false, 0},
    {10, false, false, 0, false, 0},
    {PK_STRPTR, true, true, OP_PUSHLONG, false, 0},
    {PK_STRREF, true, false, OP_PUSHLONG, false, OP_PUSHINT},
    {PK_STRPTRREF, true, true, OP_PUSHLONG, false, OP_PUSHINT},
    {PK_VAR_INT, true, false, OP_PUSH, false, 0},
    {PK_STRING, true, false, OP_PUSH, false, 0},
    {PK_VAR_STRING, true, false, OP_PUSH, false, OP_PUSH},
};

// Whether every row sits at the index of its kind.
constexpr bool passing_forms_in_order() {
    for (std::size_t i = 0; i < std::size(PASSING_FORMS); ++i)
        if (PASSING_FORMS[i].kind != static_cast<int>(i)) return false;
    return true;
}
static_assert(passing_forms_in_order() && PASSING_FORMS[PK_STRREF].lengthPush == OP_PUSHINT &&
              PASSING_FORMS[PK_CSTRVAL].terminatedCopy && PASSING_FORMS[PK_STRPTR].textAddress);

// An argument that names a definition or a menu.
struct DefinitionArgument {
    int type;
    int kind;  // the symbol kind it must name
    const char* description;  // the text of "'%s' type expected"
    const char* offsetName;  // the name in the message about an offset beyond 16 bits, null when not checked
    bool parameterForm;  // a definition parameter of the enclosing procedure (type bit 0x400) may stand for it
};

// Every argument type that names a definition or a menu.
constexpr DefinitionArgument DEFINITION_ARGUMENTS[] = {
    {T_KEYDEF_PTR, SYM_KEYDEF, "KeyDef", "keydef ptr", true},
    {T_CMDMAP_PTR, SYM_CMDMAP, "CmdMap", "cmdmap ptr", true},
    {T_MENU_PTR, SYM_MENU, "Menu", nullptr, false},
    {T_DATADEF_PTR, SYM_DATADEF, "Data", nullptr, true},
    {T_HELPDEF_PTR, SYM_HELPDEF, "Help", "helpdef ptr", true},
};

// One argument while it is compiled: its parameter entry, the variable it names, whether it was left out.
struct Argument {
    int type;
    int passing;
    const Symbol* variable = nullptr;
    bool defaulted = false;
};

// The row of a definition argument type, or null.
const DefinitionArgument* definition_argument(int type) {
    for (const DefinitionArgument& row : DEFINITION_ARGUMENTS)
        if (type == row.type || (row.parameterForm && type == (row.type | T_DEFINITION_PARAM))) return &row;
    return nullptr;
}

// Loads the value of an argument left out at the end of the list.
void load_default(Compiler& c, const Argument& arg, std::string_view command) {
    if ((arg.type & TYPE_PROCREF) || (arg.passing & PM_EMPTY)) emit_load_int(c.code, -1);
    else if (arg.type & TYPE_NUMERIC) emit_load_int(c.code, equal_nocase(command, "SubStr") ? SUBSTR_DEFAULT_LENGTH : 0);
    else if ((arg.type & TYPE_STRING_CLASS) && (arg.type & TYPE_REFERENCE)) emit_load_int(c.code, 0);
    else emit_load_string(c.code, "", in_code(c));
}

// Loads the address of a variable: the slot's content when the slot holds the address, else the slot's own.
void load_variable_address(Compiler& c, const Symbol& variable) {
    if ((variable.type & TYPE_ADDRESS) && !(variable.type & TYPE_ARRAY)) emit_load_slot(c.code, variable.global, variable.offset);
    else emit_address_of(c.code, variable.global, variable.offset);
}

// Loads the maximum length of a string variable: a `var string` parameter's length slot, else a literal.
void load_maximum_length(Compiler& c, const Symbol& variable) {
    if (variable.type & TYPE_REFERENCE) emit_load_slot(c.code, variable.global, variable.offset - VAR_STRING_LENGTH_SLOT);
    else emit_load_int(c.code, (variable.type & TYPE_ADDRESS) ? REFERENCE_CAPACITY : variable.size);
}

// Marks an integer variable as given a value by the command it is passed to.
void mark_assigned(Symbol& variable) {
    if (is_numeric(variable.type)) variable.flags |= SF_INIT | SF_DEFINED | SF_ASSIGNED;
}

// Pushes a copy of the string in a new temporary: its ADDRLOCAL becomes the push opcode, the capacity follows.
void push_through_temp(Compiler& c, int op, std::int32_t capacity) {
    std::int32_t at = c.code.size;
    alloc_temp(c, capacity);
    patch_byte(c.code, at, op);
    emit_byte(c.code, capacity);
}

// Pushes an opcode that may be a plain PUSH, merged with a load of 0 or 1 just before.
void emit_push_opcode(Compiler& c, int op) {
    if (op == OP_PUSH) emit_push(c.code);
    else emit_opcode(c.code, op);
}

// Pushes an argument by its passing kind.
void push_argument(Compiler& c, const Argument& arg) {
    if (arg.passing & PM_TEMP) {
        push_through_temp(c, OP_PUSHSTRN, arg.passing & TEMP_CAPACITY_MASK);
        return;
    }
    int kind = arg.passing & PASSING_KIND_MASK;
    if (kind < 0 || kind >= static_cast<int>(std::size(PASSING_FORMS)) || !PASSING_FORMS[kind].valid) {
        report_syntax_error(c.lex);
        return;
    }
    const PassingForm& form = PASSING_FORMS[kind];
    if (form.textAddress) emit_opcode(c.code, OP_INC), emit_opcode(c.code, OP_INC);
    if (form.terminatedCopy) push_through_temp(c, OP_PUSHCSTR, TERMINATED_COPY_CAPACITY);
    else if (form.push) emit_push_opcode(c, form.push);
    if (!form.lengthPush) return;
    if (!arg.defaulted && arg.variable) load_maximum_length(c, *arg.variable);
    emit_push_opcode(c, form.lengthPush);
}

// reference: name, its code offset loaded through the program table (347 where far offsets are checked)
void compile_reference(Compiler& c, Symbol& target, const char* offsetName) {
    const SourcePlace name = token_place(c.lex);
    std::int32_t operand = 0;
    if (code_room(c.code, 3)) {
        emit_opcode(c.code, OP_LDLITINT);
        operand = emit_routine_reference(c, target);
    }
    if (offsetName && (operand < LITINT_MIN || operand > LITINT_MAX))
        report_here(c.session, Msg::LDLITINT_OFFSET, {source_name(c.session, name.file), name.line, name.column, offsetName, operand});
    next_token(c.lex);
}

// procedure_argument: name of a procedure
void compile_procedure_argument(Compiler& c) {
    if (Symbol* procedure = expect_typed_symbol(c, SYM_PROC, "Proc")) compile_reference(c, *procedure, nullptr);
}

// definition_argument: name of a definition or menu, or a definition parameter of the enclosing procedure
void compile_definition_argument(Compiler& c, const DefinitionArgument& row) {
    Symbol* symbol = expect_typed_symbol(c, row.kind, row.description);
    if (!symbol) return;
    if (!(symbol->type & T_DEFINITION_PARAM)) {
        compile_reference(c, *symbol, row.offsetName);
        return;
    }
    emit_load_slot(c.code, symbol->global, symbol->offset);
    next_token(c.lex);
}

// menu_or_integer_argument: name of a menu, or an integer variable whose value is passed as a long
void compile_menu_or_integer_argument(Compiler& c, Argument& arg) {
    Symbol* symbol = c.lex.current.code == TK_IDENT ? sym_lookup(c.syms, current_name(c.lex)) : nullptr;
    if (symbol && symbol->kind == SYM_MENU) {
        compile_reference(c, *symbol, "menu integer ptr");
        return;
    }
    if (Symbol* variable = expect_integer_variable(c)) emit_load_variable(c.code, variable->global, variable->offset, variable->type & TYPE_ADDRESS);
    arg.passing = PK_LONG;
}

// register_argument: name of a register record, passed by its address (the command fills it)
void compile_register_argument(Compiler& c) {
    Symbol* symbol = c.lex.current.code == TK_IDENT ? sym_lookup(c.syms, current_name(c.lex)) : nullptr;
    if (!symbol || symbol->kind != SYM_DATA || symbol->type != T_REGISTER) {
        report_here(c.session, Msg::TYPE_EXPECTED, {"Register"});
        return;
    }
    symbol->flags |= SF_USED | SF_ASSIGNED;
    next_token(c.lex);
    emit_address_of(c.code, symbol->global, symbol->offset);
}

// variable_argument: name ['.' member] of an integer or string variable, passed by its address
void compile_variable_argument(Compiler& c, Argument& arg) {
    Symbol* symbol = c.lex.current.code == TK_IDENT ? sym_lookup_current(c, true) : nullptr;
    bool variable = symbol && symbol->kind == SYM_DATA && !(symbol->flags & SF_CONST);
    if (!variable || !(is_numeric(symbol->type) || is_stringish(symbol->type))) {
        report_expected(c, "variable");
        return;
    }
    next_token(c.lex);
    mark_assigned(*symbol);
    load_variable_address(c, *symbol);
    arg.variable = symbol;
}

// var_argument: an integer or string variable (by the class wanted), passed by its address
void compile_var_argument(Compiler& c, Argument& arg, bool integer) {
    Symbol* symbol = integer ? expect_integer_variable(c) : expect_string_variable(c);
    if (!symbol) return;
    mark_assigned(*symbol);
    load_variable_address(c, *symbol);
    arg.variable = symbol;
}

// argument: the value of one argument, compiled by its type code
void compile_argument_value(Compiler& c, Argument& arg) {
    ExprValue value;
    switch (arg.type) {
        case T_INT:
            parse_numeric_expression(c, value);
            normalize_boolean(c, value);
            break;
        case T_CHAR: parse_character_expression(c, value); break;
        case T_STRING: case T_STRPARAM: parse_string_expression(c, value); break;
        case T_PROCREF: compile_procedure_argument(c); break;
        case T_REGISTER: compile_register_argument(c); break;
        case T_VARIABLE: compile_variable_argument(c, arg); break;
        case T_VARINT: compile_var_argument(c, arg, true); break;
        case T_VARSTR: compile_var_argument(c, arg, false); break;
        case T_MENU_INT_PTR: compile_menu_or_integer_argument(c, arg); break;
        default:
            if (const DefinitionArgument* row = definition_argument(arg.type)) compile_definition_argument(c, *row);
            else report_syntax_error(c.lex);
    }
}

// Whether the argument at this place is left out inside the list ("," or the closing ")" of the last one).
bool left_empty(const Compiler& c, const Argument& arg, bool last) {
    int token = c.lex.current.code;
    return (arg.passing & PM_EMPTY) && (token == TK_COMMA || (last && token == TK_RPAREN));
}

}  // namespace

void compile_arguments(Compiler& c, std::span<const ParamEntry> params, int optional, std::string_view command) {
    int count = static_cast<int>(params.size());
    for (int j = 0; j < count; ++j) {
        Argument arg{params[static_cast<std::size_t>(j)].type, params[static_cast<std::size_t>(j)].passing};
        if (count - j <= optional && c.lex.current.code == TK_RPAREN) {
            load_default(c, arg, command);
            arg.defaulted = true;
        } else {
            if (j > 0) expect_punctuation(c, TK_COMMA);
            if (left_empty(c, arg, j == count - 1)) emit_load_int(c.code, -1);
            else compile_argument_value(c, arg);
        }
        push_argument(c, arg);
    }
}
