// The blocks of a compiled macro file (or of its interface variant) and the fields that locate them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "symbols/predefined.h"
#include "symbols/publics_types.h"
#include "tools/faults.h"
#include "tools/key_tables.h"

// The kinds of compiled file: the 50-byte header of a macro, or the configuration area of an interface; and the
// installed interface block, whose head is the first 329 bytes of a configuration area.
enum class FileKind { Macro, Interface, Block };

// A block's place in the file.
struct Block {
    std::size_t at = 0;
    std::size_t size = 0;
};

// One record of the publics block.
struct PublicRecord {
    std::size_t at = 0;  // from the start of the publics block
    std::string name;
    std::uint8_t kind = 0;
    std::uint16_t offset = 0;
};

// The value of a 32-bit offset field that names nothing.
constexpr std::uint32_t NO_OFFSET = 0xFFFFFFFFu;
// The special entry of the header that names a menu (the others name procedures).
constexpr std::size_t SPECIAL_MAIN_MENU = 3;
// The name of a special entry of the header, in the order of their fields.
inline const char* special_name(std::size_t index) { return special_procedures()[index].name; }

// What the header and the blocks before the code hold.
struct CompiledLayout {
    FileKind kind = FileKind::Macro;
    Area head = Area::Header;  // the area that the header's fields count in
    std::uint32_t version = 0;
    std::array<std::uint32_t, 4> specials{};
    std::size_t headerSize = 0;
    Block text, keys, publics, code;
    Block debug;  // the debugger information after the code, of a file compiled with -v (size 0 without)
    std::size_t firstText = 0;  // bytes of the first text line, at the start of the text block
    bool laterTextRead = false;
    std::vector<std::string> laterText;  // the compressed text lines
    bool keysRead = false;
    std::vector<KeyTable> keyTables;
    std::vector<PublicRecord> publicRecords;
    std::uint32_t keyAssignments = NO_OFFSET;  // interface and block only: the KeyAssignments help lines in the code
    std::uint32_t promptKeys = NO_OFFSET;      // interface and block only: the PromptKeys table in the key block
};

// Where the header keeps a special offset, and the interface its KeyAssignments and PromptKeys offsets.
std::size_t special_field(std::size_t index);
std::size_t key_assignments_field();
std::size_t prompt_keys_field();

// Reads the header and the blocks before the code. False, with a fault, when the file is no compiled file or
// its code block cannot be located; otherwise true, with a fault for everything else that does not hold.
bool read_layout(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults);
// Reads the fields of a configuration area's head that locate an interface's blocks (version, special offsets,
// section table, KeyAssignments and PromptKeys) into `out`, with a fault in `out.head` for each that does not hold.
void read_area_head(std::span<const std::uint8_t> head, CompiledLayout& out, Faults& faults);
// Reads an installed interface block: its head, then the key, publics and code blocks, which must fill the rest
// exactly. False, with a fault, when it is no block or its code block cannot be located.
bool read_block_layout(std::span<const std::uint8_t> bytes, CompiledLayout& out, Faults& faults);
