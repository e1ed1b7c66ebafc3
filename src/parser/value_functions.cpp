#include "parser/value_functions.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/scoped_value.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "parser/parser.h"
#include "symbols/keys.h"
#include "base/chars.h"
#include "parser/settings_access.h"
#include "parser/expressions.h"
#include "symbols/builtins.h"
#include "symbols/symbols.h"

namespace {

// The capacity of the temporaries that str and keyname leave their text in.
constexpr std::int32_t TEXT_CAPACITY = 255;
// The byte of a compiled menu record that holds its item count.
constexpr std::int32_t MENU_COUNT_BYTE = 3;
// The largest tab position of a tab set.
constexpr int LAST_TAB = 255;

// A backslash escape of a chrset text written with digits: its letter, digit count and radix.
struct DigitEscape {
    char letter;
    int digits;
    int radix;
};

// The escapes with digits.
constexpr DigitEscape DIGIT_ESCAPES[] = {{'d', 3, 10}, {'x', 2, 16}, {'o', 3, 8}};

// A backslash escape of a chrset text that names a control character.
struct ControlEscape {
    char letter;
    int value;
};

// The escapes of control characters.
constexpr ControlEscape CONTROL_ESCAPES[] = {{'a', 7}, {'b', 8}, {'t', 9}, {'n', 10}, {'v', 11}, {'f', 12}, {'r', 13}};

// The worth of a digit or letter in bases up to 36, or 36 for any other character.
int digit_worth(char ch) {
    int lower = to_lower(static_cast<unsigned char>(ch));
    if (lower >= '0' && lower <= '9') return lower - '0';
    if (lower >= 'a' && lower <= 'z') return lower - 'a' + 10;
    return 36;
}

// The value of an escape's digits, advancing past them; -1 when too few, not of its radix, or above 255.
int read_escape_digits(std::string_view text, std::size_t& at, const DigitEscape& escape) {
    if (text.size() - at < static_cast<std::size_t>(escape.digits)) return -1;
    int value = 0;
    for (int i = 0; i < escape.digits; ++i) {
        int worth = digit_worth(text[at++]);
        if (worth >= escape.radix) return -1;
        value = value * escape.radix + worth;
    }
    return value > 255 ? -1 : value;
}

// The character a backslash escape stands for, the position after the backslash; -1 when it is invalid.
int read_escape(std::string_view text, std::size_t& at) {
    if (at == text.size()) return -1;
    char letter = static_cast<char>(to_lower(static_cast<unsigned char>(text[at])));
    for (const DigitEscape& escape : DIGIT_ESCAPES)
        if (escape.letter == letter) return read_escape_digits(text, ++at, escape);
    int value = static_cast<unsigned char>(text[at++]);
    for (const ControlEscape& escape : CONTROL_ESCAPES)
        if (escape.letter == letter) value = escape.value;
    return value;
}

// set_character: character | '\' escape; -1 when the escape is invalid.
int read_set_character(std::string_view text, std::size_t& at) {
    char ch = text[at++];
    return ch == '\\' ? read_escape(text, at) : static_cast<unsigned char>(ch);
}

// Sets or clears the members from first to last.
void mark_members(std::string& set, int first, int last, bool member) {
    for (int i = first; i <= last; ++i) {
        auto bit = static_cast<char>(1 << (i % 8));
        char& byte = set[static_cast<std::size_t>(i / 8)];
        byte = static_cast<char>(member ? byte | bit : byte & ~bit);
    }
}

// Removes the code of a value together with the jumps inside it.
void drop_code(Compiler& c, const ExprValue& v) {
    fixup_disable(jump_table(c), v.start - 1, c.code.size + 1);
    code_cut(c.code, v.start);
}

// Makes a value an integer constant of a type, its code replaced by the constant's load.
void fold_integer(Compiler& c, ExprValue& v, std::int32_t value, int type) {
    drop_code(c, v);
    emit_load_int(c.code, value);
    v.type = type;
    v.constant = true;
    v.pending = false;
    v.value = value;
    v.length = 4;
    v.text.clear();
}

// Makes a value a string constant, its code replaced by the constant's load.
void fold_string(Compiler& c, ExprValue& v, const std::string& text) {
    drop_code(c, v);
    emit_load_string(c.code, text, in_code(c));
    v.type = T_STRING;
    v.constant = true;
    v.pending = false;
    v.text = text;
    v.length = static_cast<std::int32_t>(text.size());
}

// Makes a value a text constant as a literal would be: in a code block one character is a character constant.
void fold_literal(Compiler& c, ExprValue& v, const std::string& text) {
    if (!in_code(c) || text.size() != 1) {
        fold_string(c, v, text);
        return;
    }
    fold_integer(c, v, static_cast<unsigned char>(text[0]), T_CHAR);
    v.length = 1;
}

// Marks a value as computed at run time.
void set_run_time(ExprValue& v, int type, std::int32_t length) {
    v.type = type;
    v.constant = false;
    v.length = length;
}

// Emits the call of a built-in command with the code the command table gives its name.
void emit_builtin(Compiler& c, const char* name) { emit_code(c.code, builtin_lookup(name, c.lex.systemMode)->code); }

// string_class_expression: an expression of the string class (302 at its start otherwise); a character stays one.
void parse_string_class(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    parse_expression(c, v);
    if (v.type != 0 && !is_stringish(v.type)) report_at(c.session, Msg::TYPE_MISMATCH, start);
}

// abs_function: abs '(' numeric_expression ')'
void parse_abs(Compiler& c, ExprValue& v) {
    ExprValue number;
    parse_numeric_expression(c, number);
    if (number.constant) {
        auto magnitude = static_cast<std::uint32_t>(number.value);
        fold_integer(c, v, static_cast<std::int32_t>(number.value < 0 ? 0u - magnitude : magnitude), T_INT);
        return;
    }
    normalize_boolean(c, number);
    emit_opcode(c.code, OP_ABS);
    set_run_time(v, T_INT, 4);
}

// asc_function: asc '(' string_expression ')'
void parse_asc(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    ExprValue text;
    parse_string_class(c, text);
    if (text.constant && text.type == T_STRING && text.text.empty())
        report_at(c.session, Msg::SYNTAX_ERROR, start);
    to_character(c, text);
    v.type = T_INT;
    v.constant = text.constant;
    v.value = text.value;
    v.length = 4;
}

// chr_function: chr '(' numeric_expression ')'
void parse_chr(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    ExprValue code;
    parse_numeric_expression(c, code);
    if (code.constant && (code.value < 0 || code.value > 255))
        report_at(c.session, Msg::CONSTANT_OUT_OF_RANGE, start);
    normalize_boolean(c, code);
    v.type = T_CHAR;
    v.constant = code.constant;
    v.value = code.value;
    v.length = 1;
}

// length_function: length '(' string_expression ')'
void parse_length(Compiler& c, ExprValue& v) {
    ExprValue text;
    parse_string_class(c, text);
    if (text.type == T_CHAR) {
        fold_integer(c, v, 1, T_INT);
    } else if (text.constant) {
        fold_integer(c, v, static_cast<std::int32_t>(text.text.size()), T_INT);
    } else {
        emit_opcode(c.code, OP_STRLEN);
        set_run_time(v, T_INT, 4);
    }
}

// iif_value: expression, a character made a string and a pending boolean made 0 or 1
void parse_iif_value(Compiler& c, ExprValue& value) {
    parse_expression(c, value);
    to_string(c, value);
    normalize_boolean(c, value);
}

// iif_function: iif '(' condition ',' value ',' value ')'
void parse_iif(Compiler& c, ExprValue& v) {
    ExprValue condition, first, second;
    std::int32_t otherwise = 0;
    {
        ScopedValue folding(c.parse.plainJumps, false);
        parse_condition(c, condition);
        otherwise = emit_context_jump(c, OP_JF, NEW_LABEL, true);
    }
    ScopedValue plain(c.parse.plainJumps, true);
    expect_punctuation(c, TK_COMMA);
    parse_iif_value(c, first);
    std::int32_t end = emit_context_jump(c, OP_JMP, NEW_LABEL, false);
    fixup_place(jump_table(c), otherwise, c.code.size);
    expect_punctuation(c, TK_COMMA);
    const SourcePlace secondStart = token_place(c.lex);
    parse_iif_value(c, second);
    if (first.type != 0 && second.type != 0 && type_class(first.type) != type_class(second.type))
        report_at(c.session, Msg::TYPE_MISMATCH, secondStart);
    fixup_place(jump_table(c), end, c.code.size);
    c.code.lastOpcode = -1;
    int type = first.type != 0 ? first.type : second.type;
    set_run_time(v, type == T_BOOL && second.type == T_INT ? T_INT : type, std::max(first.length, second.length));
}

// max_function: (max | min) '(' numeric_expression ',' numeric_expression ')'
void parse_max_min(Compiler& c, ExprValue& v, Opcode op) {
    ExprValue first, second;
    parse_numeric_expression(c, first);
    normalize_boolean(c, first);
    emit_push(c.code);
    expect_punctuation(c, TK_COMMA);
    parse_numeric_expression(c, second);
    normalize_boolean(c, second);
    emit_opcode(c.code, op);
    set_run_time(v, T_INT, 4);
}

// str_base: [',' numeric_expression], 0 loaded when absent; returns the base if known here (absent: 10), else 0
std::int32_t parse_str_base(Compiler& c) {
    if (!test_next(c, TK_COMMA)) {
        emit_load_int(c.code, 0);
        return 10;
    }
    ExprValue base;
    parse_numeric_expression(c, base);
    normalize_boolean(c, base);
    return base.constant ? base.value : 0;
}

// str_function: str '(' numeric_expression str_base ')'
void parse_str(Compiler& c, ExprValue& v) {
    TempMark mark = alloc_temp(c, TEXT_CAPACITY);
    emit_push(c.code);
    ExprValue number;
    parse_numeric_expression(c, number);
    normalize_boolean(c, number);
    emit_opcode(c.code, OP_PUSHLONG);
    std::int32_t base = parse_str_base(c);
    emit_opcode(c.code, OP_PUSHINT);
    emit_builtin(c, "Str");
    set_run_time(v, T_STRING, TEXT_CAPACITY);
    if (!c.lex.systemMode || !number.constant || base < 2 || base > 36) return;
    undo_temp(c, mark);
    fold_string(c, v, number_text(number.value, base));
}

// Whether a symbol is a menu whose record has been compiled.
bool menu_compiled(const Compiler& c, const Symbol& menu) {
    return menu.kind == SYM_MENU && menu.offset >= 0 && menu.offset + MENU_COUNT_BYTE < c.code.size;
}

// The size of a variable: declared string length, array element count, or a `var string`'s loaded maximum.
void data_size(Compiler& c, ExprValue& v, const Symbol& data, const Token& name) {
    if (data.type == T_VARSTR) {
        emit_load_slot(c.code, false, data.offset - VAR_STRING_LENGTH_SLOT);
        set_run_time(v, T_INT, 4);
    } else if (data.type == T_STRING && !(data.flags & SF_CONST)) {
        fold_integer(c, v, data.size, T_INT);
    } else if (is_numeric(data.type) && (data.type & TYPE_ARRAY)) {
        fold_integer(c, v, data.elementCount, T_INT);
    } else {
        report_at(c.session, Msg::SIZE_NOT_KNOWN, name.place(), {sym_qualified_name(data)});
        fold_integer(c, v, 0, T_INT);
    }
}

// sizeof_function: sizeof '(' (variable | menu) ')'
void parse_sizeof(Compiler& c, ExprValue& v) {
    Token name = c.lex.current;
    Symbol* symbol = name.code == TK_IDENT ? sym_lookup_unmarked(c.syms, name.text.view()) : nullptr;
    bool sized = symbol ? symbol->kind == SYM_DATA || symbol->kind == SYM_MENU : name.code == TK_IDENT;
    if (!sized) report_expected(c, "Variable or Menu identifier");
    next_token(c.lex);
    if (symbol && symbol->kind == SYM_DATA) {
        data_size(c, v, *symbol, name);
    } else if (symbol && menu_compiled(c, *symbol)) {
        fold_integer(c, v, c.code.bytes[static_cast<std::size_t>(symbol->offset + MENU_COUNT_BYTE)], T_INT);
    } else {
        report_at(c.session, Msg::NOT_YET_DECLARED, name.place(), {symbol ? symbol->name : name.text.str()});
        fold_integer(c, v, 0, T_INT);
    }
}

// keyname_function: keyname '(' numeric_expression ')'
void parse_keyname(Compiler& c, ExprValue& v) {
    ExprValue key;
    parse_numeric_expression(c, key);
    if (key.constant) {
        fold_literal(c, v, keyname_text(key.value));
        return;
    }
    normalize_boolean(c, key);
    emit_opcode(c.code, OP_PUSHINT);
    alloc_temp(c, TEXT_CAPACITY);
    emit_push(c.code);
    emit_builtin(c, "KeyName");
    set_run_time(v, T_STRING, TEXT_CAPACITY);
}

// color_function: color '(' [blink | intense] [bright] colour [on colour] ')'
void parse_color(Compiler& c, ExprValue& v) { fold_integer(c, v, read_color_attribute(c), T_INT); }

// chrset_function: chrset '(' string_expression ')'
void parse_chrset(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    ExprValue text;
    parse_string_expression(c, text);
    if (!text.constant) {
        emit_push(c.code);
        alloc_temp(c, static_cast<std::int32_t>(SET_SIZE));
        emit_opcode(c.code, OP_SWAP);
        emit_opcode(c.code, OP_PUSHSTR);
        emit_builtin(c, "ChrSet");
        set_run_time(v, T_STRING, static_cast<std::int32_t>(SET_SIZE));
        return;
    }
    std::string set;
    if (!character_set(text.text, set)) report_at(c.session, Msg::INVALID_CHARSET, start);
    fold_string(c, v, set);
}

// tabset_function: tabset '(' constant_string ')'
void parse_tabset(Compiler& c, ExprValue& v) {
    const SourcePlace start = token_place(c.lex);
    ExprValue text;
    parse_string_expression(c, text);
    std::string set(SET_SIZE, '\0');
    if (!text.constant) report_at(c.session, Msg::CONSTANT_STRING_REQUIRED, start);
    else if (!tab_set(text.text, set)) report_at(c.session, Msg::INVALID_TABSET, start);
    fold_string(c, v, set);
}

// config_index_function: (cfgint | cfgstr) '(' configuration_variable ')'
void parse_config_index(Compiler& c, ExprValue& v, bool stringNumber) {
    fold_integer(c, v, config_index_of(c, stringNumber), T_INT);
}

}  // namespace

