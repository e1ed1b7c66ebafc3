// Burning an interface into the editor's executable: the configuration area found in it takes the unit's
// settings, and the interface block replaces whatever was appended after the editor's own bytes. The new
// executable is written beside the old one and renamed over it, so that the old one stays whole until then; the
// old one is locked against other installs from its reading to the rename.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct FinishedUnit;
struct Session;

// What patching an image found.
enum PatchResult {
    PATCH_DONE,
    PATCH_AREA_NOT_FOUND,
    PATCH_VERSION_MISMATCH,
    PATCH_AREA_DAMAGED,
};

// What a patch writes into the found area: the unit's settings (with a config block) and the stamps.
struct BurnStamp {
    const std::vector<std::uint8_t>* area = nullptr;  // the unit's configuration area
    bool settings = false;  // copy the settings, their date and time and the kind
    std::uint8_t kind = 0;
    std::uint32_t blockSize = 0;  // the appended interface block, 0 when nothing is appended
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// Finds the configuration area in an executable's image and patches it; `editorSize` is set to the size of the
// editor before any appended interface (the area's record of it, checked against the image).
PatchResult patch_image(std::vector<std::uint8_t>& image, const BurnStamp& stamp, std::size_t& editorSize);
// Finds the editor: the name given (completed with ".exe"), else the first of the known names that exists
// (the first of them when none does).
void find_editor(Session& session);
// burn_into_executable: patches the found editor's area and appends the interface block (when there is
// interface data), diagnostics shown leniently; true when the editor now carries the interface.
bool burn_into_executable(Session& session, const FinishedUnit& unit, std::uint32_t dataSize);
