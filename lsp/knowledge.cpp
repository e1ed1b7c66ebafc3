/*
 * Answers questions about one word from the compiler's tables and from an Analysis. hover_text
 * tries reserved words, _NAME_ constants, the unit's own declarations, predefined symbols,
 * built-in commands and configuration variables in that order and stops at the first match.
 * completions instead gathers from every source whose names start with the prefix. Names are
 * matched without regard to letter case. A procedure's local is treated as seen from its own line
 * until the next procedure that the same file declares.
 */
#include "knowledge.h"

#include <cstdio>

#include "base/chars.h"
#include "text_map.h"
#include "symbols/builtins.h"
#include "symbols/config.h"
#include "symbols/predefined.h"
#include "symbols/types.h"
#include "symbols/vocabulary.h"

namespace {

// A reserved word and the construct it belongs to.
struct KeywordConstruct {
    const char* word;
    const char* construct;
};

// Searched from the top by construct_of; a keyword of keyword_list with no row here still
// completes, with an empty detail.
constexpr KeywordConstruct CONSTRUCTS[] = {
    {"abs", "abs(expression): the absolute value of an integer"},
    {"and", "a and b: logical or bitwise and"},
    {"asc", "asc(string): the code of a string's first character"},
    {"binary", "binary ... end: a block of procedures from a binary library"},
    {"break", "break: leaves the innermost loop"},
    {"by", "for i = a to b by step: the step of a for loop"},
    {"case", "case expression when ... otherwise ... endcase: chooses a branch by value"},
    {"cfgint", "cfgint: an integer configuration setting"},
    {"cfgstr", "cfgstr: a string configuration setting"},
    {"chr", "chr(integer): the one-character string of a code"},
    {"chrset", "chrset: a character set setting in a config block"},
    {"cmdmap", "cmdmap Name ... end: a command map, commands bound to names"},
    {"color", "color: a colour setting"},
    {"config", "config ... endconfig: sets configuration variables of the unit"},
    {"constant", "constant Name = value, ...: declares named constants"},
    {"continue", "continue: starts the next round of the innermost loop"},
    {"datadef", "datadef Name ... end: a data definition, lines of text"},
    {"dll", "dll \"library\" ... end: procedures of a dynamic library"},
    {"do", "while condition do ... enddo / loop body"},
    {"else", "if ... else ... endif: the branch taken when no condition held"},
    {"elseif", "if ... elseif condition ... endif: a further condition"},
    {"end", "end: closes a procedure, definition or block"},
    {"endcase", "endcase: closes a case statement"},
    {"endconfig", "endconfig: closes a config block"},
    {"enddo", "enddo: closes a do loop"},
    {"endfor", "endfor: closes a for loop"},
    {"endif", "endif: closes an if statement"},
    {"endloop", "endloop: closes a loop"},
    {"endwhile", "endwhile: closes a while loop"},
    {"for", "for i = a to b [by step] ... endfor: a counted loop"},
    {"forward", "forward proc Name(...): declares a routine before its definition"},
    {"goto", "goto label: jumps to a label of the procedure"},
    {"halt", "halt: stops the macro"},
    {"helpdef", "helpdef Name ... end: a help definition, lines of help text"},
    {"if", "if condition ... [elseif ...] [else ...] endif"},
    {"iif", "iif(condition, a, b): a when the condition holds, else b"},
    {"in", "ch in \"set\": whether a character is one of a set"},
    {"integer", "integer name [= value], ...: declares integer variables, or an integer result or parameter"},
    {"keydef", "keydef Name ... end: a key definition, keys bound to commands"},
    {"keyname", "keyname: the name of a key"},
    {"length", "length(string): the number of characters of a string"},
    {"loop", "loop ... endloop: repeats until a break"},
    {"max", "max(a, b): the larger of two integers"},
    {"menu", "menu Name ... end: a menu of options"},
    {"menubar", "menubar Name ... end: a menu bar"},
    {"min", "min(a, b): the smaller of two integers"},
    {"mod", "a mod b: the remainder of a division"},
    {"not", "not a: logical or bitwise negation"},
    {"or", "a or b: logical or bitwise or"},
    {"otherwise", "case ... otherwise: the branch when no value matched"},
    {"proc", "proc Name(parameters) ... end: a procedure"},
    {"protected", "protected proc Name: a public procedure that the editor's user cannot run by name"},
    {"public", "public proc Name: a procedure the editor can call by name"},
    {"register", "register Name: declares a register variable"},
    {"repeat", "repeat ... until condition: a loop tested at its end"},
    {"return", "return [value]: leaves the procedure"},
    {"shl", "a shl n: shifts left"},
    {"shr", "a shr n: shifts right"},
    {"sizeof", "sizeof(name): the size of a variable"},
    {"str", "str(integer): the decimal text of an integer"},
    {"string", "string name[length] [= value], ...: declares string variables, or a string result or parameter"},
    {"tabset", "tabset: a tab setting in a config block"},
    {"until", "repeat ... until condition: ends a repeat loop"},
    {"var", "var integer|string name: a parameter passed by reference"},
    {"when", "case ... when value: a branch of a case statement"},
    {"while", "while condition ... endwhile: a loop tested at its start"},
};

// The construct of a reserved word, or null.
const char* construct_of(std::string_view word) {
    for (const KeywordConstruct& row : CONSTRUCTS)
        if (equal_nocase(row.word, word)) return row.construct;
    return nullptr;
}

// The value of a named constant written _NAME_, or false.
bool named_constant(std::string_view word, std::int32_t& value) {
    // Every underscore is removed, inner ones too: "_MAX_LEN_" is looked up as "MAXLEN". A lone
    // "_" fails the size test.
    if (word.size() < 2 || word.front() != '_' || word.back() != '_') return false;
    std::string name(word);
    std::erase(name, '_');
    return find_builtin_constant(name, value);
}

// An integer as decimal and hexadecimal.
std::string number_text(std::int32_t value) {
    // "0x" plus at most eight hex digits and the terminator fits in 16 bytes; -1 gives "-1
    // (0xFFFFFFFF)", 255 gives "255 (0xFF)".
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(value));
    return std::to_string(value) + " (" + hex + ")";
}

