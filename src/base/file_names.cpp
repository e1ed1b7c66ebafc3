#include "base/file_names.h"

#include "base/chars.h"
#include "base/state.h"
#include "platform/platform.h"

namespace {

// The longest full name the platform accepts; a longer one fails to open with its message.
constexpr std::size_t NAME_LIMIT = 4095;

// The start of a name's last part (after its last separator; names here are in the system's form).
std::size_t last_part_start(const std::string& name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's period in the last part, or npos.
std::size_t extension_start(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return (dot == std::string::npos || dot < last_part_start(name)) ? std::string::npos : dot;
}

// The last part of a name without its extension.
std::string base_name(const std::string& name) {
    std::string last = name.substr(last_part_start(name));
    std::size_t dot = last.rfind('.');
    return dot == std::string::npos ? last : last.substr(0, dot);
}

// Replaces the extension of a path, or adds one.
void replace_extension(std::string& path, const char* extension) {
    std::size_t dot = extension_start(path);
    if (dot != std::string::npos) path.erase(dot);
    path += extension;
}

// Replaces the last part of a path by the spelling stored on disk when the file exists only in another letter
// case; the directory is searched only when the exact name is not there.
void take_stored_spelling(std::string& path) {
    if (platform::is_file(path)) return;
    std::size_t start = last_part_start(path);
    std::string directory = start == 0 ? std::string(".") : path.substr(0, start);
    for (const platform::DirEntry& entry : platform::find_spellings(directory, path.substr(start))) {
        if (entry.attributes & (platform::ATTR_DIRECTORY | platform::ATTR_HIDDEN | platform::ATTR_SYSTEM)) continue;
        path = path.substr(0, start) + entry.name;
        return;
    }
}

// Whether a name is the source's exact name, which is taken as it is: no quotes removed, no separators read.
bool is_exact_name(const Session& s, const std::string& name) {
    return s.options.exactSource && name == s.options.sourceName;
}

}  // namespace

void strip_quotes(std::string& name) { std::erase(name, '"'); }

void take_written_name(std::string& name) {
    strip_quotes(name);
    name = platform::native_separators(name);
}

std::string system_name(const Session& s, const std::string& name) {
    return is_exact_name(s, name) ? name : platform::native_separators(name);
}

std::string directory_of(const std::string& path) { return path.substr(0, last_part_start(path)); }

bool file_exists(const std::string& written) {
    std::string name = platform::native_separators(written);
    std::string directory = directory_of(name);
    std::string last = name.substr(directory.size());
    unsigned excluded = platform::ATTR_DIRECTORY | platform::ATTR_HIDDEN | platform::ATTR_SYSTEM;
    for (const platform::DirEntry& entry : platform::find_matches(directory.empty() ? "." : directory, last))
        if ((entry.attributes & excluded) == 0) return true;
    return false;
}

void make_file_name(Session& s, std::string& area, const std::string& source, const char* extension, bool force,
                    NameUse use) {
    bool noExtension = false;
    if (area.empty()) {
        area = source;
        force = true;
    } else {
        noExtension = area.back() == '.';
    }
    std::string path = platform::absolute_path(area);
    if (platform::is_directory(path)) {
        std::string base = base_name(platform::normalize_name(source));
        if (path.back() != '/') path += '/';
        if (path.size() + base.size() < NAME_LIMIT) path += base;
        force = true;
    }
    if (!force && extension_start(path) == std::string::npos && !noExtension) force = true;
    if (force) replace_extension(path, extension);
    if (use == NameUse::INPUT) take_stored_spelling(path);
    if (!s.options.exactSource) strip_quotes(path);
    area = path;
}

bool is_system_source(const Session& s) {
    const std::string& name = s.options.sourceName;
    std::size_t dot = extension_start(name);
    return s.options.fixedSystemMode || (dot != std::string::npos && equal_nocase(name.substr(dot), ".si"));
}

bool set_system_mode_from(const Session& s, const std::string& name, bool& systemMode) {
    std::size_t dot = extension_start(name);
    if (!s.options.fixedSystemMode) systemMode = dot != std::string::npos && equal_nocase(name.substr(dot), ".si");
    return dot != std::string::npos;
}

void derive_source_name(Session& s, bool& systemMode) {
    bool hasExtension = set_system_mode_from(s, s.options.sourceName, systemMode);
    const char* extension = s.options.burnIn ? ".ui" : systemMode ? ".si" : ".s";
    if (!hasExtension) s.options.sourceName += extension;
    make_file_name(s, s.options.sourceName, s.options.sourceName, extension, false);
}

void derive_output_names(Session& s) {
    make_file_name(s, s.options.outputName, s.options.sourceName, s.options.cBinding ? ".c" : ".mac", true,
                   NameUse::OUTPUT);
    if (s.options.cBinding) make_file_name(s, s.options.headerName, s.options.sourceName, ".h", true, NameUse::OUTPUT);
}

void derive_map_name(Session& s) {
    make_file_name(s, s.options.mapName, s.options.sourceName, ".map", false, NameUse::OUTPUT);
}

void derive_editor_name(Session& s) {
    make_file_name(s, s.options.editorName, s.options.editorBaseName, ".exe", true);
}

