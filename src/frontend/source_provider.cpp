/*
 * Opens sources for the lexer. The disk provider opens a named file slot, and records the file's
 * last-write date and time when debug info is on. The held provider serves texts kept in memory
 * under their absolute paths, and passes any name it does not hold on to the disk.
 */
#include "frontend/source_provider.h"

#include "base/file_names.h"
#include "base/files.h"
#include "platform/platform.h"

namespace {

// The date and time of the file a source name stands for, which the debugger records under "-v".
void note_last_write(Session& s, const std::string& name, ProvidedSource& source) {
    if (s.options.debugInfo) platform::file_dos_date_time(source_path(s, name), source.date, source.time);
}

}  // namespace

int DiskSources::open(Session& s, const std::string& name, SourcePlace directive, ProvidedSource& source) {
    char mode = regularFilesOnly ? 'f' : 'r';
    // A line of 0 means the source was opened without an include directive, so there is no place
    // to open it from.
    int slot = directive.line != 0 ? open_named_file_at(s, name, mode, directive.file, directive.line, directive.column)
                                   : open_named_file(s, name, mode);
    if (slot >= 0) note_last_write(s, name, source);
    return slot;
}

void HeldSources::hold(const std::string& name, std::string text) {
    texts_[platform::absolute_path(name)] = std::move(text);
}

int HeldSources::open(Session& s, const std::string& name, SourcePlace directive, ProvidedSource& source) {
    // The lookup key goes through system_name and then absolute_path, while hold keys only by
    // absolute_path, so a held text is found only when both give the same path.
    auto held = texts_.find(platform::absolute_path(system_name(s, name)));
    if (held == texts_.end()) return DiskSources::open(s, name, directive, source);
    int slot = hold_slot(s, name);
    if (slot < 0) return slot;
    source.held = true;
    // The text is copied, not moved, so the same held source can be opened again.
    source.text = held->second;
    note_last_write(s, name, source);
    return slot;
}

SourceProvider& disk_sources() {
    // Created on first call and shared by every caller that has no provider of its own.
    static DiskSources disk;
    return disk;
}
