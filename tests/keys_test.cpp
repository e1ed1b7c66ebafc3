// Key names: texts to codes, codes to texts and display forms, and reading keys from a source.
#include <gtest/gtest.h>

#include "base/diagnostics.h"
#include "frontend/lexer.h"
#include "parser/key_reading.h"
#include "driver/command_line.h"
#include "support.h"
#include "symbols/keys.h"
#include "symbols/symbols.h"
#include "symbols/types.h"

namespace {

// A key text and the code it names.
struct TextCase {
    const char* text;
    KeyCode code;
};

// Checks that every text parses without error to its code.
void expect_codes(std::initializer_list<TextCase> cases) {
    for (const TextCase& item : cases) {
        KeyText parsed = parse_key_text(item.text);
        EXPECT_FALSE(parsed.error) << item.text;
        EXPECT_EQ(parsed.code, item.code) << item.text;
    }
}

// Checks that every text is rejected with the invalid code.
void expect_rejected(std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
        KeyText parsed = parse_key_text(text);
        EXPECT_TRUE(parsed.error) << text;
        EXPECT_EQ(parsed.code, KEY_INVALID) << text;
    }
}

// The key text of a code, and whether it counts as named.
std::pair<std::string, bool> text_of(KeyCode code) {
    std::string text = "left over";
    bool named = key_code_text(code, text);
    return {text, named};
}

// A source whose first token is current, its console output collected.
struct KeySource : SourceCompiler {
    // Reading a key starts from the current token, so the constructor moves the lexer onto the
    // first token. out then collects only what reading prints.
    explicit KeySource(const std::string& text) : SourceCompiler(text) { next_token(c.lex); }
};

// The high byte holds modifier bits: 0x0100 Shift, 0x0200 Ctrl, 0x0400 Alt. Shift alone on a
// letter or an unshifted character gives the shifted character with no bit, e.g. Shift 1 -> 0x21,
// Shift a -> 0x41. Shift on a character that is already shifted keeps the bit, e.g. Shift ! ->
// 0x0121. With Ctrl or Alt an ASCII letter is stored lower case: Alt A = 0x0400 | 0x61 = 0x0461.
// Bytes 0xE9 and 0xC9 keep their value under every modifier.
TEST(KeyText, CharacterKeysUnderEveryModifier) {
    expect_codes({
        {"a", 0x0061},          {"A", 0x0041},          {"Shift a", 0x0041},     {"Shift A", 0x0041},
        {"Ctrl a", 0x0261},     {"Ctrl A", 0x0261},     {"CtrlShift A", 0x0361}, {"Alt A", 0x0461},
        {"AltShift A", 0x0561}, {"CtrlAlt A", 0x0661},  {"CtrlAltShift A", 0x0761},
        {"Alt 1", 0x0431},      {"Shift 1", 0x0021},    {"Shift !", 0x0121},     {"CtrlShift 1", 0x0331},
        {"AltShift 1", 0x0531}, {"Shift =", 0x002B},    {"Alt =", 0x043D},       {"Shift Z", 0x005A},
        {"Shift <", 0x013C},    {"Shift ~", 0x017E},    {"Ctrl [", 0x025B},      {"0", 0x0030},
        {">", 0x003E},          {"=", 0x003D},          {"s", 0x0073},           {"c", 0x0063},
        {"\xE9", 0x00E9},       {"Ctrl \xC9", 0x02C9},  {"Shift \xE9", 0x01E9},
    });
}

TEST(KeyText, ModifierWordsInAnyCaseAndBetweenBlanksAndTabs) {
    expect_codes({
        {"ctrl a", 0x0261},   {"CTRL A", 0x0261},   {"cTrLaLtShIfT x", 0x0778}, {"altshift F1", 0x1570},
        {"  Ctrl\tA  ", 0x0261}, {"\tAlt \t F2 ", 0x1471},
    });
    // Combined modifier words go in the order Ctrl, Alt, Shift, and exactly one key word must
    // follow them. Reversed orders, a modifier word with no key, and a second key word all fail.
    expect_rejected({"ShiftCtrl A", "Control A", "AltCtrl A", "Ctrl A B", "A B", "Ctrl", "CtrlShift", "CtrlAlt"});
}

