// The configuration variable table, its look-up and the default configuration area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/chars.h"
#include "symbols/config.h"
#include "symbols/types.h"

namespace {

// The row of a name in the table, searched linearly so that the look-up is not needed.
const ConfigVariable* row_named(std::string_view name) {
    // The match is case-sensitive, so tests must spell names exactly as the table does; the result
    // is nullptr when no row matches.
    for (const ConfigVariable& row : config_variables())
        if (name == row.name) return &row;
    return nullptr;
}

// A text field as shown in a failure: null, or the text in quotes.
std::string shown(const char* text) { return text ? '"' + std::string(text) + '"' : "null"; }

// Bytes of the area as spaced upper-case hexadecimal pairs.
std::string hex(const std::vector<std::uint8_t>& area, int offset, int count) {
    // Prints count bytes from offset as upper-case hex pairs separated by single spaces, for
    // example "FF 00".
    std::string out;
    for (int i = 0; i < count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", area[static_cast<std::size_t>(offset + i)]);
        out += (i ? " " : "") + std::string(pair);
    }
    return out;
}

// A byte written count times in the form of hex().
std::string repeat(const char* pair, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? " " : "") + std::string(pair);
    return out;
}

// The little-endian word at an offset of the area.
int word_at(const std::vector<std::uint8_t>& area, int offset) {
    // Low byte first, so E8 03 reads as 1000.
    return area[static_cast<std::size_t>(offset)] | area[static_cast<std::size_t>(offset) + 1] << 8;
}

// Every field of a row whose values are singled out.
struct ExpectedRow {
    const char* name;
    bool systemOnly;
    int flags;
    int type;
    ConfigSlot slot;
    ConfigDefault initial;
    ConfigRange range;
    // Null when the row has a slot; an empty note and a written note both count as notes.
    const char* note;
};

TEST(ConfigTable, CountedSortedAndUnique) {
    // There are 281 rows. Each name starts with a letter and sorts strictly after the one before,
    // ignoring case, which also rules out two names that differ only in case.
    auto rows = config_variables();
    ASSERT_EQ(rows.size(), 281u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int first = to_lower(static_cast<unsigned char>(rows[i].name[0]));
        EXPECT_TRUE(first >= 'a' && first <= 'z') << rows[i].name;
        if (i > 0) { EXPECT_LT(compare_nocase(rows[i - 1].name, rows[i].name), 0) << rows[i].name; }
    }
}

TEST(ConfigTable, StringSlotsNumberedInOffsetOrderAndAdjacent) {
    // String rows sorted by offset must be numbered 0, 1, 2 and so on in that order, and packed
    // end to end.
    std::vector<const ConfigVariable*> strings;
    for (const ConfigVariable& row : config_variables())
        if (row.slot.kind == CS_STRING) strings.push_back(&row);
    std::sort(strings.begin(), strings.end(),
              [](const ConfigVariable* a, const ConfigVariable* b) { return a->slot.offset < b->slot.offset; });
    ASSERT_EQ(strings.size(), static_cast<std::size_t>(CONFIG_STRING_COUNT));
    // The first string slot is at 331, right after the head bytes that ConfigArea.HeadBytes
    // checks.
    int expectedOffset = 331;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const ConfigVariable& row = *strings[i];
        EXPECT_EQ(row.slot.number, static_cast<int>(i)) << row.name;
        EXPECT_EQ(row.slot.offset, expectedOffset) << row.name;
        EXPECT_EQ(row.type, T_STRING) << row.name;
        // Every string row has a default text; only CD_TEXT defaults must fit the capacity, and
        // CD_BITS texts are not checked by length.
        ASSERT_NE(row.initial.text, nullptr) << row.name;
        if (row.initial.kind == CD_TEXT) {
            EXPECT_LE(static_cast<int>(std::strlen(row.initial.text)), row.slot.capacity) << row.name;
        }
        // Each slot takes capacity + 5 bytes, two words plus capacity + 1 text bytes; HelpFile at
        // 331 with capacity 65 ends at 401, where the next slot begins.
        expectedOffset = row.slot.offset + row.slot.capacity + 5;
    }
    // The string region ends exactly at 3611, where the word slots begin.
    EXPECT_EQ(expectedOffset, 3611);
}

