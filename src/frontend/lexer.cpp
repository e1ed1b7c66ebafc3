#include "frontend/lexer.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "base/diagnostics.h"
#include "codegen/debug_records.h"
#include "compiler.h"
#include "base/chars.h"
#include "frontend/source.h"
#include "symbols/vocabulary.h"

namespace {

// What the lexer does with a character of a class.
enum Handler : std::uint8_t {
    H_SINGLE, H_PAIR, H_INVALID, H_NUMBER, H_IDENT, H_LESS, H_STRING, H_SKIP, H_SLASH, H_EOF, H_LINE_END,
};

// One character class: its handler and the token code it gives by default (-1 for none); for a character that
// a second one may extend to a two-character operator, that character and the operator's code.
struct CharClass {
    Handler handler;
    int code;
    char second = 0;
    int pairCode = 0;
};

// The 28 character classes, by class number.
constexpr CharClass CLASSES[] = {
    {H_SINGLE, TK_AMP},         {H_PAIR, TK_ASSIGN, '=', TK_EQEQ}, {H_INVALID, TK_INVALID},  {H_SINGLE, TK_CARET},
    {H_SINGLE, TK_COMMA},       {H_NUMBER, TK_NUMBER},    {H_SINGLE, TK_HASH},      {H_SINGLE, TK_DOLLAR},
    {H_PAIR, TK_DOT, '.', TK_DOTDOT}, {H_PAIR, TK_GT, '=', TK_GE}, {H_IDENT, TK_IDENT}, {H_SINGLE, TK_COLON},
    {H_SINGLE, TK_LBRACKET},    {H_SINGLE, TK_LPAREN},    {H_LESS, TK_LT},          {H_SINGLE, TK_MINUS},
    {H_SINGLE, TK_PLUS},        {H_STRING, TK_STRING_LIT}, {H_SINGLE, TK_RBRACKET}, {H_SINGLE, TK_RPAREN},
    {H_SINGLE, TK_SEMICOLON},   {H_SKIP, -1},             {H_SINGLE, TK_TILDE},     {H_SINGLE, TK_BAR},
    {H_SINGLE, TK_STAR},        {H_SLASH, TK_SLASH},      {H_EOF, TK_EOF},          {H_LINE_END, -1},
};
constexpr int CLASS_INVALID = 2;
constexpr int CLASS_WHITE = 21;
constexpr int CLASS_LINE_END = 27;

// The class of every byte and of the end of file (256).
constexpr std::array<std::uint8_t, 257> CHARACTER_CLASS = [] {
    std::array<std::uint8_t, 257> table{};
    for (auto& entry : table) entry = CLASS_INVALID;
    for (int ch = '0'; ch <= '9'; ++ch) table[ch] = 5;
    for (int ch = 'A'; ch <= 'Z'; ++ch) table[ch] = table[ch + 32] = 10;
    table['_'] = 10;
    const std::pair<char, std::uint8_t> singles[] = {
        {'&', 0},  {'=', 1},  {'^', 3},  {',', 4},  {'#', 6},  {'$', 7},  {'.', 8},  {'>', 9},
        {':', 11}, {'[', 12}, {'(', 13}, {'<', 14}, {'-', 15}, {'+', 16}, {'"', 17}, {'\'', 17},
        {']', 18}, {')', 19}, {';', 20}, {'~', 22}, {'|', 23}, {'*', 24}, {'/', 25},
    };
    for (auto [ch, cls] : singles) table[static_cast<unsigned char>(ch)] = cls;
    for (int ch : {9, 12, 26, 32}) table[ch] = CLASS_WHITE;
    table[10] = table[13] = CLASS_LINE_END;
    table[256] = 26;
    return table;
}();

// The current source character.
int current(const Compiler& c) { return c.source.reading.currentChar; }

// Moves to the next source character: straight from the read buffer while it lasts.
void advance(Compiler& c) {
    SourceReading& r = c.source.reading;
    if (r.nextPos < r.bufferCount) {
        r.currentChar = r.buffer[static_cast<std::size_t>(r.nextPos++)];
        ++r.column;
    } else {
        next_char(c);
    }
}

// The characters of words (letters, digits, '_'), and of the end of file (256), which is none.
constexpr std::array<bool, 257> WORD_CHARACTER = [] {
    std::array<bool, 257> table{};
    for (int ch = 0; ch < 256; ++ch) table[static_cast<std::size_t>(ch)] = CHARACTER_CLASS[ch] == 5 || CHARACTER_CLASS[ch] == 10;
    return table;
}();

// Whether a character belongs to a word.
bool is_word_char(int ch) { return WORD_CHARACTER[static_cast<std::size_t>(ch)]; }

// Whether the current character is the one before the read position in the buffer, so that a run of
// characters can be taken from the buffer at once: every character but the end of the file is.
bool current_in_buffer(const SourceReading& r) {
    const bool inBuffer = r.currentChar != END_OF_FILE;
    assert(!inBuffer || (r.nextPos >= 1 && r.nextPos <= r.bufferCount &&
                         r.buffer[static_cast<std::size_t>(r.nextPos - 1)] == r.currentChar));
    return inBuffer;
}

// Goes on reading at a character of the read buffer whose column is given (the end of the buffer reads on).
void resume_at(Compiler& c, const unsigned char* here, int column) {
    SourceReading& r = c.source.reading;
    const auto at = static_cast<int>(here - r.buffer.data());
    if (at < r.bufferCount) {
        r.currentChar = *here;
        r.nextPos = at + 1;
        r.column = column;
        return;
    }
    r.nextPos = at;
    r.column = column - 1;
    next_char(c);
}

// Scans the word that starts at a character of the read buffer, hashing it on the way, and gives the token its text
// (at most `limit` characters) and hash; returns the end of the word, or null (and the token is left alone) when
// the word may go on in the next block.
inline const unsigned char* take_buffered_word(Compiler& c, const unsigned char* start, std::size_t limit) {
    const SourceReading& r = c.source.reading;
    const unsigned char* end = start;
    std::uint32_t hash = FOLD_HASH_SEED;
    while (WORD_CHARACTER[*end]) hash = fold_hash_step(hash, *end++);  // the 0 after the block stops it
    if (end == r.buffer.data() + r.bufferCount && !r.lastBlock) return nullptr;
    const auto length = static_cast<std::size_t>(end - start);
    Token& t = c.lex.current;
    t.text.assign(reinterpret_cast<const char*>(start), std::min(length, limit));
    t.length = static_cast<int>(t.text.size());
    t.hash = length <= limit ? hash : fold_hash(t.text);
    t.hashed = true;
    return end;
}

// Takes a word that lies whole in the read buffer in one scan; false when the word may go on in the next block (or
// the current character is not in the buffer), and nothing was taken.
bool read_buffered_word(Compiler& c, std::size_t limit) {
    SourceReading& r = c.source.reading;
    if (!current_in_buffer(r)) return false;
    const unsigned char* start = r.buffer.data() + r.nextPos - 1;
    const unsigned char* end = take_buffered_word(c, start, limit);
    if (end == nullptr) return false;
    if (end != start) resume_at(c, end, r.column + static_cast<int>(end - start));
    return true;
}

// The next character after the current one when it is already in the read buffer, else -1.
int peek_buffered(const Compiler& c) {
    const SourceReading& r = c.source.reading;
    return r.nextPos < r.bufferCount ? r.buffer[r.nextPos] : -1;
}

// Makes the current character a one-character token of the given code and consumes it.
void lex_single(Compiler& c, int code) {
    Token& t = c.lex.current;
    t.text.clear();
    t.text.push_back(static_cast<char>(current(c)));
    t.length = 1;
    t.code = code;
    advance(c);
}

// Extends a one-character token by a second character, giving another code.
void lex_pair(Compiler& c, int code, char second, int pairCode) {
    lex_single(c, code);
    if (current(c) != second) return;
    c.lex.current.text += second;
    c.lex.current.length = 2;
    c.lex.current.code = pairCode;
    advance(c);
}

// "<": less-than, "<=", "<>", or the start of a key literal at the start of a line.
void lex_less(Compiler& c) {
    lex_single(c, TK_LT);
    Token& t = c.lex.current;
    if (current(c) == '>' && peek_buffered(c) != '>') {
        t.text += '>', t.length = 2, t.code = TK_NE;
        advance(c);
    } else if (c.source.reading.lineStart) {
        t.code = TK_KEY;
    } else if (current(c) == '=' || current(c) == '>') {
        t.code = current(c) == '=' ? TK_LE : TK_NE;
        t.text += static_cast<char>(current(c)), t.length = 2;
        advance(c);
    }
}

// Skips a block comment after "/*"; it ends at the first "*/".
void skip_block_comment(Compiler& c) {
    int startLine = c.source.reading.line, startColumn = c.source.reading.column;
    advance(c);
    for (;;) {
        int ch = current(c);
        if (ch == END_OF_FILE) {
            const SourceReading& r = c.source.reading;
            report_at(c.session, Msg::EOF_IN, r.fileNumber, r.line, r.column, {"comment", startLine, startColumn});
            return;
        }
        if (ch == '\r' || ch == '\n') {
            take_line_end(c);
        } else {
            advance(c);
            if (ch == '*' && current(c) == '/') {
                advance(c);
                return;
            }
        }
    }
}

// Consumes the current character and the characters after it in the read buffer up to the first that `stops`
// (which must stop at the 0 after the buffer's characters); they are appended, at most `limit` of them, to `text`
// when one is given. Without the current character in the buffer, it alone is consumed.
template <class Stops>
void take_run(Compiler& c, Stops stops, TokenText* text = nullptr, std::size_t limit = TOKEN_TEXT_LIMIT) {
    SourceReading& r = c.source.reading;
    if (!current_in_buffer(r)) {
        if (text) *text += static_cast<char>(r.currentChar);
        advance(c);
        return;
    }
    auto start = static_cast<std::size_t>(r.nextPos - 1), end = start + 1;
    if (text) {
        while (end - start < limit && !stops(r.buffer[end])) ++end;
        text->append(reinterpret_cast<const char*>(r.buffer.data()) + start, end - start);
    } else {
        while (!stops(r.buffer[end])) ++end;
    }
    resume_at(c, r.buffer.data() + end, r.column + static_cast<int>(end - start));
}

// Skips a line comment after "//" up to and including its line end.
void skip_line_comment(Compiler& c) {
    while (current(c) != '\r' && current(c) != '\n' && current(c) != END_OF_FILE)
        take_run(c, [](unsigned char ch) { return ch == '\r' || ch == '\n' || ch == 0; });
    if (current(c) != END_OF_FILE) take_line_end(c);
}

// "/": division, or a comment; returns true when a comment was skipped.
bool lex_slash(Compiler& c) {
    lex_single(c, TK_SLASH);
    if (current(c) == '*') {
        skip_block_comment(c);
        return true;
    }
    if (current(c) == '/') {
        skip_line_comment(c);
        return true;
    }
    return false;
}

// A character that no token may hold: reported unless skipping, else delivered as code 0.
void lex_invalid(Compiler& c) {
    int ch = current(c);
    Token& t = c.lex.current;
    t.text.clear();
    t.text.push_back(static_cast<char>(ch));
    t.length = 1;
    t.code = TK_INVALID;
    if (c.lex.reportUnknown && !c.lex.skipping) report_here(c.session, Msg::INVALID_CHARACTER, {t.text, ch});
    advance(c);
}

// A string between matching quotes; no escapes exist.
void lex_string(Compiler& c) {
    int quote = current(c);
    Token& t = c.lex.current;
    t.text.clear();
    t.code = TK_STRING_LIT;
    advance(c);
    auto stops = [quote](unsigned char next) { return next == quote || next == '\r' || next == '\n' || next == 0; };
    for (int ch = current(c); ch != quote; ch = current(c)) {
        bool lineEnd = ch == '\r' || ch == '\n';
        if (!lineEnd && t.text.size() < TOKEN_TEXT_LIMIT - 1) {
            take_run(c, stops, &t.text, TOKEN_TEXT_LIMIT - 1 - t.text.size());
            continue;
        }
        if (!c.lex.skipping) report_here(c.session, Msg::STRING_NOT_TERMINATED);
        if (lineEnd) break;
        advance(c);
    }
    if (current(c) == quote) advance(c);
    t.length = static_cast<int>(t.text.size());
}

// Gives a number's word its value, converted with the automatic base.
void finish_number(Compiler& c) {
    Token& t = c.lex.current;
    ConvertedNumber n = convert_number(t.text, 0);
    if (n.usedCount != static_cast<int>(t.text.size()) && !c.lex.skipping) report_here(c.session, Msg::INVALID_NUMBER);
    t.value = n.value;
    t.length = 0;
    t.code = TK_NUMBER;
}

// A word written _NAME_: the value of the predefined constant NAME (its underscores dropped). Kept out of line,
// so that reading a name stays a short call.
[[gnu::cold]] void finish_named_constant(Compiler& c) {
    Token& t = c.lex.current;
    std::string name = t.text.str();
    std::erase(name, '_');
    t.code = TK_NUMBER;
    t.length = 0;
    t.value = 0;
    if (!find_builtin_constant(name, t.value) && c.lex.reportUnknown) report_here(c.session, Msg::UNKNOWN_KEYWORD, {t.text});
}

// Makes a word a keyword, an identifier, or a reference to a named constant.
void finish_name(Compiler& c) {
    Token& t = c.lex.current;
    if (t.text.front() == '_' && t.text.back() == '_') finish_named_constant(c);
    else t.code = classify_keyword(c.syms, NameKey(t.text, t.hash));
}

// The characters a number's word keeps, and a name's.
constexpr std::size_t NUMBER_LIMIT = 33;
constexpr std::size_t NAME_LIMIT = 64;

// A number: a word of up to 33 characters.
void lex_number(Compiler& c) {
    read_word(c, NUMBER_LIMIT);
    finish_number(c);
}

// An identifier, a keyword, or a named constant: a word of up to 64 characters.
void lex_identifier(Compiler& c) {
    read_word(c, NAME_LIMIT);
    finish_name(c);
}

// Runs the handler of the current character; false when it skipped a comment and wants another pass.
bool lex_token(Compiler& c) {
    int ch = current(c);
    const CharClass& cls = CLASSES[CHARACTER_CLASS[ch]];
    switch (cls.handler) {
        case H_SINGLE: lex_single(c, cls.code); break;
        case H_PAIR: lex_pair(c, cls.code, cls.second, cls.pairCode); break;
        case H_LESS: lex_less(c); break;
        case H_SLASH: return !lex_slash(c);
        case H_INVALID: lex_invalid(c); break;
        case H_STRING: lex_string(c); break;
        case H_NUMBER: lex_number(c); break;
        case H_IDENT: lex_identifier(c); break;
        case H_EOF:
            c.lex.current.text.clear();
            c.lex.current.length = 0;
            c.lex.current.code = TK_EOF;
            break;
        case H_SKIP:
        case H_LINE_END: return false;
    }
    return true;
}

// Skips blanks and line ends before a token; a run of blanks in the read buffer is passed over at once.
void skip_white(Compiler& c) {
    SourceReading& r = c.source.reading;
    for (;;) {
        int cls = CHARACTER_CLASS[static_cast<std::size_t>(r.currentChar)];
        if (cls == CLASS_LINE_END) {
            take_line_end(c);
        } else if (cls != CLASS_WHITE) {
            return;
        } else {
            take_run(c, [](unsigned char ch) { return CHARACTER_CLASS[ch] != CLASS_WHITE; });
        }
    }
}

// Marks the current token as beginning in the current file and line, at a column, and tells the reporter.
void mark_token_start(Compiler& c, int column) {
    Token& t = c.lex.current;
    const SourceReading& r = c.source.reading;
    t.file = r.fileNumber;
    t.line = r.line;
    t.column = column;
    t.debugFile = debug_current_file(c);
    c.session.here = t.place();
}

// The common tokens, taken straight from the read buffer: the blanks and line ends before the token are passed,
// then a word, a number, or an operator of one character or a pair is read in one scan. False when the token
// needs the full lexer (another kind, or one that may go on in the next block), reading then stopping at it.
bool lex_in_buffer(Compiler& c) {
    SourceReading& r = c.source.reading;
    if (!current_in_buffer(r)) return false;
    const unsigned char* const buffer = r.buffer.data();
    const unsigned char* const end = buffer + r.bufferCount;  // the 0 after the characters read stops every scan
    const unsigned char* p = buffer + r.nextPos - 1;
    int column = r.column;
    for (;; ++p, ++column) {
        const int cls = CHARACTER_CLASS[*p];
        if (cls == CLASS_WHITE) continue;
        if (cls != CLASS_LINE_END || p + 1 >= end) break;  // a '\r' needs the next character
        if (p[0] == '\r' && p[1] == '\n') ++p;
        ++r.line;
        r.lineStart = true;
        column = 0;
    }
    const CharClass& cls = CLASSES[CHARACTER_CLASS[*p]];
    const unsigned char* next = p + 1;
    Token& t = c.lex.current;
    switch (p < end ? cls.handler : H_EOF) {
        case H_IDENT: {
            const unsigned char* wordEnd = take_buffered_word(c, p, NAME_LIMIT);
            if (wordEnd == nullptr) break;
            t.value = 0;
            mark_token_start(c, column);
            resume_at(c, wordEnd, column + static_cast<int>(wordEnd - p));
            finish_name(c);
            return true;
        }
        case H_NUMBER: {
            std::uint32_t decimal = static_cast<std::uint32_t>(*p - '0');
            for (; *next >= '0' && *next <= '9'; ++next) decimal = decimal * 10 + static_cast<std::uint32_t>(*next - '0');
            const bool digitsAlone = !WORD_CHARACTER[*next];
            while (WORD_CHARACTER[*next]) ++next;
            if (next == end && !r.lastBlock) break;
            const auto length = static_cast<std::size_t>(next - p);
            t.text.assign(reinterpret_cast<const char*>(p), std::min(length, NUMBER_LIMIT));
            t.hashed = false;
            mark_token_start(c, column);
            resume_at(c, next, column + static_cast<int>(length));
            if (!digitsAlone || length > NUMBER_LIMIT) {
                finish_number(c);
                return true;
            }
            t.value = static_cast<std::int32_t>(decimal);
            t.length = 0;
            t.code = TK_NUMBER;
            return true;
        }
        case H_SINGLE:
        case H_PAIR: {
            if (cls.handler == H_PAIR && next == end && !r.lastBlock) break;  // the second may be in the next block
            const bool paired = cls.handler == H_PAIR && *next == cls.second;
            t.text.assign(reinterpret_cast<const char*>(p), paired ? 2 : 1);
            t.length = paired ? 2 : 1;
            t.code = paired ? cls.pairCode : cls.code;
            t.hashed = false;
            t.value = 0;
            mark_token_start(c, column);
            resume_at(c, next + (paired ? 1 : 0), column + (paired ? 2 : 1));
            return true;
        }
        default: break;
    }
    resume_at(c, p, column);
    return false;
}

}  // namespace

