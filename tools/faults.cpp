/*
 * Gives each kind of fault its short name and meaning, and turns a fault into the one-line text
 * that a listing's faults section shows. The names and meanings live in one table that is looked
 * up by the enum's value, so two compile-time checks hold it to the enum's length and order. A
 * fault line starts with its area's name, then the offset in hexadecimal unless the area is the
 * whole file, then the kind's name and the fault's own text.
 */
#include "tools/faults.h"

#include <cstdio>
#include <iterator>


namespace {

// A kind of fault with its short name and what it covers.
struct FaultKindRow {
    FaultKind kind;
    const char* name;
    const char* meaning;
};

constexpr FaultKindRow FAULT_KINDS[] = {
    {FaultKind::Unreadable, "unreadable", "the file cannot be read"},
    {FaultKind::Format, "format",
     "not a compiled macro or interface file, a file of debugger information, nor an installed interface"},
    {FaultKind::Header, "header", "a header or area field does not match the blocks or the format"},
    {FaultKind::Truncated, "truncated", "the file ends inside a block"},
    {FaultKind::Trailing, "trailing", "bytes after the last block"},
    {FaultKind::Text, "text", "the text blocks do not decode"},
    {FaultKind::KeyTable, "key-table", "the key-definition block is malformed"},
    {FaultKind::Publics, "publics", "the publics block is malformed"},
    {FaultKind::Outside, "outside", "an entry or target lies outside the code block"},
    {FaultKind::BadTarget, "bad-target", "a target is not the start of an instruction"},
    {FaultKind::BadOpcode, "bad-opcode", "a reached byte is no opcode"},
    {FaultKind::CutInstruction, "cut-instruction", "a reached instruction runs past the code block"},
    {FaultKind::FallsOff, "falls-off", "reached code runs on past the end of the code block"},
    {FaultKind::NotBlock, "not-block", "a call or entry target does not start a block"},
    {FaultKind::Prologue, "prologue", "a block prologue instruction inside a body"},
    {FaultKind::NotMenu, "not-menu", "a menu call or entry target is not a menu record"},
    {FaultKind::CommandMap, "command-map", "a command map is malformed"},
    {FaultKind::Binding, "binding", "a binding value is neither a command nor a code offset"},
    {FaultKind::KeyText, "key-text", "a menu item's key text is not terminated"},
    {FaultKind::Reference, "reference", "a definition reference does not reach what it names"},
    {FaultKind::Global, "global", "a global variable lies on code or a record"},
    {FaultKind::Overlap, "overlap", "two things the file names share bytes"},
    {FaultKind::LeavesProcedure, "leaves-procedure", "a jump leaves the procedure it is in"},
    {FaultKind::Installation, "installation", "an area's record of an installation does not match the file"},
    {FaultKind::Settings, "settings", "a setting's slot in the configuration area is malformed"},
    {FaultKind::Debug, "debug", "the debugger information is malformed or does not agree with itself"},
};
// One row for each kind up to Count: a kind added to the enum without a row here stops the build.
static_assert(std::size(FAULT_KINDS) == static_cast<std::size_t>(FaultKind::Count));

// Whether the rows follow the enum's order.
constexpr bool fault_rows_in_order() {
    for (std::size_t i = 0; i < std::size(FAULT_KINDS); ++i)
        if (FAULT_KINDS[i].kind != static_cast<FaultKind>(i)) return false;
    return true;
}
// With the size check above, this lets the lookups below index the table by the enum value without
// searching it.
static_assert(fault_rows_in_order());

// The name of an area as fault lines show it.
const char* area_name(Area area) {
    switch (area) {
        case Area::File: return "file";
        case Area::Header: return "header";
        case Area::Text: return "text";
        case Area::Keys: return "keys";
        case Area::Publics: return "publics";
        case Area::Code: return "code";
        case Area::ConfigArea: return "area";
        case Area::InterfaceBlock: return "interface";
        case Area::Debug: return "debug";
    }
    // Reached only by a value outside the named areas; it reads as "file", yet fault_text still
    // adds an offset, since its test is on the enum, not the name.
    return "file";
}

}  // namespace

// The kind must be below Count, as it indexes the table directly; the same holds for the meaning
// below.
const char* fault_kind_name(FaultKind kind) { return FAULT_KINDS[static_cast<std::size_t>(kind)].name; }

const char* fault_kind_meaning(FaultKind kind) { return FAULT_KINDS[static_cast<std::size_t>(kind)].meaning; }

std::string fault_text(const Fault& fault) {
    std::string where = area_name(fault.area);
    if (fault.area != Area::File) {
        // Room for a space, a 64-bit offset's sixteen hex digits and the terminator; "%04zx" pads
        // to four places, so 0x1a shows as "001a" and 0x12345 as "12345".
        char offset[24];
        std::snprintf(offset, sizeof offset, " %04zx", fault.offset);
        where += offset;
    }
    // For example, a Header fault at 0x32 in Area::Debug reads "debug 0032: header: " and then its
    // text.
    return where + ": " + fault_kind_name(fault.kind) + ": " + fault.text;
}

void add_fault(Faults& faults, Area area, std::size_t offset, FaultKind kind, const std::string& text) {
    // Faults keep the order they are added in; dump_installed_file reports the last one as its
    // error.
    faults.push_back({area, offset, kind, text});
}
