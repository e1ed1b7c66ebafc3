#include "base/files.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/scoped_value.h"
#include "base/state.h"
#include "platform/platform.h"

namespace {

// The slot record of a slot number in use range, or null.
FileSlot* slot_of(Session& s, int slot) {
    if (slot < 0 || slot >= FILE_SLOT_COUNT) return nullptr;
    return &s.files.slots[slot];
}

// Takes the slot above the top for a file opened with a handle; -1 when the handle is -1.
int take_slot(Session& s, const std::string& name, int handle) {
    int slot = ++s.files.topSlot;
    FileSlot& entry = s.files.slots[slot];
    entry = FileSlot{};
    entry.handle = handle;
    if (handle < 0) return -1;
    entry.name = name;
    entry.inUse = true;
    return slot;
}

// Whether a slot above the top is free; 347 "Too many files" when none is.
bool slot_free(Session& s) {
    if (s.files.topSlot < FILE_SLOT_COUNT - 1) return true;
    report_nowhere(s, Msg::TOO_MANY_FILES_OPEN);
    return false;
}

// What closing a slot's file came to: each step that failed, reported once the file is settled.
struct CloseOutcome {
    bool flushed = true;
    bool closed = true;
    bool renamed = true;
};

// Flushes (when durable) and closes a complete work file's handle; the handle is gone afterwards.
CloseOutcome finish_handle(FileSlot& entry, bool commit) {
    CloseOutcome outcome;
    if (entry.handle < 0) return outcome;
    if (commit && entry.durable) outcome.flushed = platform::flush_file(entry.handle);
    outcome.closed = platform::close_file(entry.handle);
    entry.handle = -1;
    return outcome;
}

// Closes a slot's handle: an output complete by then is renamed into place (a durable one written through to the
// disk first, and its directory after); an output that did not make it is marked for deletion.
CloseOutcome close_handle(FileSlot& entry) {
    bool commit = !entry.workName.empty() && !entry.deleteOnClose;
    CloseOutcome outcome = finish_handle(entry, commit);
    if (!commit) return outcome;
    if (outcome.flushed && outcome.closed) outcome.renamed = platform::rename_file(entry.workName, entry.target);
    if (!(outcome.flushed && outcome.closed && outcome.renamed)) entry.deleteOnClose = true;
    else if (entry.durable) platform::flush_directory_of(entry.target);
    return outcome;
}

// Reports the failed steps of a close in the order they happened; true when none failed.
bool report_close(Session& s, const FileSlot& entry, const CloseOutcome& outcome) {
    if (!outcome.flushed) report_nowhere(s, Msg::ERROR_WRITING, {entry.name});
    if (!outcome.closed) report_nowhere(s, Msg::ERROR_CLOSING, {entry.name});
    if (!outcome.renamed) report_nowhere(s, Msg::ERROR_RENAMING, {entry.workName, entry.target});
    return outcome.flushed && outcome.closed && outcome.renamed;
}

// The first output of the run that is the same file as a name, or null.
const std::string* output_named(const Session& s, const std::string& name) {
    for (const std::string& output : s.files.outputs)
        if (platform::same_file(output, name)) return &output;
    return nullptr;
}

// Reports a diagnostic that ends the run whatever the diagnostic mode.
void report_strictly(Session& s, Msg id, int file, int line, int column, FormatArgs args) {
    ScopedValue<int> strict(s.diag.mode, DIAGNOSTICS_NORMAL);
    report_at(s, id, file, line, column, args);
}

// Reports a refused output: fatal whatever the diagnostic mode; no output of the run is put in place and the run
// deletes nothing.
void refuse(Session& s, Msg id, int file, int line, int column, FormatArgs args) {
    s.files.outputRefused = true;
    for (FileSlot& entry : s.files.slots)
        if (entry.inUse && !entry.workName.empty()) entry.deleteOnClose = true;
    report_strictly(s, id, file, line, column, args);
}

// Refuses an output over a file the run reads: 347 naming the output.
void refuse_output(Session& s, const std::string& output, int file, int line, int column) {
    refuse(s, Msg::OUTPUT_OVER_SOURCE, file, line, column, {output});
}

// Refuses (at the given position) a file opened for reading when an output of the run is the same file.
void check_input(Session& s, const std::string& name, int file, int line, int column) {
    if (const std::string* output = output_named(s, system_name(s, name)))
        refuse_output(s, *output, file, line, column);
}

}  // namespace

