#include "base/version.h"
#include "install/burn_in.h"

#include <algorithm>
#include <string>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/files.h"
#include "base/little_endian.h"
#include "base/scoped_value.h"
#include "install/interface_block.h"
#include "output/compiled_file.h"
#include "platform/platform.h"
#include "symbols/config.h"
#include "symbols/state.h"

namespace {

// The editor base names tried in order when none is given; the last three are older editors' names.
constexpr const char* EDITOR_BASE_NAMES[] = {"kiteg32", "kite32", "k", "e", "w"};
// The size of one read of the executable.
constexpr std::size_t READ_CHUNK = 65536;

// The position of the area's mark (FF FF and the signature) in an image, or npos.
std::size_t find_area(const std::vector<std::uint8_t>& image) {
    auto found = std::search(image.begin(), image.end(), CONFIG_MARK.begin(), CONFIG_MARK.end());
    return found == image.end() ? std::string::npos : static_cast<std::size_t>(found - image.begin());
}

// Copies the unit's settings into the found area with their date, time and kind.
void stamp_settings(std::vector<std::uint8_t>& image, std::size_t at, const BurnStamp& stamp) {
    store_u16(image, at + CONFIG_SETTINGS_DATE, stamp.date);
    store_u16(image, at + CONFIG_SETTINGS_TIME, stamp.time);
    image[at + CONFIG_KIND] = stamp.kind;
    std::copy(stamp.area->begin() + CONFIG_SETTINGS, stamp.area->end(), image.begin() + static_cast<std::ptrdiff_t>(at + CONFIG_SETTINGS));
}

// Records the appended interface block in the found area: its date, time and size.
void stamp_interface(std::vector<std::uint8_t>& image, std::size_t at, const BurnStamp& stamp) {
    store_u16(image, at + CONFIG_INTERFACE_DATE, stamp.date);
    store_u16(image, at + CONFIG_INTERFACE_TIME, stamp.time);
    store_u32(image, at + CONFIG_INTERFACE_SIZE, stamp.blockSize);
}

// Opens the executable locked against other installs and reads it whole; the lock stays in the editor's slot until
// the new executable is in place. False (after its diagnostic) when it cannot be read.
bool read_executable(Session& session, std::vector<std::uint8_t>& image) {
    bool missing = false;
    int slot = open_for_replace(session, session.options.editorName, missing);
    if (missing) report_nowhere(session, Msg::ERROR_OPENING, {session.options.editorName});
    if (slot < 0) return false;
    session.files.editorSlot = slot;
    std::vector<std::uint8_t> chunk(READ_CHUNK);
    long count;
    while ((count = read_slot(session, slot, chunk.data(), chunk.size())) > 0)
        image.insert(image.end(), chunk.begin(), chunk.begin() + count);
    return count == 0;
}

// Reports what kept a patch from being made.
void report_patch_result(Session& session, PatchResult result) {
    switch (result) {
        case PATCH_AREA_NOT_FOUND: report_nowhere(session, Msg::CONFIG_AREA_NOT_FOUND); break;
        case PATCH_VERSION_MISMATCH: report_nowhere(session, Msg::VERSION_MISMATCH); break;
        case PATCH_AREA_DAMAGED: report_nowhere(session, Msg::DAMAGED_CONFIG_AREA); break;
        case PATCH_DONE: break;
    }
}

// Writes the new executable to a work file beside the old one (with its permission bits) and renames it over
// the old one: the patched image, up to the editor's own size when an interface block follows it.
bool write_executable(Session& session, const FinishedUnit& unit, const std::vector<std::uint8_t>& image,
                      std::size_t editorSize, bool append) {
    int slot = make_work_file(session, session.options.editorName, true);
    if (slot < 0) {
        report_nowhere(session, Msg::CANNOT_CREATE_WORK_FILE);
        return false;
    }
    bool written = write_slot(session, slot, image.data(), append ? editorSize : image.size());
    if (written && append) written = write_interface_block(session, unit, slot) != 0;
    if (written) set_delete_on_close(session, slot, false);
    return close_slot(session, slot) && written;
}

// What the unit burns in: its settings when it had a config block, the kind, the block size and the present
// date and time; false (after 300) when the clock cannot be read.
bool unit_stamp(Session& session, const ConfigState& config, std::uint32_t dataSize, BurnStamp& stamp) {
    if (!platform::current_dos_date_time(stamp.date, stamp.time)) {
        report_nowhere(session, Msg::TIME_OF_DAY_ERROR);
        return false;
    }
    stamp.area = &config.area;
    stamp.settings = config.hasBlock;
    stamp.kind = session.options.alternateKind ? CONFIG_KIND_ALTERNATE : CONFIG_KIND_DEFAULT;
    stamp.blockSize = dataSize == 0 ? 0 : CONFIG_HEAD_SIZE + dataSize;
    return true;
}

// Reads, patches and replaces the executable; false (after its diagnostic) when it was left as it was.
bool patch_executable(Session& session, const FinishedUnit& unit, std::uint32_t dataSize, const BurnStamp& stamp) {
    std::vector<std::uint8_t> image;
    if (!read_executable(session, image)) return false;
    std::size_t editorSize = 0;
    PatchResult result = patch_image(image, stamp, editorSize);
    report_patch_result(session, result);
    if (result != PATCH_DONE || (dataSize == 0 && !unit.config.hasBlock)) return false;
    return write_executable(session, unit, image, editorSize, dataSize != 0);
}

}  // namespace

