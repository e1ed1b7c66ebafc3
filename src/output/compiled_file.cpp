#include "output/compiled_file.h"

#include "compiler.h"
#include "install/config.h"
#include "output/compress.h"
#include "platform/platform.h"
#include "symbols/predefined.h"

namespace {

// The code offset of a special procedure or menu, -1 when the unit does not define it.
std::int32_t special_offset(const Compiler& c, const char* name) {
    const SymbolTable& global = c.syms.global;
    for (const Symbol* s = global.first; s != nullptr; s = s->next)
        if (s->name == name) return (s->flags & SF_DEFINED) ? s->offset : -1;
    return -1;
}

// Writes a byte string to the output file.
void write_bytes(Compiler& c, const std::vector<std::uint8_t>& bytes) {
    write_slot(c, c.files.outputSlot, bytes.data(), bytes.size());
}

}  // namespace

std::vector<std::uint8_t> build_header(const Compiler& c, std::size_t firstText, std::size_t compressedText,
                                       std::size_t keyBlock) {
    std::vector<std::uint8_t> area = default_config_area();
    std::vector<std::uint8_t> header(area.begin(), area.begin() + CONFIG_SPECIAL_OFFSETS);
    header[CONFIG_KIND] = CONFIG_KIND_MACRO;
    for (const SpecialProcedure& row : special_procedures())
        put_u32(header, static_cast<std::uint32_t>(special_offset(c, row.name)));
    std::size_t publics = c.syms.publics.size();
    put_u16(header, static_cast<std::uint32_t>(keyBlock));
    put_u32(header, 0);
    put_u16(header, static_cast<std::uint32_t>(publics));
    put_u32(header, static_cast<std::uint32_t>(keyBlock));
    put_u16(header, static_cast<std::uint32_t>(c.code.size));
    put_u32(header, static_cast<std::uint32_t>(keyBlock + publics));
    put_u16(header, static_cast<std::uint32_t>(firstText + compressedText));
    put_u32(header, static_cast<std::uint32_t>(firstText));
    return header;
}

void write_compiled_file(Compiler& c) {
    if (c.files.topSlot > 0) report_nowhere(c, Msg::TOO_MANY_FILES);
    open_output(c);
    CompressedText compressed = compress_records(c.text.store);
    c.text.store.clear();
    const std::string& first = c.text.first;
    write_bytes(c, build_header(c, first.size(), compressed.bytes.size(), 0));
    write_slot(c, c.files.outputSlot, first.data(), first.size());
    write_bytes(c, compressed.bytes);
    write_bytes(c, c.syms.publics);
    write_slot(c, c.files.outputSlot, c.code.bytes.get(), static_cast<std::size_t>(c.code.size));
    set_delete_on_close(c, c.files.outputSlot, false);
    platform::keep_on_interrupt(STALE_OUTPUT_KEY);
}
