/*
 * Defines the 281 configuration variables as one constexpr table, and derives from it at compile
 * time a name hash and the range table of the ranged word slots. Each row is assembled from the
 * small helpers below, which fill a ConfigSlot, ConfigDefault and ConfigRange in field order.
 * default_config_area in config_area.cpp walks the same rows to lay out the initial area.
 * config_lookup answers name queries through the hash, and config_range_table serves the ranges by
 * slot index. Static assertions stop the build when the row count differs from
 * CONFIG_VARIABLE_COUNT or when the names leave case-insensitive order.
 */
#include "symbols/builtins.h"
#include "symbols/config.h"

#include <iterator>

#include "symbols/name_hash.h"
#include "symbols/symbols.h"

namespace {

// A 16-bit integer or boolean slot at an area offset.
constexpr ConfigSlot word(int offset) { return {CS_WORD, offset, 0, -1, 0}; }
// A string slot: its area offset, run-time number and capacity.
constexpr ConfigSlot string_slot(int offset, int number, int capacity) {
    // Fields follow ConfigSlot's order: kind, offset, command, number, capacity. A slot takes
    // capacity + CONFIG_STRING_OVERHEAD bytes, and in this table each string slot begins where the
    // one before it ends, in run-time number order. HelpFile at 331 with capacity 65 ends at 401,
    // where DosCmdLine (number 1) begins, and PrinterFontName (number 24) at 3574 with capacity 32
    // ends at 3611, CONFIG_STRINGS_END. Resizing one slot means moving every later offset to keep
    // that packing. The bit-set slots of VarTabs and WordSet have capacity 32, the length the area
    // code writes for them.
    return {CS_STRING, offset, 0, number, capacity};
}
// A value reached at run time through a built-in command.
constexpr ConfigSlot command(int number) { return {CS_COMMAND, -1, number, -1, 0}; }
// A command-reached value that a config block nevertheless stores in the area.
constexpr ConfigSlot command_in_area(int number, int offset) { return {CS_COMMAND, offset, number, -1, 0}; }
constexpr ConfigSlot NO_SLOT = {};

// A number stored in a word slot.
constexpr ConfigDefault number(int value) { return {CD_NUMBER, value, nullptr}; }
// A text stored in a string slot.
constexpr ConfigDefault text(const char* value) { return {CD_TEXT, 0, value}; }
// A bit set given by its member bytes.
constexpr ConfigDefault bits(const char* members) { return {CD_BITS, 0, members}; }
// NO_DEFAULT (CD_NONE) goes with the NO_SLOT rows and the command-reached rows;
// default_config_area writes nothing for either. Command rows carry flags 0x18 (CF_SET_COMMAND
// with CF_QUERY_COMMAND) or 0x11 (CF_NO_SET with CF_QUERY_COMMAND). For Attr, 0x18 with command
// 514 means that Set calls 514 and Query calls 515. StartupVideoMode is the one command row with
// an area offset, 3757 (CONFIG_VIDEO_MODE_HIGH).
constexpr ConfigDefault NO_DEFAULT = {};

// The values a config block accepts for the slot.
constexpr ConfigRange range(int minimum, int maximum) { return {true, minimum, maximum}; }
// A range with present false, as make_range_table leaves in the table for an offset that has no
// row.
constexpr ConfigRange NO_RANGE = {};

// The default tab stops of VarTabs: columns 4, 8, 16, 24 and 40.
constexpr const char* TAB_STOPS = "\x04\x08\x10\x18\x28";
// The default word characters of WordSet.
constexpr const char* WORD_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
// The default extensions of DefaultExt.
constexpr const char* SOURCE_EXTENSIONS = "ui s si c cpp h java pas inc bat prg txt doc html asm";
// The note of LeftHandedMouse.
constexpr const char* USE_CONTROL_PANEL = "Instead, use the Windows Control Panel to set this option";

// system only, name, flags, type, slot, default, range, note
constexpr ConfigVariable VARIABLES[] = {
    {false, "AltBlockAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltCurrWinBorderAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltCursorAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltCursorInBlockAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltEOFMarkerAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpBoldAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpInfoAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpItalicsAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpLinkAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpReplaceAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpSelectAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpSubTopicAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpTextAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHelpTopicAttr", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltHiLiteAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMenuBorderAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMenuGrayAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMenuSelectAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMenuSelectGrayAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMenuSelectLtrAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMenuTextAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMenuTextLtrAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltMsgAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltOtherWinBorderAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltStatusLineAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AltTextAttr", 0x03, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AnsiColor", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "Attr", 0x18, T_INT, command(514), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "AttrSet", 0x04, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "AutoIndent", 0x00, T_INT, word(3905), number(1), range(0, 2), nullptr},
    {false, "BackupExt", 0x00, T_STRING, string_slot(3228, 20, 32), text(".bak"), NO_RANGE, nullptr},
    {false, "BackupPath", 0x00, T_STRING, string_slot(3265, 21, 255), text(""), NO_RANGE, nullptr},
    {false, "Beep", 0x00, T_BOOL, word(3797), number(1), range(0, 1), nullptr},
    {false, "BlockAttr", 0x00, T_INT, word(3615), number(15), NO_RANGE, nullptr},
    {false, "BlockBegCol", 0x11, T_INT, command(525), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "BlockBegLine", 0x11, T_INT, command(796), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "BlockEndCol", 0x11, T_INT, command(526), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "BlockEndLine", 0x11, T_INT, command(797), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "BlockId", 0x11, T_INT, command(940), NO_DEFAULT, NO_RANGE, nullptr},
    {true, "BorderFlags", 0x00, T_INT, word(3995), number(0), NO_RANGE, nullptr},
    {false, "Break", 0x04, T_BOOL, word(3973), number(0), range(0, 1), nullptr},
    {false, "BufferFlags", 0x11, T_INT, command(575), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "CaptureId", 0x18, T_INT, command(950), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "CenterFinds", 0x00, T_BOOL, word(3763), number(0), range(0, 1), nullptr},
    {false, "ChangeShellPrompt", 0x00, T_BOOL, word(3765), number(1), range(0, 1), nullptr},
    {false, "ClipBoardId", 0x18, T_INT, command(936), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "CodePage", 0x05, T_INT, word(3997), number(0), NO_RANGE, nullptr},
    {false, "ConFlags", 0x00, T_INT, word(3735), number(18), NO_RANGE, nullptr},
    {false, "CurrAnsiColor", 0x18, T_INT, command(447), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "CurrHistoryList", 0x00, T_INT, word(3863), number(0), range(0, 255), nullptr},
    {false, "CurrVideoMode", 0x18, T_INT, command(394), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "CurrWinBorderAttr", 0x00, T_INT, word(3637), number(240), NO_RANGE, nullptr},
    {false, "CurrWinBorderType", 0x00, T_INT, word(3907), number(2), range(1, 8), nullptr},
    {false, "Cursor", 0x04, T_BOOL, word(3909), number(1), range(0, 1), nullptr},
    {false, "CursorAttr", 0x00, T_INT, word(3619), number(176), NO_RANGE, nullptr},
    {false, "CursorInBlockAttr", 0x00, T_INT, word(3617), number(112), NO_RANGE, nullptr},
    {false, "CursorTabWidth", 0x00, T_INT, word(3753), number(0), NO_RANGE, nullptr},
    {false, "DateFormat", 0x00, T_INT, word(3845), number(4), range(1, 12), nullptr},
    {false, "DateSeparator", 0x00, T_INT, word(3719), number(47), NO_RANGE, nullptr},
    {false, "DefaultExt", 0x00, T_STRING, string_slot(3003, 15, 128), text(SOURCE_EXTENSIONS), NO_RANGE, nullptr},
    {false, "DetabColumnBlocks", 0x00, T_BOOL, word(3823), number(1), range(0, 1), nullptr},
    {false, "DetabOnLoad", 0x00, T_BOOL, word(3831), number(0), range(0, 1), nullptr},
    {false, "Directive1Attr", 0x00, T_INT, word(3667), number(244), NO_RANGE, nullptr},
    {false, "Directive2Attr", 0x00, T_INT, word(3669), number(244), NO_RANGE, nullptr},
    {false, "Directive3Attr", 0x00, T_INT, word(3671), number(244), NO_RANGE, nullptr},
    {false, "DisplayBoxed", 0x00, T_INT, word(3847), number(1), range(0, 2), nullptr},
    {false, "DosCmdLine", 0x00, T_STRING, string_slot(401, 1, 255), text(""), NO_RANGE, nullptr},
    {false, "EliminateSnow", 0x00, T_BOOL, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "EntabOnSave", 0x00, T_BOOL, word(3833), number(0), range(0, 1), nullptr},
    {false, "EOFMarkerAttr", 0x00, T_INT, word(3641), number(112), NO_RANGE, nullptr},
    {false, "EOFType", 0x00, T_INT, word(3843), number(2), range(0, 3), nullptr},
    {false, "EOLType", 0x00, T_INT, word(3849), number(0), range(0, 3), nullptr},
    {false, "EquateEnhancedKbd", 0x00, T_BOOL, word(3767), number(1), range(0, 1), nullptr},
    {false, "ExpandTabs", 0x00, T_BOOL, word(3911), number(1), range(0, 1), nullptr},
    {false, "FileLocking", 0x00, T_INT, word(3897), number(0), range(0, 2), nullptr},
    {false, "FindOptions", 0x00, T_STRING, string_slot(2651, 11, 6), text("I"), NO_RANGE, nullptr},
    {false, "FontCharSet", 0x00, T_INT, word(3743), number(0), NO_RANGE, nullptr},
    {false, "FontFlags", 0x00, T_INT, word(3741), number(0), NO_RANGE, nullptr},
    {false, "FontName", 0x00, T_STRING, string_slot(3537, 23, 32), text("Consolas"), NO_RANGE, nullptr},
    {false, "FontSize", 0x00, T_INT, word(3739), number(10), NO_RANGE, nullptr},
    {true, "FooterLen", 0x00, T_INT, word(3993), number(0), NO_RANGE, nullptr},
    {false, "GuiStartupFlags", 0x00, T_INT, word(3731), number(73), NO_RANGE, nullptr},
    {false, "HelpBoldAttr", 0x00, T_INT, word(3651), number(31), NO_RANGE, nullptr},
    {false, "HelpFile", 0x04, T_STRING, string_slot(331, 0, 65), text("kitehelp"), NO_RANGE, nullptr},
    {false, "HelpInfoAttr", 0x00, T_INT, word(3655), number(26), NO_RANGE, nullptr},
    {false, "HelpItalicsAttr", 0x00, T_INT, word(3653), number(29), NO_RANGE, nullptr},
    {true, "HelpLevel", 0x04, T_INT, word(3991), number(0), NO_RANGE, nullptr},
    {false, "HelpLineDelay", 0x00, T_INT, word(3899), number(6), range(0, 18), nullptr},
    {false, "HelpLinkAttr", 0x00, T_INT, word(3657), number(30), NO_RANGE, nullptr},
    {false, "HelpReplaceAttr", 0x00, T_INT, word(3649), number(23), NO_RANGE, nullptr},
    {false, "HelpSelectAttr", 0x00, T_INT, word(3665), number(113), NO_RANGE, nullptr},
    {false, "HelpSubTopicAttr", 0x00, T_INT, word(3649), number(23), NO_RANGE, nullptr},
    {false, "HelpTextAttr", 0x00, T_INT, word(3649), number(23), NO_RANGE, nullptr},
    {false, "HelpTopicAttr", 0x00, T_INT, word(3649), number(23), NO_RANGE, nullptr},
    {true, "HiFind", 0x00, T_INT, word(3983), number(0), NO_RANGE, nullptr},
    {false, "HiLiteAttr", 0x00, T_INT, word(3621), number(116), NO_RANGE, nullptr},
    {false, "IdleTime", 0x11, T_INT, command(865), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "IncompleteQuoteAttr", 0x00, T_INT, word(3715), number(192), NO_RANGE, nullptr},
    {false, "Insert", 0x00, T_BOOL, word(3915), number(1), range(0, 1), nullptr},
    {false, "InsertCursorSize", 0x00, T_INT, word(3913), number(4), range(0, 9), nullptr},
    {false, "InsertLineBlocksAbove", 0x00, T_BOOL, word(3769), number(0), range(0, 1), nullptr},
    {false, "KbdFlags", 0x00, T_INT, word(3733), number(0), NO_RANGE, nullptr},
    {false, "KbdId", 0x11, T_INT, command(878), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "KbdMacroRecording", 0x18, T_INT, command(549), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "KbdMacroRunning", 0x18, T_INT, command(551), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "KbdPath", 0x00, T_STRING, string_slot(2933, 14, 65), text(""), NO_RANGE, nullptr},
    {false, "KeepUndoBeyondSave", 0x00, T_BOOL, word(3825), number(0), range(0, 1), nullptr},
    {false, "KeepWinOnTop", 0x00, T_BOOL, word(3937), number(0), range(0, 1), nullptr},
    {false, "Key", 0x00, T_INT, word(3965), number(0), NO_RANGE, nullptr},
    {false, "KeyWords1Attr", 0x00, T_INT, word(3697), number(249), NO_RANGE, nullptr},
    {false, "KeyWords2Attr", 0x00, T_INT, word(3699), number(246), NO_RANGE, nullptr},
    {false, "KeyWords3Attr", 0x00, T_INT, word(3701), number(253), NO_RANGE, nullptr},
    {false, "KeyWords4Attr", 0x00, T_INT, word(3703), number(252), NO_RANGE, nullptr},
    {false, "KeyWords5Attr", 0x00, T_INT, word(3705), number(243), NO_RANGE, nullptr},
    {false, "KeyWords6Attr", 0x00, T_INT, word(3707), number(243), NO_RANGE, nullptr},
    {false, "KeyWords7Attr", 0x00, T_INT, word(3709), number(249), NO_RANGE, nullptr},
    {false, "KeyWords8Attr", 0x00, T_INT, word(3711), number(249), NO_RANGE, nullptr},
    {false, "KeyWords9Attr", 0x00, T_INT, word(3713), number(249), NO_RANGE, nullptr},
    {false, "KillMax", 0x00, T_INT, word(3851), number(1000), range(0, 1000), nullptr},
    {false, "KitePath", 0x00, T_STRING, string_slot(2673, 13, 255), text(""), NO_RANGE, nullptr},
    {false, "LastKey", 0x00, T_INT, word(3963), number(0), NO_RANGE, nullptr},
    {false, "LastMouseKey", 0x00, T_INT, word(3955), number(0), NO_RANGE, nullptr},
    {false, "LastMouseX", 0x00, T_INT, word(3957), number(0), NO_RANGE, nullptr},
    {false, "LastMouseY", 0x00, T_INT, word(3959), number(0), NO_RANGE, nullptr},
    {false, "LeftHandedMouse", 0x00, T_BOOL, NO_SLOT, NO_DEFAULT, NO_RANGE, USE_CONTROL_PANEL},
    {false, "LeftMargin", 0x00, T_INT, word(3853), number(0), range(0, 32000), nullptr},
    {false, "LineDrawChar", 0x00, T_INT, word(3725), number(254), NO_RANGE, nullptr},
    {false, "LineDrawing", 0x00, T_BOOL, word(3917), number(0), range(0, 1), nullptr},
    {false, "LineDrawType", 0x00, T_INT, word(3855), number(1), range(1, 7), nullptr},
    {false, "LineNumberBorderColor", 0x00, T_INT, word(3941), number(0), range(0, 1), nullptr},
    {false, "LineNumbersAttr", 0x00, T_INT, word(3647), number(112), NO_RANGE, nullptr},
    {false, "ListFooter", 0x00, T_STRING, string_slot(2221, 8, 255), text(""), NO_RANGE, nullptr},
    {false, "ListHeader", 0x00, T_STRING, string_slot(1961, 7, 255), text(""), NO_RANGE, nullptr},
    {false, "ListTitle", 0x00, T_STRING, string_slot(2566, 10, 80), text(""), NO_RANGE, nullptr},
    {false, "LoadDir", 0x00, T_STRING, string_slot(1441, 5, 255), text(""), NO_RANGE, nullptr},
    {false, "LoadWildFromDOS", 0x00, T_BOOL, word(3771), number(1), range(0, 1), nullptr},
    {false, "LoadWildFromInside", 0x00, T_BOOL, word(3773), number(0), range(0, 1), nullptr},
    {false, "MacroCmdLine", 0x00, T_STRING, string_slot(661, 2, 255), text(""), NO_RANGE, nullptr},
    {false, "MakeBackups", 0x00, T_BOOL, word(3775), number(1), range(0, 1), nullptr},
    {false, "Marking", 0x18, T_INT, command(316), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "MaxEMS", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "MaxHistoryPerList", 0x00, T_INT, word(3859), number(500), range(0, 5000), nullptr},
    {false, "MaxHistorySize", 0x00, T_INT, word(3857), number(20000), range(0, 65535), nullptr},
    {false, "MaxRecentFiles", 0x00, T_INT, word(3861), number(500), range(0, 10000), nullptr},
    {false, "MaxXMS", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {true, "MenuBarY", 0x00, T_INT, word(3981), number(0), NO_RANGE, nullptr},
    {false, "MenuBorderAttr", 0x00, T_INT, word(3627), number(112), NO_RANGE, nullptr},
    {false, "MenuGrayAttr", 0x00, T_INT, word(3633), number(120), NO_RANGE, nullptr},
    {false, "MenuSelectAttr", 0x00, T_INT, word(3629), number(31), NO_RANGE, nullptr},
    {false, "MenuSelectGrayAttr", 0x00, T_INT, word(3635), number(23), NO_RANGE, nullptr},
    {false, "MenuSelectLtrAttr", 0x00, T_INT, word(3631), number(28), NO_RANGE, nullptr},
    {false, "MenuTextAttr", 0x00, T_INT, word(3623), number(112), NO_RANGE, nullptr},
    {false, "MenuTextLtrAttr", 0x00, T_INT, word(3625), number(116), NO_RANGE, nullptr},
    {false, "MouseBlockType", 0x00, T_INT, word(3901), number(0), range(0, 3), nullptr},
    {false, "MouseEnabled", 0x01, T_INT, word(3961), number(0), NO_RANGE, nullptr},
    {false, "MouseHoldTime", 0x00, T_INT, word(3865), number(9), range(1, 36), nullptr},
    {false, "MouseKey", 0x00, T_INT, word(3949), number(0), NO_RANGE, nullptr},
    {false, "MouseRepeatDelay", 0x00, T_INT, word(3723), number(0), NO_RANGE, nullptr},
    {false, "MouseX", 0x00, T_INT, word(3951), number(0), NO_RANGE, nullptr},
    {false, "MouseY", 0x00, T_INT, word(3953), number(0), NO_RANGE, nullptr},
    {false, "MsgAttr", 0x00, T_INT, word(3643), number(112), NO_RANGE, nullptr},
    {false, "MsgLevel", 0x04, T_INT, word(3867), number(2), range(0, 2), nullptr},
    {false, "MultiLnDlmt1Attr", 0x00, T_INT, word(3673), number(242), NO_RANGE, nullptr},
    {false, "MultiLnDlmt2Attr", 0x00, T_INT, word(3675), number(242), NO_RANGE, nullptr},
    {false, "MultiLnDlmt3Attr", 0x00, T_INT, word(3677), number(242), NO_RANGE, nullptr},
    {false, "NumberAttr", 0x00, T_INT, word(3717), number(245), NO_RANGE, nullptr},
    {false, "OtherWinBorderAttr", 0x00, T_INT, word(3639), number(241), NO_RANGE, nullptr},
    {false, "OtherWinBorderType", 0x00, T_INT, word(3931), number(2), range(1, 8), nullptr},
    {false, "OutputDriver", 0x11, T_INT, command(588), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "OverwriteCursorSize", 0x00, T_INT, word(3919), number(2), range(0, 9), nullptr},
    {false, "ParaEndStyle", 0x00, T_INT, word(3895), number(0), range(0, 1), nullptr},
    {true, "PathToExe", 0x00, T_STRING, string_slot(1701, 6, 255), text(""), NO_RANGE, nullptr},
    {false, "PersistentHistory", 0x00, T_BOOL, word(3813), number(1), range(0, 1), nullptr},
    {false, "PersistentRecentFiles", 0x00, T_BOOL, word(3815), number(1), range(0, 1), nullptr},
    {false, "PickFileChangesDir", 0x00, T_BOOL, word(3807), number(0), range(0, 1), nullptr},
    {false, "PickFileFlags", 0x00, T_INT, word(3727), number(7), NO_RANGE, nullptr},
    {false, "PickFilePath", 0x00, T_STRING, string_slot(921, 3, 255), text(""), NO_RANGE, nullptr},
    {false, "PickFileSortOrder", 0x00, T_STRING, string_slot(3525, 22, 7), text("f"), NO_RANGE, nullptr},
    {false, "PopWinCols", 0x11, T_INT, command(555), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "PopWinRows", 0x11, T_INT, command(556), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "PopWinX1", 0x11, T_INT, command(363), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "PopWinY1", 0x11, T_INT, command(364), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "PrintAddFF", 0x00, T_BOOL, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "PrintBotMargin", 0x00, T_INT, word(3869), number(0), range(0, 255), nullptr},
    {false, "PrintCopies", 0x00, T_INT, word(3871), number(1), range(1, 65535), nullptr},
    {false, "PrintDevice", 0x00, T_STRING, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "PrinterFontFlags", 0x00, T_INT, word(3751), number(0), NO_RANGE, nullptr},
    {false, "PrinterFontName", 0x00, T_STRING, string_slot(3574, 24, 32), text("Courier New"), NO_RANGE, nullptr},
    {false, "PrinterFontSize", 0x00, T_INT, word(3749), number(10), NO_RANGE, nullptr},
    {false, "PrintFirstPage", 0x00, T_INT, word(3873), number(0), range(0, 65535), nullptr},
    {false, "PrintFooter", 0x00, T_STRING, string_slot(3219, 19, 4), text(""), NO_RANGE, nullptr},
    {false, "PrintHeader", 0x00, T_STRING, string_slot(3210, 18, 4), text(""), NO_RANGE, nullptr},
    {false, "PrintInit", 0x00, T_STRING, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "PrintLastPage", 0x00, T_INT, word(3875), number(0), range(0, 65535), nullptr},
    {false, "PrintLeftMargin", 0x00, T_INT, word(3877), number(0), range(0, 255), nullptr},
    {false, "PrintLineNumbers", 0x00, T_BOOL, word(3777), number(0), range(0, 1), nullptr},
    {false, "PrintLineSpacing", 0x00, T_INT, word(3879), number(1), range(1, 256), nullptr},
    {false, "PrintLinesPerPage", 0x00, T_INT, word(3881), number(0), range(0, 255), nullptr},
    {false, "PrintPause", 0x00, T_BOOL, word(3779), number(0), range(0, 1), nullptr},
    {false, "PrintRightMargin", 0x00, T_INT, word(3883), number(0), range(0, 255), nullptr},
    {false, "PrintTopMargin", 0x00, T_INT, word(3885), number(0), range(0, 255), nullptr},
    {false, "PrintUseFF", 0x00, T_BOOL, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "PrintUseScreenFont", 0x00, T_BOOL, word(3781), number(1), range(0, 1), nullptr},
    {false, "PriorityFlags", 0x00, T_INT, word(3737), number(1), NO_RANGE, nullptr},
    {false, "PromptString", 0x00, T_STRING, string_slot(2481, 9, 80), text(""), NO_RANGE, nullptr},
    {false, "ProtectedSaves", 0x00, T_BOOL, word(3783), number(1), range(0, 1), nullptr},
    {false, "QuittingFile", 0x00, T_BOOL, word(3979), number(0), range(0, 1), nullptr},
    {false, "QuitToPrompt", 0x00, T_BOOL, word(3785), number(0), range(0, 1), nullptr},
    {false, "Quote1Attr", 0x00, T_INT, word(3685), number(245), NO_RANGE, nullptr},
    {false, "Quote2Attr", 0x00, T_INT, word(3687), number(245), NO_RANGE, nullptr},
    {false, "Quote3Attr", 0x00, T_INT, word(3689), number(245), NO_RANGE, nullptr},
    {false, "ReadFlags", 0x00, T_INT, word(3971), number(0), NO_RANGE, nullptr},
    {true, "ReadInUse", 0x00, T_INT, word(3985), number(0), NO_RANGE, nullptr},
    {false, "Redrawn", 0x00, T_INT, word(3987), number(0), NO_RANGE, nullptr},
    {false, "RemoveTrailingWhite", 0x00, T_BOOL, word(3787), number(1), range(0, 1), nullptr},
    {false, "ReplaceOptions", 0x00, T_STRING, string_slot(2662, 12, 6), text(""), NO_RANGE, nullptr},
    {false, "RestoreDirOnExit", 0x00, T_BOOL, word(3809), number(1), range(0, 1), nullptr},
    {false, "ReturnEqNextLine", 0x00, T_BOOL, word(3789), number(0), range(0, 1), nullptr},
    {false, "RightMargin", 0x00, T_INT, word(3887), number(72), range(0, 32000), nullptr},
    {true, "SaveSettingsEnd", 0x00, T_INT, word(3943), number(0), NO_RANGE, nullptr},
    {false, "SaveState", 0x00, T_INT, word(3889), number(0), range(0, 2), nullptr},
    {false, "ScreenCols", 0x11, T_INT, command(306), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "ScreenRows", 0x11, T_INT, command(307), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "SearchCurrentDirectory", 0x00, T_BOOL, word(3839), number(1), range(0, 1), nullptr},
    {false, "ShowEofMarker", 0x00, T_BOOL, word(3921), number(1), range(0, 1), nullptr},
    {false, "ShowHelpLine", 0x00, T_BOOL, word(3791), number(1), range(0, 1), nullptr},
    {false, "ShowLineNumberBorder", 0x00, T_INT, word(3939), number(1), range(0, 2), nullptr},
    {false, "ShowLineNumbers", 0x00, T_BOOL, word(3923), number(0), range(0, 1), nullptr},
    {false, "ShowMainMenu", 0x00, T_BOOL, word(3795), number(1), range(0, 1), nullptr},
    {false, "ShowStatusLine", 0x00, T_BOOL, word(3793), number(1), range(0, 1), nullptr},
    {false, "ShowSyntaxHilite", 0x00, T_BOOL, word(3821), number(1), range(0, 1), nullptr},
    {false, "SingleInstance", 0x00, T_BOOL, word(3835), number(0), range(0, 1), nullptr},
    {false, "SingleLnDlmt1Attr", 0x00, T_INT, word(3679), number(242), NO_RANGE, nullptr},
    {false, "SingleLnDlmt2Attr", 0x00, T_INT, word(3681), number(242), NO_RANGE, nullptr},
    {false, "SingleLnDlmt3Attr", 0x00, T_INT, word(3683), number(242), NO_RANGE, nullptr},
    {false, "SpecialEffects", 0x00, T_INT, word(3929), number(74), range(0, 246), nullptr},
    {false, "StartupAnsiColor", 0x00, T_INT, word(3755), number(0), NO_RANGE, nullptr},
    {false, "StartupAttrSet", 0x00, T_INT, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "StartupFlags", 0x00, T_INT, word(3729), number(0), NO_RANGE, nullptr},
    {false, "StartupPath", 0x00, T_STRING, string_slot(1181, 4, 255), text(""), NO_RANGE, nullptr},
    {false, "StartupVideoMode", 0x18, T_INT, command_in_area(962, 3757), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "StatusLineAtTop", 0x00, T_BOOL, word(3799), number(1), range(0, 1), nullptr},
    {false, "StatusLineAttr", 0x00, T_INT, word(3645), number(31), NO_RANGE, nullptr},
    {false, "StatusLineFillChar", 0x00, T_INT, word(3925), number(32), range(0, 255), nullptr},
    {false, "StatusLineRow", 0x01, T_INT, word(3989), number(1), NO_RANGE, nullptr},
    {false, "StatusLineUpdating", 0x00, T_BOOL, word(3811), number(1), range(0, 1), nullptr},
    {false, "SwapPath", 0x00, T_STRING, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "SynHiInBlocks", 0x00, T_BOOL, word(3837), number(0), range(0, 1), nullptr},
    {false, "TabShiftsBlock", 0x00, T_BOOL, word(3829), number(0), range(0, 1), nullptr},
    {false, "TabType", 0x00, T_INT, word(3891), number(1), range(0, 3), nullptr},
    {false, "TabWidth", 0x00, T_INT, word(3927), number(8), range(1, 255), nullptr},
    {false, "TemplateExpansion", 0x00, T_BOOL, word(3817), number(0), range(0, 1), nullptr},
    {false, "TextAttr", 0x00, T_INT, word(3613), number(240), NO_RANGE, nullptr},
    {false, "ThousandsSeparator", 0x04, T_INT, word(3999), number(44), NO_RANGE, nullptr},
    {false, "TimeFormat", 0x00, T_INT, word(3893), number(2), range(1, 4), nullptr},
    {false, "TimeSeparator", 0x00, T_INT, word(3721), number(58), NO_RANGE, nullptr},
    {false, "ToEOL1Attr", 0x00, T_INT, word(3691), number(242), NO_RANGE, nullptr},
    {false, "ToEOL2Attr", 0x00, T_INT, word(3693), number(242), NO_RANGE, nullptr},
    {false, "ToEOL3Attr", 0x00, T_INT, word(3695), number(242), NO_RANGE, nullptr},
    {false, "Transparency", 0x00, T_INT, word(3935), number(0), range(0, 80), nullptr},
    {false, "UIFilename", 0x11, T_STRING, command(941), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "UnMarkAfterPaste", 0x00, T_BOOL, word(3801), number(1), range(0, 1), nullptr},
    {false, "UseCommonDialogs", 0x00, T_BOOL, word(3827), number(0), range(0, 1), nullptr},
    {false, "UseCurrLineIfNoBlock", 0x00, T_BOOL, word(3803), number(0), range(0, 1), nullptr},
    {false, "UseEnhancedKbd", 0x00, T_BOOL, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "UseExtendedKbdDriver", 0x00, T_BOOL, NO_SLOT, NO_DEFAULT, NO_RANGE, ""},
    {false, "UseMouse", 0x00, T_BOOL, word(3805), number(1), range(0, 1), nullptr},
    {false, "VarTabs", 0x00, T_STRING, string_slot(3136, 16, 32), bits(TAB_STOPS), NO_RANGE, nullptr},
    {false, "ViewFindsId", 0x18, T_INT, command(938), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "WinClipFormat", 0x00, T_INT, word(3611), number(7), NO_RANGE, nullptr},
    {false, "WindowCols", 0x11, T_INT, command(311), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "WindowRows", 0x11, T_INT, command(312), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "WindowX1", 0x11, T_INT, command(326), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "WindowY1", 0x11, T_INT, command(327), NO_DEFAULT, NO_RANGE, nullptr},
    {false, "WinPosLeft", 0x00, T_INT, word(3745), number(0), NO_RANGE, nullptr},
    {false, "WinPosTop", 0x00, T_INT, word(3747), number(0), NO_RANGE, nullptr},
    {false, "WordSet", 0x00, T_STRING, string_slot(3173, 17, 32), bits(WORD_CHARACTERS), NO_RANGE, nullptr},
    {false, "WordWrap", 0x00, T_INT, word(3933), number(0), range(0, 2), nullptr},
    {false, "X1", 0x00, T_INT, word(3945), number(0), NO_RANGE, nullptr},
    {false, "Y1", 0x00, T_INT, word(3947), number(0), NO_RANGE, nullptr},
    {false, "ZeroBasedTab", 0x00, T_BOOL, word(3819), number(0), range(0, 1), nullptr},
};
// The row count must equal CONFIG_VARIABLE_COUNT from config.h, so adding or removing a row means
// changing that constant too, or the build stops here.
static_assert(std::size(VARIABLES) == CONFIG_VARIABLE_COUNT);

// Checked at compile time through compare_nocase: every name must start with a letter, and a new
// row must sit in case-insensitive order. That is why WinClipFormat precedes WindowCols ('c'
// before 'd') while WinPosLeft follows WindowY1. Equal names side by side compare as 0 and pass.
static_assert(names_in_index_order(std::span<const ConfigVariable>(VARIABLES)));
// The variables hashed by name.
constexpr NameSlots<1024> SLOTS = make_name_slots<1024>(std::span<const ConfigVariable>(VARIABLES));

// Gathers the ranges of the rows whose slots lie in the ranged part of the word slots.
constexpr std::array<ConfigRange, CONFIG_RANGE_COUNT> make_range_table() {
    // Entries start as ConfigRange{}, with present false. The index (offset - CONFIG_RANGED_FIRST)
    // / 2 runs from 0 to 50 for the 51 slots, so EOFType at 3843 lands at 1, AutoIndent at 3905 at
    // 32, and LineNumberBorderColor at 3941 at 50.
    std::array<ConfigRange, CONFIG_RANGE_COUNT> table{};
    for (const ConfigVariable& row : VARIABLES) {
        int offset = row.slot.offset;
        // Only word rows are taken, and only by offset. A row with a range below
        // CONFIG_RANGED_FIRST or above CONFIG_RANGED_LAST, such as Beep at 3797 or Break at 3973,
        // keeps its range on the row alone. If two rows shared a ranged offset, the later row's
        // range would stay.
        if (row.slot.kind == CS_WORD && offset >= CONFIG_RANGED_FIRST && offset <= CONFIG_RANGED_LAST)
            table[(offset - CONFIG_RANGED_FIRST) / 2] = row.range;
    }
    // Every row at a ranged offset here carries a range, so the only entries left with present
    // false are those of 3841 and 3903, which no row uses.
    return table;
}

// Constant-initialised from the table, so the ranges are ready before any dynamic initialiser
// runs, and config_range_table hands out a reference to fixed data.
constexpr std::array<ConfigRange, CONFIG_RANGE_COUNT> RANGES = make_range_table();

}  // namespace

// The span covers the whole static array in its sorted order; default_config_area iterates it to
// fill the default area.
std::span<const ConfigVariable> config_variables() { return VARIABLES; }
// Callers index it by (offset - CONFIG_RANGED_FIRST) / 2, and must check present before they use
// minimum and maximum, since two entries carry no range.
const std::array<ConfigRange, CONFIG_RANGE_COUNT>& config_range_table() { return RANGES; }

const ConfigVariable* config_lookup(std::string_view name, bool systemMode) {
    // find_name searches SLOTS, the hash built from this same VARIABLES array; row is null when
    // the name is not in the table.
    const ConfigVariable* row = find_name(SLOTS, config_variables(), name);
    // Eight rows are systemOnly here: BorderFlags, FooterLen, HelpLevel, HiFind, MenuBarY,
    // PathToExe, ReadInUse and SaveSettingsEnd. Outside system mode they give the same null as an
    // unknown name. Unlike builtin_lookup, no leading-underscore check is made.
    if (row && row->systemOnly && !systemMode) return nullptr;
    return row;
}