int next_token(Compiler& c) {
    Token& t = c.lex.current;
    if (lex_in_buffer(c)) {
        c.source.reading.lineStart = false;
        return t.code;
    }
    do {
        skip_white(c);
        mark_token_start(c, c.source.reading.column);
        t.value = 0;
        t.hashed = false;
    } while (!lex_token(c));
    c.source.reading.lineStart = false;
    return t.code;
}

void read_word(Compiler& c, std::size_t limit) {
    Token& t = c.lex.current;
    t.value = 0;
    t.code = TK_IDENT;
    if (read_buffered_word(c, limit)) return;
    // A word that goes on in the next block: taken a run of the buffer at a time, its characters past the limit
    // passed over.
    t.text.clear();
    auto wordEnds = [](unsigned char ch) { return !WORD_CHARACTER[ch]; };
    while (is_word_char(current(c))) {
        if (t.text.size() < limit) take_run(c, wordEnds, &t.text, limit - t.text.size());
        else take_run(c, wordEnds);
    }
    t.length = static_cast<int>(t.text.size());
    t.hash = fold_hash(t.text);
    t.hashed = true;
}

SourcePlace token_place(const Compiler& c) { return {c.lex.current.file, c.lex.current.line, c.lex.current.column}; }

NameKey current_name(const Compiler& c) {
    const Token& t = c.lex.current;
    if (!t.hashed) return NameKey(t.text);
    assert(t.hash == fold_hash(t.text));
    return {t.text, t.hash};
}