void find_editor(Session& session) {
    if (!session.options.editorName.empty()) {
        derive_editor_name(session);
        return;
    }
    for (const char* base : EDITOR_BASE_NAMES) {
        session.options.editorBaseName = base;
        session.options.editorName.clear();
        derive_editor_name(session);
        if (file_exists(session.options.editorName)) return;
    }
    session.options.editorBaseName = EDITOR_BASE_NAMES[0];
    session.options.editorName.clear();
    derive_editor_name(session);
}

PatchResult patch_image(std::vector<std::uint8_t>& image, const BurnStamp& stamp, std::size_t& editorSize) {
    std::size_t at = find_area(image);
    if (at == std::string::npos) return PATCH_AREA_NOT_FOUND;
    if (image.size() - at < CONFIG_KIND) return PATCH_AREA_DAMAGED;
    if (load_u16(image, at + CONFIG_VERSION) != static_cast<std::uint32_t>(INTERNAL_VERSION)) return PATCH_VERSION_MISMATCH;
    if (image.size() - at < static_cast<std::size_t>(CONFIG_AREA_SIZE)) return PATCH_AREA_DAMAGED;
    std::size_t recorded = load_u32(image, at + CONFIG_EXECUTABLE_SIZE);
    if (recorded == 0) recorded = image.size();
    if (recorded < at + CONFIG_AREA_SIZE || recorded > image.size()) return PATCH_AREA_DAMAGED;
    store_u32(image, at + CONFIG_EXECUTABLE_SIZE, static_cast<std::uint32_t>(recorded));
    if (stamp.settings) stamp_settings(image, at, stamp);
    if (stamp.blockSize != 0) stamp_interface(image, at, stamp);
    editorSize = recorded;
    return PATCH_DONE;
}

bool burn_into_executable(Session& session, const FinishedUnit& unit, std::uint32_t dataSize) {
    ScopedValue<int> lenient(session.diag.mode, DIAGNOSTICS_LENIENT);
    BurnStamp stamp;
    if (!unit_stamp(session, unit.config, dataSize, stamp)) return false;
    console_line(session, "");
    console_line(session, format_message("Burning configuration into file '%s'", {session.options.editorName}));
    bool burned = patch_executable(session, unit, dataSize, stamp);
    if (session.files.editorSlot >= 0) close_slot(session, session.files.editorSlot);
    if (burned) console_line(session, "Installation successful! Interface burned into editor.");
    return burned;
}
