// quoll_vocabulary: fills the editors' syntax templates with the compiler's own vocabulary: reserved words by
// highlighting class, built-in commands, predefined names, named constants, configuration variables, directives
// and key names, so that the editors highlight exactly the words the compiler knows.
//
// Usage: quoll_vocabulary vim|textmate TEMPLATE [OUTPUT]
//
// The template's placeholders, each between "@@" marks:
//   @@keywords CLASS GROUP [ARGUMENT...]@@  Vim only: "syn keyword GROUP [ARGUMENT...] word..." lines
//   @@pattern CLASS@@                       the words as one regular-expression alternation
//   @@underscored CLASS@@                   the same, with any number of "_" allowed between the characters
// A TextMate template is JSON: what is filled in is escaped for a JSON string.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/chars.h"
#include "parser/preprocessor.h"
#include "symbols/builtins.h"
#include "symbols/config.h"
#include "symbols/keys.h"
#include "symbols/predefined.h"
#include "symbols/token_codes.h"
#include "symbols/vocabulary.h"

namespace {

// The highlighting class of every reserved word, by token code.
constexpr std::pair<int, const char*> KEYWORD_CLASSES[] = {
    {TK_IF, "conditional"},      {TK_ELSEIF, "conditional"},   {TK_ELSE, "conditional"},
    {TK_ENDIF, "conditional"},   {TK_CASE, "conditional"},     {TK_WHEN, "conditional"},
    {TK_OTHERWISE, "conditional"}, {TK_ENDCASE, "conditional"},
    {TK_WHILE, "repeat"},        {TK_ENDWHILE, "repeat"},      {TK_REPEAT, "repeat"},
    {TK_UNTIL, "repeat"},        {TK_LOOP, "repeat"},          {TK_ENDLOOP, "repeat"},
    {TK_FOR, "repeat"},          {TK_ENDFOR, "repeat"},        {TK_DO, "repeat"},
    {TK_ENDDO, "repeat"},        {TK_BY, "repeat"},
    {TK_GOTO, "statement"},      {TK_HALT, "statement"},       {TK_BREAK, "statement"},
    {TK_CONTINUE, "statement"},  {TK_RETURN, "statement"},
    {TK_NOT, "operator"},        {TK_MOD, "operator"},         {TK_SHR, "operator"},
    {TK_SHL, "operator"},        {TK_IN, "operator"},          {TK_AND, "operator"},
    {TK_OR, "operator"},
    {TK_INTEGER, "type"},        {TK_STRING, "type"},          {TK_VAR, "type"},
    {TK_CONSTANT, "type"},       {TK_REGISTER, "type"},
    {TK_PUBLIC, "storage"},      {TK_PROTECTED, "storage"},    {TK_FORWARD, "storage"},
    {TK_PROC, "structure"},      {TK_END, "structure"},        {TK_DLL, "structure"},
    {TK_BINARY, "structure"},    {TK_KEYDEF, "structure"},     {TK_CMDMAP, "structure"},
    {TK_MENU, "structure"},      {TK_MENUBAR, "structure"},    {TK_HELPDEF, "structure"},
    {TK_DATADEF, "structure"},
    {TK_CONFIG, "config-open"},  {TK_ENDCONFIG, "config-close"},
    {TK_ABS, "function"},        {TK_ASC, "function"},         {TK_CHR, "function"},
    {TK_IIF, "function"},        {TK_MAX, "function"},         {TK_MIN, "function"},
    {TK_STR, "function"},        {TK_SIZEOF, "function"},      {TK_LENGTH, "function"},
    {TK_KEYNAME, "function"},    {TK_COLOR, "function"},       {TK_CHRSET, "function"},
    {TK_TABSET, "function"},     {TK_CFGINT, "function"},      {TK_CFGSTR, "function"},
};

// The prefix bits of a key code and the named-key permission that allows each.
constexpr std::pair<KeyCode, int> KEY_PREFIXES[] = {{KEY_GREY, NK_GREY}, {KEY_KEYPAD, NK_KEYPAD}};

// The longest line of "syn keyword" that the Vim output writes before it starts another.
constexpr std::size_t VIM_LINE_LIMIT = 110;

using WordLists = std::map<std::string, std::vector<std::string>>;

// The class of a reserved word's token code, or nullptr when the table above lacks it.
const char* keyword_class(int code) {
    for (const auto& [token, name] : KEYWORD_CLASSES)
        if (token == code) return name;
    return nullptr;
}

// Whether a word is among the words, without regard to letter case.
bool contains_nocase(const std::vector<std::string>& words, std::string_view word) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return equal_nocase(w, word); });
}

