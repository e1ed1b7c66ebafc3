#include "frontend/lexer.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "base/diagnostics.h"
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
int current(const Lexer& lex) { return lex.reading.currentChar; }

// Moves to the next source character: straight from the read buffer while it lasts.
void advance(Lexer& lex) {
    SourceReading& r = lex.reading;
    if (r.nextPos < r.bufferCount) {
        r.currentChar = r.buffer[static_cast<std::size_t>(r.nextPos++)];
        ++r.column;
    } else {
        next_char(lex);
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
void resume_at(Lexer& lex, const unsigned char* here, int column) {
    SourceReading& r = lex.reading;
    const auto at = static_cast<int>(here - r.buffer.data());
    if (at < r.bufferCount) {
        r.currentChar = *here;
        r.nextPos = at + 1;
        r.column = column;
        return;
    }
    r.nextPos = at;
    r.column = column - 1;
    next_char(lex);
}

// Scans the word that starts at a character of the read buffer, hashing it on the way, and gives the token its text
// (at most `limit` characters) and hash; returns the end of the word, or null (and the token is left alone) when
// the word may go on in the next block.
inline const unsigned char* take_buffered_word(Lexer& lex, const unsigned char* start, std::size_t limit) {
    const SourceReading& r = lex.reading;
    const unsigned char* end = start;
    std::uint32_t hash = FOLD_HASH_SEED;
    while (WORD_CHARACTER[*end]) hash = fold_hash_step(hash, *end++);  // the 0 after the block stops it
    if (end == r.buffer.data() + r.bufferCount && !r.lastBlock) return nullptr;
    const auto length = static_cast<std::size_t>(end - start);
    Token& t = lex.current;
    t.text.assign(reinterpret_cast<const char*>(start), std::min(length, limit));
    t.length = static_cast<int>(t.text.size());
    t.hash = length <= limit ? hash : fold_hash(t.text);
    t.hashed = true;
    return end;
}

// Takes a word that lies whole in the read buffer in one scan; false when the word may go on in the next block (or
// the current character is not in the buffer), and nothing was taken.
bool read_buffered_word(Lexer& lex, std::size_t limit) {
    SourceReading& r = lex.reading;
    if (!current_in_buffer(r)) return false;
    const unsigned char* start = r.buffer.data() + r.nextPos - 1;
    const unsigned char* end = take_buffered_word(lex, start, limit);
    if (end == nullptr) return false;
    if (end != start) resume_at(lex, end, r.column + static_cast<int>(end - start));
    return true;
}

// The next character after the current one when it is already in the read buffer, else -1.
int peek_buffered(const Lexer& lex) {
    const SourceReading& r = lex.reading;
    return r.nextPos < r.bufferCount ? r.buffer[r.nextPos] : -1;
}

// Makes the current character a one-character token of the given code and consumes it.
void lex_single(Lexer& lex, int code) {
    Token& t = lex.current;
    t.text.clear();
    t.text.push_back(static_cast<char>(current(lex)));
    t.length = 1;
    t.code = code;
    advance(lex);
}

// Extends a one-character token by a second character, giving another code.
void lex_pair(Lexer& lex, int code, char second, int pairCode) {
    lex_single(lex, code);
    if (current(lex) != second) return;
    lex.current.text += second;
    lex.current.length = 2;
    lex.current.code = pairCode;
    advance(lex);
}

// "<": less-than, "<=", "<>", or the start of a key literal at the start of a line.
void lex_less(Lexer& lex) {
    lex_single(lex, TK_LT);
    Token& t = lex.current;
    if (current(lex) == '>' && peek_buffered(lex) != '>') {
        t.text += '>', t.length = 2, t.code = TK_NE;
        advance(lex);
    } else if (lex.reading.lineStart) {
        t.code = TK_KEY;
    } else if (current(lex) == '=' || current(lex) == '>') {
        t.code = current(lex) == '=' ? TK_LE : TK_NE;
        t.text += static_cast<char>(current(lex)), t.length = 2;
        advance(lex);
    }
}

// Skips a block comment after "/*"; it ends at the first "*/".
void skip_block_comment(Lexer& lex) {
    int startLine = lex.reading.line, startColumn = lex.reading.column;
    advance(lex);
    for (;;) {
        int ch = current(lex);
        if (ch == END_OF_FILE) {
            const SourceReading& r = lex.reading;
            report_at(lex.session, Msg::EOF_IN, r.fileNumber, r.line, r.column, {"comment", startLine, startColumn});
            return;
        }
        if (ch == '\r' || ch == '\n') {
            take_line_end(lex);
        } else {
            advance(lex);
            if (ch == '*' && current(lex) == '/') {
                advance(lex);
                return;
            }
        }
    }
}

// Consumes the current character and the characters after it in the read buffer up to the first that `stops`
// (which must stop at the 0 after the buffer's characters); they are appended, at most `limit` of them, to `text`
// when one is given. Without the current character in the buffer, it alone is consumed.
template <class Stops>
void take_run(Lexer& lex, Stops stops, TokenText* text = nullptr, std::size_t limit = TOKEN_TEXT_LIMIT) {
    SourceReading& r = lex.reading;
    if (!current_in_buffer(r)) {
        if (text) *text += static_cast<char>(r.currentChar);
        advance(lex);
        return;
    }
    auto start = static_cast<std::size_t>(r.nextPos - 1), end = start + 1;
    if (text) {
        while (end - start < limit && !stops(r.buffer[end])) ++end;
        text->append(reinterpret_cast<const char*>(r.buffer.data()) + start, end - start);
    } else {
        while (!stops(r.buffer[end])) ++end;
    }
    resume_at(lex, r.buffer.data() + end, r.column + static_cast<int>(end - start));
}

// Skips a line comment after "//" up to and including its line end.
void skip_line_comment(Lexer& lex) {
    while (current(lex) != '\r' && current(lex) != '\n' && current(lex) != END_OF_FILE)
        take_run(lex, [](unsigned char ch) { return ch == '\r' || ch == '\n' || ch == 0; });
    if (current(lex) != END_OF_FILE) take_line_end(lex);
}

// "/": division, or a comment; returns true when a comment was skipped.
bool lex_slash(Lexer& lex) {
    lex_single(lex, TK_SLASH);
    if (current(lex) == '*') {
        skip_block_comment(lex);
        return true;
    }
    if (current(lex) == '/') {
        skip_line_comment(lex);
        return true;
    }
    return false;
}

// A character that no token may hold: reported unless skipping, else delivered as code 0.
void lex_invalid(Lexer& lex) {
    int ch = current(lex);
    Token& t = lex.current;
    t.text.clear();
    t.text.push_back(static_cast<char>(ch));
    t.length = 1;
    t.code = TK_INVALID;
    if (lex.reportUnknown && !lex.skipping) report_here(lex.session, Msg::INVALID_CHARACTER, {t.text, ch});
    advance(lex);
}

// A string between matching quotes; no escapes exist.
void lex_string(Lexer& lex) {
    int quote = current(lex);
    Token& t = lex.current;
    t.text.clear();
    t.code = TK_STRING_LIT;
    advance(lex);
    auto stops = [quote](unsigned char next) { return next == quote || next == '\r' || next == '\n' || next == 0; };
    for (int ch = current(lex); ch != quote; ch = current(lex)) {
        bool lineEnd = ch == '\r' || ch == '\n';
        if (!lineEnd && t.text.size() < TOKEN_TEXT_LIMIT - 1) {
            take_run(lex, stops, &t.text, TOKEN_TEXT_LIMIT - 1 - t.text.size());
            continue;
        }
        if (!lex.skipping) report_here(lex.session, Msg::STRING_NOT_TERMINATED);
        if (lineEnd) break;
        advance(lex);
    }
    if (current(lex) == quote) advance(lex);
    t.length = static_cast<int>(t.text.size());
}

// Gives a number's word its value, converted with the automatic base.
void finish_number(Lexer& lex) {
    Token& t = lex.current;
    ConvertedNumber n = convert_number(t.text, 0);
    if (n.usedCount != static_cast<int>(t.text.size()) && !lex.skipping) report_here(lex.session, Msg::INVALID_NUMBER);
    t.value = n.value;
    t.length = 0;
    t.code = TK_NUMBER;
}

// A word written _NAME_: the value of the predefined constant NAME (its underscores dropped). Kept out of line,
// so that reading a name stays a short call.
[[gnu::cold]] void finish_named_constant(Lexer& lex) {
    Token& t = lex.current;
    std::string name = t.text.str();
    std::erase(name, '_');
    t.code = TK_NUMBER;
    t.length = 0;
    t.value = 0;
    if (!find_builtin_constant(name, t.value) && lex.reportUnknown) report_here(lex.session, Msg::UNKNOWN_KEYWORD, {t.text});
}

// Makes a word a keyword, an identifier, or a reference to a named constant.
void finish_name(Lexer& lex) {
    Token& t = lex.current;
    if (t.text.front() == '_' && t.text.back() == '_') finish_named_constant(lex);
    else t.code = classify_keyword(NameKey(t.text, t.hash), lex.definedKeyword);
}

// The characters a number's word keeps, and a name's.
constexpr std::size_t NUMBER_LIMIT = 33;
constexpr std::size_t NAME_LIMIT = 64;

// A number: a word of up to 33 characters.
void lex_number(Lexer& lex) {
    read_word(lex, NUMBER_LIMIT);
    finish_number(lex);
}

// An identifier, a keyword, or a named constant: a word of up to 64 characters.
void lex_identifier(Lexer& lex) {
    read_word(lex, NAME_LIMIT);
    finish_name(lex);
}

// Runs the handler of the current character; false when it skipped a comment and wants another pass.
bool lex_token(Lexer& lex) {
    int ch = current(lex);
    const CharClass& cls = CLASSES[CHARACTER_CLASS[ch]];
    switch (cls.handler) {
        case H_SINGLE: lex_single(lex, cls.code); break;
        case H_PAIR: lex_pair(lex, cls.code, cls.second, cls.pairCode); break;
        case H_LESS: lex_less(lex); break;
        case H_SLASH: return !lex_slash(lex);
        case H_INVALID: lex_invalid(lex); break;
        case H_STRING: lex_string(lex); break;
        case H_NUMBER: lex_number(lex); break;
        case H_IDENT: lex_identifier(lex); break;
        case H_EOF:
            lex.current.text.clear();
            lex.current.length = 0;
            lex.current.code = TK_EOF;
            break;
        case H_SKIP:
        case H_LINE_END: return false;
    }
    return true;
}

// Skips blanks and line ends before a token; a run of blanks in the read buffer is passed over at once.
void skip_white(Lexer& lex) {
    SourceReading& r = lex.reading;
    for (;;) {
        int cls = CHARACTER_CLASS[static_cast<std::size_t>(r.currentChar)];
        if (cls == CLASS_LINE_END) {
            take_line_end(lex);
        } else if (cls != CLASS_WHITE) {
            return;
        } else {
            take_run(lex, [](unsigned char ch) { return CHARACTER_CLASS[ch] != CLASS_WHITE; });
        }
    }
}

// Marks the current token as beginning in the current file and line, at a column, and tells the reporter. Done
// before the rest of the token is filled in, so that nothing of the token is read back after the session is written.
void mark_token_start(Lexer& lex, int column) {
    Token& t = lex.current;
    const SourceReading& r = lex.reading;
    t.file = r.fileNumber;
    t.line = r.line;
    t.column = column;
    lex.session.here = t.place();
}

// The common tokens, taken straight from the read buffer: the blanks and line ends before the token are passed,
// then a word, a number, or an operator of one character or a pair is read in one scan. False when the token
// needs the full lexer (another kind, or one that may go on in the next block), reading then stopping at it.
bool lex_in_buffer(Lexer& lex) {
    SourceReading& r = lex.reading;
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
    Token& t = lex.current;
    switch (p < end ? cls.handler : H_EOF) {
        case H_IDENT: {
            mark_token_start(lex, column);  // the full lexer marks the same place again when it takes the word
            const unsigned char* wordEnd = take_buffered_word(lex, p, NAME_LIMIT);
            if (wordEnd == nullptr) break;
            t.value = 0;
            resume_at(lex, wordEnd, column + static_cast<int>(wordEnd - p));
            finish_name(lex);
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
            mark_token_start(lex, column);
            resume_at(lex, next, column + static_cast<int>(length));
            if (!digitsAlone || length > NUMBER_LIMIT) {
                finish_number(lex);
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
            mark_token_start(lex, column);
            const bool paired = cls.handler == H_PAIR && *next == cls.second;
            t.text.assign(reinterpret_cast<const char*>(p), paired ? 2 : 1);
            t.length = paired ? 2 : 1;
            t.code = paired ? cls.pairCode : cls.code;
            t.hashed = false;
            t.value = 0;
            resume_at(lex, next + (paired ? 1 : 0), column + (paired ? 2 : 1));
            return true;
        }
        default: break;
    }
    resume_at(lex, p, column);
    return false;
}

}  // namespace

int next_token(Lexer& lex) {
    Token& t = lex.current;
    if (lex_in_buffer(lex)) {
        lex.reading.lineStart = false;
        return t.code;
    }
    do {
        skip_white(lex);
        mark_token_start(lex, lex.reading.column);
        t.value = 0;
        t.hashed = false;
    } while (!lex_token(lex));
    lex.reading.lineStart = false;
    return t.code;
}

void read_word(Lexer& lex, std::size_t limit) {
    Token& t = lex.current;
    t.value = 0;
    t.code = TK_IDENT;
    if (read_buffered_word(lex, limit)) return;
    // A word that goes on in the next block: taken a run of the buffer at a time, its characters past the limit
    // passed over.
    t.text.clear();
    auto wordEnds = [](unsigned char ch) { return !WORD_CHARACTER[ch]; };
    while (is_word_char(current(lex))) {
        if (t.text.size() < limit) take_run(lex, wordEnds, &t.text, limit - t.text.size());
        else take_run(lex, wordEnds);
    }
    t.length = static_cast<int>(t.text.size());
    t.hash = fold_hash(t.text);
    t.hashed = true;
}

SourcePlace token_place(const Lexer& lex) { return {lex.current.file, lex.current.line, lex.current.column}; }

NameKey current_name(const Lexer& lex) {
    const Token& t = lex.current;
    if (!t.hashed) return NameKey(t.text);
    assert(t.hash == fold_hash(t.text));
    return {t.text, t.hash};
}

void read_text_line(Lexer& lex) {
    Token& t = lex.current;
    t.text.clear();
    t.hashed = false;
    if (current(lex) != '\r' && current(lex) != '\n') advance(lex);
    for (int ch = current(lex); ch != '\r' && ch != '\n'; ch = current(lex)) {
        if (t.text.size() < TOKEN_TEXT_LIMIT) t.text += static_cast<char>(ch);
        advance(lex);
    }
    t.length = static_cast<int>(t.text.size());
}

void read_key_literal(Lexer& lex) {
    Token& t = lex.current;
    bool afterLessEqual = t.code == TK_LE;
    t.text.clear();
    t.hashed = false;
    if (afterLessEqual) t.text += '=';
    for (int ch = current(lex); ch != '>' || (t.text.empty() && !afterLessEqual); ch = current(lex)) {
        if (ch == '\r' || ch == '\n' || t.text.size() >= TOKEN_TEXT_LIMIT - 1) {
            if (!lex.skipping) report_here(lex.session, Msg::KEY_NOT_CLOSED);
            t.length = static_cast<int>(t.text.size());
            t.code = TK_KEY;
            return;
        }
        t.text += static_cast<char>(ch);
        advance(lex);
    }
    t.length = static_cast<int>(t.text.size());
    t.code = TK_KEY;
    advance(lex);
}

void report_syntax_error(Lexer& lex) {
    const Token& t = lex.current;
    if (t.code == TK_INVALID) report_here(lex.session, Msg::INVALID_CHARACTER, {t.text, static_cast<unsigned char>(t.text[0])});
    else if (t.code == TK_EOF) report_here(lex.session, Msg::UNEXPECTED_EOF);
    else report_here(lex.session, Msg::SYNTAX_ERROR);
}

char punctuation_char(int code) {
    for (int ch = 0; ch < 256; ++ch)
        if (CLASSES[CHARACTER_CLASS[ch]].code == code) return static_cast<char>(ch);
    return 0;
}
