#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <chrono>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


extern char** environ;

namespace platform {

namespace {

// Lower-cases one ASCII letter.
char fold(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

// Whether two names are equal but for the letter case of ASCII letters.
bool equal_but_for_case(const std::string& a, const std::string& b) {
    auto same = [](char x, char y) { return fold(x) == fold(y); };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

// Case-insensitive ordering of two names.
bool name_less(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

// Packs a time stamp as DOS date and time, in local or universal time.
void pack_dos(std::time_t stamp, bool local, std::uint16_t& date, std::uint16_t& time) {
    std::tm parts{};
    if (local) localtime_r(&stamp, &parts);
    else gmtime_r(&stamp, &parts);
    int year = std::clamp(parts.tm_year + 1900 - 1980, 0, 127);
    date = static_cast<std::uint16_t>((year << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    time = static_cast<std::uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
}

// Splits a normalised name into its directory (or ".") and last part.
void split_name(const std::string& name, std::string& directory, std::string& last) {
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        directory = ".";
        last = name;
    } else {
        directory = slash == 0 ? "/" : name.substr(0, slash);
        last = name.substr(slash + 1);
    }
}

// The one entry of the name's directory that differs from it only in letter case, or "".
std::string stored_spelling(const std::string& name) {
    std::string directory, last;
    split_name(name, directory, last);
    if (last.empty()) return "";
    std::vector<DirEntry> found = find_spellings(directory, last);
    for (const DirEntry& entry : found)
        if (!(entry.attributes & ATTR_DIRECTORY)) return directory + "/" + entry.name;
    return "";
}

// The files an interrupt removes: fixed storage, so that the signal handler only reads it.
constexpr int CLEANUP_KEYS = 16;
constexpr std::size_t CLEANUP_NAME_SIZE = 4096;
char cleanupNames[CLEANUP_KEYS][CLEANUP_NAME_SIZE];
volatile std::sig_atomic_t cleanupUsed[CLEANUP_KEYS];

// Removes the registered files, then ends the process by the signal's default action.
extern "C" void on_interrupt(int signal) {
    for (int key = 0; key < CLEANUP_KEYS; ++key)
        if (cleanupUsed[key]) unlink(cleanupNames[key]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#ifdef QUOLLC_FAULT_INJECTION
// The number of bytes a test variable allows to be written, or -1 when it is not set.
long write_budget(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::atol(value) : -1L;
}

// Test builds only: QUOLLC_KILL_WRITE_AFTER=n writes the first n bytes of all and then kills the process outright,
// as a power cut would; QUOLLC_FAIL_WRITE_AFTER=n makes writes fail once n bytes were written in all.
bool write_fault(int handle, const void* data, std::size_t length) {
    static long killBudget = write_budget("QUOLLC_KILL_WRITE_AFTER");
    static long failBudget = write_budget("QUOLLC_FAIL_WRITE_AFTER");
    if (killBudget >= 0 && static_cast<long>(length) > killBudget) {
        [[maybe_unused]] ssize_t partial = write(handle, data, static_cast<std::size_t>(killBudget));
        std::raise(SIGKILL);
    }
    if (killBudget >= 0) killBudget -= static_cast<long>(length);
    if (failBudget < 0) return false;
    if (static_cast<long>(length) > failBudget) return true;
    failBudget -= static_cast<long>(length);
    return false;
}

// A number from the environment, or -1 when the variable is not set.
long environment_number(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atol(value) : -1L;
}

// Test builds only: the n-th file operation of the run fails when QUOLLC_FAIL_FILE_OP=n, and the process gets
// the signal s just before it when QUOLLC_SIGNAL_FILE_OP=n and QUOLLC_SIGNAL=s; the operation is named on
// standard error, so that a test knows the run reached it.
bool file_fault(const char* operation) {
    static long count = 0;
    static const long failAt = environment_number("QUOLLC_FAIL_FILE_OP");
    static const long signalAt = environment_number("QUOLLC_SIGNAL_FILE_OP");
    ++count;
    if (count == signalAt) {
        std::fprintf(stderr, "file operation %ld (%s): signal\n", count, operation);
        std::raise(static_cast<int>(environment_number("QUOLLC_SIGNAL")));
    }
    if (count != failAt) return false;
    std::fprintf(stderr, "file operation %ld (%s): fails\n", count, operation);
    errno = EIO;
    return true;
}
#else
bool write_fault(int, const void*, std::size_t) { return false; }
bool file_fault(const char*) { return false; }
#endif

// Sets a new file's permission bits to those of an existing file, and its owner and group where the process may
// (a user who may not give a file away may still give it a group of theirs).
bool copy_attributes(int handle, const struct stat& model) {
    if (fchown(handle, model.st_uid, model.st_gid) != 0) {
        if (errno != EPERM) return false;
        if (fchown(handle, static_cast<uid_t>(-1), model.st_gid) != 0 && errno != EPERM) return false;
    }
    return fchmod(handle, model.st_mode & 07777) == 0;
}

// The longest name of a directory entry; a work file's name is cut to fit it.
constexpr std::size_t NAME_LIMIT = 255;
// The room a work file's name keeps after its stem: the dot, process number, attempt and ".tmp".
constexpr std::size_t WORK_SUFFIX_ROOM = 24;

// The directory part of a normalised name (ending with '/', or empty) and its last part.
void split_for_work(const std::string& path, std::string& directory, std::string& base) {
    std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of the names of a file's work files: a dot and the file's name, cut so that the whole name fits.
std::string work_stem(const std::string& base) {
    return "." + base.substr(0, NAME_LIMIT - 1 - WORK_SUFFIX_ROOM) + ".";
}

// Whether a directory entry is a work file of a stem: the stem, digits, '-', digits and ".tmp".
bool is_work_file_of(const std::string& entry, const std::string& stem) {
    if (entry.compare(0, stem.size(), stem) != 0) return false;
    std::size_t at = stem.size(), digits = entry.find_first_not_of("0123456789", at);
    if (digits == std::string::npos || digits == at || entry[digits] != '-') return false;
    at = digits + 1;
    digits = entry.find_first_not_of("0123456789", at);
    return digits != std::string::npos && digits != at && entry.compare(digits, std::string::npos, ".tmp") == 0;
}

// Whether a name still names the file open under a handle.
bool names_handle(const std::string& name, int handle) {
    struct stat opened{}, named{};
    return fstat(handle, &opened) == 0 && lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Takes an exclusive lock on a handle without waiting; true when taken.
bool try_lock(int handle) {
    int result;
    do result = flock(handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Exchanges two names' files in one step; false with errno set when the system cannot.
bool exchange_names(const std::string& a, const std::string& b) {
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Puts one work file in place of its target; `exchanged` tells whether the work file's name now holds the old
// file (a file was there and the system could swap the two).
bool put_in_place(const Replacement& move, bool& exchanged) {
    exchanged = false;
    if (file_fault("rename")) return false;
    std::string work = normalize_name(move.workName), target = normalize_name(move.target);
    struct stat existing{};
    if (lstat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exchange_names(work, target)) {
        exchanged = true;
        return true;
    }
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    return std::rename(work.c_str(), target.c_str()) == 0;
}

// Undoes a replacement: the target gets its old file back (or goes, when there was none) and the work file's
// name holds the new content again.
void take_back(const Replacement& move, bool exchanged) {
    std::string work = normalize_name(move.workName), target = normalize_name(move.target);
    if (exchanged) exchange_names(work, target);
    else std::rename(target.c_str(), work.c_str());
}

// Blocks or unblocks the interrupts that remove unfinished outputs.
void hold_interrupts(bool hold) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace

void remove_on_interrupt(int key, const std::string& name) {
    if (key < 0 || key >= CLEANUP_KEYS || name.size() >= CLEANUP_NAME_SIZE) return;
    cleanupUsed[key] = 0;
    std::memcpy(cleanupNames[key], normalize_name(name).c_str(), normalize_name(name).size() + 1);
    cleanupUsed[key] = 1;
}

void keep_on_interrupt(int key) {
    if (key >= 0 && key < CLEANUP_KEYS) cleanupUsed[key] = 0;
}

void install_interrupt_cleanup() {
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

std::string native_separators(const std::string& name) {
    std::string result = name;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string normalize_name(const std::string& name) {
    std::string result = name;
    while (result.size() > 1 && result.back() == '.' && result[result.size() - 2] != '/' &&
           result[result.size() - 2] != '.')
        result.pop_back();
    return result;
}

std::string absolute_path(const std::string& name) {
    std::string path = normalize_name(name);
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) return path;
        std::string base = cwd;
        if (base.back() != '/') base += '/';
        path = base + path;
    }
    // Fold "." and ".." parts so that the name reads as the user would write it.
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    if (result.empty() || (path.size() > 1 && path.back() == '/')) result += "/";
    return result;
}

bool is_directory(const std::string& name) {
    struct stat info{};
    return stat(normalize_name(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const std::string& name) {
    struct stat info{};
    return stat(normalize_name(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
    if (absolute_path(a) == absolute_path(b)) return true;
    struct stat first{}, second{};
    return stat(normalize_name(a).c_str(), &first) == 0 && stat(normalize_name(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
    std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

// The entries of a directory whose names a test accepts, in case-insensitive name order, the pattern's own spelling
// first among names equal but for case.
std::vector<DirEntry> search_directory(const std::string& directory, const std::string& pattern,
                                       bool (*accept)(const std::string& pattern, const std::string& name)) {
    std::vector<DirEntry> result;
    std::string dir = normalize_name(directory.empty() ? std::string(".") : directory);
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) return result;
    while (dirent* entry = readdir(handle)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !accept(pattern, name)) continue;
        struct stat info{};
        if (stat((dir + "/" + name).c_str(), &info) != 0) continue;
        DirEntry found;
        found.name = name;
        if (S_ISDIR(info.st_mode)) found.attributes |= ATTR_DIRECTORY;
        else if (!S_ISREG(info.st_mode)) found.attributes |= ATTR_SYSTEM;
        if (name[0] == '.') found.attributes |= ATTR_HIDDEN;
        pack_dos(info.st_mtime, true, found.dosDate, found.dosTime);
        result.push_back(found);
    }
    closedir(handle);
    // Exact spelling first among names equal but for case, then case-insensitive order.
    std::stable_sort(result.begin(), result.end(), [&](const DirEntry& a, const DirEntry& b) {
        if (name_less(a.name, b.name)) return true;
        if (name_less(b.name, a.name)) return false;
        return a.name == pattern && b.name != pattern;
    });
    return result;
}

}  // namespace

std::vector<DirEntry> find_matches(const std::string& directory, const std::string& pattern) {
    return search_directory(directory, pattern, wildcard_match);
}

std::vector<DirEntry> find_spellings(const std::string& directory, const std::string& name) {
    return search_directory(directory, name, equal_but_for_case);
}

int open_file(const std::string& name, char mode) {
    if (file_fault("open")) return -1;
    std::string path = normalize_name(name);
    // 'f' opens without waiting for a writer, which only a pipe would do; a regular file reads the same either way.
    int flags = mode == 'r' ? O_RDONLY : mode == 'f' ? (O_RDONLY | O_NONBLOCK) : mode == 'u' ? O_RDWR : (O_RDWR | O_CREAT | O_TRUNC);
    int handle = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (handle < 0 && errno == ENOENT && mode != 'w') {
        std::string stored = stored_spelling(path);
        if (!stored.empty()) handle = open(stored.c_str(), flags | O_CLOEXEC, 0644);
    }
    if (handle >= 0) {
        struct stat info{};
        if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode) || (mode == 'f' && !S_ISREG(info.st_mode))) {
            close(handle);
            errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
    }
    return handle;
}

bool close_file(int handle) {
    bool fault = file_fault("close");
    return close(handle) == 0 && !fault;
}

long read_file(int handle, void* area, std::size_t length) {
    if (file_fault("read")) return -1;
    std::size_t total = 0;
    while (total < length) {
        ssize_t count = read(handle, static_cast<char*>(area) + total, length - total);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return total > 0 ? static_cast<long>(total) : -1L;
        if (count == 0) break;
        total += static_cast<std::size_t>(count);
    }
    return static_cast<long>(total);
}

long write_file(int handle, const void* data, std::size_t length) {
    if (file_fault("write")) return -1;
    if (write_fault(handle, data, length)) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t count;
    do count = write(handle, data, length);
    while (count < 0 && errno == EINTR);
    return static_cast<long>(count);
}

bool delete_file(const std::string& name, bool* missing) {
    if (file_fault("delete")) {
        if (missing) *missing = false;
        return false;
    }
    if (unlink(normalize_name(name).c_str()) == 0) return true;
    if (missing) *missing = errno == ENOENT || errno == ENAMETOOLONG;
    return false;
}

bool rename_file(const std::string& from, const std::string& to) {
    if (file_fault("rename")) return false;
    return std::rename(normalize_name(from).c_str(), normalize_name(to).c_str()) == 0;
}

bool current_dos_date_time(std::uint16_t& date, std::uint16_t& time) {
    std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) return false;
    pack_dos(now, false, date, time);
    return true;
}

bool file_dos_date_time(const std::string& name, std::uint16_t& date, std::uint16_t& time) {
    struct stat info{};
    date = time = 0;
    if (stat(normalize_name(name).c_str(), &info) != 0) return false;
    pack_dos(info.st_mtime, true, date, time);
    return true;
}

std::string own_executable() {
#ifdef QUOLLC_FAULT_INJECTION
    // Test builds only: QUOLLC_CHILD_PROGRAM names another program to start, which can record its arguments.
    if (const char* program = std::getenv("QUOLLC_CHILD_PROGRAM")) return program;
#endif
    return "/proc/self/exe";
}

namespace {

// Whether an environment entry sets one of the variables.
bool sets_any(const char* entry, const std::vector<EnvVariable>& variables) {
    for (const EnvVariable& variable : variables) {
        std::size_t length = std::strlen(variable.name);
        if (std::strncmp(entry, variable.name, length) == 0 && entry[length] == '=') return true;
    }
    return false;
}

// The settings "name=value" of the variables that are given a value.
std::vector<std::string> settings_of(const std::vector<EnvVariable>& variables) {
    std::vector<std::string> settings;
    for (const EnvVariable& variable : variables)
        if (variable.value) settings.push_back(std::string(variable.name) + "=" + *variable.value);
    return settings;
}

// In a new child process: asks to be ended when the parent ends, then becomes the program; an exec failure is
// written to the pipe as its error number. Only calls that are safe after fork.
[[noreturn]] void become_child(pid_t parent, const char* program, char** argv, char** envp, int errorPipe) {
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) == 0) {
        if (getppid() != parent) _exit(127);
        execve(program, argv, envp);
    }
    int code = errno;
    [[maybe_unused]] ssize_t written = write(errorPipe, &code, sizeof code);
    _exit(127);
}

// The error number a child wrote before its exec failed, or 0 when the exec succeeded (the pipe closed unwritten).
int exec_error(int errorPipe) {
    int code = 0;
    ssize_t count;
    do count = read(errorPipe, &code, sizeof code);
    while (count < 0 && errno == EINTR);
    return count == static_cast<ssize_t>(sizeof code) ? code : 0;
}

// Waits for a child's end and tells how it ended.
ChildEnd wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ChildEnd end;
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    else end.exitCode = WEXITSTATUS(status);
    return end;
}

}  // namespace

bool run_and_wait(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<EnvVariable>& variables, ChildEnd& end, int& error) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> settings = settings_of(variables);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!sets_any(*entry, variables)) envp.push_back(*entry);
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::fflush(stdout);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        error = errno;
        return false;
    }
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) become_child(parent, program.c_str(), argv.data(), envp.data(), errorPipe[1]);
    error = child < 0 ? errno : 0;
    close(errorPipe[1]);
    if (child > 0) error = exec_error(errorPipe[0]);
    close(errorPipe[0]);
    if (child > 0) end = wait_for(child);
    return error == 0;
}

std::string file_identity(const std::string& name) {
    std::string path = normalize_name(name);
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) {
        std::string stored = stored_spelling(path);
        if (stored.empty() || stat(stored.c_str(), &info) != 0) return "";
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

int create_work_file(const std::string& beside, std::string& workName, int cleanupKey, bool keepAttributes) {
    if (file_fault("create")) return -1;
    std::string path = normalize_name(beside);
    struct stat model{};
    bool copy = keepAttributes && stat(path.c_str(), &model) == 0 && S_ISREG(model.st_mode);
    std::string directory, base;
    split_for_work(path, directory, base);
    if (base.size() > NAME_LIMIT) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        workName = directory + work_stem(base) + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        hold_interrupts(true);
        int handle = open(workName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (handle >= 0) remove_on_interrupt(cleanupKey, workName);
        hold_interrupts(false);
        if (handle < 0 && errno == EEXIST) continue;
        if (handle < 0) return -1;
        // A run clearing stale work files may have taken this one between its creation and the lock.
        if (!try_lock(handle) || !names_handle(workName, handle)) {
            keep_on_interrupt(cleanupKey);
            close(handle);
            continue;
        }
        if (copy && !copy_attributes(handle, model)) {
            unlink(workName.c_str());
            keep_on_interrupt(cleanupKey);
            close(handle);
            return -1;
        }
        return handle;
    }
    return -1;
}

void remove_stale_work_files(const std::string& beside) {
    std::string directory, base;
    split_for_work(normalize_name(beside), directory, base);
    std::string stem = work_stem(base);
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return;
    while (dirent* entry = readdir(listing)) {
        if (!is_work_file_of(entry->d_name, stem)) continue;
        std::string name = directory + entry->d_name;
        int handle = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0) continue;
        struct stat info{};
        if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && try_lock(handle) && names_handle(name, handle))
            unlink(name.c_str());
        close(handle);
    }
    closedir(listing);
}

std::string replacement_target(const std::string& name) {
    std::string path = normalize_name(name);
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0) {
        std::string stored = stored_spelling(path);
        if (stored.empty()) return path;
        path = stored;
    }
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

bool may_replace(const std::string& name) {
    std::string path = normalize_name(name);
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) return true;
    return (info.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

LockResult open_locked(const std::string& name, int waitMs, int& handle) {
    std::string path = normalize_name(name);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (file_fault("lock")) return LockResult::FAILED;
        handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0) return errno == ENOENT ? LockResult::MISSING : LockResult::FAILED;
        struct stat info{};
        if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(handle);
            return LockResult::FAILED;
        }
        while (!try_lock(handle)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                close(handle);
                return LockResult::BUSY;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The holder before us may have renamed a new file over the name: lock that one instead.
        if (names_handle(path, handle)) return LockResult::LOCKED;
        close(handle);
    }
}

int lock_wait_ms() {
#ifdef QUOLLC_FAULT_INJECTION
    // Test builds only: QUOLLC_LOCK_WAIT_MS shortens the wait.
    if (const char* wait = std::getenv("QUOLLC_LOCK_WAIT_MS")) return std::atoi(wait);
#endif
    return 30000;
}

int replace_files(const std::vector<Replacement>& group) {
    hold_interrupts(true);
    std::vector<bool> exchanged(group.size(), false);
    int failed = -1;
    for (std::size_t i = 0; i < group.size() && failed < 0; ++i) {
        bool swapped = false;
        if (put_in_place(group[i], swapped)) exchanged[i] = swapped;
        else failed = static_cast<int>(i);
    }
    for (int i = failed - 1; i >= 0; --i) take_back(group[static_cast<std::size_t>(i)], exchanged[static_cast<std::size_t>(i)]);
    if (failed < 0) {
        for (std::size_t i = 0; i < group.size(); ++i)
            if (exchanged[i]) unlink(normalize_name(group[i].workName).c_str());
    }
    hold_interrupts(false);
    return failed;
}

bool flush_file(int handle) { return !file_fault("flush") && (fsync(handle) == 0 || errno == EINVAL); }

bool flush_directory_of(const std::string& name) {
    if (file_fault("flush directory")) return false;
    std::string path = normalize_name(name);
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    bool ok = fsync(handle) == 0 || errno == EINVAL;
    close(handle);
    return ok;
}

int process_id() { return static_cast<int>(getpid()); }

std::string get_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string home_directory() {
    std::string home = get_env("USERPROFILE");
    if (home.empty()) home = get_env("HOMEDRIVE") + get_env("HOMEPATH");
    if (home.empty()) home = get_env("HOME");
    return home;
}

std::string read_stdin(std::size_t limit) {
    std::string text;
    int ch;
    while (text.size() < limit && (ch = std::getchar()) != EOF) {
        text += static_cast<char>(ch);
        if (ch == '\n') break;
    }
    return text;
}

void write_stdout(const char* data, std::size_t length) { std::fwrite(data, 1, length, stdout); }

void flush_stdout() { std::fflush(stdout); }

}  // namespace platform