void parse_value_function(Compiler& c, ExprValue& v) {
    int keyword = c.lex.current.code;
    next_token(c.lex);
    expect_punctuation(c, TK_LPAREN);
    switch (keyword) {
        case TK_ABS: parse_abs(c, v); break;
        case TK_ASC: parse_asc(c, v); break;
        case TK_CHR: parse_chr(c, v); break;
        case TK_LENGTH: parse_length(c, v); break;
        case TK_IIF: parse_iif(c, v); break;
        case TK_MAX: parse_max_min(c, v, OP_MAX); break;
        case TK_MIN: parse_max_min(c, v, OP_MIN); break;
        case TK_STR: parse_str(c, v); break;
        case TK_SIZEOF: parse_sizeof(c, v); break;
        case TK_KEYNAME: parse_keyname(c, v); break;
        case TK_COLOR: parse_color(c, v); break;
        case TK_CHRSET: parse_chrset(c, v); break;
        case TK_TABSET: parse_tabset(c, v); break;
        case TK_CFGINT: parse_config_index(c, v, false); break;
        case TK_CFGSTR: parse_config_index(c, v, true); break;
        default: report_internal(c.session, "Unknown value function");
    }
    expect_punctuation(c, TK_RPAREN);
}

void parse_iif_statement(Compiler& c) {
    ExprValue unused;
    parse_expression(c, unused);
}

