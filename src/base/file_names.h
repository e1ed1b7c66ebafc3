// File naming: default extensions, names in directories and the names derived from the source's.
#pragma once
#include <string>

struct Session;

// What a name is for: a file to read, whose spelling on disk wins when only letter case differs, or an output,
// which is created under exactly the name derived for it.
enum class NameUse { INPUT, OUTPUT };

// Turns a name in the system's form into a full file name with a default extension (forced, or added when missing);
// double quotes are removed, except in a run whose source is an exact name, where every name keeps its quotes.
void make_file_name(Session& s, std::string& area, const std::string& source, const char* extension, bool force,
                    NameUse use = NameUse::INPUT);
// Removes every double quote from a name.
void strip_quotes(std::string& name);
// Takes in a name as the user wrote it: double quotes removed, backslashes read as separators.
void take_written_name(std::string& name);
// The name the system is given for a file name: the exact source name as it is, any other name with its
// backslashes read as separators.
std::string system_name(const Session& s, const std::string& name);
// The directory part of a path, ending with a separator unless empty.
std::string directory_of(const std::string& path);
// Whether a file of a name as written exists: a matching entry that is no directory, hidden or system file.
bool file_exists(const std::string& written);
// Completes the main source's name and sets the system source mode from it (unless "-i" fixed the mode).
void derive_source_name(Session& s, bool& systemMode);
void derive_output_names(Session& s);
void derive_map_name(Session& s);
void derive_editor_name(Session& s);
// Whether the unit is a system source: its main source is named ".si" (any case), or "-i" keeps the mode on.
bool is_system_source(const Session& s);
// Sets the system source mode from a name's extension unless "-i" fixed it; returns whether it has an extension.
bool set_system_mode_from(const Session& s, const std::string& name, bool& systemMode);