TEST(ConfigTable, WordSlotsInTheirRegionAndOnlyHelpAttributesShareOne) {
    std::map<int, std::vector<const ConfigVariable*>> byOffset;
    for (const ConfigVariable& row : config_variables()) {
        if (row.slot.kind != CS_WORD) continue;
        // Word slots sit at odd offsets from 3611 to 3999.
        EXPECT_TRUE(row.slot.offset >= 3611 && row.slot.offset <= 3999 && row.slot.offset % 2 == 1) << row.name;
        EXPECT_TRUE(row.type == T_INT || row.type == T_BOOL) << row.name;
        EXPECT_EQ(row.initial.kind, CD_NUMBER) << row.name;
        // Rows are grouped by offset to find words shared by several names.
        byOffset[row.slot.offset].push_back(&row);
    }
    std::set<std::string> sharing;
    for (const auto& [offset, rows] : byOffset) {
        if (rows.size() < 2) continue;
        for (const ConfigVariable* row : rows) {
            sharing.insert(row->name);
            // Rows that share a word must agree on the default, since only one value can be stored
            // there.
            EXPECT_EQ(row->initial.number, rows[0]->initial.number) << row->name;
        }
    }
    EXPECT_EQ(sharing, (std::set<std::string>{"HelpReplaceAttr", "HelpSubTopicAttr", "HelpTextAttr", "HelpTopicAttr"}));
}

TEST(ConfigTable, RangesOnlyForBooleansAndTheRangedSlots) {
    for (const ConfigVariable& row : config_variables()) {
        // A range is present exactly for word slots from 3841 to 3941 and for boolean word slots
        // anywhere; boolean ranges run from 0 to 1.
        bool inRanged = row.slot.kind == CS_WORD && row.slot.offset >= 3841 && row.slot.offset <= 3941;
        bool boolSlot = row.slot.kind == CS_WORD && row.type == T_BOOL;
        EXPECT_EQ(row.range.present, inRanged || boolSlot) << row.name;
        if (boolSlot) { EXPECT_TRUE(row.range.minimum == 0 && row.range.maximum == 1) << row.name; }
        if (!row.range.present) continue;
        // The bounds fit a signed or unsigned 16-bit word: the minimum is at least -32768 and the
        // maximum at most 65535.
        EXPECT_TRUE(row.range.minimum >= -32768 && row.range.minimum <= row.range.maximum) << row.name;
        EXPECT_LE(row.range.maximum, 65535) << row.name;
    }
}

TEST(ConfigTable, RangeTableHoldsFiftyOnePairsWithTwoUnnamedSlots) {
    const auto& table = config_range_table();
    // Entry i describes the word at 3841 + 2i, so 51 entries cover 3841 through 3941; two offsets
    // in that span have no range.
    ASSERT_EQ(table.size(), 51u);
    std::set<int> absent;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!table[i].present) absent.insert(3841 + 2 * static_cast<int>(i));
    EXPECT_EQ(absent, (std::set<int>{3841, 3903}));
    struct Case {
        const char* name;
        int minimum;
        int maximum;
    };
    const Case cases[] = {
        {"EOFType", 0, 3},          {"TabWidth", 1, 255},  {"PrintCopies", 1, 65535},
        {"MaxHistorySize", 0, 65535}, {"LineNumberBorderColor", 0, 1}, {"Cursor", 0, 1},
    };
    for (const Case& test : cases) {
        const ConfigVariable* row = row_named(test.name);
        ASSERT_NE(row, nullptr) << test.name;
        // For example, TabWidth at 3927 maps to entry (3927 - 3841) / 2 = 43.
        const ConfigRange& entry = table[static_cast<std::size_t>((row->slot.offset - 3841) / 2)];
        EXPECT_TRUE(entry.present && entry.minimum == test.minimum && entry.maximum == test.maximum) << test.name;
    }
}

