#pragma once

#include <filesystem>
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

// Paths travel as UTF-8 text; these convert without the platform's narrow encoding.
std::filesystem::path utf8_to_path(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& p);

// A path in the folder of `target` that no other call returns, in this process or another:
// `prefix`, the file name, ".", the process id, "-", a counter, then `suffix`.
std::filesystem::path unique_sibling(const std::filesystem::path& target, std::string_view prefix,
                                     std::string_view suffix);

// Reads a whole file; nullopt when it does not exist or cannot be read.
std::optional<std::string> read_file(const std::string& path);

bool file_exists(const std::string& path);

// Creates the missing folders of `path`, writes `content` to a new file beside it, flushes it
// to disk and renames it over `path`, so a crash never leaves a half-written file behind.
// Throws FileError.
void write_file_atomic(const std::string& path, std::string_view content);

// Throws FileError when `path` names an existing file that is read-only: its permission bits
// let nobody write it (the bits decide, since root may write anything), or this user may not.
// Replacing it by a rename would otherwise succeed and drop the user's protection.
void refuse_read_only_target(const std::string& path);

// Folder of the running program (where the default workbook lives).
std::string program_dir();

} // namespace zal