// The pair table has 21 entries and begins with backquote and tilde.
TEST(KeyText, EveryShiftedPairGivesItsSecondCharacterWithShiftOnly) {
    ASSERT_EQ(shifted_pairs().size(), 21u);
    EXPECT_EQ(shifted_pairs().front().unshifted, '`');
    EXPECT_EQ(shifted_pairs().front().shifted, '~');
    for (const ShiftedPair& pair : shifted_pairs()) {
        const std::string unshifted(1, pair.unshifted), shifted(1, pair.shifted);
        // Shift on the unshifted member gives the bare shifted character, with no modifier bit.
        EXPECT_EQ(parse_key_text("Shift " + unshifted).code, static_cast<unsigned char>(pair.shifted)) << unshifted;
        // Shift on the shifted member keeps the Shift bit over that character.
        EXPECT_EQ(parse_key_text("Shift " + shifted).code, KEY_SHIFT | pair.shifted) << shifted;
        // With Ctrl the unshifted character is kept and both bits are set, e.g. CtrlShift 1 ->
        // 0x0331.
        EXPECT_EQ(parse_key_text("CtrlShift " + unshifted).code, 0x0300 | pair.unshifted) << unshifted;
    }
}

// 0x1000 marks a named key, with its row in the low byte under the same modifier bits: Ctrl F1 =
// 0x1000 | 0x0200 | 0x70 = 0x1270. Shift and Alt read alone as keys carry their own bit (0x1110,
// 0x1412), and a repeated Shift adds nothing. Spacebar is the plain character 0x20.
TEST(KeyText, NamedKeysAndFixedCodes) {
    expect_codes({
        {"Enter", 0x100D},      {"enter", 0x100D},       {"Ctrl F1", 0x1270},    {"F24", 0x1087},
        {"f12", 0x107B},        {"LeftBtn", 0x1001},     {"HelpLine", 0x100E},   {"Control", 0x1011},
        {"Escape", 0x101B},     {"SEPARATOR", 0x106C},   {"ScrollLock", 0x1091}, {"ApplicationsKey", 0x105D},
        {"Shift", 0x1110},      {"Alt", 0x1412},         {"Ctrl Shift", 0x1210}, {"Shift Shift", 0x1110},
        {"Alt Control", 0x1411}, {"Spacebar", 0x0020},   {"Shift Spacebar", 0x0120}, {"Ctrl Spacebar", 0x0220},
    });
    // Break is not accepted as a text, although code 0x1000 is displayed as Break further down.
    expect_rejected({"Ctrl", "Break", "Space", "F25", "Numlok", "Shift Ctrl"});
}

// Grey sets 0x8000 and KeyPad sets 0x2000 over the code of the rest of the word, e.g. GreyPgUp =
// 0x8000 | 0x1021 = 0x9021. Modifiers still fill the high byte: Alt GreyEnter = 0x940D.
TEST(KeyText, GreyAndKeyPadPrefixes) {
    expect_codes({
        {"KeyPad5", 0x2035},     {"keypad5", 0x2035},     {"KeyPad.", 0x202E},     {"Grey*", 0x802A},
        {"Grey+", 0x802B},       {"Grey-", 0x802D},       {"Grey/", 0x802F},       {"GreyPgUp", 0x9021},
        {"GreyEnter", 0x900D},   {"greyenter", 0x900D},   {"GreySEPARATOR", 0x906C}, {"GreyHELP", 0x902F},
        {"Ctrl KeyPad5", 0x2235}, {"Shift KeyPad5", 0x2135}, {"Alt GreyEnter", 0x940D}, {"Shift Grey*", 0x812A},
    });
    // A prefix is accepted only on rows flagged for it and must be joined to the name. A bare
    // prefix, a doubled prefix or a prefix followed by a blank fails.
    expect_rejected({"GreyF1", "KeyPadPgUp", "Grey", "KeyPad", "Grey5", "KeyPad*", "GreyGreyEnter", "Grey 5",
                     "KeyPadEnter", "GreySpacebar"});
}

