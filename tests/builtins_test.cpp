// The built-in command table's invariants and the name look-up.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/chars.h"
#include "symbols/builtins.h"
#include "symbols/types.h"

namespace {

// The expected fields of a row whose values are fixed.
struct ExpectedRow {
    const char* name;
    int resultType;
    int resultLength;
    int code;
    int kind;
    int optionalCount;
    // Empty stands for a row with no descriptor, which the loop checks as params == nullptr.
    std::vector<ParamEntry> params;
    // nullptr requires the row to have no hint; any other value, even "", must match the row's
    // hint exactly.
    const char* hint;
};

// The row of a name in the table, searched linearly so that the look-up is not needed.
const BuiltinCommand* row_named(std::string_view name) {
    // Names compare case-sensitively here, so the tests must spell each name as the table does; a
    // missing name gives nullptr.
    for (const BuiltinCommand& row : builtin_commands())
        if (name == row.name) return &row;
    return nullptr;
}

// The names of the rows that satisfy a condition.
template <class Condition>
std::set<std::string> names_where(Condition condition) {
    // A set makes the comparisons order-free and folds repeated names into one.
    std::set<std::string> names;
    for (const BuiltinCommand& row : builtin_commands())
        if (condition(row)) names.insert(row.name);
    return names;
}

TEST(BuiltinTable, SortedWithoutCaseTwinsAndWellFormedNames) {
    auto rows = builtin_commands();
    // The count pins the table's size, so an added or dropped row fails here first.
    ASSERT_EQ(rows.size(), 809u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string_view name = rows[i].name;
        EXPECT_TRUE(to_lower(name[0]) >= 'a' && to_lower(name[0]) <= 'z') << name;
        EXPECT_LE(name.size(), 30u) << name;
        // Strictly ascending without regard to case rules out both duplicates and names differing
        // only by case; "AbandonFile" still sorts before "AbandonFile+" as its prefix.
        if (i > 0) { EXPECT_LT(compare_nocase(rows[i - 1].name, name), 0) << rows[i - 1].name << " / " << name; }
    }
}

TEST(BuiltinTable, CodesAreUniqueAndAvoidReservedNumbers) {
    const std::set<int> internal = {0x300, 0x301, 0x302, 0x303, 0x304, 0x313, 0x314, 0x31F, 0x320};
    const std::set<int> settingCommands = {306, 307, 311, 312, 316, 317, 326, 327, 363, 364, 394, 395, 447, 448,
                                           514, 515, 525, 526, 549, 550, 551, 552, 555, 556, 575, 588, 796, 797,
                                           865, 878, 936, 937, 938, 939, 940, 941, 950, 951, 962, 963};
    std::set<int> seen;
    for (const BuiltinCommand& row : builtin_commands()) {
        // Zero and -1 are special codes, checked by name below, and may repeat.
        if (row.code == 0 || row.code == -1) continue;
        // Every other code lies in one of two ranges, e.g. Down's 0x0004 in the low one and
        // AbandonFile's 0x0148 in the high one.
        EXPECT_TRUE((row.code >= 1 && row.code <= 0x6D) || (row.code >= 0x100 && row.code <= 0x5FF)) << row.name;
        EXPECT_TRUE(seen.insert(row.code).second) << row.name << " reuses " << row.code;
        EXPECT_EQ(internal.count(row.code), 0u) << row.name;
        EXPECT_EQ(settingCommands.count(row.code), 0u) << row.name;
        // A code under 0x100 may not take arguments, e.g. Down and AddLine both have codes in the
        // low range and no descriptor.
        if (row.code < 0x100) { EXPECT_EQ(row.params, nullptr) << row.name << " is key-bindable"; }
    }
    EXPECT_EQ(names_where([](const BuiltinCommand& r) { return r.code == -1; }), std::set<std::string>{"Addr"});
    const std::set<std::string> neverExecuted = {
        "AddrPageSize", "BuildPickBuffer", "DecodeDTA", "DecodePickBuffer", "ExecCmd", "FindFirst", "FindNext",
        "Format", "GetVideoInfo", "InByte", "Intr", "InWord", "OutByte", "OutWord", "Query", "QueryInt",
        "QueryStr", "Set", "SetDTA", "SetInt", "SetStr", "Toggle", "ToggleInt"};
    // Code 0 marks exactly these rows, so a row that gains or loses code 0 fails here.
    EXPECT_EQ(names_where([](const BuiltinCommand& r) { return r.code == 0; }), neverExecuted);
}

TEST(BuiltinTable, FixedRowsAreExact) {
    // Shorthands for integer arguments passed as PK_LONG or PK_WORD and a string passed as
    // PK_STRVAL.
    const ParamEntry l = {T_INT, PK_LONG}, w = {T_INT, PK_WORD}, s = {T_STRING, PK_STRVAL};
    // PM_EMPTY is added to PK_WORD, as the PM_ flags can be; HookDisplay takes four of these.
    const ParamEntry optionalProc = {T_PROCREF, PK_WORD | PM_EMPTY};
    // Pairs such as AbandonFile and AbandonFile+ hold a variant without arguments and its
    // plus-form that takes them, under different codes.
    const ExpectedRow cases[] = {
        {"AbandonFile", T_BOOL, 0, 0x0148, BK_VARIANT, 0, {}, nullptr},
        {"AbandonFile+", T_BOOL, 0, 0x0159, BK_PLAIN, 0, {l}, nullptr},
        {"AddLine", T_BOOL, 0, 0x0028, BK_VARIANT, 0, {}, nullptr},
        {"AddLine+", T_BOOL, 0, 0x014B, BK_PLAIN, 1, {s, l}, nullptr},
        {"SubStr", T_STRING, 255, 0x0306, BK_PLAIN, 1, {s, w, w}, nullptr},
        {"Str", T_STRING, 32, 0x030C, BK_PLAIN, 1, {l, w}, nullptr},
        {"SetSystemInfo", T_INT, 0, 0x0391, BK_PLAIN, 6, {l, l, l, l, l, s}, nullptr},
        {"GetNextConnection", T_INT, 255, 0x0376, BK_PLAIN, 1, {{T_VARSTR, PK_STRREF}}, nullptr},
        {"GetBit", T_INT, 0, 0x0510, BK_PLAIN, 0, {{T_STRPARAM, PK_STRPTR}, w}, nullptr},
        {"Addr", T_INT, 0, -1, BK_PLAIN, 0, {{T_VARIABLE, PK_VALUE}}, nullptr},
        {"Intr", T_NONE, 0, 0, BK_PLAIN, 0, {w, {T_REGISTER, PK_LONG}}, ""},
        {"Hook", T_INT, 0, 0x015F, BK_PLAIN, 0, {w, {T_PROCREF, PK_WORD}}, nullptr},
        {"HookDisplay", T_NONE, 0, 0x0335, BK_PLAIN, 0, {optionalProc, optionalProc, optionalProc, optionalProc},
         nullptr},
        {"SetMenuBar", T_INT, 0, 0x037F, BK_PLAIN, 0, {{T_MENU_INT_PTR, PK_WORD}}, nullptr},
        {"MenuStr", T_STRING, 255, 0x0311, BK_PLAIN, 0, {{T_MENU_PTR, PK_WORD}, w}, nullptr},
        {"GetData", T_STRING, 255, 0x037B, BK_PLAIN, 0, {{T_DATADEF_PTR, PK_WORD}, l}, nullptr},
        {"BuildPickBuffer", T_INT, 0, 0, BK_PLAIN, 1, {{T_STRING, 0x40FF}, w, w}, "See BuildPickBufferEx() command"},
        {"DecodeDTA", T_STRING, 80, 0, BK_PLAIN, 0, {{T_STRING, PK_STRPTR}}, "See FFName() and related functions"},
        {"FindFirst", T_BOOL, 0, 0, BK_PLAIN, 0, {{T_STRING, 0x40FF}, w}, "See FindFirstFile() command"},
        {"SetDTA", T_BOOL, 0, 0, BK_PLAIN, 0, {{T_VARSTR, PK_STRREF}}, "See FindFirstFile() and related functions"},
        {"GetDrive", T_CHAR, 0, 0x0104, BK_PLAIN, 0, {}, nullptr},
        {"PutChar", T_NONE, 0, 0x0519, BK_PLAIN, 0, {{T_CHAR, PK_BYTE}}, nullptr},
        {"Down", T_BOOL, 0, 0x0004, BK_REPEAT, 0, {}, nullptr},
        {"Write", T_NONE, 0, 0x0112, BK_OUTPUT, 0, {}, nullptr},
        {"Format", T_STRING, 255, 0, BK_OUTPUT, 0, {}, nullptr},
        {"WriteLine", T_NONE, 0, 0x0113, BK_OUTPUT, 0, {}, nullptr},
        {"KeyName", T_STRING, 255, 0x0341, BK_PLAIN, 0, {w}, nullptr},
        {"ChrSet", T_STRING, 32, 0x0356, BK_PLAIN, 0, {s}, nullptr},
    };
    for (const ExpectedRow& e : cases) {
        const BuiltinCommand* row = row_named(e.name);
        ASSERT_NE(row, nullptr) << e.name;
        EXPECT_EQ(row->resultType, e.resultType) << e.name;
        EXPECT_EQ(row->resultLength, e.resultLength) << e.name;
        EXPECT_EQ(row->code, e.code) << e.name;
        EXPECT_EQ(row->kind, e.kind) << e.name;
        EXPECT_EQ(row->optionalCount, e.optionalCount) << e.name;
        // The row's params pointer must be null exactly when the expected list is empty, before
        // the entries are compared one by one.
        EXPECT_EQ(row->params == nullptr, e.params.empty()) << e.name;
        auto params = builtin_params(*row);
        // ASSERT ends this case on a count mismatch, so the index loop below never runs past
        // either list.
        ASSERT_EQ(params.size(), e.params.size()) << e.name;
        for (std::size_t i = 0; i < params.size(); ++i) {
            EXPECT_EQ(params[i].type, e.params[i].type) << e.name << " parameter " << i;
            EXPECT_EQ(params[i].passing, e.params[i].passing) << e.name << " parameter " << i;
        }
        // Hints must agree on presence first; the text is compared only when both exist.
        EXPECT_EQ(row->hint == nullptr, e.hint == nullptr) << e.name;
        if (row->hint && e.hint) { EXPECT_STREQ(row->hint, e.hint) << e.name; }
    }
}

TEST(BuiltinTable, VariantRowsAreFollowedByTheirArgumentForm) {
    auto rows = builtin_commands();
    int variants = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string name = rows[i].name;
        bool isVariant = rows[i].kind == BK_VARIANT;
        // isAutoLoaded2 is the one argument form whose name does not end in '+'.
        bool isArgumentForm = name.back() == '+' || name == "isAutoLoaded2";
        // Each argument form must come right after a variant row, so a '+' row cannot stand alone.
        if (isArgumentForm) { EXPECT_TRUE(i > 0 && rows[i - 1].kind == BK_VARIANT) << name; }
        if (!isVariant) continue;
        ++variants;
        EXPECT_EQ(rows[i].params, nullptr) << name;
        // A variant as the last row would have no argument form; ASSERT stops before rows[i + 1]
        // is read.
        ASSERT_LT(i + 1, rows.size());
        std::string next = rows[i + 1].name;
        // E.g. AbandonFile is followed by AbandonFile+, and isAutoLoaded by isAutoLoaded2.
        EXPECT_EQ(next, name == "isAutoLoaded" ? "isAutoLoaded2" : name + "+");
        EXPECT_EQ(rows[i + 1].kind, BK_PLAIN) << next;
        EXPECT_NE(rows[i + 1].params, nullptr) << next;
        // The two forms must differ in code, as AbandonFile's 0x0148 and AbandonFile+'s 0x0159 do.
        EXPECT_NE(rows[i + 1].code, rows[i].code) << next;
    }
    // 64 variants, each followed by its argument form, account for 128 of the 809 rows.
    EXPECT_EQ(variants, 64);
}