int open_slot(Session& s, const std::string& name, char mode) {
    if (!slot_free(s)) return -1;
    return take_slot(s, name, platform::open_file(system_name(s, name), mode));
}

int open_named_file(Session& s, const std::string& name, char mode) {
    return open_named_file_at(s, name, mode, s.diag.currentFileShown, 0, 0);
}

int open_named_file_at(Session& s, const std::string& name, char mode, int file, int line, int column) {
    int slot = open_slot(s, name, mode);
    if (slot < 0) report_at(s, Msg::ERROR_OPENING, file, line, column, {name});
    else if (mode == 'r' || mode == 'f') check_input(s, name, file, line, column);
    return slot;
}

int hold_slot(Session& s, const std::string& name) {
    if (!slot_free(s)) return -1;
    int slot = ++s.files.topSlot;
    FileSlot& entry = s.files.slots[slot];
    entry = FileSlot{};
    entry.name = name;
    entry.inUse = true;
    return slot;
}

std::string source_path(Session& s, const std::string& name) {
    std::string path = system_name(s, name);
    make_file_name(s, path, path, ".s", false);
    return path;
}

int register_source(Session& s, SourceFile source) {
    if (s.options.debugInfo) source.path = source_path(s, source.name);
    s.sources.push_back(std::move(source));
    return static_cast<int>(s.sources.size()) - 1;
}


int create_named_file(Session& s, const std::string& name, char mode) {
    int slot = open_slot(s, name, mode);
    if (slot < 0) report_nowhere(s, Msg::ERROR_CREATING, {name});
    return slot;
}

void claim_output(Session& s, const std::string& name) {
    for (const SourceFile& source : s.sources)
        if (source.onDisk && platform::same_file(system_name(s, source.name), name))
            refuse_output(s, name, s.diag.currentFileShown, 0, 0);
    if (const std::string* output = output_named(s, name))
        refuse(s, Msg::OUTPUTS_SAME_FILE, s.diag.currentFileShown, 0, 0, {*output, name});
    s.files.outputs.push_back(name);
}

int make_work_file(Session& s, const std::string& name, bool installed) {
    if (!slot_free(s)) return -1;
    std::string target = installed ? platform::replacement_target(name) : name;
    std::string workName;
    int key = s.files.topSlot + 1;
    int slot = take_slot(s, name, platform::create_work_file(target, workName, key, installed));
    if (slot < 0) return -1;
    s.files.slots[slot].workName = workName;
    s.files.slots[slot].target = target;
    s.files.slots[slot].durable = installed;
    set_delete_on_close(s, slot, true);
    return slot;
}

bool commit_outputs(Session& s, std::initializer_list<int> slots) {
    std::vector<platform::Replacement> group;
    for (int slot : slots) {
        FileSlot* entry = slot_of(s, slot);
        if (entry == nullptr || !entry->inUse) continue;
        if (!report_close(s, *entry, finish_handle(*entry, true))) return false;
        group.push_back({entry->workName, entry->target});
    }
    int failed = platform::replace_files(group);
    if (failed >= 0) {
        const platform::Replacement& move = group[static_cast<std::size_t>(failed)];
        report_nowhere(s, Msg::ERROR_RENAMING, {move.workName, move.target});
        return false;
    }
    for (int slot : slots) {
        FileSlot* entry = slot_of(s, slot);
        if (entry == nullptr || !entry->inUse) continue;
        entry->inUse = false;
        entry->deleteOnClose = false;
        platform::keep_on_interrupt(slot);
        if (entry->durable) platform::flush_directory_of(entry->target);
    }
    return true;
}

int open_for_replace(Session& s, const std::string& name, bool& missing) {
    missing = false;
    if (!slot_free(s)) return -1;
    std::string target = platform::replacement_target(name);
    int handle = -1;
    switch (platform::open_locked(target, platform::lock_wait_ms(), handle)) {
        case platform::LockResult::LOCKED: break;
        case platform::LockResult::MISSING: missing = true; return -1;
        case platform::LockResult::BUSY:
            report_strictly(s, Msg::FILE_LOCKED, s.diag.currentFileShown, 0, 0, {name});
            return -1;
        case platform::LockResult::FAILED: report_nowhere(s, Msg::ERROR_OPENING, {name}); return -1;
    }
    int slot = take_slot(s, name, handle);
    if (!platform::may_replace(target)) {
        close_slot(s, slot);
        report_nowhere(s, Msg::WRITE_PROTECTED, {name});
        return -1;
    }
    platform::remove_stale_work_files(target);
    return slot;
}

