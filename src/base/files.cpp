#include "base/files.h"

#include "base/diagnostics.h"
#include "compiler.h"
#include "base/file_names.h"
#include "platform/platform.h"

// The slot record of a slot number in use range, or null.
static FileSlot* slot_of(Compiler& c, int slot) {
    if (slot < 0 || slot >= FILE_SLOT_COUNT) return nullptr;
    return &c.files.slots[slot];
}

int open_slot(Compiler& c, const std::string& name, char mode) {
    if (c.files.topSlot >= FILE_SLOT_COUNT - 1) {
        report_nowhere(c, Msg::TOO_MANY_FILES_OPEN);
        return -1;
    }
    int slot = ++c.files.topSlot;
    FileSlot& entry = c.files.slots[slot];
    entry = FileSlot{};
    entry.handle = platform::open_file(name, mode);
    if (entry.handle < 0) return -1;
    entry.name = name;
    entry.inUse = true;
    return slot;
}

int open_named_file(Compiler& c, const std::string& name, char mode) {
    int slot = open_slot(c, name, mode);
    if (slot < 0) report_nowhere(c, Msg::ERROR_OPENING, {name});
    return slot;
}

int open_named_file_at(Compiler& c, const std::string& name, char mode, int file, int line, int column) {
    int slot = open_slot(c, name, mode);
    if (slot < 0) report_at(c, Msg::ERROR_OPENING, file, line, column, {name});
    return slot;
}

int create_named_file(Compiler& c, const std::string& name, char mode) {
    int slot = open_slot(c, name, mode);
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
    bool ok = true;
    if (!platform::close_file(entry->handle)) {
        report_nowhere(c, Msg::ERROR_CLOSING, {entry->name});
        ok = false;
    }
    platform::keep_on_interrupt(slot);
    if (entry->deleteOnClose && !platform::delete_file(entry->name)) {
        entry->deleteOnClose = false;
        ok = erase_file(c, entry->name) && ok;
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

long seek_slot(Compiler& c, int slot, long offset, int origin) {
    FileSlot* entry = slot_of(c, slot);
    long position = entry ? platform::seek_file(entry->handle, offset, origin) : -1;
    if (position < 0) report_nowhere(c, Msg::SEEK_ERROR, {entry ? entry->name : std::string()});
    return position;
}

bool erase_file(Compiler& c, const std::string& name) {
    if (platform::delete_file(name)) return true;
    report_nowhere(c, Msg::ERROR_ERASING, {name});
    return false;
}

bool rename_file(Compiler& c, const std::string& from, const std::string& to) {
    if (platform::rename_file(from, to)) return true;
    report_nowhere(c, Msg::ERROR_RENAMING, {from, to});
    return false;
}

bool rename_slot_file(Compiler& c, int from, int to) {
    return rename_file(c, c.files.slots[from].name, c.files.slots[to].name);
}

void write_map_text(Compiler& c, const std::string& text) {
    write_slot(c, c.files.mapSlot, text.data(), text.size());
}

void open_map(Compiler& c) {
    derive_map_name(c);
    if (!c.options.mapFile) return;
    int savedTop = c.files.topSlot;
    c.files.topSlot = -1;
    int slot = create_named_file(c, c.options.mapName, 'w');
    c.files.topSlot = savedTop;
    c.files.mapSlot = slot;
    if (slot >= 0) set_delete_on_close(c, slot, true);
}

void open_output(Compiler& c) {
    derive_output_names(c);
    int slot = open_named_file(c, c.options.outputName, 'w');
    c.files.outputSlot = slot;
    if (slot < 0) return;
    c.files.outputOpened = true;
    set_delete_on_close(c, slot, true);
    console_line(c, format_message("Writing output to file '%s'", {c.options.outputName}));
}

void set_delete_on_close(Compiler& c, int slot, bool remove) {
    FileSlot& entry = c.files.slots[slot];
    entry.deleteOnClose = remove;
    if (remove) platform::remove_on_interrupt(slot, entry.name);
    else platform::keep_on_interrupt(slot);
}

void close_all(Compiler& c) {
    for (int slot = c.files.topSlot; slot >= 0; --slot)
        if (slot < FILE_SLOT_COUNT) close_slot(c, slot);
}