TEST(BuiltinTable, RestrictedRowsAreTheSystemOnlyCommands) {
    const std::set<std::string> expected = {
        "AddrPageSize", "BuildSynhiExtList", "CfgRange", "DisablePromptKeys", "EditorType", "EffectiveWidth",
        "EnablePromptKeys", "ExecCmd", "FindInfoPtr", "fRead2", "GenerateIndex2", "GetData", "GetFilename",
        "GetForcedCmd", "GetWindowHandleHack", "GotoNextNonWhite", "GotoNextWhite", "HashStr",
        "HelperFunctionOffset", "HookDebugger", "InsertFileNow", "InsertHelp", "InsertKeyAssignments",
        "InsertTopic", "Interp", "KBDMacroBegin", "lLeftBtn", "LoCase", "LockMacroId", "lProcess", "lRightBtn",
        "Move", "ProcessInWindow", "PurgeMacroAt", "QueryInt", "QueryStr", "ReadCompressedLine", "ReadFile",
        "ReinitVideo", "RestoreCursorLineFlag", "RestoreMsgLevel", "RestoreVideoWindow", "SaveVideoWindow",
        "SetCurrFilename", "SetDosIOResult", "SetInt", "SetLastFindUnknown", "SetMsgLevel", "SetPrintMode",
        "SetRefreshWorld", "SetStr", "SetupCompressedRead", "ToggleInt", "TranslateToLiteralCh",
        "TurnOnOkToEraseFlag", "UnlockMacroId", "UpCase", "UpdateDisplayNoBlock", "UserHiliteFoundText",
        "VerifyHelp", "WorkLine", "WriteFile", "XlatHelp"};
    // Checking the list's own size catches a duplicate in it, which the set would otherwise drop
    // silently.
    ASSERT_EQ(expected.size(), 63u);
    // Set equality catches both a restricted row missing from the list and a listed row that lost
    // its flag.
    EXPECT_EQ(names_where([](const BuiltinCommand& r) { return r.restricted; }), expected);
}

