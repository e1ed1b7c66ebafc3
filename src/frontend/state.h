// The state records of the front end: the lexer, which reads the sources and makes their tokens.
#pragma once
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/state.h"

#include "symbols/token_codes.h"

class SourceProvider;

// The reading state of a source file, set aside while an included file is read.
struct SourceReading {
    bool held = false;  // the source is a text held in memory, not a file open in its slot
    std::string text;  // a held source's bytes, handed to the buffer a block at a time
    std::size_t textRead = 0;  // how many of them the buffer has had
    std::vector<unsigned char> buffer;
    int nextPos = 0;
    int bufferCount = 0;
    bool lastBlock = false;
    int currentChar = 0;
    bool atEnd = false;
    int fileNumber = 0;
    int line = 0;
    int column = 0;
    bool lineStart = false;
    bool savedSystemMode = false;
};

// A token's text, kept in the token itself (at most TOKEN_TEXT_LIMIT characters and a terminating zero) so that
// the lexer fills it with plain copies. It reads like a string view; `str()` makes a string of it.
class TokenText {
public:
    TokenText() { bytes_[0] = 0; }
    TokenText(const TokenText& other) : size_(other.size_) { std::memcpy(bytes_.data(), other.bytes_.data(), size_ + 1u); }
    TokenText& operator=(const TokenText& other) {
        size_ = other.size_;
        std::memmove(bytes_.data(), other.bytes_.data(), size_ + 1u);
        return *this;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return bytes_.data(); }
    const char* c_str() const { return bytes_.data(); }
    char operator[](std::size_t at) const { return bytes_[at]; }
    char front() const { return bytes_[0]; }
    char back() const { return bytes_[size_ - 1u]; }
    const char* begin() const { return bytes_.data(); }
    const char* end() const { return bytes_.data() + size_; }
    std::string_view view() const { return {bytes_.data(), size_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    friend bool operator==(const TokenText& text, std::string_view other) { return text.view() == other; }

    void clear() {
        size_ = 0;
        bytes_[0] = 0;
    }
    // The text becomes the bytes (cut to the room there is).
    void assign(const char* bytes, std::size_t count) {
        assert(count <= TOKEN_TEXT_LIMIT);
        count = std::min<std::size_t>(count, TOKEN_TEXT_LIMIT);
        std::memcpy(bytes_.data(), bytes, count);
        size_ = static_cast<std::uint16_t>(count);
        bytes_[size_] = 0;
    }
    // Adds bytes at the end (cut to the room there is).
    void append(const char* bytes, std::size_t count) {
        assert(count <= TOKEN_TEXT_LIMIT - size_);
        count = std::min<std::size_t>(count, TOKEN_TEXT_LIMIT - size_);
        std::memcpy(bytes_.data() + size_, bytes, count);
        size_ = static_cast<std::uint16_t>(size_ + count);
        bytes_[size_] = 0;
    }
    void push_back(char ch) { append(&ch, 1); }
    TokenText& operator+=(char ch) {
        push_back(ch);
        return *this;
    }

private:
    std::uint16_t size_ = 0;
    std::array<char, TOKEN_TEXT_LIMIT + 1> bytes_;
};

// A token: its text, code, value and the position of its first character.
struct Token {
    TokenText text;
    int length = 0;  // characters of text; 0 for numbers
    int code = TK_INVALID;
    std::int32_t value = 0;
    int file = 0;
    int line = 0;
    int column = 0;
    std::uint32_t hash = 0;  // a word's letter-case-folded hash (fold_hash of text), for the name look-ups
    bool hashed = false;     // whether hash belongs to the text: set when a word is read, cleared by other text

    // Where the token began.
    SourcePlace place() const { return {file, line, column}; }
};

// The lexer: the session it reports to, the sources being read (the current one's reading state, the include stack,
// the sources held in memory, the system mode) and the current token with the preprocessor's flags.
struct Lexer {
    Session& session;
    SourceReading reading;
    std::vector<int> stack;  // slots of the open sources, the main source first
    std::vector<SourceReading> suspended;  // the reading states of the including sources
    std::vector<int> depths;  // how deeply each opened source is nested, by file number: 1 for the main source
    SourceProvider* sources = nullptr;  // where the sources come from; null for the disk
    bool systemMode = true;
    Token current;
    bool skipping = false;
    bool reportUnknown = true;
    bool definedKeyword = false;  // "defined" is a reserved word while an #if condition is read
    int openConditionals = 0;  // conditional sections open, counted across files

    // A lexer that has read nothing yet, reporting to a session.
    explicit Lexer(Session& s) : session(s) {}
};