// Whether a word can be written as a name in a source: a letter or "_", then letters, digits and "_".
bool is_name(std::string_view word) {
    auto name_char = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    return !word.empty() && !std::isdigit(static_cast<unsigned char>(word[0])) &&
           std::all_of(word.begin(), word.end(), name_char);
}

// Adds a word to a list unless the list or one of the lists that take precedence holds it already (in any
// letter case): the lexer and the symbol table see those first.
void add_word(std::vector<std::string>& list, std::string_view word,
              const std::vector<const std::vector<std::string>*>& before) {
    if (contains_nocase(list, word)) return;
    for (const auto* other : before)
        if (contains_nocase(*other, word)) return;
    list.emplace_back(word);
}

// The key names written between angle brackets that are longer than one character: the named keys and the
// Grey and KeyPad forms they allow, spelled as the compiler spells them and accepted by its key reader.
std::vector<std::string> key_names() {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (name.size() > 1 && !parse_key_text(name).error && !contains_nocase(names, name)) names.push_back(name);
    };
    for (const NamedKey& row : named_keys()) {
        std::string_view name = row.name;
        if (name.empty()) continue;
        add(std::string(name));
        const int byte = name.size() == 1 ? static_cast<unsigned char>(name[0]) : (KEY_NAMED | row.code);
        for (const auto& [prefix, flag] : KEY_PREFIXES) {
            std::string text;
            if ((row.flags & flag) && key_code_text(static_cast<KeyCode>(prefix | byte), text)) add(text);
        }
    }
    return names;
}

// Every word list by class name (built-in commands that this editor no longer has, and the internal names of a
// command's second form, are left out); false with a message when a reserved word has no highlighting class.
bool gather_words(WordLists& lists) {
    for (const Keyword& word : keyword_list()) {
        const char* name = keyword_class(word.code);
        if (!name) {
            std::fprintf(stderr, "quoll_vocabulary: the reserved word '%s' has no highlighting class\n", word.name);
            return false;
        }
        lists[name].emplace_back(word.name);
    }
    std::vector<std::string> reserved;
    for (const Keyword& word : keyword_list()) reserved.emplace_back(word.name);
    auto& predefined = lists["predefined"];
    auto& special = lists["special"];
    for (const PredefinedSymbol& row : predefined_symbols()) add_word(predefined, row.name, {&reserved});
    for (const SpecialProcedure& row : special_procedures()) add_word(special, row.name, {&reserved, &predefined});
    auto& builtin = lists["builtin"];
    for (const BuiltinCommand& row : builtin_commands())
        if (!row.hint && is_name(row.name)) add_word(builtin, row.name, {&reserved, &predefined, &special});
    auto& config = lists["config"];
    for (const ConfigVariable& row : config_variables()) add_word(config, row.name, {&reserved});
    for (const BuiltinConstant& row : builtin_constants()) add_word(lists["constants"], row.name, {});
    for (std::string_view name : directive_names()) add_word(lists["directives"], name, {});
    for (int index = 1; index <= 7; ++index) add_word(lists["modifiers"], modifier_word(index), {});
    lists["keys"] = key_names();
    return true;
}

// The words as a tree of their letters (lower-cased: every pattern is matched without regard to case), so that
// a pattern tries each letter once however many words share the letters before it.
struct LetterTree {
    bool wordEnds = false;
    std::map<char, LetterTree> next;
};

// The spelling of a regular expression's groups in Vim's patterns or in Oniguruma's.
struct RegexSyntax {
    const char* open;
    const char* separator;
    const char* close;
    const char* optional;
};
constexpr RegexSyntax VIM_REGEX = {"\\%(", "\\|", "\\)", "\\="};
constexpr RegexSyntax ONIGURUMA_REGEX = {"(?:", "|", ")", "?"};

// One character as it stands in a pattern: letters, digits and "_" as they are, any other character alone in
// brackets, which means the same in Vim's patterns and in Oniguruma's.
std::string pattern_char(char ch) {
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') return std::string(1, ch);
    return std::string("[") + ch + "]";
}

