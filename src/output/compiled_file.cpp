#include "output/compiled_file.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/files.h"
#include "base/little_endian.h"
#include "compiler.h"
#include "defs/help_definitions.h"
#include "defs/key_definitions.h"
#include "output/debug_section.h"
#include "symbols/config.h"
#include "base/compress.h"
#include "platform/platform.h"
#include "symbols/predefined.h"

namespace {

// The largest size of the text blocks that the header's 16-bit text size holds.
constexpr std::size_t TEXT_SIZE_LIMIT = 0xFFFF;

// The code offset of a special procedure or menu, -1 when the unit does not define it.
std::int32_t special_offset(const Compiler& c, const char* name) {
    const SymbolTable& global = c.syms.global;
    for (const Symbol* s = global.first; s != nullptr; s = s->next)
        if (s->name == name) return (s->flags & SF_DEFINED) ? s->offset : -1;
    return -1;
}

// Writes a byte string to the output file.
void write_bytes(Compiler& c, const std::vector<std::uint8_t>& bytes) {
    write_slot(c.session, c.session.files.outputSlot, bytes.data(), bytes.size());
}

// Appends the fields a header shares with the configuration area: the special offsets and the block pairs.
void put_shared_fields(const Compiler& c, std::vector<std::uint8_t>& out, std::size_t keyBlock, std::size_t publics) {
    for (const SpecialProcedure& row : special_procedures())
        put_u32(out, static_cast<std::uint32_t>(special_offset(c, row.name)));
    put_u16(out, static_cast<std::uint32_t>(keyBlock));
    put_u32(out, 0);
    put_u16(out, static_cast<std::uint32_t>(publics));
    put_u32(out, static_cast<std::uint32_t>(keyBlock));
    put_u16(out, static_cast<std::uint32_t>(c.code.size));
    put_u32(out, static_cast<std::uint32_t>(keyBlock + publics));
}

// Writes the first text line as it stands, then the further lines compressed.
void write_text_blocks(Compiler& c, const CompressedText& compressed) {
    write_slot(c.session, c.session.files.outputSlot, c.text.first.data(), c.text.first.size());
    write_bytes(c, compressed.bytes);
}

// The blocks of a compiled macro before its code: header, text lines, key definitions and publics.
void write_macro_blocks(Compiler& c, const CompressedText& compressed) {
    std::vector<std::uint8_t> keys = key_definition_block(c.keys);
    write_bytes(c, build_header(c, c.text.first.size(), compressed.bytes.size(), keys.size()));
    write_text_blocks(c, compressed);
    write_bytes(c, keys);
    write_bytes(c, c.syms.publics);
}

// The blocks of a compiled interface before its code: the configuration area (kind 1, the block pairs of a file
// without publics), text lines and key definitions.
void write_interface_blocks(Compiler& c, const CompressedText& compressed) {
    std::vector<std::uint8_t> keys = key_definition_block(c.keys);
    fill_config_head(c, keys.size(), 0);
    c.config.area[CONFIG_KIND] = CONFIG_KIND_INTERFACE;
    write_bytes(c, c.config.area);
    write_text_blocks(c, compressed);
    write_bytes(c, keys);
}

// The text blocks' size must fit the macro header's 16-bit field: 332 "Macro too long" otherwise, before anything
// is written.
void check_text_size(Compiler& c, const CompressedText& compressed) {
    if (c.config.interfaceUnit) return;
    if (c.text.first.size() + compressed.bytes.size() > TEXT_SIZE_LIMIT) report_nowhere(c.session, Msg::MACRO_TOO_LONG);
}

}  // namespace

void fill_config_head(Compiler& c, std::size_t keyBlock, std::size_t publics) {
    std::vector<std::uint8_t> fields;
    put_shared_fields(c, fields, keyBlock, publics);
    std::copy(fields.begin(), fields.end(), c.config.area.begin() + CONFIG_SPECIAL_OFFSETS);
    store_u32(c.config.area, CONFIG_KEY_ASSIGNMENTS, static_cast<std::uint32_t>(key_assignments_offset(c.syms)));
    store_u32(c.config.area, CONFIG_PROMPT_KEYS, static_cast<std::uint32_t>(prompt_keys_offset(c.keys)));
}

std::vector<std::uint8_t> build_header(const Compiler& c, std::size_t firstText, std::size_t compressedText,
                                       std::size_t keyBlock) {
    std::vector<std::uint8_t> area = default_config_area();
    std::vector<std::uint8_t> header(area.begin(), area.begin() + CONFIG_SPECIAL_OFFSETS);
    header[CONFIG_KIND] = CONFIG_KIND_MACRO;
    put_shared_fields(c, header, keyBlock, c.syms.publics.size());
    put_u16(header, static_cast<std::uint32_t>(firstText + compressedText));
    put_u32(header, static_cast<std::uint32_t>(firstText));
    return header;
}

void write_compiled_file(Compiler& c) {
    if (c.session.files.topSlot > 0) report_nowhere(c.session, Msg::TOO_MANY_FILES);
    CompressedText compressed = compress_records(c.text.store);
    c.text.store.clear();
    check_text_size(c, compressed);
    open_output(c.session);
    if (c.config.interfaceUnit) write_interface_blocks(c, compressed);
    else write_macro_blocks(c, compressed);
    write_slot(c.session, c.session.files.outputSlot, c.code.bytes.get(), static_cast<std::size_t>(c.code.size));
    if (c.session.options.debugInfo) write_bytes(c, debug_section(c));
    set_delete_on_close(c.session, c.session.files.outputSlot, false);
    platform::keep_on_interrupt(STALE_OUTPUT_KEY);
}
