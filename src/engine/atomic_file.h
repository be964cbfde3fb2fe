#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// The output path that stands for standard output.
inline constexpr std::string_view STANDARD_OUTPUT = "-";

// Creates the missing folders of `path`, writes `content` to a new file beside it, flushes it
// to disk and renames it over `path`, so a crash never leaves a half-written file behind.
// Temporary files that earlier writes to `path` left behind when their process was killed are
// removed first. Two targets are not replaced: `path` "-" writes to standard output, and an
// existing target that is not a regular file (a pipe, a device, a link to one) is written into
// directly, so the node stays what it is. Throws FileError, also for an empty path.
void write_file_atomic(const std::string& path, std::string_view content);

// The same with the content made piece by piece, so that a large file is never held whole:
// `produce` hands each piece to the writer it is given, in order. An exception, from the writer
// or from `produce` itself, leaves `path` as it was, removes the temporary file and is passed on.
using ContentWriter = std::function<void(std::string_view)>;
using ContentProducer = std::function<void(const ContentWriter&)>;
void write_file_atomic(const std::string& path, const ContentProducer& produce);

// Removes the temporary files beside `target` that a write to it (write_file_atomic, or a
// probe with prefix "." and suffix ".probe") left behind when its process died: names of
// unique_sibling's form whose process id no longer runs. A file of a living process, this one
// included, is kept. Returns how many were removed; failures are ignored.
std::size_t remove_stale_temporaries(const std::filesystem::path& target);

// Whether the two paths name one file: the same device and inode when both exist (so a link or
// a second name counts as the file itself), the same absolute path with links resolved
// otherwise. Standard output ("-") is the same only as itself.
bool same_file(const std::string& a, const std::string& b);

// Throws FileError when `path` names an existing file that is read-only: its permission bits
// let nobody write it (the bits decide, since root may write anything), or this user may not.
// Replacing it by a rename would otherwise succeed and drop the user's protection.
void refuse_read_only_target(const std::string& path);

// A path with the name of its role: "--csv", "the workbook".
struct NamedPath {
    std::string name;
    std::string path;
};

// An output that may not be written: it is one of the inputs, or an output named before it.
struct OutputClash {
    NamedPath output;
    NamedPath other;
    bool other_is_input = false;
};

// The first output that names the same file (same_file) as one of `inputs` or as an output
// before it. Writing it would replace the file the command reads, or the file it has just
// written, so the caller refuses the whole command before it writes anything.
std::optional<OutputClash> find_output_clash(const std::vector<NamedPath>& inputs,
                                             const std::vector<NamedPath>& outputs);

// Folder of the running program (where the default workbook lives).
std::string program_dir();

} // namespace zal