int create_output_file(Session& s, const std::string& name) {
    int slot = make_work_file(s, name, false);
    if (slot < 0) report_nowhere(s, Msg::ERROR_CREATING, {name});
    return slot;
}

bool close_slot(Session& s, int slot) {
    FileSlot* entry = slot_of(s, slot);
    if (entry == nullptr) {
        report_internal(s, diagnostic_row(Msg::INVALID_FILE_HANDLE).text);
        return false;
    }
    if (!entry->inUse) return true;
    entry->inUse = false;
    CloseOutcome outcome = close_handle(*entry);
    const std::string& onDisk = entry->workName.empty() ? entry->name : entry->workName;
    bool removed = !entry->deleteOnClose || platform::delete_file(onDisk);
    if (removed) platform::keep_on_interrupt(slot);
    bool ok = report_close(s, *entry, outcome);
    if (!removed) {
        entry->deleteOnClose = false;
        ok = erase_file(s, onDisk) && ok;
        platform::keep_on_interrupt(slot);
    }
    return ok;
}

bool write_slot(Session& s, int slot, const void* data, std::size_t length) {
    FileSlot* entry = slot_of(s, slot);
    if (entry == nullptr) {
        report_internal(s, diagnostic_row(Msg::INVALID_FILE_HANDLE).text);
        return false;
    }
    if (length == 0) return true;
    long written = platform::write_file(entry->handle, data, length);
    if (written < 0) {
        report_nowhere(s, Msg::ERROR_WRITING, {entry->name});
        return false;
    }
    if (static_cast<std::size_t>(written) < length) {
        report_nowhere(s, Msg::DISK_FULL);
        return false;
    }
    return true;
}

long read_slot(Session& s, int slot, void* area, std::size_t length) {
    FileSlot* entry = slot_of(s, slot);
    if (entry == nullptr) {
        report_internal(s, diagnostic_row(Msg::INVALID_FILE_HANDLE).text);
        return -1;
    }
    long count = platform::read_file(entry->handle, area, length);
    if (count < 0) report_nowhere(s, Msg::ERROR_READING, {entry->name});
    return count;
}

bool erase_file(Session& s, const std::string& name) {
    if (platform::delete_file(name)) return true;
    report_nowhere(s, Msg::ERROR_ERASING, {name});
    return false;
}

void write_map_text(Session& s, const std::string& text) {
    write_slot(s, s.files.mapSlot, text.data(), text.size());
}

void open_map(Session& s) {
    derive_map_name(s);
    if (!s.options.mapFile) return;
    claim_output(s, s.options.mapName);
    int savedTop = s.files.topSlot;
    s.files.topSlot = -1;
    int slot = create_output_file(s, s.options.mapName);
    s.files.topSlot = savedTop;
    s.files.mapSlot = slot;
}

void open_output(Session& s) {
    derive_output_names(s);
    int slot = create_output_file(s, s.options.outputName);
    s.files.outputSlot = slot;
    if (slot < 0) return;
    console_line(s, format_message("Writing output to file '%s'", {s.options.outputName}));
}

void set_delete_on_close(Session& s, int slot, bool remove) {
    FileSlot& entry = s.files.slots[slot];
    entry.deleteOnClose = remove;
    if (!entry.workName.empty()) platform::remove_on_interrupt(slot, entry.workName);
    else if (remove) platform::remove_on_interrupt(slot, entry.name);
    else platform::keep_on_interrupt(slot);
}

void close_all(Session& s) {
    for (int slot = s.files.topSlot; slot >= 0; --slot) {
        if (slot >= FILE_SLOT_COUNT) continue;
        try {
            close_slot(s, slot);
        } catch (const CompilerExit&) {
            // A fatal failure while the run ends: its report is out and its code settled; close the rest.
        }
    }
}