// A numeric text of two or more characters is hex with 0x or a trailing h, binary with a trailing
// b, and decimal otherwise. Only the low 16 bits are kept: 70000 = 0x11170 gives 0x1170, and 101b
// gives 5.
TEST(KeyText, NumbersNeedTwoCharactersAndMustFillTheWord) {
    for (const TextCase& item : std::initializer_list<TextCase>{
             {"00", 0x0000}, {"0x1070", 0x1070}, {"0X1070", 0x1070}, {"4208", 0x1070}, {"1070h", 0x1070},
             {"1070H", 0x1070}, {"101b", 0x0005}, {"101B", 0x0005}, {"70000", 0x1170}, {"0xFFFF", 0xFFFF}}) {
        KeyText parsed = parse_key_text(item.text);
        EXPECT_FALSE(parsed.error) << item.text;
        EXPECT_TRUE(parsed.numeric) << item.text;
        EXPECT_EQ(parsed.code, item.code) << item.text;
    }
    // A single digit is the character key, so "0" is not numeric.
    EXPECT_FALSE(parse_key_text("0").numeric);
    // A character outside the base, or a second word, rejects the whole text.
    expect_rejected({"0x12G", "12a", "0x41 B", "1_000"});
}

// On failure, position says whether any word was found. nameOffset and nameLength then mark the
// word to blame: the key word when a modifier word leads, else the first word. twoWords is set
// only when a modifier word leads.
TEST(KeyText, FlagsAndThePositionOfTheKeyName) {
    struct FlagCase {
        const char* text;
        bool position, numeric, twoWords;
        const char* name;
    };
    const FlagCase cases[] = {
        {"", false, false, false, ""},
        {" \t ", false, false, false, ""},
        {"Ctrl A B", true, false, true, "A"},
        {"A B", true, false, false, "A"},
        {"Ctrl", true, false, false, "Ctrl"},
        {"  Ctrl   Foo", true, false, true, "Foo"},
        {"0x12G", true, true, false, "0x12G"},
        {"Grey", true, false, false, "Grey"},
    };
    for (const FlagCase& item : cases) {
        const std::string text = item.text;
        KeyText parsed = parse_key_text(text);
        EXPECT_TRUE(parsed.error) << text;
        EXPECT_EQ(parsed.position, item.position) << text;
        EXPECT_EQ(parsed.numeric, item.numeric) << text;
        EXPECT_EQ(parsed.twoWords, item.twoWords) << text;
        if (item.position) {
            EXPECT_EQ(text.substr(parsed.nameOffset, parsed.nameLength), item.name) << text;
        }
    }
    // twoWords is also reported on success, for a modifier word followed by a key.
    EXPECT_TRUE(parse_key_text("Ctrl A").twoWords);
    EXPECT_FALSE(parse_key_text("Shift").twoWords);
}

// Every named row must round-trip: its text parses, and the code turns back into exactly that text
// as a named key. One-character names are tried only with a Grey or KeyPad prefix, because a bare
// single character reads as a character key.
TEST(KeyText, EveryNamedRowReadsBackUnderItsPrefixes) {
    int rows = 0, named = 0;
    for (const NamedKey& row : named_keys()) {
        ++rows;
        const std::string name = row.name;
        if (name.empty()) {
            // A row with an empty name leaves its code unnamed, so key_code_text reports false for
            // it.
            EXPECT_FALSE(text_of(static_cast<KeyCode>(KEY_NAMED | row.code)).second) << row.code;
            continue;
        }
        ++named;
        std::vector<std::string> texts;
        if (name.size() > 1) texts.push_back(name);
        if (row.flags & NK_GREY) texts.push_back("Grey" + name);
        if (row.flags & NK_KEYPAD) texts.push_back("KeyPad" + name);
        for (const std::string& text : texts) {
            KeyText parsed = parse_key_text(text);
            ASSERT_FALSE(parsed.error) << text;
            EXPECT_EQ(text_of(parsed.code), std::make_pair(text, true)) << text;
        }
    }
    // The row count is 0x2F + (0x91 - 0x5B + 1) = 47 + 55 = 102. Sixteen of these rows have empty
    // names.
    EXPECT_EQ(rows, 0x2F + (0x91 - 0x5B + 1));
    EXPECT_EQ(named, rows - 16);
}

