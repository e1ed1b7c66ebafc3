#include "parser/key_reading.h"

#include "base/diagnostics.h"
#include "compiler.h"
#include "frontend/lexer.h"
#include "symbols/keys.h"
#include "symbols/symbols.h"

namespace {

// Whether a symbol is a constant of the integer family.
bool is_integer_constant(const Symbol& symbol) {
    return symbol.kind == SYM_DATA && (symbol.flags & SF_CONST) && is_numeric(symbol.type);
}

// The value of a declared integer constant named by the whole key text; false when there is none.
bool constant_key(Compiler& c, const std::string& text, KeyCode& code) {
    Symbol* symbol = sym_lookup(c.syms, text);
    if (!symbol || !is_integer_constant(*symbol)) return false;
    code = static_cast<KeyCode>(symbol->value & 0xFFFF);
    return true;
}

// Note 5 for a key given by number when the code has a name.
void note_named_number(Compiler& c, const std::string& text, KeyCode code) {
    std::string name;
    if (key_code_text(code, name)) report_here(c.session, Msg::KITE_KEY_NAME, {text, name});
}

// Whether the current token starts a key on the given source line.
bool key_follows_on_line(const Compiler& c, int file, int line) {
    return starts_key(c.lex.current.code) && c.lex.current.file == file && c.lex.current.line == line;
}

// Reads a key and, when it is known, moves to the token after it.
bool read_key_and_advance(Compiler& c, KeyCode& code) {
    if (!read_key(c, code)) return false;
    next_token(c.lex);
    return true;
}

}  // namespace

bool read_key(Compiler& c, KeyCode& code) {
    read_key_literal(c.lex);
    const std::string text = c.lex.current.text.str();
    KeyText parsed = parse_key_text(text);
    if (!parsed.error) {
        code = parsed.code;
        if (parsed.numeric) note_named_number(c, text, code);
        return true;
    }
    if (constant_key(c, text, code)) return true;
    if (parsed.position && parsed.twoWords)
        report_here(c.session, Msg::UNKNOWN_KEY_IN, {text.substr(parsed.nameOffset, parsed.nameLength), text});
    else if (parsed.position)
        report_here(c.session, Msg::UNKNOWN_KEY, {text});
    next_token(c.lex);
    code = KEY_INVALID;
    return false;
}

bool read_key_sequence(Compiler& c, KeyCode& first, KeyCode& second) {
    first = second = 0;
    const int file = c.lex.current.file, line = c.lex.current.line;
    bool ok = read_key_and_advance(c, first);
    if (key_follows_on_line(c, file, line)) ok = read_key_and_advance(c, second) && ok;
    if (!key_follows_on_line(c, file, line)) return ok;
    report_here(c.session, Msg::TOO_MANY_KEYS);
    while (key_follows_on_line(c, file, line)) {
        read_key_literal(c.lex);
        next_token(c.lex);
    }
    return false;
}

bool starts_key(int tokenCode) { return tokenCode == TK_KEY || tokenCode == TK_LT || tokenCode == TK_LE; }

bool key_literal_value(Compiler& c, int& code) {
    KeyCode key = KEY_INVALID;
    bool ok = read_key_and_advance(c, key);
    code = key;
    return ok;
}
