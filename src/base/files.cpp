#include "base/files.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/file_names.h"
#include "base/scoped_value.h"
#include "compiler.h"
#include "platform/platform.h"

namespace {

// The slot record of a slot number in use range, or null.
FileSlot* slot_of(Compiler& c, int slot) {
    if (slot < 0 || slot >= FILE_SLOT_COUNT) return nullptr;
    return &c.files.slots[slot];
}

// Takes the slot above the top for a file opened with a handle; -1 when the handle is -1.
int take_slot(Compiler& c, const std::string& name, int handle) {
    int slot = ++c.files.topSlot;
    FileSlot& entry = c.files.slots[slot];
    entry = FileSlot{};
    entry.handle = handle;
    if (handle < 0) return -1;
    entry.name = name;
    entry.inUse = true;
    return slot;
}

// Whether a slot above the top is free; 347 "Too many files" when none is.
bool slot_free(Compiler& c) {
    if (c.files.topSlot < FILE_SLOT_COUNT - 1) return true;
    report_nowhere(c, Msg::TOO_MANY_FILES_OPEN);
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
bool report_close(Compiler& c, const FileSlot& entry, const CloseOutcome& outcome) {
    if (!outcome.flushed) report_nowhere(c, Msg::ERROR_WRITING, {entry.name});
    if (!outcome.closed) report_nowhere(c, Msg::ERROR_CLOSING, {entry.name});
    if (!outcome.renamed) report_nowhere(c, Msg::ERROR_RENAMING, {entry.workName, entry.target});
    return outcome.flushed && outcome.closed && outcome.renamed;
}

// The first output of the run that is the same file as a name, or null.
const std::string* output_named(const Compiler& c, const std::string& name) {
    for (const std::string& output : c.files.outputs)
        if (platform::same_file(output, name)) return &output;
    return nullptr;
}

// Reports a diagnostic that ends the run whatever the diagnostic mode.
void report_strictly(Compiler& c, Msg id, int file, int line, int column, FormatArgs args) {
    ScopedValue<int> strict(c.diag.mode, DIAGNOSTICS_NORMAL);
    report_at(c, id, file, line, column, args);
}

// Reports a refused output: fatal whatever the diagnostic mode; no output of the run is put in place and the run
// deletes nothing.
void refuse(Compiler& c, Msg id, int file, int line, int column, FormatArgs args) {
    c.files.outputRefused = true;
    for (FileSlot& entry : c.files.slots)
        if (entry.inUse && !entry.workName.empty()) entry.deleteOnClose = true;
    report_strictly(c, id, file, line, column, args);
}

// Refuses an output over a file the run reads: 347 naming the output.
void refuse_output(Compiler& c, const std::string& output, int file, int line, int column) {
    refuse(c, Msg::OUTPUT_OVER_SOURCE, file, line, column, {output});
}

// Records a source opened for reading; refused (at the given position) when an output of the run is the same file.
void record_input(Compiler& c, const std::string& name, int file, int line, int column) {
    std::string input = system_name(c, name);
    c.files.inputs.push_back(input);
    if (const std::string* output = output_named(c, input)) refuse_output(c, *output, file, line, column);
}

}  // namespace

int open_slot(Compiler& c, const std::string& name, char mode) {
    if (!slot_free(c)) return -1;
    return take_slot(c, name, platform::open_file(system_name(c, name), mode));
}

int open_named_file(Compiler& c, const std::string& name, char mode) {
    return open_named_file_at(c, name, mode, c.diag.currentFileShown, 0, 0);
}

int open_named_file_at(Compiler& c, const std::string& name, char mode, int file, int line, int column) {
    int slot = open_slot(c, name, mode);
    if (slot < 0) report_at(c, Msg::ERROR_OPENING, file, line, column, {name});
    else if (mode == 'r' || mode == 'f') record_input(c, name, file, line, column);
    return slot;
}

int create_named_file(Compiler& c, const std::string& name, char mode) {
    int slot = open_slot(c, name, mode);
    if (slot < 0) report_nowhere(c, Msg::ERROR_CREATING, {name});
    return slot;
}

void claim_output(Compiler& c, const std::string& name) {
    for (const std::string& input : c.files.inputs)
        if (platform::same_file(input, name)) refuse_output(c, name, c.diag.currentFileShown, 0, 0);
    if (const std::string* output = output_named(c, name))
        refuse(c, Msg::OUTPUTS_SAME_FILE, c.diag.currentFileShown, 0, 0, {*output, name});
    c.files.outputs.push_back(name);
}

int make_work_file(Compiler& c, const std::string& name, bool installed) {
    if (!slot_free(c)) return -1;
    std::string target = installed ? platform::replacement_target(name) : name;
    std::string workName;
    int key = c.files.topSlot + 1;
    int slot = take_slot(c, name, platform::create_work_file(target, workName, key, installed));
    if (slot < 0) return -1;
    c.files.slots[slot].workName = workName;
    c.files.slots[slot].target = target;
    c.files.slots[slot].durable = installed;
    set_delete_on_close(c, slot, true);
    return slot;
}

bool commit_outputs(Compiler& c, std::initializer_list<int> slots) {
    std::vector<platform::Replacement> group;
    for (int slot : slots) {
        FileSlot* entry = slot_of(c, slot);
        if (entry == nullptr || !entry->inUse) continue;
        if (!report_close(c, *entry, finish_handle(*entry, true))) return false;
        group.push_back({entry->workName, entry->target});
    }
    int failed = platform::replace_files(group);
    if (failed >= 0) {
        const platform::Replacement& move = group[static_cast<std::size_t>(failed)];
        report_nowhere(c, Msg::ERROR_RENAMING, {move.workName, move.target});
        return false;
    }
    for (int slot : slots) {
        FileSlot* entry = slot_of(c, slot);
        if (entry == nullptr || !entry->inUse) continue;
        entry->inUse = false;
        entry->deleteOnClose = false;
        platform::keep_on_interrupt(slot);
        if (entry->durable) platform::flush_directory_of(entry->target);
    }
    return true;
}

int open_for_replace(Compiler& c, const std::string& name, bool& missing) {
    missing = false;
    if (!slot_free(c)) return -1;
    std::string target = platform::replacement_target(name);
    int handle = -1;
    switch (platform::open_locked(target, platform::lock_wait_ms(), handle)) {
        case platform::LockResult::LOCKED: break;
        case platform::LockResult::MISSING: missing = true; return -1;
        case platform::LockResult::BUSY:
            report_strictly(c, Msg::FILE_LOCKED, c.diag.currentFileShown, 0, 0, {name});
            return -1;
        case platform::LockResult::FAILED: report_nowhere(c, Msg::ERROR_OPENING, {name}); return -1;
    }
    int slot = take_slot(c, name, handle);
    if (!platform::may_replace(target)) {
        close_slot(c, slot);
        report_nowhere(c, Msg::WRITE_PROTECTED, {name});
        return -1;
    }
    platform::remove_stale_work_files(target);
    return slot;
}

int create_output_file(Compiler& c, const std::string& name) {
    int slot = make_work_file(c, name, false);
    if (slot < 0) report_nowhere(c, Msg::ERROR_CREATING, {name});
    return slot;
}

bool close_slot(Compiler& c, int slot) {
    FileSlot* entry = slot_of(c, slot);
    if (entry == nullptr) {
        report_internal(c, diagnostic_row(Msg::INVALID_FILE_HANDLE).text);
        return false;
    }
    if (!entry->inUse) return true;
    entry->inUse = false;
    CloseOutcome outcome = close_handle(*entry);
    const std::string& onDisk = entry->workName.empty() ? entry->name : entry->workName;
    bool removed = !entry->deleteOnClose || platform::delete_file(onDisk);
    if (removed) platform::keep_on_interrupt(slot);
    bool ok = report_close(c, *entry, outcome);
    if (!removed) {
        entry->deleteOnClose = false;
        ok = erase_file(c, onDisk) && ok;
        platform::keep_on_interrupt(slot);
    }
    return ok;
}

bool write_slot(Compiler& c, int slot, const void* data, std::size_t length) {
    FileSlot* entry = slot_of(c, slot);
    if (entry == nullptr) {
        report_internal(c, diagnostic_row(Msg::INVALID_FILE_HANDLE).text);
        return false;
    }
    if (length == 0) return true;
    long written = platform::write_file(entry->handle, data, length);
    if (written < 0) {
        report_nowhere(c, Msg::ERROR_WRITING, {entry->name});
        return false;
    }
    if (static_cast<std::size_t>(written) < length) {
        report_nowhere(c, Msg::DISK_FULL);
        return false;
    }
    return true;
}

long read_slot(Compiler& c, int slot, void* area, std::size_t length) {
    FileSlot* entry = slot_of(c, slot);
    if (entry == nullptr) {
        report_internal(c, diagnostic_row(Msg::INVALID_FILE_HANDLE).text);
        return -1;
    }
    long count = platform::read_file(entry->handle, area, length);
    if (count < 0) report_nowhere(c, Msg::ERROR_READING, {entry->name});
    return count;
}

bool erase_file(Compiler& c, const std::string& name) {
    if (platform::delete_file(name)) return true;
    report_nowhere(c, Msg::ERROR_ERASING, {name});
    return false;
}

void write_map_text(Compiler& c, const std::string& text) {
    write_slot(c, c.files.mapSlot, text.data(), text.size());
}

void open_map(Compiler& c) {
    derive_map_name(c);
    if (!c.options.mapFile) return;
    claim_output(c, c.options.mapName);
    int savedTop = c.files.topSlot;
    c.files.topSlot = -1;
    int slot = create_output_file(c, c.options.mapName);
    c.files.topSlot = savedTop;
    c.files.mapSlot = slot;
}

void open_output(Compiler& c) {
    derive_output_names(c);
    int slot = create_output_file(c, c.options.outputName);
    c.files.outputSlot = slot;
    if (slot < 0) return;
    console_line(c, format_message("Writing output to file '%s'", {c.options.outputName}));
}

void set_delete_on_close(Compiler& c, int slot, bool remove) {
    FileSlot& entry = c.files.slots[slot];
    entry.deleteOnClose = remove;
    if (!entry.workName.empty()) platform::remove_on_interrupt(slot, entry.workName);
    else if (remove) platform::remove_on_interrupt(slot, entry.name);
    else platform::keep_on_interrupt(slot);
}

void close_all(Compiler& c) {
    for (int slot = c.files.topSlot; slot >= 0; --slot) {
        if (slot >= FILE_SLOT_COUNT) continue;
        try {
            close_slot(c, slot);
        } catch (const CompilerExit&) {
            // A fatal failure while the run ends: its report is out and its code settled; close the rest.
        }
    }
}