TEST(BuiltinTable, RepeatCommandsHaveNoDescriptor) {
    const std::set<std::string> expected = {
        "BackSpace", "DelAnyChar", "DelChar", "DelLeftWord", "DelLine", "DelRightWord", "Down", "DupLine",
        "KillLine", "Left", "NextChar", "PageDown", "PageUp", "PrevChar", "Right", "RollDown", "RollDown2",
        "RollLeft", "RollRight", "RollUp", "RollUp2", "ScrollDown", "ScrollLeft", "ScrollRight", "ScrollUp",
        "SplitLine", "TabLeft", "TabRight", "Up", "WordLeft", "WordRight"};
    ASSERT_EQ(expected.size(), 31u);
    // BK_REPEAT is tested as a bit, so a row is found whatever else its kind holds.
    EXPECT_EQ(names_where([](const BuiltinCommand& r) { return (r.kind & BK_REPEAT) != 0; }), expected);
    for (const std::string& name : expected) {
        const BuiltinCommand* row = row_named(name);
        EXPECT_EQ(row->params, nullptr) << name;
        // The masked kind must be BK_PLAIN, as for Down, whose kind in the fixed rows is
        // BK_REPEAT.
        EXPECT_EQ(row->kind & BK_KIND_MASK, BK_PLAIN) << name;
    }
}