TEST(ConfigTable, FlagsNotesAndDefaultsAgreeWithSlots) {
    std::set<int> commands;
    for (const ConfigVariable& row : config_variables()) {
        bool viaCommand = (row.flags & (CF_SET_COMMAND | CF_QUERY_COMMAND)) != 0;
        // Only the low five flag bits may be set.
        EXPECT_EQ(row.flags & ~0x1F, 0) << row.name;
        // Command flags appear exactly on command-backed rows, and a row with the set-command flag
        // also has the query-command flag.
        EXPECT_EQ(viaCommand, row.slot.kind == CS_COMMAND) << row.name;
        EXPECT_TRUE((row.flags & CF_SET_COMMAND) == 0 || (row.flags & CF_QUERY_COMMAND) != 0) << row.name;
        // A note appears exactly on rows with no slot; those rows and command rows have no
        // default.
        EXPECT_EQ(row.note != nullptr, row.slot.kind == CS_NONE) << row.name;
        EXPECT_EQ(row.initial.kind == CD_NONE, row.slot.kind == CS_NONE || row.slot.kind == CS_COMMAND) << row.name;
        // Command rows have no area offset, except StartupVideoMode, whose value also lives at
        // 3757.
        if (row.slot.kind == CS_COMMAND && std::string_view(row.name) != "StartupVideoMode") {
            EXPECT_EQ(row.slot.offset, -1) << row.name;
        }
        if (row.slot.kind != CS_COMMAND) continue;
        // Each command row contributes its command, and a row with the set-command flag also
        // contributes the next number; the union must equal the list below.
        commands.insert(row.slot.command);
        if (row.flags & CF_SET_COMMAND) commands.insert(row.slot.command + 1);
    }
    const std::set<int> settingCommands = {306, 307, 311, 312, 316, 317, 326, 327, 363, 364, 394, 395, 447, 448,
                                           514, 515, 525, 526, 549, 550, 551, 552, 555, 556, 575, 588, 796, 797,
                                           865, 878, 936, 937, 938, 939, 940, 941, 950, 951, 962, 963};
    EXPECT_EQ(commands, settingCommands);
}

