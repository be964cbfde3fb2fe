#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zal {

// A file operation that failed; what() names the file and the system's reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole file; nullopt when it does not exist or cannot be read.
std::optional<std::string> read_file(const std::string& path);

bool file_exists(const std::string& path);

// Creates the missing folders of `path`, writes `content` to a new file beside it, flushes it
// to disk and renames it over `path`, so a crash never leaves a half-written file behind.
// Throws FileError.
void write_file_atomic(const std::string& path, std::string_view content);

// Folder of the running program (where the default workbook lives).
std::string program_dir();

} // namespace zal