// The words for a symbol kind.
const char* kind_name(const DeclaredName& name) {
    switch (name.kind) {
        case SYM_PROC: return "procedure";
        case SYM_KEYDEF: return "keydef";
        case SYM_CMDMAP: return "cmdmap";
        case SYM_MENU: return "menu";
        case SYM_HELPDEF: return "helpdef";
        case SYM_DATADEF: return "datadef";
        // Any other kind is data: a constant when SF_CONST is set, otherwise a local or global
        // variable according to the local field.
        default: return (name.flags & SF_CONST) ? "constant" : name.local ? "local variable" : "variable";
    }
}

// A parameter of a built-in command: its type, with "optional" when it may be left out.
std::string parameter_text(const ParamEntry& param) {
    std::string text = type_name(param.type);
    if (param.passing & PM_EMPTY) text += " (may be -1)";
    return text;
}

// The hover text of a configuration variable: its type and default.
std::string config_text(const ConfigVariable& v) {
    // The fence is tagged quoll so that the editor can colour the declaration line.
    std::string text = "```quoll\nconfig " + type_name(v.type) + " " + v.name + "\n```\n";
    switch (v.initial.kind) {
        case CD_NUMBER: text += "Default: " + std::to_string(v.initial.number); break;
        case CD_TEXT: text += "Default: \"" + latin1_to_utf8(v.initial.text) + "\""; break;
        case CD_BITS: text += "Default: a character set"; break;
        case CD_NONE: text += "No default in the configuration area"; break;
    }
    if (v.flags & CF_NOT_IN_CONFIG) text += "; not settable in a config block";
    // A note is added only when it is present and not empty.
    if (v.note && *v.note) text += std::string("\n\n") + latin1_to_utf8(v.note);
    return text;
}

// The configuration variable of a name, system-only ones included.
const ConfigVariable* find_config(std::string_view word) {
    // Unlike completions, this does not skip CF_NOT_IN_CONFIG variables, so hovering still
    // describes them.
    for (const ConfigVariable& v : config_variables())
        if (equal_nocase(v.name, word)) return &v;
    return nullptr;
}

// Whether a word starts with a prefix, letters in any case.
bool starts_nocase(std::string_view word, std::string_view prefix) {
    // An empty prefix matches every word, so completion at an empty word offers everything.
    return word.size() >= prefix.size() && equal_nocase(word.substr(0, prefix.size()), prefix);
}

// The completion kind of a declared name.
int completion_kind(const DeclaredName& name) {
    if (name.kind == SYM_PROC) return CK_FUNCTION;
    if (name.kind == SYM_DATA) return (name.flags & SF_CONST) ? CK_CONSTANT : CK_VARIABLE;
    return name.kind == SYM_MENU || name.kind == SYM_CMDMAP ? CK_MODULE : CK_STRUCT;
}

}  // namespace