TEST(BuiltinTable, SettingAndOutputKinds) {
    const std::pair<const char*, int> cases[] = {
        {"Query", BK_QUERY},         {"Toggle", BK_TOGGLE},     {"Set", BK_SET},       {"QueryInt", BK_QUERYINT},
        {"QueryStr", BK_QUERYSTR},   {"SetInt", BK_SETINT},     {"SetStr", BK_SETSTR}, {"ToggleInt", BK_TOGGLEINT},
        {"Format", BK_OUTPUT},       {"Message", BK_OUTPUT},    {"Warn", BK_OUTPUT},   {"Write", BK_OUTPUT},
        {"WriteLine", BK_OUTPUT},
    };
    std::set<std::string> special;
    for (const auto& [name, kind] : cases) {
        special.insert(name);
        const BuiltinCommand* row = row_named(name);
        ASSERT_NE(row, nullptr) << name;
        // Here the whole kind must match, with no mask applied.
        EXPECT_EQ(row->kind, kind) << name;
    }
    // The reverse check: any row whose masked kind is neither plain nor variant must be one of the
    // thirteen listed.
    EXPECT_EQ(names_where([](const BuiltinCommand& r) {
                  int kind = r.kind & BK_KIND_MASK;
                  return kind != BK_PLAIN && kind != BK_VARIANT;
              }),
              special);
}