TEST(KeyCodeText, NamesHexadecimalFallbackAndPrefixes) {
    struct CodeCase {
        KeyCode code;
        const char* text;
        bool named;
    };
    // Unnamed codes fall back to lower-case hex without leading zeros and report false. This
    // covers control characters, unnamed rows such as 0x1019, and Grey over a character. Bits
    // 0x0800 and 0x4000 are not shown, and with both Grey and KeyPad set the text shows Grey
    // (0xA035). The Shift and Alt keys drop their own bit, so 0x1010 and 0x1110 both read Shift. A
    // letter is written upper case under a modifier but keeps its case when bare.
    const CodeCase cases[] = {
        {0x1000, "Break", true},        {0x1200, "Ctrl Break", true},  {0x1100, "Shift Break", true},
        {0x0001, "0x1", false},         {0x1019, "0x1019", false},     {0x101C, "0x101c", false},
        {0x0000, "0x0", false},         {0x001F, "0x1f", false},       {0x0200, "0x200", false},
        {0x8001, "0x8001", false},      {0x1110, "Shift", true},       {0x1412, "Alt", true},
        {0x1010, "Shift", true},        {0x1012, "Alt", true},         {0x1210, "Ctrl Shift", true},
        {0x1510, "AltShift Shift", true}, {0x0261, "Ctrl A", true},    {0x0061, "a", true},
        {0x0041, "A", true},            {0x0020, "Spacebar", true},    {0x0120, "Shift Spacebar", true},
        {0x100D, "Enter", true},        {0x900D, "GreyEnter", true},   {0x9070, "F1", true},
        {0x802A, "Grey*", true},        {0x2035, "KeyPad5", true},     {0xA035, "Grey5", true},
        {0x3070, "KeyPadF1", true},     {0x1041, "A", true},           {0x1241, "Ctrl A", true},
        {0x1261, "Ctrl 1", true},       {0x1330, "CtrlShift 0", true}, {0x100E, "HelpLine", true},
        {0x1770, "CtrlAltShift F1", true}, {0x0531, "AltShift 1", true}, {0x0841, "A", true},
        {0x4061, "a", true},            {0x0121, "Shift !", true},     {0xFFFF, "CtrlAltShift \xFF", true},
    };
    for (const CodeCase& item : cases)
        EXPECT_EQ(text_of(item.code), std::make_pair(std::string(item.text), item.named)) << std::hex << item.code;
}

// Only the low 16 bits of the constant are used: 0x31070 reads as F1, and -1 reads as 0xFFFF.
TEST(KeyCodeText, KeynameOfAConstantUsesTheLow16Bits) {
    EXPECT_EQ(keyname_text(0x1270), "Ctrl F1");
    EXPECT_EQ(keyname_text(0x31070), "F1");
    EXPECT_EQ(keyname_text(-1), "CtrlAltShift \xFF");
    EXPECT_EQ(keyname_text(1), "0x1");
    EXPECT_EQ(keyname_text(0x20), "Spacebar");
}

// Row 0x0E under the named bit is HelpLine with any mix of the 0x0700 modifiers. Setting Grey,
// KeyPad or 0x0800, or clearing 0x1000, makes it another key.
TEST(KeyCodeText, HelpLineUnderAnyModifiers) {
    for (KeyCode code : std::initializer_list<KeyCode>{0x100E, 0x110E, 0x170E, 0x140E})
        EXPECT_TRUE(is_help_line_key(code)) << std::hex << code;
    for (KeyCode code : std::initializer_list<KeyCode>{0x000E, 0x900E, 0x300E, 0x100D, 0x180E})
        EXPECT_FALSE(is_help_line_key(code)) << std::hex << code;
}