std::string type_name(int type) {
    // The "var " prefix is only ever used by the numeric and string cases below; arrays and
    // T_VARIABLE never get it.
    std::string prefix = (type & TYPE_REFERENCE) && !(type & TYPE_ARRAY) && type != T_VARIABLE ? "var " : "";
    // The bits under 0x7000 pick the definition pointer kinds first, so these return without the
    // "var " prefix.
    switch (type & 0x7000) {
        case T_KEYDEF_PTR: return "keydef";
        case T_CMDMAP_PTR: return "cmdmap";
        // Only the exact T_MENU_INT_PTR code also accepts a var integer; any other menu pointer is
        // just "menu".
        case T_MENU_PTR: return type == T_MENU_INT_PTR ? "menu or var integer" : "menu";
        case T_DATADEF_PTR: return "datadef";
        case T_HELPDEF_PTR: return "helpdef";
        default: break;
    }
    if (type == T_NONE) return "";
    if (type == T_VARIABLE) return "variable";
    if (type == T_REGISTER) return "register";
    if (type == T_PROCREF) return "proc";
    if (type & TYPE_ARRAY) return "integer array";
    if (type_class(type) == TYPE_NUMERIC) return prefix + ((type & TYPE_BOOLEAN_VALUE) ? "boolean" : "integer");
    if (type_class(type) == TYPE_STRING_CLASS) return prefix + ((type & TYPE_CHARACTER_VALUE) ? "character" : "string");
    // An unrecognised code is shown by its number, for example "type 99".
    return "type " + std::to_string(type);
}

namespace {

// The signature of one row of the built-in table.
std::string row_signature(const BuiltinCommand* row) {
    std::string text = type_name(row->resultType);
    // A command with no result type has an empty type name, so no leading space is added.
    if (!text.empty()) text += " ";
    std::string_view shown = row->name;
    // A trailing '+' marks a variant row; it is shown under the plain name.
    if (shown.ends_with('+')) shown.remove_suffix(1);
    text += shown;
    std::span<const ParamEntry> params = builtin_params(*row);
    // Output commands take any number of values, so their parameter table is not listed.
    if ((row->kind & BK_KIND_MASK) == BK_OUTPUT) return text + "(value, ...)";
    if (params.empty()) return text;
    text += "(";
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The last optionalCount parameters are optional: with three parameters and optionalCount
        // 1, only i = 2 gives 3 - 2 = 1 <= 1, so the result reads like "integer f(string, integer,
        // [integer])".
        bool optional = static_cast<int>(params.size() - i) <= row->optionalCount;
        if (i > 0) text += ", ";
        text += optional ? "[" + parameter_text(params[i]) + "]" : parameter_text(params[i]);
    }
    return text + ")";
}

}  // namespace

std::string command_signature(std::string_view name) {
    const BuiltinCommand* row = find_builtin_command(name);
    if (!row) return {};
    std::string text = row_signature(row);
    // The "+" variant's signature goes on a second line, but only when the lookup finds a row
    // other than the first.
    if (const BuiltinCommand* variant = find_builtin_command(std::string(row->name) + "+"); variant && variant != row)
        text += "\n" + row_signature(variant);
    return text;
}

std::string declaration_text(const DeclaredName& name) {
    std::string type = type_name(name.type);
    std::string text = std::string(kind_name(name)) + (type.empty() ? "" : " " + type) + " " + latin1_to_utf8(name.name);
    // Constants also show their value, quoted when string-like; an integer constant LIMIT of 10
    // reads "constant integer LIMIT = 10 (0xA)".
    if (name.kind == SYM_DATA && (name.flags & SF_CONST))
        text += is_stringish(name.type) ? " = \"" + latin1_to_utf8(name.stringValue) + "\"" : " = " + number_text(name.value);
    return text;
}

bool local_visible(const Analysis& analysis, const DeclaredName& name, const DocumentPlace& place) {
    // A local is seen only when it comes from the same file and is declared on or before the
    // place's line.
    if (!name.local || name.path != place.path || name.line > place.line) return false;
    for (const DeclaredName& other : analysis.names)
        if (!other.local && other.kind == SYM_PROC && other.path == place.path && other.line > name.line &&
            other.line <= place.line)
            return false;
    return true;
}