TEST(BuiltinTable, HintsAreExact) {
    // Six rows point to a replacement command; the other eight carry an empty but non-null hint.
    const std::pair<const char*, const char*> cases[] = {
        {"BuildPickBuffer", "See BuildPickBufferEx() command"},
        {"DecodeDTA", "See FFName() and related functions"},
        {"DecodePickBuffer", "See PBName() and related functions"},
        {"FindFirst", "See FindFirstFile() command"},
        {"FindNext", "See FindNextFile() command"},
        {"SetDTA", "See FindFirstFile() and related functions"},
        {"AddrPageSize", ""}, {"ExecCmd", ""}, {"GetVideoInfo", ""}, {"InByte", ""},
        {"Intr", ""}, {"InWord", ""}, {"OutByte", ""}, {"OutWord", ""},
    };
    std::set<std::string> hinted;
    for (const auto& [name, hint] : cases) {
        hinted.insert(name);
        const BuiltinCommand* row = row_named(name);
        ASSERT_NE(row, nullptr) << name;
        // Presence is asserted before the text is compared, since "" and nullptr count as
        // different here.
        ASSERT_NE(row->hint, nullptr) << name;
        EXPECT_STREQ(row->hint, hint) << name;
    }
    // Set equality makes these fourteen the only rows with any hint.
    EXPECT_EQ(names_where([](const BuiltinCommand& r) { return r.hint != nullptr; }), hinted);
}

