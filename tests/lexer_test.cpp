// Tokens from source text: codes, values, texts, positions and the lexer's diagnostics.
#include <gtest/gtest.h>

#include "base/chars.h"
#include "support.h"
#include "base/diagnostics.h"
#include "frontend/lexer.h"

namespace {

// A compiler reading one source text.
struct Lexing : SourceCompiler {
    // With skipping set, the tests below expect the lexer to stay silent and keep going where it
    // would otherwise report an error or throw CompilerExit, as with bad numbers, strings cut by a
    // newline and invalid characters.
    explicit Lexing(const std::string& text, bool skipping = false) : SourceCompiler(text) { c.lex.skipping = skipping; }
    // The codes of every token up to the end of file.
    std::vector<int> codes() {
        // The end-of-file code itself is not collected. A CompilerExit thrown by next_token leaves
        // this loop unfinished and reaches the caller, which the tests that expect a throw rely
        // on.
        std::vector<int> result;
        while (next_token(c.lex) != TK_EOF) result.push_back(c.lex.current.code);
        return result;
    }
};

TEST(Lexer, OperatorsAndPunctuation) {
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"a<>b", {TK_IDENT, TK_NE, TK_IDENT}},
        {"a<=b", {TK_IDENT, TK_LE, TK_IDENT}},
        {"a<b", {TK_IDENT, TK_LT, TK_IDENT}},
        {"x==1", {TK_IDENT, TK_EQEQ, TK_NUMBER}},
        {"1..5", {TK_NUMBER, TK_DOTDOT, TK_NUMBER}},
        {"a>=b>c.d=e", {TK_IDENT, TK_GE, TK_IDENT, TK_GT, TK_IDENT, TK_DOT, TK_IDENT, TK_ASSIGN, TK_IDENT}},
        {"& ^ , # $ : [ ( - + ] ) ; ~ | * /",
         {TK_AMP, TK_CARET, TK_COMMA, TK_HASH, TK_DOLLAR, TK_COLON, TK_LBRACKET, TK_LPAREN, TK_MINUS, TK_PLUS,
          TK_RBRACKET, TK_RPAREN, TK_SEMICOLON, TK_TILDE, TK_BAR, TK_STAR, TK_SLASH}},
        {"<>x", {TK_NE, TK_IDENT}},
        {"x <>> y", {TK_IDENT, TK_NE, TK_GT, TK_IDENT}},
        {"/* a /* b */ c */", {TK_IDENT, TK_STAR, TK_SLASH}},
        {"a // rest ( of line\nb", {TK_IDENT, TK_IDENT}},
        {"\x1a\f\ta", {TK_IDENT}},
        {"mod Not SHL shr in AND or", {TK_MOD, TK_NOT, TK_SHL, TK_SHR, TK_IN, TK_AND, TK_OR}},
        {"defined", {TK_IDENT}},
    };
    for (const auto& [text, expected] : cases) {
        Lexing lex(text);
        EXPECT_EQ(lex.codes(), expected) << text;
        // out holds every diagnostic printed while lexing, so an empty string means the text lexed
        // without a report.
        EXPECT_EQ(lex.out, "") << text;
    }
}

TEST(Lexer, EveryKeywordInAnyCase) {
    // Each keyword is tried in its listed spelling, in all capitals, and with only its first
    // letter raised; all three must give the row's code.
    for (const Keyword& row : keyword_list()) {
        std::string upper = row.name, mixed = row.name;
        for (char& ch : upper) ch = static_cast<char>(to_upper(ch));
        mixed[0] = static_cast<char>(to_upper(mixed[0]));
        Lexing lex(std::string(row.name) + " " + upper + " " + mixed);
        EXPECT_EQ(lex.codes(), (std::vector<int>{row.code, row.code, row.code})) << row.name;
    }
    // Pinning the table's size makes an added or removed keyword fail here until this count is
    // changed with it.
    EXPECT_EQ(keyword_list().size(), 66u);
}

