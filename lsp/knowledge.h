// What the compiler's tables tell about a word: built-in commands, named and predefined constants,
// configuration variables, reserved words and the unit's own declarations, as hover texts and completions.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"

// The protocol's completion item kinds and symbol kinds that the server uses.
enum CompletionKind { CK_FUNCTION = 3, CK_VARIABLE = 6, CK_MODULE = 9, CK_KEYWORD = 14, CK_CONSTANT = 21, CK_STRUCT = 22 };
enum OutlineKind { OK_MODULE = 2, OK_ENUM = 10, OK_FUNCTION = 12, OK_VARIABLE = 13, OK_CONSTANT = 14, OK_OBJECT = 19,
                   OK_STRUCT = 23 };

// One completion: the text put in, its kind and a one-line detail.
struct Completion {
    std::string label;
    int kind;
    std::string detail;
};

// The name of a type code as a declaration writes it ("integer", "var string", "menu", ...).
std::string type_name(int type);
// A built-in command's signature: result, name, each parameter's type and passing, optional ones in brackets.
std::string command_signature(std::string_view name);
// What a declared name is: kind, type, name, value, and where it was declared.
std::string declaration_text(const DeclaredName& name);
// A place in a source: its full file name and line (from 1).
struct DocumentPlace {
    std::string_view path;
    int line = 0;
};

// Whether a procedure's local name is seen at a place: declared before it in the same file, with no procedure
// starting between the two.
bool local_visible(const Analysis& analysis, const DeclaredName& name, const DocumentPlace& place);
// The name declared by the unit for a word (any letter case) at a place: a local seen there, else a global; null
// when there is none.
const DeclaredName* find_declared(const Analysis& analysis, std::string_view word, const DocumentPlace& place);
// The hover text for a word at a place: Markdown, or empty when the word means nothing known.
std::string hover_text(const Analysis& analysis, std::string_view word, const DocumentPlace& place);
// The completions for a prefix at a place; configuration variables only inside a config block.
std::vector<Completion> completions(const Analysis& analysis, std::string_view prefix, const DocumentPlace& place,
                                    bool inConfig);
// The outline kind of a declared name.
int outline_kind(const DeclaredName& name);