// The modifier words become one byte holding the 0x0700 bits shifted down: 1 Shift, 2 Ctrl, 4 Alt,
// 7 all three. The returned width counts the full text instead: Ctrl F1 -> byte 2 then "F1", width
// 7, the length of "Ctrl F1". Letters show upper case, and unnamed codes append nothing and give
// 0.
TEST(KeyDisplay, ModifierIndexByteThenTheKeyText) {
    struct DisplayCase {
        KeyCode code;
        std::string bytes;
        int width;
    };
    const DisplayCase cases[] = {
        {0x0261, "\x02" "A", 6},      {0x1070, "F1", 2},          {0x1270, "\x02" "F1", 7},
        {0x0061, "A", 1},             {0x0001, "", 0},            {0x1019, "", 0},
        {0x1110, "\x01" "Shift", 11}, {0x0720, "\x07" "Spacebar", 21}, {0x900D, "GreyEnter", 9},
        {0x1000, "Break", 5},         {0x1400, "\x04" "Break", 9},  {0x0421, "\x04" "!", 5},
        {0x2035, "KeyPad5", 7},
    };
    for (const DisplayCase& item : cases) {
        // The "pre" prefix checks that the text is appended rather than replaced.
        std::string out = "pre";
        EXPECT_EQ(key_display_text(item.code, out), item.width) << std::hex << item.code;
        EXPECT_EQ(out, "pre" + item.bytes) << std::hex << item.code;
    }
}

// The two texts are joined by a blank. When both keys are Ctrl letters, the second is shown
// without its byte: Ctrl K, Ctrl B -> byte 2 then "K B", width 8 as in "Ctrl K B". A Ctrl digit,
// or a first key carrying 0x0800, keeps the byte. An invalid or unnamed key on either side gives
// an empty text and 0. A KEY_INVALID second key shows the first key alone.
TEST(KeyDisplay, PairsShowACtrlLetterAfterACtrlLetterBare) {
    struct PairCase {
        KeyCode first, second;
        std::string text;
        int width;
    };
    const PairCase cases[] = {
        {0x026B, 0x0262, "\x02" "K B", 8},
        {0x026B, KEY_INVALID, "\x02" "K", 6},
        {0x026B, 0x1270, "\x02" "K \x02" "F1", 14},
        {0x1270, 0x0262, "\x02" "F1 \x02" "B", 14},
        {0x0262, 0x0231, "\x02" "B \x02" "1", 13},
        {0x0A6B, 0x0262, "\x02" "K \x02" "B", 13},
        {0x1070, 0x0062, "F1 B", 4},
        {KEY_INVALID, 0x0262, "", 0},
        {0x0001, 0x0262, "", 0},
        {0x026B, 0x0001, "", 0},
    };
    for (const PairCase& item : cases) {
        // The "stale" text checks that the old contents are replaced, not appended to.
        std::string text = "stale";
        EXPECT_EQ(key_pair_display_text(text, item.first, item.second), item.width)
            << std::hex << item.first << " " << item.second;
        EXPECT_EQ(text, item.text) << std::hex << item.first << " " << item.second;
    }
}

// A known key leaves the current token on the key literal itself, and nothing is printed.
TEST(KeyRead, KnownKeysLeaveTheTokenOnTheLiteral) {
    for (const TextCase& item : std::initializer_list<TextCase>{
             {"<Ctrl A> x", 0x0261}, {"<>>", 0x003E}, {"<=>", 0x003D}, {"  <GreyEnter>", 0x900D}}) {
        KeySource s(item.text);
        KeyCode code = 0;
        EXPECT_TRUE(read_key(s.c, code)) << item.text;
        EXPECT_EQ(code, item.code) << item.text;
        EXPECT_EQ(s.c.lex.current.code, TK_KEY) << item.text;
        EXPECT_EQ(s.out, "") << item.text;
    }
}

// An unknown key reports 2213 at the column of '<', sets KEY_INVALID and moves on to the next
// token. The message quotes the blamed word when a modifier leads, else the whole text. A blank
// key fails silently and counts no error.
TEST(KeyRead, UnknownKeysAreReportedAndPassedOver) {
    const std::pair<const char*, const char*> cases[] = {
        {"<0x12G> next", "Error   2213  (1,1)      unknown key <0x12G>\n"},
        {"<Ctrl A B> next", "Error   2213  (1,1)      unknown key 'A' in <Ctrl A B>\n"},
        {"<A B> next", "Error   2213  (1,1)      unknown key <A B>\n"},
        {"<Ctrl> next", "Error   2213  (1,1)      unknown key <Ctrl>\n"},
        {"  <CtrlAlt Nothing>next", "Error   2213  (1,3)      unknown key 'Nothing' in <CtrlAlt Nothing>\n"},
        {"<GreyF1> next", "Error   2213  (1,1)      unknown key <GreyF1>\n"},
        {"< \t > next", ""},
    };
    for (const auto& [text, expected] : cases) {
        KeySource s(text);
        KeyCode code = 0;
        EXPECT_FALSE(read_key(s.c, code)) << text;
        EXPECT_EQ(code, KEY_INVALID) << text;
        EXPECT_EQ(s.out, expected) << text;
        EXPECT_EQ(s.c.lex.current.text, "next") << text;
        EXPECT_EQ(s.c.session.diag.errorCount, expected[0] ? 1 : 0) << text;
    }
}