TEST(Lexer, NamedConstants) {
    // Named constants lex as TK_NUMBER carrying their value. The three spellings of edit history
    // all give 128, so case and the inner underscore make no difference to the lookup. _ATEOL_
    // shows that a value may be negative.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"_QUIET_", 1},           {"_WRITE_BINARY_HEADER_", 128}, {"_EDIT_HISTORY_", 128},
        {"_edithistory_", 128},   {"_Edit_History_", 128},        {"_STARTNOACTIVATE_", 262144},
        {"_ATEOL_", -1},          {"_ON_", 1},                    {"_mcperson_", 32672},
    };
    for (const auto& [text, value] : cases) {
        Lexing lex(text);
        EXPECT_EQ(next_token(lex.c.lex), TK_NUMBER) << text;
        EXPECT_EQ(lex.c.lex.current.value, value) << text;
        EXPECT_EQ(lex.out, "");
    }
    // The built-in constant table's size is pinned in the same way as the keyword count.
    EXPECT_EQ(builtin_constants().size(), 432u);
}

TEST(Lexer, UnknownNamedConstantIsAnErrorWithValueZero) {
    // An unknown name still yields a number token, with value 0 and error 2203 at the token's
    // start quoting the text. A keyword between underscores and a lone underscore are unknown too.
    for (const char* text : {"_NO_SUCH_NAME_", "_while_", "_"}) {
        Lexing lex(text);
        EXPECT_EQ(next_token(lex.c.lex), TK_NUMBER);
        EXPECT_EQ(lex.c.lex.current.value, 0);
        EXPECT_EQ(lex.out, std::string("Error   2203  (1,1)      Unknown keyword '") + text + "'\n");
    }
    Lexing quiet("_NO_SUCH_NAME_");
    // Clearing reportUnknown keeps the zero value but prints nothing.
    quiet.c.lex.reportUnknown = false;
    next_token(quiet.c.lex);
    EXPECT_EQ(quiet.out, "");
}

TEST(Lexer, IdentifiersAreCutAtSixtyFourCharacters) {
    // This is a 70-character name with a 'z' at index 66. Only the first 64 characters are kept,
    // so the 'z' is lost, yet all 70 are consumed: the next token is "x", not the tail of the
    // name.
    std::string longName(70, 'a');
    longName[66] = 'z';
    Lexing lex(longName + " x");
    EXPECT_EQ(next_token(lex.c.lex), TK_IDENT);
    EXPECT_EQ(lex.c.lex.current.text, std::string(64, 'a'));
    EXPECT_EQ(next_token(lex.c.lex), TK_IDENT);
    EXPECT_EQ(lex.c.lex.current.text, "x");
}

TEST(Lexer, WordsRunningOverTheEndOfAReadBlockAreWholeAndCut) {
    const std::size_t blockEnd = 16383;  // the characters one read of a source file takes
    // Each word is placed so that its middle falls on the block end. At length 10 it starts at
    // offset 16378, and at length 80 at 16343. Both run across the read boundary, and the longer
    // one also runs past the 64-character cut.
    for (std::size_t length : {std::size_t{10}, std::size_t{80}}) {
        std::string word;
        for (std::size_t i = 0; i < length; ++i) word += static_cast<char>('a' + i % 26);
        const std::size_t start = blockEnd - length / 2;
        Lexing lex(std::string(start, ' ') + word + " x");
        EXPECT_EQ(next_token(lex.c.lex), TK_IDENT);
        EXPECT_EQ(lex.c.lex.current.text, word.substr(0, 64)) << length;
        // Columns are 1-based, so a word starting at offset start is at column start + 1.
        EXPECT_EQ(lex.c.lex.current.column, static_cast<int>(start + 1)) << length;
        // The name's hash must come from the cut text, matching fold_hash of its first 64
        // characters.
        EXPECT_EQ(current_name(lex.c.lex).hash, fold_hash(word.substr(0, 64))) << length;
        EXPECT_EQ(next_token(lex.c.lex), TK_IDENT);
        EXPECT_EQ(lex.c.lex.current.text, "x");
        // "x" follows the word and one blank, so for length 10 it is at column 16378 + 10 + 2 =
        // 16390.
        EXPECT_EQ(lex.c.lex.current.column, static_cast<int>(start + length + 2)) << length;
    }
}