bool character_set(std::string_view text, std::string& set) {
    bool clearing = !text.empty() && text[0] == '~';
    set.assign(SET_SIZE, clearing ? '\xFF' : '\0');
    for (std::size_t at = clearing ? 1 : 0; at < text.size();) {
        int first = read_set_character(text, at);
        int last = first;
        if (first >= 0 && text.size() - at >= 2 && text[at] == '-') last = read_set_character(text, ++at);
        if (first < 0 || last < first) return false;
        mark_members(set, first, last, !clearing);
    }
    return true;
}

bool tab_set(std::string_view text, std::string& set) {
    set.assign(SET_SIZE, '\0');
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        int position = 0;
        std::size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && position <= LAST_TAB)
            position = position * 10 + (text[at++] - '0');
        bool separated = at == text.size() || text[at] == ' ';
        if (at == digits || !separated || position < 1 || position > LAST_TAB) return false;
        mark_members(set, position, position, true);
    }
    return true;
}

std::string number_text(std::int32_t value, int base) {
    if (base == 10) return std::to_string(value);
    auto rest = static_cast<std::uint32_t>(value);
    std::string text;
    do text.insert(text.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[rest % static_cast<std::uint32_t>(base)]);
    while ((rest /= static_cast<std::uint32_t>(base)) != 0);
    return text;
}
