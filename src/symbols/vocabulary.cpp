/*
 * Maps an identifier to its reserved-word token code through a compile-time table of 66 words kept
 * in length order. The lengths of the first and last word turn most names away before any hashing,
 * and a 1024-slot hash built at compile time finds the rest. The word "defined" stays outside the
 * table and counts as reserved only when the caller asks for it.
 */
#include "symbols/vocabulary.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/chars.h"
#include "symbols/token_codes.h"
#include "symbols/name_hash.h"
#include "symbols/predefined.h"
#include "symbols/state.h"

namespace {

// The reserved words with their token codes, shortest first.
constexpr std::array<Keyword, 66> KEYWORDS = [] {
    // The rows must stay in length order: a static check enforces it, and the first and last rows
    // set the length bounds that classify_keyword tests.
    std::array<Keyword, 66> words = {{
        {"in", TK_IN}, {"or", TK_OR}, {"by", TK_BY}, {"do", TK_DO}, {"if", TK_IF},
        {"not", TK_NOT}, {"mod", TK_MOD}, {"shr", TK_SHR}, {"shl", TK_SHL}, {"and", TK_AND},
        {"abs", TK_ABS}, {"asc", TK_ASC}, {"chr", TK_CHR}, {"dll", TK_DLL}, {"end", TK_END},
        {"for", TK_FOR}, {"iif", TK_IIF}, {"max", TK_MAX}, {"min", TK_MIN}, {"str", TK_STR},
        {"var", TK_VAR}, {"case", TK_CASE}, {"else", TK_ELSE}, {"goto", TK_GOTO}, {"halt", TK_HALT},
        {"loop", TK_LOOP}, {"menu", TK_MENU}, {"proc", TK_PROC}, {"when", TK_WHEN}, {"break", TK_BREAK},
        {"color", TK_COLOR}, {"enddo", TK_ENDDO}, {"endif", TK_ENDIF}, {"until", TK_UNTIL},
        {"while", TK_WHILE}, {"binary", TK_BINARY}, {"cfgint", TK_CFGINT}, {"cfgstr", TK_CFGSTR},
        {"chrset", TK_CHRSET}, {"cmdmap", TK_CMDMAP}, {"config", TK_CONFIG}, {"elseif", TK_ELSEIF},
        {"endfor", TK_ENDFOR}, {"keydef", TK_KEYDEF}, {"length", TK_LENGTH}, {"public", TK_PUBLIC},
        {"repeat", TK_REPEAT}, {"return", TK_RETURN}, {"sizeof", TK_SIZEOF}, {"string", TK_STRING},
        {"tabset", TK_TABSET}, {"datadef", TK_DATADEF}, {"endcase", TK_ENDCASE},
        {"endloop", TK_ENDLOOP}, {"forward", TK_FORWARD}, {"helpdef", TK_HELPDEF},
        {"integer", TK_INTEGER}, {"keyname", TK_KEYNAME}, {"menubar", TK_MENUBAR},
        {"constant", TK_CONSTANT}, {"continue", TK_CONTINUE}, {"endwhile", TK_ENDWHILE},
        {"register", TK_REGISTER}, {"endconfig", TK_ENDCONFIG}, {"otherwise", TK_OTHERWISE},
        {"protected", TK_PROTECTED},
    }};
    return words;
}();

// Whether the list runs from the shortest word to the longest.
constexpr bool ordered_by_length() {
    for (std::size_t i = 1; i < KEYWORDS.size(); ++i)
        if (std::string_view(KEYWORDS[i - 1].name).size() > std::string_view(KEYWORDS[i].name).size()) return false;
    return true;
}
static_assert(ordered_by_length());

// The lengths of the shortest and the longest reserved word.
constexpr std::size_t KEYWORD_SHORTEST = std::string_view(KEYWORDS.front().name).size();
constexpr std::size_t KEYWORD_LONGEST = std::string_view(KEYWORDS.back().name).size();
// The length filter runs before the "defined" test, so "defined", at seven letters, must fall
// inside it or it would always come back as an identifier.
static_assert(KEYWORD_SHORTEST <= 7 && KEYWORD_LONGEST >= 7, "the length of \"defined\" lies between them");

// The reserved words hashed by name, in a table mostly empty so that a name that is no keyword is turned away at
// the first probe.
constexpr NameSlots<1024> KEYWORD_SLOTS = make_name_slots<1024>(std::span<const Keyword>(KEYWORDS));

}  // namespace

std::span<const Keyword> keyword_list() { return KEYWORDS; }

// The keyword table needs no start-up here, since it is built at compile time.
void start_vocabulary(SymbolTables& s) { declare_predefined(s); }

int classify_keyword(const NameKey& text, bool definedKeyword) {
    // With "in" the shortest word and "protected" the longest, "x" (one letter) or "initialize"
    // (ten) returns TK_IDENT without a hash probe.
    if (text.text.size() < KEYWORD_SHORTEST || text.text.size() > KEYWORD_LONGEST) return TK_IDENT;
    if (const Keyword* row = find_name(KEYWORD_SLOTS, std::span<const Keyword>(KEYWORDS), text)) return row->code;
    return definedKeyword && equal_nocase(text.text, "defined") ? TK_DEFINED : TK_IDENT;
}