TEST(Lexer, TokensAcrossTheEndOfAReadBlockAreAsAnywhereElse) {
    const std::size_t blockEnd = 16383;  // the characters one read of a source file takes
    // The snippet mixes two-character operators, hex and suffixed numbers, CR LF and LF line ends,
    // a named constant, a string and a line comment. Lexed on its own, it gives 18 tokens.
    const std::string snippet = "ab==12 0x1F\r\n1Fh>=x ..\n_ON_ = 'str' // c\n(y)>z.w";
    struct Seen {
        int code, line, column;
        std::int32_t value;
        std::string text;
        bool operator==(const Seen&) const = default;
    };
    auto lex_all = [](const std::string& text, std::size_t shift) {
        Lexing lex(text);
        std::vector<Seen> seen;
        while (next_token(lex.c.lex) != TK_EOF) {
            const Token& t = lex.c.lex.current;
            // Padding goes only before the first line, so only line-1 columns are moved back by
            // the shift; later lines compare as they are.
            const int column = t.line == 1 ? t.column - static_cast<int>(shift) : t.column;
            seen.push_back({t.code, t.line, column, t.value, t.text.str()});
        }
        EXPECT_EQ(lex.out, "");
        return seen;
    };
    const std::vector<Seen> expected = lex_all(snippet, 0);
    ASSERT_EQ(expected.size(), 18u);
    // Each split point puts exactly "before" characters of the snippet in the first block,
    // including splits inside "==", "..", the CR LF pair and the string. Every token must match
    // the unpadded run.
    for (std::size_t before = 0; before <= snippet.size(); ++before) {
        const std::size_t shift = blockEnd - before;
        EXPECT_EQ(lex_all(std::string(shift, ' ') + snippet, shift), expected) << before << " characters in the first block";
    }
}

TEST(Lexer, Numbers) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12", 12}, {"0x1F", 31}, {"1Fh", 31}, {"0FFh", 255}, {"1010b", 10}, {"4294967295", -1},
    };
    for (const auto& [text, value] : cases) {
        Lexing lex(text);
        EXPECT_EQ(next_token(lex.c.lex), TK_NUMBER);
        EXPECT_EQ(lex.c.lex.current.value, value) << text;
        // Number tokens carry no string length, unlike string literals.
        EXPECT_EQ(lex.c.lex.current.length, 0);
        EXPECT_EQ(lex.out, "");
    }
}

TEST(Lexer, MalformedNumberIsAnErrorAndGoesOn) {
    // The value is that of the digits read before the bad character: 0 for "0b101" and 1 for the
    // others. Error 2205 is reported at the token's start, and the rest of the malformed number is
    // consumed, so the next token is "x".
    const std::pair<const char*, std::int32_t> cases[] = {{"0b101", 0}, {"1_000", 1}, {"1e5", 1}};
    for (const auto& [text, value] : cases) {
        Lexing lex(std::string(text) + " x");
        EXPECT_EQ(next_token(lex.c.lex), TK_NUMBER);
        EXPECT_EQ(lex.c.lex.current.value, value) << text;
        EXPECT_EQ(lex.out, "Error   2205  (1,1)      invalid number\n");
        EXPECT_EQ(next_token(lex.c.lex), TK_IDENT);
    }
    // While skipping, the same malformed number is not reported.
    Lexing skipped("1e5", true);
    next_token(skipped.c.lex);
    EXPECT_EQ(skipped.out, "");
}

