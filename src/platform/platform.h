// The only face of the operating system: files, directories, clock, processes and the console.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Attribute bits of a directory entry, as the directory search reports them.
constexpr unsigned ATTR_HIDDEN = 0x02;
constexpr unsigned ATTR_SYSTEM = 0x04;
constexpr unsigned ATTR_DIRECTORY = 0x10;

// One entry of a directory search: the name as stored, its attributes and packed local write time.
struct DirEntry {
    std::string name;
    unsigned attributes = 0;
    std::uint16_t dosDate = 0;
    std::uint16_t dosTime = 0;
};

// Whether standard output is a character device (a terminal).
bool stdout_is_terminal();

// A name as written on the command line or in a source, in the system's form: backslashes read as separators.
// Every other function here takes names in the system's form, where a backslash is a plain character.
std::string native_separators(const std::string& name);

// Normalises a name in the system's form: trailing periods of the last part dropped.
std::string normalize_name(const std::string& name);

// The absolute form of a name relative to the current directory.
std::string absolute_path(const std::string& name);

// Whether the name is an existing directory.
bool is_directory(const std::string& name);
// Whether the name is an existing file that is not a directory, spelled exactly so.
bool is_file(const std::string& name);

// Whether two names name the same file: the same full name, or the same device and inode.
bool same_file(const std::string& a, const std::string& b);

// The entries of a directory whose names match a wildcard pattern, in case-insensitive name order.
std::vector<DirEntry> find_matches(const std::string& directory, const std::string& pattern);
// The entries of a directory whose names equal a name but for letter case ('*' and '?' are plain characters here),
// the name's own spelling first.
std::vector<DirEntry> find_spellings(const std::string& directory, const std::string& name);

// Whether a wildcard pattern of '*' and '?' matches a name without regard to letter case.
bool wildcard_match(const std::string& pattern, const std::string& name);

// Opens a file: 'r' read, 'f' read a regular file only (a directory, device or pipe is refused at once), 'u' read
// and write an existing file, 'w' create or empty; -1 on failure. A file to read or update that is missing is
// looked for under a name that differs only in letter case; 'w' never is.
int open_file(const std::string& name, char mode);
bool close_file(int handle);
// Reads until the length is filled or the file ends (a pipe's short reads are not its end); -1 on a failure before
// anything was read.
long read_file(int handle, void* area, std::size_t length);
long write_file(int handle, const void* data, std::size_t length);
// Deletes the file of exactly this name; false on failure, with `missing` telling whether it did not exist (or its
// name is one the system cannot hold, so that no such file can exist).
bool delete_file(const std::string& name, bool* missing = nullptr);
bool rename_file(const std::string& from, const std::string& to);
// Creates a new work file beside a name, in the same directory and never over an existing file or link; the
// work file's name is set (shortened to the system's limit for a name), the run holds a lock on it while it is
// open, and an interrupt removes it from the moment it exists (registered under the key). With keepAttributes,
// an existing file of that name lends its permission bits, and its owner and group where the process may set
// them. -1 on failure.
int create_work_file(const std::string& beside, std::string& workName, int cleanupKey, bool keepAttributes);
// Removes the work files beside a name that no run holds any more (left by a run that was killed).
void remove_stale_work_files(const std::string& beside);

// The file that replacing a name replaces: the end of a chain of symbolic links, the stored spelling of an
// existing name that differs only in letter case, else the name itself.
std::string replacement_target(const std::string& name);
// Whether an existing file may be replaced: it is not marked read-only (some write bit is set) and the user may
// write it. A missing file may.
bool may_replace(const std::string& name);

// What taking the lock on a file to replace came to.
enum class LockResult { LOCKED, MISSING, BUSY, FAILED };
// Opens an existing file for reading and takes an exclusive advisory lock on it, waiting at most waitMs for
// another holder; once locked, the name still names the opened file. The handle holds the lock until closed.
LockResult open_locked(const std::string& name, int waitMs, int& handle);
// How long a run waits for another one to finish with a file it replaces, in milliseconds.
int lock_wait_ms();

// One finished work file and the file it replaces.
struct Replacement {
    std::string workName;
    std::string target;
};
// Puts work files in place of their targets as one step: when one cannot be put in place, those before it get
// their old files back and every work file holds its new content again. On success the old files are gone.
// Returns the index of the replacement that failed, or -1. Interrupts wait until it is done.
int replace_files(const std::vector<Replacement>& group);
// Writes a file's data through to the disk.
bool flush_file(int handle);
// Writes the entries of the directory that holds a name through to the disk.
bool flush_directory_of(const std::string& name);

// The present moment in universal time as packed DOS date and time; false when the clock cannot be read.
bool current_dos_date_time(std::uint16_t& date, std::uint16_t& time);
// A file's last-write time in local time as packed DOS date and time; false (both 0) when it cannot be read.
bool file_dos_date_time(const std::string& name, std::uint16_t& date, std::uint16_t& time);

// The running program's own executable, which child runs start whatever name the program was started under.
std::string own_executable();

// One variable of a child's environment: set to a value, or taken away when there is none.
struct EnvVariable {
    const char* name;
    const std::string* value;
};

// How a child run ended: its exit code, or the signal that ended it (0 when it exited).
struct ChildEnd {
    int exitCode = 0;
    int signal = 0;
};

// Runs a program by its path, with the environment changed in the given variables, and waits for its end. The
// child is ended (SIGTERM) when this process ends first. Returns false with the system error number when it could
// not be started.
bool run_and_wait(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<EnvVariable>& variables, ChildEnd& end, int& error);

// The identity (device and inode, as "device:inode") of the file that opening a name to read would open, or "" when
// there is none.
std::string file_identity(const std::string& name);

// Files that an interrupt (SIGINT, SIGTERM) must remove before the process ends, by key.
void remove_on_interrupt(int key, const std::string& name);
void keep_on_interrupt(int key);
// Installs the handlers that remove those files and then end the process by the same signal.
void install_interrupt_cleanup();

int process_id();
std::string get_env(const char* name);
// The user's home directory: USERPROFILE, else HOMEDRIVE followed by HOMEPATH, else HOME; empty when none is set.
std::string home_directory();

// Reads from standard input up to and including a line feed, at most `limit` characters;
// empty at end of input.
std::string read_stdin(std::size_t limit);

// Writes text to standard output (buffered) and flushes it.
void write_stdout(const char* data, std::size_t length);
void flush_stdout();

}  // namespace platform