TEST(ConfigTable, SingledOutRowsAreExact) {
    const char* bitsOfTabs = "\x04\x08\x10\x18\x28";
    const char* wordChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    const char* extensions = "ui s si c cpp h java pas inc bat prg txt doc html asm";
    // An empty slot, default or range means the row has none of them.
    const ConfigSlot none = {};
    const ConfigDefault noDefault = {};
    const ConfigRange noRange = {};
    const ExpectedRow cases[] = {
        {"MouseBlockType", false, 0x00, T_INT, {CS_WORD, 3901, 0, -1, 0}, {CD_NUMBER, 0, nullptr}, {true, 0, 3},
         nullptr},
        {"KbdPath", false, 0x00, T_STRING, {CS_STRING, 2933, 0, 14, 65}, {CD_TEXT, 0, ""}, noRange, nullptr},
        {"DefaultExt", false, 0x00, T_STRING, {CS_STRING, 3003, 0, 15, 128}, {CD_TEXT, 0, extensions}, noRange,
         nullptr},
        {"StartupVideoMode", false, 0x18, T_INT, {CS_COMMAND, 3757, 962, -1, 0}, noDefault, noRange, nullptr},
        {"VarTabs", false, 0x00, T_STRING, {CS_STRING, 3136, 0, 16, 32}, {CD_BITS, 0, bitsOfTabs}, noRange, nullptr},
        {"WordSet", false, 0x00, T_STRING, {CS_STRING, 3173, 0, 17, 32}, {CD_BITS, 0, wordChars}, noRange, nullptr},
        {"LeftHandedMouse", false, 0x00, T_BOOL, none, noDefault, noRange,
         "Instead, use the Windows Control Panel to set this option"},
        {"AltBlockAttr", false, 0x03, T_INT, none, noDefault, noRange, ""},
        {"AltHelpBoldAttr", false, 0x00, T_INT, none, noDefault, noRange, ""},
        {"AttrSet", false, 0x04, T_INT, none, noDefault, noRange, ""},
        {"Attr", false, 0x18, T_INT, {CS_COMMAND, -1, 514, -1, 0}, noDefault, noRange, nullptr},
        {"BlockBegCol", false, 0x11, T_INT, {CS_COMMAND, -1, 525, -1, 0}, noDefault, noRange, nullptr},
        {"UIFilename", false, 0x11, T_STRING, {CS_COMMAND, -1, 941, -1, 0}, noDefault, noRange, nullptr},
        {"BorderFlags", true, 0x00, T_INT, {CS_WORD, 3995, 0, -1, 0}, {CD_NUMBER, 0, nullptr}, noRange, nullptr},
        {"HelpLevel", true, 0x04, T_INT, {CS_WORD, 3991, 0, -1, 0}, {CD_NUMBER, 0, nullptr}, noRange, nullptr},
        {"PathToExe", true, 0x00, T_STRING, {CS_STRING, 1701, 0, 6, 255}, {CD_TEXT, 0, ""}, noRange, nullptr},
        {"HelpFile", false, 0x04, T_STRING, {CS_STRING, 331, 0, 0, 65}, {CD_TEXT, 0, "kitehelp"}, noRange, nullptr},
        {"CodePage", false, 0x05, T_INT, {CS_WORD, 3997, 0, -1, 0}, {CD_NUMBER, 0, nullptr}, noRange, nullptr},
        {"Cursor", false, 0x04, T_BOOL, {CS_WORD, 3909, 0, -1, 0}, {CD_NUMBER, 1, nullptr}, {true, 0, 1}, nullptr},
        {"TabWidth", false, 0x00, T_INT, {CS_WORD, 3927, 0, -1, 0}, {CD_NUMBER, 8, nullptr}, {true, 1, 255}, nullptr},
        {"ThousandsSeparator", false, 0x04, T_INT, {CS_WORD, 3999, 0, -1, 0}, {CD_NUMBER, 44, nullptr}, noRange,
         nullptr},
        {"WinClipFormat", false, 0x00, T_INT, {CS_WORD, 3611, 0, -1, 0}, {CD_NUMBER, 7, nullptr}, noRange, nullptr},
        {"Beep", false, 0x00, T_BOOL, {CS_WORD, 3797, 0, -1, 0}, {CD_NUMBER, 1, nullptr}, {true, 0, 1}, nullptr},
        {"PrinterFontName", false, 0x00, T_STRING, {CS_STRING, 3574, 0, 24, 32}, {CD_TEXT, 0, "Courier New"},
         noRange, nullptr},
    };
    for (const ExpectedRow& want : cases) {
        const ConfigVariable* row = row_named(want.name);
        ASSERT_NE(row, nullptr) << want.name;
        EXPECT_EQ(row->systemOnly, want.systemOnly) << want.name;
        EXPECT_EQ(row->flags, want.flags) << want.name;
        EXPECT_EQ(row->type, want.type) << want.name;
        EXPECT_EQ(row->slot.kind, want.slot.kind) << want.name;
        EXPECT_EQ(row->slot.offset, want.slot.offset) << want.name;
        EXPECT_EQ(row->slot.command, want.slot.command) << want.name;
        EXPECT_EQ(row->slot.number, want.slot.number) << want.name;
        EXPECT_EQ(row->slot.capacity, want.slot.capacity) << want.name;
        EXPECT_EQ(row->initial.kind, want.initial.kind) << want.name;
        EXPECT_EQ(row->initial.number, want.initial.number) << want.name;
        // Text fields go through shown() so that null and "" compare as different and failures
        // print readably.
        EXPECT_EQ(shown(row->initial.text), shown(want.initial.text)) << want.name;
        EXPECT_EQ(row->range.present, want.range.present) << want.name;
        EXPECT_EQ(row->range.minimum, want.range.minimum) << want.name;
        EXPECT_EQ(row->range.maximum, want.range.maximum) << want.name;
        EXPECT_EQ(shown(row->note), shown(want.note)) << want.name;
    }
}

TEST(ConfigLookup, FindsNamesWithoutRegardToCase) {
    struct Case {
        const char* asked;
        const char* found;
    };
    const Case cases[] = {
        {"tabwidth", "TabWidth"},   {"TABWIDTH", "TabWidth"},          {"altblockattr", "AltBlockAttr"},
        {"x1", "X1"},               {"zerobasedtab", "ZeroBasedTab"},  {"eofmarkerattr", "EOFMarkerAttr"},
        {"TabWidt", nullptr},       {"TabWidths", nullptr},            {"", nullptr},
        {"_TabWidth", nullptr},     {"1X", nullptr},                   {"Query", nullptr},
    };
    for (const Case& test : cases) {
        const ConfigVariable* want = test.found ? row_named(test.found) : nullptr;
        if (test.found) { ASSERT_NE(want, nullptr) << test.found; }
        // Passing false asks for non-system mode.
        EXPECT_EQ(config_lookup(test.asked, false), want) << test.asked;
    }
}