void read_text_line(Compiler& c) {
    Token& t = c.lex.current;
    t.text.clear();
    t.hashed = false;
    if (current(c) != '\r' && current(c) != '\n') advance(c);
    for (int ch = current(c); ch != '\r' && ch != '\n'; ch = current(c)) {
        if (t.text.size() < TOKEN_TEXT_LIMIT) t.text += static_cast<char>(ch);
        advance(c);
    }
    t.length = static_cast<int>(t.text.size());
}

void read_key_literal(Compiler& c) {
    Token& t = c.lex.current;
    bool afterLessEqual = t.code == TK_LE;
    t.text.clear();
    t.hashed = false;
    if (afterLessEqual) t.text += '=';
    for (int ch = current(c); ch != '>' || (t.text.empty() && !afterLessEqual); ch = current(c)) {
        if (ch == '\r' || ch == '\n' || t.text.size() >= TOKEN_TEXT_LIMIT - 1) {
            if (!c.lex.skipping) report_here(c.session, Msg::KEY_NOT_CLOSED);
            t.length = static_cast<int>(t.text.size());
            t.code = TK_KEY;
            return;
        }
        t.text += static_cast<char>(ch);
        advance(c);
    }
    t.length = static_cast<int>(t.text.size());
    t.code = TK_KEY;
    advance(c);
}

void report_syntax_error(Compiler& c) {
    const Token& t = c.lex.current;
    if (t.code == TK_INVALID) report_here(c.session, Msg::INVALID_CHARACTER, {t.text, static_cast<unsigned char>(t.text[0])});
    else if (t.code == TK_EOF) report_here(c.session, Msg::UNEXPECTED_EOF);
    else report_here(c.session, Msg::SYNTAX_ERROR);
}

char punctuation_char(int code) {
    for (int ch = 0; ch < 256; ++ch)
        if (CLASSES[CHARACTER_CLASS[ch]].code == code) return static_cast<char>(ch);
    return 0;
}
