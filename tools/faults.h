// What is wrong with a compiled file or an installed interface, where: the faults the verifier reports and the listing shows.
//
// A fault line reads "FILE: AREA OFFSET: KIND: what is wrong", for example
//   a.mac: code 0012: bad-target: JMP target 0015 lies inside the instruction at 0014
// AREA is the block the offset counts in (header, text, keys, publics, code; "area" for the configuration area of a
// settings file or an editor, "interface" for the head of an installed interface block, "debug" for the debugger
// information from its header on; "file" for the file as a whole, which has no offset); OFFSET is hexadecimal, from
// the start of that block, as the listing shows it; KIND is one of the short names of FAULT_KINDS below.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The block of the file that a fault's offset counts in.
enum class Area { File, Header, Text, Keys, Publics, Code, ConfigArea, InterfaceBlock, Debug };

// The kinds of fault, one row each in FAULT_KINDS.
enum class FaultKind {
    Unreadable,
    Format,
    Header,
    Truncated,
    Trailing,
    Text,
    KeyTable,
    Publics,
    Outside,
    BadTarget,
    BadOpcode,
    CutInstruction,
    FallsOff,
    NotBlock,
    Prologue,
    NotMenu,
    CommandMap,
    Binding,
    KeyText,
    Reference,
    Global,
    Overlap,
    LeavesProcedure,
    Installation,
    Settings,
    Debug,
    Count,
};

// One fault: where it is and what it is.
struct Fault {
    Area area;
    std::size_t offset;
    FaultKind kind;
    std::string text;
};

using Faults = std::vector<Fault>;

// The short name of a kind of fault, as fault lines show it, and what it covers.
const char* fault_kind_name(FaultKind kind);
const char* fault_kind_meaning(FaultKind kind);
// A fault as a line without the file name: "AREA OFFSET: KIND: text".
std::string fault_text(const Fault& fault);
// Adds a fault to a list.
void add_fault(Faults& faults, Area area, std::size_t offset, FaultKind kind, const std::string& text);
