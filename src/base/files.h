// The table of open files: every file the compiler opens lives in one numbered slot.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/state.h"

// Takes the slot above the top and opens the file in mode 'r', 'f', 'u' or 'w' (as platform::open_file); -1 on failure.
int open_slot(Session& s, const std::string& name, char mode);
// Opens a file; a failure is 305 with no position.
int open_named_file(Session& s, const std::string& name, char mode);
// Opens a file; a failure is 305 at the given source position.
int open_named_file_at(Session& s, const std::string& name, char mode, int file, int line, int column);
// Takes the slot above the top for a source held in memory, which has no file behind it; -1 when none is free.
int hold_slot(Session& s, const std::string& name);
// The full name of the file a source name stands for, as the debugger records it.
std::string source_path(Session& s, const std::string& name);
// Records a source in the registry as it is opened (read from the disk or held in memory), with its path under
// "-v"; returns its file number.
int register_source(Session& s, SourceFile source);
// Creates a file; a failure is 306.
int create_named_file(Session& s, const std::string& name, char mode);
// Reserves a name for an output of this run: an output over a source the run read from the disk, or over another
// output of the run, is refused with 347 whatever the diagnostic mode, and the run deletes nothing.
void claim_output(Session& s, const std::string& name);
// Creates an output: its bytes go to a new work file beside the name, marked for deletion; closing the slot
// once the mark is cleared puts the complete file under its name in one step. A failure is 306.
int create_output_file(Session& s, const std::string& name);
// The same without the report: -1 when no work file could be made. An installed file (the editor, the interface
// and settings files) replaces the end of the name's symbolic links, takes the permission bits, owner and group
// of the file it replaces where the process may set them, and is written through to the disk before the rename.
// A compiled output, made again from its sources, is renamed into place without waiting for the disk.
int make_work_file(Session& s, const std::string& name, bool installed);
// Puts complete outputs that belong together in place at once (all or none); their slots are closed. A failure
// is reported (311 for a rename) and leaves every old file as it was.
bool commit_outputs(Session& s, std::initializer_list<int> slots);
// Opens a file an install reads and replaces, locked against other runs until its slot is closed; a file marked
// read-only or one the user may not write is refused. -1 (reported) on failure, and also (silently) when the file
// does not exist, which `missing` then tells.
int open_for_replace(Session& s, const std::string& name, bool& missing);
// Closes a slot, deleting the file when marked; true when all went well.
bool close_slot(Session& s, int slot);
bool write_slot(Session& s, int slot, const void* data, std::size_t length);
long read_slot(Session& s, int slot, void* area, std::size_t length);
bool erase_file(Session& s, const std::string& name);
// Writes a text to the map file.
void write_map_text(Session& s, const std::string& text);
// Claims the map file and creates it in slot 0, marked for deletion until it is complete.
void open_map(Session& s);
// Creates the compiled output file, marked for deletion until it is complete.
void open_output(Session& s);
// Marks a slot's file for deletion when it is closed (or when the run is interrupted), or clears the mark.
void set_delete_on_close(Session& s, int slot, bool remove);
// Closes every slot from the top down.
void close_all(Session& s);