TEST(ConfigLookup, SystemOnlyRowsOnlyInSystemMode) {
    std::size_t hidden = 0;
    for (const ConfigVariable& row : config_variables()) {
        std::string upper = row.name;
        for (char& ch : upper) ch = static_cast<char>(to_upper(ch));
        // In system mode every row is found by its own name and by its upper-cased name; outside
        // it, system-only rows give nullptr.
        EXPECT_EQ(config_lookup(row.name, true), &row) << row.name;
        EXPECT_EQ(config_lookup(upper, true), &row) << upper;
        EXPECT_EQ(config_lookup(row.name, false), row.systemOnly ? nullptr : &row) << row.name;
        if (row.systemOnly) ++hidden;
    }
    // There are exactly eight system-only rows.
    EXPECT_EQ(hidden, 8u);
    EXPECT_EQ(config_lookup("BorderFlags", false), nullptr);
    EXPECT_EQ(config_lookup("borderflags", true), row_named("BorderFlags"));
}

TEST(ConfigArea, HeadBytes) {
    std::vector<std::uint8_t> area = default_config_area();
    // The area is 4003 bytes long and ends with ThousandsSeparator's word at 3999.
    ASSERT_EQ(area.size(), 4003u);
    struct Case {
        int offset;
        std::string bytes;
    };
    const Case cases[] = {
        {0, "FF FF 4B 65 6C 70 6F AE 30 05"},
        {10, repeat("FF", 16)},
        {26, repeat("00", 24)},
        {50, repeat("FF", 8)},
        {58, repeat("00", 331 - 58)},
    };
    for (const Case& test : cases) {
        // A string of n pairs has 3n - 1 characters, so (size + 1) / 3 recovers n; "FF FF" gives
        // 2.
        int count = static_cast<int>((test.bytes.size() + 1) / 3);
        EXPECT_EQ(hex(area, test.offset, count), test.bytes) << test.offset;
    }
}

TEST(ConfigArea, TellingSlotBytes) {
    std::vector<std::uint8_t> area = default_config_area();
    struct Case {
        int offset;
        std::string bytes;
    };
    const Case cases[] = {
        {331, "41 00 08 00 6B 69 74 65 68 65 6C 70 " + repeat("00", 70 - 12)},
        {401, "FF 00 00 00 " + repeat("00", 256)},
        {2651, "06 00 01 00 49 00 00 00 00 00 00 06 00 00 00"},
        {2933, "41 00 00 00 00"},
        {3003, "80 00 35 00 75 69 20 73 20 73 69"},
        {3136, "20 00 20 00 10 01 01 01 00 01 " + repeat("00", 27)},
        {3173, "20 00 20 00 " + repeat("00", 6) + " FF 03 FE FF FF 87 FE FF FF 07 " + repeat("00", 17)},
        {3574, "20 00 0B 00 43 6F 75 72 69 65 72 20 4E 65 77 " + repeat("00", 22)},
        {3611, "07 00 F0 00 0F 00"},
        {3649, "17 00 1F 00 1D 00 1A 00 1E 00 00 00 00 00 00 00 71 00"},
        {3731, "49 00 00 00 12 00"},
        {3755, "00 00 00 00 00 00 00 00 00 00"},
        {3851, "E8 03 00 00 01 00 20 4E F4 01"},
        {3901, "00 00 00 00 01 00 02 00"},
        {3995, "00 00 00 00 2C 00 00 00"},
    };
    for (const Case& test : cases) {
        int count = static_cast<int>((test.bytes.size() + 1) / 3);
        EXPECT_EQ(hex(area, test.offset, count), test.bytes) << test.offset;
    }
}

TEST(ConfigArea, EveryRowDefaultAtItsSlot) {
    std::vector<std::uint8_t> area = default_config_area();
    for (const ConfigVariable& row : config_variables()) {
        int at = row.slot.offset;
        // Word slots hold the default number as a little-endian word.
        if (row.slot.kind == CS_WORD) { EXPECT_EQ(word_at(area, at), row.initial.number) << row.name; }
        // Only text defaults are checked below; bit defaults and command rows are skipped.
        if (row.slot.kind != CS_STRING || row.initial.kind != CD_TEXT) continue;
        std::string text(row.initial.text);
        // The text field spans capacity + 1 bytes after the four-byte head.
        std::string stored(area.begin() + at + 4, area.begin() + at + 4 + row.slot.capacity + 1);
        EXPECT_EQ(word_at(area, at), row.slot.capacity) << row.name;
        EXPECT_EQ(word_at(area, at + 2), static_cast<int>(text.size())) << row.name;
        // The default text must be followed by zeros up to the end of the slot.
        EXPECT_EQ(stored, text + std::string(stored.size() - text.size(), '\0')) << row.name;
    }
}

}  // namespace
