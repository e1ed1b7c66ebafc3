/*
 * Reads a whole file into memory after checking, through std::filesystem, that the path names a
 * regular file no larger than FILE_BYTES_LIMIT. The size found by that check sets the buffer, and
 * a short read is reported as an error rather than accepted.
 */
#include "tools/file_bytes.h"

#include <filesystem>
#include <fstream>
#include <system_error>


namespace fs = std::filesystem;

namespace {

// The reason a path cannot be read as a regular file, or empty when it can; its size goes into `size`.
std::string regular_file_problem(const std::string& path, std::uintmax_t& size) {
    // Passing an error_code makes the filesystem calls report failures here instead of throwing,
    // so a missing path becomes a reason string.
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure) return "cannot read: " + failure.message();
    if (fs::is_directory(status)) return "is a directory, not a file";
    if (!fs::is_regular_file(status)) return "is not a regular file";
    size = fs::file_size(path, failure);
    if (failure) return "cannot read its size: " + failure.message();
    if (size > FILE_BYTES_LIMIT) return "is too large (" + std::to_string(size) + " bytes)";
    return "";
}

}  // namespace

bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::uintmax_t size = 0;
    error = regular_file_problem(path, size);
    if (!error.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot open", false;
    // The buffer is zero-filled to the size checked before opening; if the file shrinks meanwhile,
    // gcount falls short and the read fails rather than returning those trailing zeros.
    bytes.assign(static_cast<std::size_t>(size), 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    const auto got = static_cast<std::uintmax_t>(in.gcount());
    if (got != size) {
        error = "read error after " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
        return false;
    }
    return true;
}