// The pattern of the words below a tree node; `between` stands between two letters of a word.
std::string tree_pattern(const LetterTree& node, const RegexSyntax& syntax, std::string_view between) {
    std::vector<std::string> branches;
    for (const auto& [ch, child] : node.next)
        branches.push_back(pattern_char(ch) + (child.next.empty() ? "" : std::string(between)) +
                           tree_pattern(child, syntax, between));
    if (branches.empty()) return "";
    if (branches.size() == 1 && !node.wordEnds) return branches[0];
    std::string out = syntax.open;
    for (std::size_t i = 0; i < branches.size(); ++i) out += (i ? syntax.separator : "") + branches[i];
    return out + syntax.close + (node.wordEnds ? syntax.optional : "");
}

// The words as one pattern that matches any of them, with `between` allowed between two letters of a word.
std::string alternation(const std::vector<std::string>& words, bool vim, std::string_view between) {
    LetterTree root;
    for (const std::string& word : words) {
        LetterTree* node = &root;
        for (char ch : word) node = &node->next[static_cast<char>(to_lower(static_cast<unsigned char>(ch)))];
        node->wordEnds = true;
    }
    return tree_pattern(root, vim ? VIM_REGEX : ONIGURUMA_REGEX, between);
}

// "syn keyword" lines for the words, none longer than VIM_LINE_LIMIT (one word always fits).
std::string vim_keywords(const std::vector<std::string>& words, const std::string& head) {
    std::string out;
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty() && line.size() + 1 + word.size() > VIM_LINE_LIMIT) out += line + "\n", line.clear();
        line += (line.empty() ? head : "") + " " + word;
    }
    return line.empty() ? out : out + line;
}

// Text escaped for the inside of a JSON string.
std::string json_escaped(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\\' || ch == '"') out += '\\';
        out += ch;
    }
    return out;
}

// The text of one placeholder (its words split at blanks); false with a message when it names nothing known.
bool expand(const std::vector<std::string>& words, const WordLists& lists, bool vim, std::string& out) {
    const auto list = words.size() >= 2 ? lists.find(words[1]) : lists.end();
    if (list == lists.end()) {
        std::fprintf(stderr, "quoll_vocabulary: no word class in the placeholder '%s'\n",
                     words.empty() ? "" : words[0].c_str());
        return false;
    }
    const std::string& kind = words[0];
    if (kind == "keywords" && vim && words.size() >= 3) {
        std::string head = "syn keyword";
        for (std::size_t i = 2; i < words.size(); ++i) head += " " + words[i];
        out = vim_keywords(list->second, head);
        return true;
    }
    if ((kind == "pattern" || kind == "underscored") && words.size() == 2) {
        out = alternation(list->second, vim, kind == "underscored" ? "_*" : "");
        if (!vim) out = json_escaped(out);
        return true;
    }
    std::fprintf(stderr, "quoll_vocabulary: the placeholder '%s %s' is not one this output takes\n", kind.c_str(),
                 words[1].c_str());
    return false;
}

// The template with every placeholder filled in; false with a message on a malformed one.
bool fill(const std::string& text, const WordLists& lists, bool vim, std::string& out) {
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find("@@", at);
        if (open == std::string::npos) break;
        const std::size_t close = text.find("@@", open + 2);
        if (close == std::string::npos) {
            std::fprintf(stderr, "quoll_vocabulary: a placeholder is not closed\n");
            return false;
        }
        std::istringstream placeholder(text.substr(open + 2, close - open - 2));
        std::vector<std::string> words{std::istream_iterator<std::string>(placeholder), std::istream_iterator<std::string>()};
        std::string filled;
        if (!expand(words, lists, vim, filled)) return false;
        out.append(text, at, open - at).append(filled);
        at = close + 2;
    }
    out.append(text, at);
    return true;
}

// Reads a whole file; false when it cannot be read.
bool read_text(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc >= 3 ? argv[1] : "";
    if ((mode != "vim" && mode != "textmate") || argc > 4) {
        std::fprintf(stderr, "usage: quoll_vocabulary vim|textmate TEMPLATE [OUTPUT]\n");
        return 2;
    }
    std::string text;
    if (!read_text(argv[2], text)) {
        std::fprintf(stderr, "quoll_vocabulary: cannot read %s\n", argv[2]);
        return 1;
    }
    WordLists lists;
    std::string out;
    if (!gather_words(lists) || !fill(text, lists, mode == "vim", out)) return 1;
    if (argc == 3) return std::cout << out ? 0 : 1;
    std::ofstream file(argv[3], std::ios::binary);
    if (!(file << out) || !file.flush()) {
        std::fprintf(stderr, "quoll_vocabulary: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
