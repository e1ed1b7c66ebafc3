#include "frontend/source.h"

#include "compiler.h"
#include "frontend/chars.h"
#include "platform/platform.h"

namespace {

constexpr int READ_BUFFER_SIZE = 16384;
constexpr int READ_BLOCK_SIZE = 16383;
// The longest full name the platform accepts; a longer one fails to open with its message.
constexpr std::size_t NAME_LIMIT = 4095;

// The start of a name's last part (after its last separator).
std::size_t last_part_start(const std::string& name) {
    std::size_t slash = name.find_last_of("/\\");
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

// Replaces the last part of a path by the spelling stored on disk when the file exists.
void take_stored_spelling(std::string& path) {
    std::size_t start = last_part_start(path);
    std::string directory = start == 0 ? std::string(".") : path.substr(0, start);
    for (const platform::DirEntry& entry : platform::find_matches(directory, path.substr(start))) {
        if (entry.attributes & (platform::ATTR_DIRECTORY | platform::ATTR_HIDDEN | platform::ATTR_SYSTEM)) continue;
        path = path.substr(0, start) + entry.name;
        return;
    }
}

// Reads the next block of the current source; false at its end or on a read error.
bool read_block(Compiler& c) {
    SourceReading& r = c.source.reading;
    if (r.lastBlock || c.source.stack.empty()) return false;
    int handle = c.files.slots[c.source.stack.back()].handle;
    long count = platform::read_file(handle, r.buffer.data(), READ_BLOCK_SIZE);
    if (count < READ_BLOCK_SIZE) r.lastBlock = true;
    if (count <= 0) return false;
    r.bufferCount = static_cast<int>(count);
    r.currentChar = r.buffer[0];
    r.nextPos = 1;
    return true;
}

// Pops the ended source; reading goes on in the including file after its directive.
void end_source(Compiler& c) {
    if (c.source.stack.empty()) {
        report_here(c, Msg::INCLUDE_ERROR);
        return;
    }
    int slot = c.source.stack.back();
    c.source.stack.pop_back();
    close_slot(c, slot);
    c.source.reading.buffer = {};
    c.source.reading.bufferCount = 0;
    --c.files.topSlot;
    if (!c.source.stack.empty()) c.source.reading = std::move(c.files.slots[c.source.stack.back()].reading);
    c.source.systemMode = c.source.reading.savedSystemMode;
}

}  // namespace

void strip_quotes(std::string& name) { std::erase(name, '"'); }

std::string directory_of(const std::string& path) { return path.substr(0, last_part_start(path)); }

void make_file_name(Compiler&, std::string& area, const std::string& source, const char* extension, bool force) {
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
    take_stored_spelling(path);
    strip_quotes(path);
    area = path;
}

bool set_system_mode_from(Compiler& c, const std::string& name) {
    std::size_t dot = extension_start(name);
    if (!c.options.fixedSystemMode)
        c.source.systemMode = dot != std::string::npos && equal_nocase(name.substr(dot), ".si");
    return dot != std::string::npos;
}

void derive_source_name(Compiler& c) {
    bool hasExtension = set_system_mode_from(c, c.options.sourceName);
    const char* extension = c.options.burnIn ? ".ui" : c.source.systemMode ? ".si" : ".s";
    if (!hasExtension) c.options.sourceName += extension;
    make_file_name(c, c.options.sourceName, c.options.sourceName, extension, false);
}

void derive_output_names(Compiler& c) {
    make_file_name(c, c.options.outputName, c.options.sourceName, c.options.cBinding ? ".c" : ".mac", true);
    if (c.options.cBinding) make_file_name(c, c.options.headerName, c.options.sourceName, ".h", true);
}

void derive_map_name(Compiler& c) { make_file_name(c, c.options.mapName, c.options.sourceName, ".map", false); }

void derive_editor_name(Compiler& c) {
    make_file_name(c, c.options.editorName, c.source.editorBaseName, ".exe", true);
}

int open_source(Compiler& c, const std::string& name, int file, int line, int column) {
    c.source.reading.savedSystemMode = c.source.systemMode;
    if (!c.source.stack.empty()) c.files.slots[c.source.stack.back()].reading = std::move(c.source.reading);
    int slot = line != 0 ? open_named_file_at(c, name, 'r', file, line, column) : open_named_file(c, name, 'r');
    if (slot < 0) {
        if (!c.source.stack.empty()) c.source.reading = std::move(c.files.slots[c.source.stack.back()].reading);
        return -1;
    }
    c.source.stack.push_back(slot);
    c.source.fileNames.push_back(name);
    SourceReading& r = c.source.reading;
    r = SourceReading{};
    r.buffer.resize(READ_BUFFER_SIZE);
    r.nextPos = 1;
    r.fileNumber = static_cast<int>(c.source.fileNames.size()) - 1;
    r.line = 1;
    r.lineStart = true;
    c.lex.current.file = r.fileNumber;
    c.lex.current.line = 1;
    set_system_mode_from(c, name);
    next_char(c);
    return slot;
}

void next_char(Compiler& c) {
    SourceReading& r = c.source.reading;
    if (r.nextPos < r.bufferCount) {
        r.currentChar = r.buffer[r.nextPos++];
    } else if (!read_block(c)) {
        r.currentChar = END_OF_FILE;
        r.atEnd = true;
        end_source(c);
    }
    ++c.source.reading.column;
}

void take_line_end(Compiler& c) {
    int file = c.source.reading.fileNumber;
    if (c.source.reading.currentChar == '\r') next_char(c);
    if (c.source.reading.currentChar == '\n') next_char(c);
    SourceReading& r = c.source.reading;
    if (r.fileNumber == file) ++r.line;
    r.lineStart = true;
    r.column = 1;
}

std::string read_line(Compiler& c, std::size_t size) {
    std::string text;
    for (int ch = c.source.reading.currentChar; ch != END_OF_FILE && ch != '\r' && ch != '\n' && text.size() + 1 < size;
         ch = c.source.reading.currentChar) {
        text += static_cast<char>(ch);
        next_char(c);
    }
    int ch = c.source.reading.currentChar;
    if (ch == '\r' || ch == '\n') take_line_end(c);
    return text;
}

const std::string& source_name(const Compiler& c, int fileNumber) {
    static const std::string none;
    if (fileNumber < 0 || fileNumber >= static_cast<int>(c.source.fileNames.size())) return none;
    return c.source.fileNames[static_cast<std::size_t>(fileNumber)];
}