TEST(Lexer, StringsHaveNoEscapes) {
    // A doubled quote is no escape: 'It''s' closes after It and opens a second string holding s.
    // Double quotes may hold a single quote, and '' is an empty string of length 0.
    Lexing lex("'It''s' \"a'b\" ''");
    const char* texts[] = {"It", "s", "a'b", ""};
    for (const char* text : texts) {
        EXPECT_EQ(next_token(lex.c.lex), TK_STRING_LIT);
        EXPECT_EQ(lex.c.lex.current.text, text);
        EXPECT_EQ(lex.c.lex.current.length, static_cast<int>(std::string(text).size()));
    }
}

TEST(Lexer, StringLimits) {
    // 1023 characters is the longest string accepted. 1024 characters, or a newline before the
    // closing quote, gives error 2330 and throws CompilerExit.
    std::string fits = "'" + std::string(1023, 's') + "'";
    Lexing ok(fits);
    EXPECT_EQ(next_token(ok.c.lex), TK_STRING_LIT);
    EXPECT_EQ(ok.c.lex.current.length, 1023);
    for (const std::string& bad : {"'" + std::string(1024, 's') + "'", std::string("'open\nx")}) {
        Lexing lex(bad);
        EXPECT_THROW(next_token(lex.c.lex), CompilerExit);
        EXPECT_NE(lex.out.find("Error   2330  (1,1)      String not terminated"), std::string::npos);
    }
    // While skipping, a string cut by a newline ends there with the text before it, and lexing
    // goes on with the next line.
    Lexing skipped("'open\nx", true);
    EXPECT_EQ(next_token(skipped.c.lex), TK_STRING_LIT);
    EXPECT_EQ(skipped.c.lex.current.text, "open");
    EXPECT_EQ(next_token(skipped.c.lex), TK_IDENT);
    EXPECT_EQ(skipped.out, "");
}

TEST(Lexer, StringRunningIntoTheEndOfTheMainSourceIsAnIncludeError) {
    // A string still open at the end of the input is reported with code 2347 rather than 2330.
    Lexing lex("'open");
    EXPECT_THROW(next_token(lex.c.lex), CompilerExit);
    EXPECT_NE(lex.out.find("2347"), std::string::npos);
}

TEST(Lexer, InvalidCharacters) {
    // The diagnostic gives the position, the character itself and its code in hex. Here '@' sits
    // at column 3, after two blanks.
    const std::pair<std::string, std::string> cases[] = {
        {"  @", "Error   2346  (1,3)      Invalid character '@' (0x40)\n"},
        {"\x80", "Error   2346  (1,1)      Invalid character '\x80' (0x80)\n"},
    };
    for (const auto& [text, expected] : cases) {
        Lexing lex(text);
        EXPECT_THROW(next_token(lex.c.lex), CompilerExit);
        EXPECT_EQ(lex.out, expected);
    }
    // While skipping, an invalid character becomes a TK_INVALID token and the lexer continues.
    Lexing skipped("@ x", true);
    EXPECT_EQ(skipped.codes(), (std::vector<int>{TK_INVALID, TK_IDENT}));
    EXPECT_EQ(skipped.out, "");
}

TEST(Lexer, PositionsCountTabsAsOneColumn) {
    // Expected positions: a at (1,1); the tab is one column, so bc is at (2,2) and d at (2,5); CR
    // LF is one line end, so e is at (3,3).
    Lexing lex("a\n\tbc d\r\n  e");
    std::vector<std::pair<int, int>> positions;
    while (next_token(lex.c.lex) != TK_EOF) positions.emplace_back(lex.c.lex.current.line, lex.c.lex.current.column);
    EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {2, 5}, {3, 3}}));
}

TEST(Lexer, BlockCommentRunningToTheEnd) {
    Lexing lex("x /* never\nclosed");
    next_token(lex.c.lex);
    EXPECT_THROW(next_token(lex.c.lex), CompilerExit);
    EXPECT_EQ(lex.out, "Error   2326  (2,7)      Unexpected end of file in comment started at (1,4)\n");
}