// A number that has a key name gets Note 0005 giving that name. A code whose text is only hex,
// such as 0x1019 or 1, gets no note.
TEST(KeyRead, NumbersThatNameAKeyGetANote) {
    const std::pair<const char*, const char*> cases[] = {
        {"<0x1070>", "Note    0005  (1,1)      Kite name for key <0x1070> is <F1>\n"},
        {"<4208>", "Note    0005  (1,1)      Kite name for key <4208> is <F1>\n"},
        {"<0x0261>", "Note    0005  (1,1)      Kite name for key <0x0261> is <Ctrl A>\n"},
        {"<0x1019>", ""},
        {"<01>", ""},
    };
    for (const auto& [text, expected] : cases) {
        KeySource s(text);
        KeyCode code = 0;
        EXPECT_TRUE(read_key(s.c, code)) << text;
        EXPECT_EQ(s.out, expected) << text;
        EXPECT_EQ(s.c.session.diag.errorCount, 0) << text;
    }
    // Turning on the KiteKeyName suppression switch silences the note, but the code is still read.
    KeySource silenced("<0x1070>");
    set_warning_suppressed(silenced.c.session, warning_switch_named("KiteKeyName"), true);
    KeyCode code = 0;
    EXPECT_TRUE(read_key(silenced.c, code));
    EXPECT_EQ(code, 0x1070);
    EXPECT_EQ(silenced.out, "");
}

// A text that is no key is looked up as an integer constant, without regard to case, keeping its
// low 16 bits (0x11270 -> 0x1270). F1=5 is ignored because F1 is itself a key text. SYM_DATA
// symbols do not count, whatever their type or flags, and give 2213.
TEST(KeyRead, AnIntegerConstantNamesAKeyOnlyWhenTheTextIsNoKey) {
    KeySource s("<MyKey>\n<mykey>\n<F1>\n<Counter>\n<Title>\n");
    define_symbol(s.c, "MyKey=0x11270");
    define_symbol(s.c, "F1=5");
    Symbol* counter = sym_declare(s.c.syms, "Counter", s.c.syms.global, DECLARE_GLOBAL, {0, 0, 0}, false);
    counter->kind = SYM_DATA;
    counter->type = T_INT;
    Symbol* title = sym_declare(s.c.syms, "Title", s.c.syms.global, DECLARE_GLOBAL, {0, 0, 0}, false);
    title->kind = SYM_DATA;
    title->type = T_STRING;
    title->flags = 31;
    KeyCode code = 0;
    EXPECT_TRUE(read_key(s.c, code));
    EXPECT_EQ(code, 0x1270);
    next_token(s.c.lex);
    EXPECT_TRUE(read_key(s.c, code));
    EXPECT_EQ(code, 0x1270);
    next_token(s.c.lex);
    EXPECT_TRUE(read_key(s.c, code));
    EXPECT_EQ(code, 0x1070);
    next_token(s.c.lex);
    EXPECT_FALSE(read_key(s.c, code));
    // No next_token is needed here, because the failed read already moved past <Counter> onto
    // <Title>.
    EXPECT_FALSE(read_key(s.c, code));
    EXPECT_EQ(s.out,
              "Error   2213  (4,1)      unknown key <Counter>\n"
              "Error   2213  (5,1)      unknown key <Title>\n");
}

// A key with no closing '>' reports 2331 and throws CompilerExit instead of returning false.
TEST(KeyRead, AnUnclosedKeyStopsTheCompiler) {
    KeySource s("<Ctrl A\nx");
    KeyCode code = 0;
    EXPECT_THROW(read_key(s.c, code), CompilerExit);
    EXPECT_EQ(s.out, "Error   2331  (1,1)      Key not closed\n");
}

