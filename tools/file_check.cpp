#include "tools/file_check.h"

#include "tools/dump_debug.h"
#include "tools/format.h"

namespace {

// The header's special offsets: Main, WhenLoaded and WhenPurged name blocks, MainMenu a menu record.
void add_special_entries(const CompiledLayout& layout, std::vector<Entry>& entries) {
    for (std::size_t i = 0; i < layout.specials.size(); ++i) {
        if (layout.specials[i] == NO_OFFSET) continue;
        const Expect expect = i == SPECIAL_MAIN_MENU ? Expect::Menu : Expect::Block;
        entries.push_back(
            {layout.specials[i], expect, layout.head, special_field(i), std::string("the header's ") + special_name(i), 0});
    }
}

// The public and protected procedures of the publics block ("++main++" repeats the header's Main).
void add_public_entries(const CompiledLayout& layout, std::vector<Entry>& entries) {
    for (const PublicRecord& record : layout.publicRecords)
        if (record.kind != PUBLIC_KIND_MAIN)
            entries.push_back({record.offset, Expect::Block, Area::Publics, record.at, "the public " + record.name, 0});
}

// The bindings of a key list and its sub-lists.
void add_key_entries(const std::vector<KeyEntry>& list, const std::string& table, std::vector<Entry>& entries, Faults& faults) {
    for (const KeyEntry& key : list) {
        if (key.prefix) {
            add_key_entries(key.sub, table + " after " + key_name(key.key), entries, faults);
            continue;
        }
        add_binding(key.value, Entry{0, Expect::Block, Area::Keys, key.valueAt, "key " + key_name(key.key) + " of " + table, 0},
                    entries, faults);
    }
}

// The interface's KeyAssignments help lines in the code and its PromptKeys table in the key block.
void add_interface_entries(const CompiledLayout& layout, std::vector<Entry>& entries) {
    if (layout.kind == FileKind::Macro) return;
    if (layout.keyAssignments != NO_OFFSET)
        entries.push_back(
            {layout.keyAssignments, Expect::Lines, layout.head, key_assignments_field(), "the KeyAssignments lines", 0});
    if (layout.promptKeys != NO_OFFSET)
        entries.push_back({layout.promptKeys, Expect::KeyTable, layout.head, prompt_keys_field(), "the PromptKeys table", 0});
}

// The procedures the debug section names, each the start of a block and of the bounds its jumps stay in.
void add_debug_entries(std::span<const std::uint8_t> bytes, const CompiledLayout& layout, WalkInput& input) {
    if (layout.debug.size == 0) return;
    std::size_t number = 0;
    for (std::uint32_t start : debug_procedure_starts(bytes, layout.debug.at)) {
        input.entries.push_back(
            {start, Expect::Block, Area::File, layout.debug.at, text("the debug section's procedure %zu", ++number)});
        input.procedureStarts.insert(start);
    }
}

// Everything the walk is given: the code, every entry the file names and the key tables' starts.
WalkInput walk_input(std::span<const std::uint8_t> bytes, const CompiledLayout& layout, Faults& faults) {
    WalkInput input;
    input.code = bytes.subspan(layout.code.at, layout.code.size);
    add_special_entries(layout, input.entries);
    add_public_entries(layout, input.entries);
    for (std::size_t i = 0; i < layout.keyTables.size(); ++i) {
        add_key_entries(layout.keyTables[i].entries, text("table %zx", i + 1), input.entries, faults);
        input.keyTables.insert(layout.keyTables[i].at);
    }
    add_interface_entries(layout, input.entries);
    add_debug_entries(bytes, layout, input);
    input.keyTablesKnown = layout.keysRead;
    return input;
}

// Locates the blocks with a layout reader, then walks the code from every entry the file names.
FileCheck check_with(std::span<const std::uint8_t> bytes,
                     bool (*read)(std::span<const std::uint8_t>, CompiledLayout&, Faults&)) {
    FileCheck check;
    check.located = read(bytes, check.layout, check.faults);
    if (!check.located) return check;
    check.walk = walk_code(walk_input(bytes, check.layout, check.faults), check.faults);
    if (check.layout.debug.size != 0) {
        const Faults debug = check_debug_section(bytes, check.layout.debug.at);
        check.faults.insert(check.faults.end(), debug.begin(), debug.end());
    }
    return check;
}

}  // namespace

FileCheck check_compiled_file(std::span<const std::uint8_t> bytes) { return check_with(bytes, read_layout); }

FileCheck check_interface_block(std::span<const std::uint8_t> bytes) { return check_with(bytes, read_block_layout); }