const DeclaredName* find_declared(const Analysis& analysis, std::string_view word, const DocumentPlace& place) {
    const DeclaredName* found = nullptr;
    for (const DeclaredName& name : analysis.names) {
        if (!equal_nocase(name.name, word)) continue;
        // A visible local replaces a global or a local on an earlier line; on the same line the
        // first one is kept. A global is taken only when nothing has been found yet, so the first
        // matching global holds unless a visible local appears.
        if (name.local && local_visible(analysis, name, place) && (!found || !found->local || name.line > found->line))
            found = &name;
        else if (!name.local && !found)
            found = &name;
    }
    return found;
}

std::string hover_text(const Analysis& analysis, std::string_view word, const DocumentPlace& place) {
    if (word.empty()) return {};
    // Reserved words are checked first, so no declaration or table entry of the same name is ever
    // shown for them.
    if (const char* construct = construct_of(word)) return std::string("**") + std::string(word) + "** (reserved word)\n\n" + construct;
    std::int32_t value = 0;
    if (named_constant(word, value)) return "```quoll\nconstant " + latin1_to_utf8(word) + " = " + number_text(value) + "\n```";
    if (const DeclaredName* name = find_declared(analysis, word, place))
        return "```quoll\n" + declaration_text(*name) + "\n```\nDeclared in " + latin1_to_utf8(name->path) + " line " +
               std::to_string(name->line);
    // Predefined symbols come after the unit's names, so a declaration with the same name hides
    // them.
    for (const PredefinedSymbol& p : predefined_symbols())
        if (equal_nocase(p.name, word))
            return "```quoll\nconstant " + type_name(p.type) + " " + p.name + " = " + number_text(p.value) + "\n```\nPredefined";
    if (find_builtin_command(word)) return "```quoll\n" + command_signature(word) + "\n```\nBuilt-in command";
    if (const ConfigVariable* v = find_config(word)) return config_text(*v);
    return {};
}

std::vector<Completion> completions(const Analysis& analysis, std::string_view prefix, const DocumentPlace& place,
                                    bool inConfig) {
    std::vector<Completion> items;
    // Keywords come first, with their construct as the detail when CONSTRUCTS has one.
    for (const Keyword& k : keyword_list())
        if (starts_nocase(k.name, prefix)) items.push_back({k.name, CK_KEYWORD, construct_of(k.name) ? construct_of(k.name) : ""});
    // Globals are always offered; locals only where local_visible sees them from this place.
    for (const DeclaredName& name : analysis.names)
        if ((!name.local || local_visible(analysis, name, place)) && starts_nocase(name.name, prefix))
            items.push_back({latin1_to_utf8(name.name), completion_kind(name), declaration_text(name)});
    // Restricted rows are left out, and so are '+' variants, whose signature already appears in
    // the plain command's detail.
    for (const BuiltinCommand& row : builtin_commands())
        if (!row.restricted && !std::string_view(row.name).ends_with('+') && starts_nocase(row.name, prefix)) items.push_back({row.name, CK_FUNCTION, command_signature(row.name)});
    for (const PredefinedSymbol& p : predefined_symbols())
        if (starts_nocase(p.name, prefix)) items.push_back({p.name, CK_CONSTANT, number_text(p.value)});
    for (const BuiltinConstant& k : builtin_constants()) {
        std::string label = "_" + std::string(k.name) + "_";
        // The label is upper-cased in ASCII: "max" becomes "_MAX_"; prefix matching still ignores
        // case.
        for (char& ch : label) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        if (starts_nocase(label, prefix)) items.push_back({label, CK_CONSTANT, number_text(k.value)});
    }
    // Configuration variables are offered only inside a config block, and only those that a config
    // block may set.
    if (inConfig)
        for (const ConfigVariable& v : config_variables())
            if (!(v.flags & CF_NOT_IN_CONFIG) && starts_nocase(v.name, prefix)) items.push_back({v.name, CK_VARIABLE, "config " + type_name(v.type)});
    // Items are not merged, so one name can come back several times, once for each source that
    // holds it.
    return items;
}

// Kinds that are not listed here are data, shown as constants when SF_CONST is set and as
// variables otherwise.
int outline_kind(const DeclaredName& name) {
    switch (name.kind) {
        case SYM_PROC: return OK_FUNCTION;
        case SYM_KEYDEF: return OK_ENUM;
        case SYM_CMDMAP: return OK_OBJECT;
        case SYM_MENU: return OK_MODULE;
        case SYM_HELPDEF:
        case SYM_DATADEF: return OK_STRUCT;
        default: return (name.flags & SF_CONST) ? OK_CONSTANT : OK_VARIABLE;
    }
}
