#include "output/compiled_file.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/files.h"
#include "base/little_endian.h"
#include "codegen/state.h"
#include "defs/help_definitions.h"
#include "defs/key_definitions.h"
#include "output/debug_section.h"
#include "output/state.h"
#include "symbols/config.h"
#include "base/compress.h"
#include "platform/platform.h"
#include "symbols/predefined.h"
#include "symbols/state.h"
#include "symbols/types.h"

namespace {

// The largest size of the text blocks that the header's 16-bit text size holds.
constexpr std::size_t TEXT_SIZE_LIMIT = 0xFFFF;

// The code offset of a special procedure or menu, -1 when the unit does not define it.
std::int32_t special_offset(const SymbolTables& syms, const char* name) {
    const SymbolTable& global = syms.global;
    for (const Symbol* s = global.first; s != nullptr; s = s->next)
        if (s->name == name) return (s->flags & SF_DEFINED) ? s->offset : -1;
    return -1;
}

// Writes a byte string to the output file.
void write_bytes(Session& session, const std::vector<std::uint8_t>& bytes) {
    write_slot(session, session.files.outputSlot, bytes.data(), bytes.size());
}

// Appends the fields a header shares with the configuration area: the special offsets and the block pairs.
void put_shared_fields(const CodeBuffer& code, const SymbolTables& syms, std::vector<std::uint8_t>& out,
                       std::size_t keyBlock, std::size_t publics) {
    for (const SpecialProcedure& row : special_procedures())
        put_u32(out, static_cast<std::uint32_t>(special_offset(syms, row.name)));
    put_u16(out, static_cast<std::uint32_t>(keyBlock));
    put_u32(out, 0);
    put_u16(out, static_cast<std::uint32_t>(publics));
    put_u32(out, static_cast<std::uint32_t>(keyBlock));
    put_u16(out, static_cast<std::uint32_t>(code.size));
    put_u32(out, static_cast<std::uint32_t>(keyBlock + publics));
}

// Writes the first text line as it stands, then the further lines compressed.
void write_text_blocks(Session& session, const TextLines& text, const CompressedText& compressed) {
    write_slot(session, session.files.outputSlot, text.first.data(), text.first.size());
    write_bytes(session, compressed.bytes);
}

// The blocks of a compiled macro before its code: header, text lines, key definitions and publics.
void write_macro_blocks(Session& session, const TextLines& text, const FinishedUnit& unit,
                        const CompressedText& compressed) {
    std::vector<std::uint8_t> keys = key_definition_block(unit.keys);
    write_bytes(session, build_header(unit.code, unit.syms, text.first.size(), compressed.bytes.size(), keys.size()));
    write_text_blocks(session, text, compressed);
    write_bytes(session, keys);
    write_bytes(session, unit.syms.publics);
}

// The blocks of a compiled interface before its code: the configuration area (kind 1, the block pairs of a file
// without publics), text lines and key definitions.
void write_interface_blocks(Session& session, const TextLines& text, const FinishedUnit& unit,
                            const CompressedText& compressed) {
    std::vector<std::uint8_t> keys = key_definition_block(unit.keys);
    fill_config_head(unit, keys.size(), 0);
    unit.config.area[CONFIG_KIND] = CONFIG_KIND_INTERFACE;
    write_bytes(session, unit.config.area);
    write_text_blocks(session, text, compressed);
    write_bytes(session, keys);
}

// The text blocks' size must fit the macro header's 16-bit field: 332 "Macro too long" otherwise, before anything
// is written.
void check_text_size(Session& session, const TextLines& text, const ConfigState& config,
                     const CompressedText& compressed) {
    if (config.interfaceUnit) return;
    if (text.first.size() + compressed.bytes.size() > TEXT_SIZE_LIMIT) report_nowhere(session, Msg::MACRO_TOO_LONG);
}

}  // namespace

void fill_config_head(const FinishedUnit& unit, std::size_t keyBlock, std::size_t publics) {
    std::vector<std::uint8_t> fields;
    put_shared_fields(unit.code, unit.syms, fields, keyBlock, publics);
    std::copy(fields.begin(), fields.end(), unit.config.area.begin() + CONFIG_SPECIAL_OFFSETS);
    store_u32(unit.config.area, CONFIG_KEY_ASSIGNMENTS, static_cast<std::uint32_t>(key_assignments_offset(unit.syms)));
    store_u32(unit.config.area, CONFIG_PROMPT_KEYS, static_cast<std::uint32_t>(prompt_keys_offset(unit.keys)));
}

std::vector<std::uint8_t> build_header(const CodeBuffer& code, const SymbolTables& syms, std::size_t firstText,
                                       std::size_t compressedText, std::size_t keyBlock) {
    std::vector<std::uint8_t> area = default_config_area();
    std::vector<std::uint8_t> header(area.begin(), area.begin() + CONFIG_SPECIAL_OFFSETS);
    header[CONFIG_KIND] = CONFIG_KIND_MACRO;
    put_shared_fields(code, syms, header, keyBlock, syms.publics.size());
    put_u16(header, static_cast<std::uint32_t>(firstText + compressedText));
    put_u32(header, static_cast<std::uint32_t>(firstText));
    return header;
}

void write_compiled_file(Session& session, TextLines& text, const FinishedUnit& unit) {
    if (session.files.topSlot > 0) report_nowhere(session, Msg::TOO_MANY_FILES);
    CompressedText compressed = compress_records(text.store);
    text.store.clear();
    check_text_size(session, text, unit.config, compressed);
    open_output(session);
    if (unit.config.interfaceUnit) write_interface_blocks(session, text, unit, compressed);
    else write_macro_blocks(session, text, unit, compressed);
    write_slot(session, session.files.outputSlot, unit.code.bytes.get(), static_cast<std::size_t>(unit.code.size));
    if (session.options.debugInfo) write_bytes(session, debug_section(session, unit.code.debug));
    set_delete_on_close(session, session.files.outputSlot, false);
    platform::keep_on_interrupt(STALE_OUTPUT_KEY);
}