// A second key is taken only when it starts on the same line as the first. Otherwise second is set
// to 0 and the next line's first token stays current. After the call the token following the keys
// is current; for "<0x1070> <F2>" that is column 14, past the text.
TEST(KeySequence, OneOrTwoKeysOnTheLine) {
    struct SequenceCase {
        const char* text;
        KeyCode first, second;
        int nextLine, nextColumn;
    };
    const SequenceCase cases[] = {
        {"<Ctrl K> <Ctrl B> x", 0x026B, 0x0262, 1, 19},
        {"<Ctrl K><=> x", 0x026B, 0x003D, 1, 13},
        {"<F1>\nx", 0x1070, 0, 2, 1},
        {"<F1>\n<F2>", 0x1070, 0, 2, 1},
        {"<F1> x <F2>", 0x1070, 0, 1, 6},
        {"<0x1070> <F2>", 0x1070, 0x1071, 1, 14},
    };
    for (const SequenceCase& item : cases) {
        KeySource s(item.text);
        // Both outputs start at 1, so every case shows that each of them was written.
        KeyCode first = 1, second = 1;
        EXPECT_TRUE(read_key_sequence(s.c, first, second)) << item.text;
        EXPECT_EQ(first, item.first) << item.text;
        EXPECT_EQ(second, item.second) << item.text;
        EXPECT_EQ(s.c.lex.current.line, item.nextLine) << item.text;
        EXPECT_EQ(s.c.lex.current.column, item.nextColumn) << item.text;
    }
}

// A third key reports 2216 at its column and fails the sequence. All further keys up to x are
// skipped under that single error. Each unknown key is reported on its own.
TEST(KeySequence, ThirdKeysAndUnknownKeysFailTheSequence) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a> <b> <c> x", "Error   2216  (1,9)      Too many keys in definition\n"},
        {"<a> <b> <c> <d> x", "Error   2216  (1,9)      Too many keys in definition\n"},
        {"<Bad> <F1> x", "Error   2213  (1,1)      unknown key <Bad>\n"},
        {"<F1> <Ctrl Bad> x", "Error   2213  (1,6)      unknown key 'Bad' in <Ctrl Bad>\n"},
        {"<Bad> <Worse> x",
         "Error   2213  (1,1)      unknown key <Bad>\nError   2213  (1,7)      unknown key <Worse>\n"},
    };
    for (const auto& [text, expected] : cases) {
        KeySource s(text);
        KeyCode first = 0, second = 0;
        EXPECT_FALSE(read_key_sequence(s.c, first, second)) << text;
        EXPECT_EQ(s.out, expected) << text;
        EXPECT_EQ(s.c.lex.current.text, "x") << text;
    }
}

// A key literal in an expression yields its code and leaves the token after '>'. An unknown key
// yields KEY_INVALID, returns false and prints a message, but it still moves past the literal.
TEST(KeyLiteral, AKeyInAnExpressionIsItsCode) {
    struct LiteralCase {
        const char* text;
        bool known;
        int code;
        int next;
    };
    const LiteralCase cases[] = {
        {"x = <Ctrl A> + 1", true, 0x0261, TK_PLUS},
        {"x = <=> y", true, 0x003D, TK_IDENT},
        {"x = <GreyEnter>)", true, 0x900D, TK_RPAREN},
        {"x = <Bogus> y", false, KEY_INVALID, TK_IDENT},
    };
    for (const LiteralCase& item : cases) {
        KeySource s(item.text);
        // Two steps move from x past '=' onto the '<' that opens the literal.
        next_token(s.c.lex);
        next_token(s.c.lex);
        ASSERT_TRUE(starts_key(s.c.lex.current.code)) << item.text;
        int code = 0;
        EXPECT_EQ(key_literal_value(s.c, code), item.known) << item.text;
        EXPECT_EQ(code, item.code) << item.text;
        EXPECT_EQ(s.c.lex.current.code, item.next) << item.text;
        EXPECT_EQ(s.out.empty(), item.known) << item.text;
    }
    // The not-equal and greater-than tokens do not start a key literal.
    EXPECT_FALSE(starts_key(TK_NE));
    EXPECT_FALSE(starts_key(TK_GT));
}

}  // namespace