TEST(Lexer, KeyLiterals) {
    // In these texts next_token gives TK_KEY for the opening '<', also after leading blanks.
    // read_key_literal then reads the key's text, so in "<>>" the key is ">".
    const std::pair<const char*, const char*> cases[] = {
        {"<F1> x", "F1"}, {"<Ctrl A>", "Ctrl A"}, {"<>>", ">"}, {"  <Alt =>", "Alt ="},
    };
    for (const auto& [text, key] : cases) {
        Lexing lex(text);
        EXPECT_EQ(next_token(lex.c.lex), TK_KEY) << text;
        read_key_literal(lex.c.lex);
        EXPECT_EQ(lex.c.lex.current.text, key);
    }
    // After an identifier, the same "<F1>" lexes as less-than, a name and greater-than.
    Lexing notAtStart("x <F1>");
    EXPECT_EQ(notAtStart.codes(), (std::vector<int>{TK_IDENT, TK_LT, TK_IDENT, TK_GT}));
    // A key cut by a newline gives error 2331 at the key's start.
    Lexing open("<Ctrl\nx");
    next_token(open.c.lex);
    EXPECT_THROW(read_key_literal(open.c.lex), CompilerExit);
    EXPECT_EQ(open.out, "Error   2331  (1,1)      Key not closed\n");
}

TEST(Lexer, TextLinesPassOverTheCharacterAfterTheDollar) {
    // read_text_line passes over the one character after the dollar, whatever it is. So "$xhello"
    // gives "hello", and a dollar right before the line end gives an empty line.
    const std::pair<const char*, const char*> cases[] = {
        {"$ hello world\n", "hello world"}, {"$xhello\n", "hello"}, {"$\nx", ""},
    };
    for (const auto& [text, line] : cases) {
        Lexing lex(text);
        EXPECT_EQ(next_token(lex.c.lex), TK_DOLLAR);
        read_text_line(lex.c.lex);
        EXPECT_EQ(lex.c.lex.current.text, line);
    }
    // A 1100-character line is cut to 1024 characters. The rest of it is consumed, since the next
    // token is "x" on the following line.
    Lexing longLine("$ " + std::string(1100, 'w') + "\nx");
    next_token(longLine.c.lex);
    read_text_line(longLine.c.lex);
    EXPECT_EQ(longLine.c.lex.current.length, 1024);
    EXPECT_EQ(next_token(longLine.c.lex), TK_IDENT);
}

TEST(Lexer, HostileInputEndsCleanly) {
    // A NUL byte is an invalid character at (1,3) and shows as nothing between the quotes. An
    // unclosed string must throw, with its message left unchecked. An unclosed comment is reported
    // at (1,16), one past its 15 characters.
    const std::pair<std::string, const char*> fatal[] = {
        {std::string("x \0", 3), "Error   2346  (1,3)      Invalid character '' (0x0)\n"},
        {"'never closed", nullptr},
        {"/* never closed", "Error   2326  (1,16)     Unexpected end of file in comment started at (1,2)\n"},
    };
    for (const auto& [text, expected] : fatal) {
        Lexing lex(text);
        EXPECT_THROW(lex.codes(), CompilerExit) << text;
        if (expected) {
            EXPECT_EQ(lex.out, expected);
        }
    }
    // A key that runs to the end of input throws as well.
    Lexing key("<Ctrl");
    next_token(key.c.lex);
    EXPECT_THROW(read_key_literal(key.c.lex), CompilerExit);
    std::string longLine;
    // 100000 characters of words span several read blocks and must still give one token per word.
    for (int i = 0; i < 20000; ++i) longLine += "word ";
    Lexing wide(longLine);
    EXPECT_EQ(wide.codes().size(), 20000u);
    // A number of 1048576 digits gives one token whose text is kept at 33 characters. The rest of
    // the digits are consumed, so the next token is the end of file.
    Lexing number(std::string(1 << 20, '7'));
    EXPECT_EQ(next_token(number.c.lex), TK_NUMBER);
    EXPECT_EQ(number.c.lex.current.text.size(), 33u);
    EXPECT_EQ(next_token(number.c.lex), TK_EOF);
}

}  // namespace