TEST(BuiltinTable, ResultsAndDescriptorsAreWellFormed) {
    const std::set<int> resultTypes = {T_NONE, T_BOOL, T_INT, T_CHAR, T_STRING};
    // The lengths a string result may have; non-string rows are checked separately below.
    const std::set<int> stringLengths = {255, 80, 32, 23, 15, 12};
    const std::set<int> optionalCounts = {0, 1, 2, 3, 6};
    const std::set<int> passingKinds = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16};
    const std::set<int> argumentTypes = {T_INT, T_CHAR, T_STRING, T_STRPARAM, T_PROCREF, T_REGISTER, T_VARIABLE,
                                         T_VARINT, T_VARSTR, T_KEYDEF_PTR, T_CMDMAP_PTR, T_MENU_PTR,
                                         T_MENU_INT_PTR, T_DATADEF_PTR, T_HELPDEF_PTR};
    int unusedLengths = 0;
    for (const BuiltinCommand& row : builtin_commands()) {
        EXPECT_EQ(resultTypes.count(row.resultType), 1u) << row.name;
        // Non-string rows add to unusedLengths when they still carry 255, e.g. GetNextConnection,
        // an integer result of length 255.
        if (row.resultType == T_STRING)
            EXPECT_EQ(stringLengths.count(row.resultLength), 1u) << row.name;
        else
            unusedLengths += row.resultLength == 255;
        if (row.resultType != T_STRING) { EXPECT_TRUE(row.resultLength == 0 || row.resultLength == 255) << row.name; }
        // Only GetDrive returns a character.
        if (row.resultType == T_CHAR) { EXPECT_STREQ(row.name, "GetDrive"); }
        EXPECT_EQ(optionalCounts.count(row.optionalCount), 1u) << row.name;
        // optionalCount can never exceed the parameter count, e.g. SetSystemInfo with six optional
        // of six.
        EXPECT_LE(row.optionalCount, row.paramCount) << row.name;
        EXPECT_EQ(row.params == nullptr, row.paramCount == 0) << row.name;
        for (const ParamEntry& p : builtin_params(row)) {
            EXPECT_EQ(argumentTypes.count(p.type), 1u) << row.name;
            bool temporary = (p.passing & PM_TEMP) != 0;
            // With PM_TEMP the low byte only needs to be nonzero, so BuildPickBuffer's 0x40FF
            // passes by its 0xFF; without it the low byte must be a listed passing kind.
            EXPECT_TRUE(temporary ? (p.passing & 0xFF) != 0 : passingKinds.count(p.passing & 0xFF) == 1) << row.name;
        }
    }
    EXPECT_EQ(unusedLengths, 2);
}

TEST(BuiltinLookup, FindsNamesWithoutRegardToCase) {
    const BuiltinCommand* addLine = row_named("AddLine");
    for (const char* name : {"AddLine", "addline", "ADDLINE", "aDdLiNe"}) {
        // Every spelling must return the very same row, not merely an equal one.
        EXPECT_EQ(builtin_lookup(name, false), addLine) << name;
    }
    EXPECT_EQ(builtin_lookup("ZOOMWINDOW", false), row_named("ZoomWindow"));
    // A name in mixed case, fOpen, is found from all lower case.
    EXPECT_EQ(builtin_lookup("fopen", false), row_named("fOpen"));
}

TEST(BuiltinLookup, RejectsNamesThatAreNoCommand) {
    // Near misses: a leading underscore or digit, a lone '+', the empty name, and names one letter
    // short of or beyond a command.
    for (const char* name : {"_Down", "_AddLine", "", "1Down", "+", "Dow", "Downs", "AddLin", "Zz", "Jump", "a"})
        EXPECT_EQ(builtin_lookup(name, true), nullptr) << name;
    // A real name in the same mode must still be found, so the rejections above cannot pass by
    // rejecting everything.
    EXPECT_NE(builtin_lookup("Down", true), nullptr);
}

TEST(BuiltinLookup, RestrictedOnlyInSystemMode) {
    EXPECT_EQ(builtin_lookup("WorkLine", true), row_named("WorkLine"));
    // A restricted name outside system mode is not found in any case, as if it were no command.
    EXPECT_EQ(builtin_lookup("WorkLine", false), nullptr);
    EXPECT_EQ(builtin_lookup("workline", false), nullptr);
    // An unrestricted name of similar spelling is still found outside system mode.
    EXPECT_EQ(builtin_lookup("WordLeft", false), row_named("WordLeft"));
}

TEST(BuiltinLookup, EveryRowFoundByItsOwnName) {
    for (const BuiltinCommand& row : builtin_commands()) {
        std::string upper = row.name;
        for (char& ch : upper) ch = static_cast<char>(to_upper(ch));
        EXPECT_EQ(builtin_lookup(row.name, true), &row) << row.name;
        // The upper-case spelling must return this same row, so no other row matches it when case
        // is ignored.
        EXPECT_EQ(builtin_lookup(upper, true), &row) << upper;
        // Outside system mode only the restricted rows disappear.
        EXPECT_EQ(builtin_lookup(row.name, false), row.restricted ? nullptr : &row) << row.name;
    }
}

}  // namespace
