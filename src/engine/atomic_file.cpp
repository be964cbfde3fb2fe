/*
 * Saves files by writing a temporary sibling, syncing it and renaming it over the target, and
 * supplies the path checks that go with such a save. The name built by unique_sibling is parsed
 * back by temporary_owner, which is how remove_stale_temporaries recognises leftovers, so the two
 * must change together. The writer runs that cleanup itself, but it does not call
 * refuse_read_only_target or find_output_clash; those have to run before it. Apart from the
 * counter in unique_sibling, no state is kept between calls.
 */
#include "engine/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
// Selects the descriptor-based code. Without it, streams do the writing, names carry process id 0
// and stale files are not looked for.
#define ZAL_POSIX_IO 1
#endif

namespace fs = std::filesystem;

namespace zal {

fs::path utf8_to_path(const std::string& s) {
    return fs::path(std::u8string(s.begin(), s.end()));
}

std::string path_to_utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

std::optional<std::string> read_file(const std::string& path) {
    // A folder opens as a stream too, and its "size" is no size at all.
    std::error_code ec;
    if (!fs::is_regular_file(utf8_to_path(path), ec)) {
        return std::nullopt;
    }
    std::ifstream in(utf8_to_path(path), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string data;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    // An empty file skips the read and comes back as an empty string, which callers can tell from
    // nullopt.
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        in.seekg(0, std::ios::beg);
        in.read(data.data(), size);
        // A read that ends before the measured size sets the fail state, so a file that shrank in
        // between gives nullopt instead of padded data.
        if (!in) {
            return std::nullopt;
        }
    }
    return data;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(utf8_to_path(path), ec);
}

namespace {

std::string describe(const std::string& what, const std::string& path, int err) {
    return what + " '" + path + "': " + std::strerror(err);
}

#ifdef ZAL_POSIX_IO
// Writes all of `content`; 0, or the errno of the failure.
int write_all(int fd, std::string_view content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // One call may accept only part of the data, so the loop advances by what was taken. A
        // signal arriving before anything was written gives EINTR, which is retried.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Only "no such process" says a writer is gone; a process we may not signal still runs.
bool process_gone(long pid) {
    // For kill, zero and negative ids address process groups, so they must not reach it. This
    // process's own id counts as alive, which protects a temporary file another thread is still
    // writing.
    if (pid <= 0 || pid == static_cast<long>(::getpid())) {
        return false;
    }
    // Signal 0 delivers nothing; it only checks whether the process can be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The process id in `name` when it is `prefix` + `base` + ".PID-N" + `suffix`, else 0.
long temporary_owner(std::string_view name, std::string_view prefix, std::string_view base,
                     std::string_view suffix) {
    // The extra 1 is the dot after the base name. With base "a.json", no prefix and suffix ".tmp",
    // head is 7 for "a.json.412-3.tmp", the middle is "412-3" and the result is 412.
    const std::size_t head = prefix.size() + base.size() + 1;
    // The length test must come first: it keeps name[head - 1] in range and the later subtraction
    // from wrapping around.
    if (name.size() <= head + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(prefix.size(), base.size()) != base || name[head - 1] != '.' ||
        name.substr(name.size() - suffix.size()) != suffix) {
        return 0;
    }
    const std::string_view middle = name.substr(head, name.size() - head - suffix.size());
    const std::size_t dash = middle.find('-');
    const auto digits = [](std::string_view d) {
        // Eighteen digits fit a 64-bit long, so std::stol cannot overflow there.
        return !d.empty() && d.size() <= 18 && d.find_first_not_of("0123456789") == d.npos;
    };
    if (dash == middle.npos || !digits(middle.substr(0, dash)) ||
        !digits(middle.substr(dash + 1))) {
        return 0;
    }
    return std::stol(std::string(middle.substr(0, dash)));
}
#endif

} // namespace

std::size_t remove_stale_temporaries(const fs::path& target) {
    std::size_t removed = 0;
#ifdef ZAL_POSIX_IO
    const std::string base = path_to_utf8(target.filename());
    if (base.empty()) {
        return 0;
    }
    std::error_code ec;
    // A bare file name has an empty parent path, which cannot be listed, so the current folder is
    // named explicitly.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::directory_iterator it(folder, ec);
    // Both the constructor and increment report through ec, so an unreadable folder ends the scan
    // without an exception.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = path_to_utf8(it->path().filename());
        long pid = temporary_owner(name, "", base, ".tmp");
        if (pid == 0) {
            pid = temporary_owner(name, ".", base, ".probe");
        }
        std::error_code kind;
        // The process is only probed for names of the expected form, and a folder that happens to
        // bear such a name is kept.
        if (pid != 0 && it->is_regular_file(kind) && process_gone(pid)) {
            std::error_code gone;
            if (fs::remove(it->path(), gone)) {
                ++removed;
            }
        }
    }
#else
    (void)target;
#endif
    return removed;
}

bool same_file(const std::string& a, const std::string& b) {
    // Comes before any file lookup, so "-" is never compared with a real file of that name.
    if (a == STANDARD_OUTPUT || b == STANDARD_OUTPUT) {
        return a == b;
    }
    if (a.empty() || b.empty()) {
        return false;
    }
#ifdef ZAL_POSIX_IO
    struct stat sa {};
    struct stat sb {};
    const bool has_a = ::stat(a.c_str(), &sa) == 0;
    const bool has_b = ::stat(b.c_str(), &sb) == 0;
    if (has_a && has_b) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    // If just one path exists they cannot name the same file; the comparison by text below is for
    // when neither does.
    if (has_a != has_b) {
        return false;
    }
#endif
    std::error_code ec;
    // weakly_canonical also accepts paths whose last parts do not exist yet, so two spellings of a
    // future output still compare equal.
    const fs::path ca = fs::weakly_canonical(fs::absolute(utf8_to_path(a), ec), ec);
    if (ec) {
        return false;
    }
    const fs::path cb = fs::weakly_canonical(fs::absolute(utf8_to_path(b), ec), ec);
    return !ec && ca == cb;
}

std::optional<OutputClash> find_output_clash(const std::vector<NamedPath>& inputs,
                                             const std::vector<NamedPath>& outputs) {
    // Inputs are checked before earlier outputs, so an output that matches both is reported
    // against the input. For outputs a, b, a the third is returned with the first as its
    // counterpart; two outputs that are both "-" clash as well.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& out = outputs[i];
        for (const NamedPath& in : inputs) {
            // Nothing is read from standard output, whatever an input is called.
            if (out.path != STANDARD_OUTPUT && same_file(out.path, in.path)) {
                return OutputClash{out, in, true};
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (same_file(out.path, outputs[j].path)) {
                return OutputClash{out, outputs[j], false};
            }
        }
    }
    return std::nullopt;
}

fs::path unique_sibling(const fs::path& target, std::string_view prefix, std::string_view suffix) {
    // The atomic counter separates calls and threads within a process, and the process id
    // separates processes. The first call for "out.csv" with suffix ".tmp" in process 412 gives
    // "out.csv.412-0.tmp".
    static std::atomic<unsigned> counter{0};
#ifdef ZAL_POSIX_IO
    const long pid = static_cast<long>(::getpid());
#else
    const long pid = 0;
#endif
    std::string name(prefix);
    name += path_to_utf8(target.filename());
    name += '.';
    name += std::to_string(pid);
    name += '-';
    name += std::to_string(counter.fetch_add(1));
    name += suffix;
    return target.parent_path() / utf8_to_path(name);
}

void refuse_read_only_target(const std::string& path_text) {
    std::error_code ec;
    // The file a link points at is the one a save replaces.
    const fs::file_status st = fs::status(utf8_to_path(path_text), ec);
    // A missing file, a folder or a device passes without complaint, as does a path whose status
    // cannot be read.
    if (ec || !fs::is_regular_file(st)) {
        return;
    }
    constexpr auto any_write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    bool read_only = (st.permissions() & any_write) == fs::perms::none;
#ifdef ZAL_POSIX_IO
    // The bits alone miss a file that belongs to someone else or lies on a read-only file system;
    // access covers those for the current user.
    read_only = read_only || ::access(path_text.c_str(), W_OK) != 0;
#endif
    if (read_only) {
        throw FileError("The file '" + path_text + "' is read-only; it was left unchanged.");
    }
}

void write_file_atomic(const std::string& path_text, std::string_view content) {
    write_file_atomic(path_text, [content](const ContentWriter& write) { write(content); });
}

void write_file_atomic(const std::string& path_text, const ContentProducer& produce) {
    if (path_text.empty()) {
        throw FileError("No file name was given.");
    }
#ifdef ZAL_POSIX_IO
    if (path_text == STANDARD_OUTPUT) {
        // Pieces go out as they are produced, so a failure halfway cannot take back what was
        // already written.
        produce([](std::string_view piece) {
            if (const int err = write_all(STDOUT_FILENO, piece); err != 0) {
                throw FileError(std::string("Cannot write to standard output: ") +
                                std::strerror(err));
            }
        });
        return;
    }
    // A pipe or a device is written into, never replaced: renaming a regular file over it
    // would take the node away from whoever reads it (and, as root, from the whole system).
    // The path is examined as given, so a link to one counts as the node itself.
    struct stat given {};
    // A path that does not exist yet and a folder both fall through to the replacing code; for a
    // folder the final rename then fails and is reported.
    if (::stat(path_text.c_str(), &given) == 0 && !S_ISREG(given.st_mode) &&
        !S_ISDIR(given.st_mode)) {
        // There is no O_CREAT, so a node that vanished since the check is an error rather than a
        // new regular file. O_NOCTTY keeps a terminal from becoming the controlling one.
        const int fd = ::open(path_text.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            throw FileError(describe("Cannot write", path_text, errno));
        }
        try {
            produce([&](std::string_view piece) {
                if (const int err = write_all(fd, piece); err != 0) {
                    throw FileError(describe("Cannot write", path_text, err));
                }
            });
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        return;
    }
#endif
    std::error_code ec;
    fs::path target = fs::absolute(utf8_to_path(path_text), ec);
    if (ec) {
        throw FileError("Cannot write '" + path_text + "': " + ec.message());
    }
    // Writing through a link keeps the link and replaces what it points at.
    if (fs::is_symlink(target, ec)) {
        // Resolved before the temporary name is chosen, so that file lands in the folder of the
        // real target, where a rename stays within one file system. If resolving fails, the link
        // itself remains the target.
        const auto resolved = fs::weakly_canonical(target, ec);
        if (!ec) {
            target = resolved;
        }
    }
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            throw FileError("Cannot create the folder '" + path_to_utf8(target.parent_path()) +
                            "': " + ec.message());
        }
    }
    remove_stale_temporaries(target);
    const fs::path tmp = unique_sibling(target, "", ".tmp");
    const std::string tmp_text = path_to_utf8(tmp);

#ifdef ZAL_POSIX_IO
    const int fd = ::open(tmp_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw FileError(describe("Cannot write", path_text, errno));
    }
    // The replacement keeps the permissions the user gave the file it replaces.
    struct stat existing {};
    // For a new file the mode stays 0666 less the umask. Otherwise the mask drops the file type
    // bits: 0100640 becomes 0640.
    if (::stat(path_to_utf8(target).c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    try {
        produce([&](std::string_view piece) {
            if (const int err = write_all(fd, piece); err != 0) {
                throw FileError(describe("Cannot write", path_text, err));
            }
        });
    } catch (...) {
        ::close(fd);
        ::unlink(tmp_text.c_str());
        // The target has not been touched at this point, so closing and unlinking the temporary
        // file undoes everything.
        throw;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content. The descriptor is closed even when the sync failed, and the first error
    // is the one kept.
    int err = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(tmp_text.c_str());
        throw FileError(describe("Cannot write", path_text, err));
    }
    if (::rename(tmp_text.c_str(), path_to_utf8(target).c_str()) != 0) {
        // Saved at once, because the unlink that follows may overwrite errno.
        const int rename_err = errno;
        ::unlink(tmp_text.c_str());
        throw FileError(describe("Cannot replace", path_text, rename_err));
    }
#else
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw FileError("Cannot write '" + pathText + "'");
        }
        try {
            produce([&](std::string_view piece) {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                if (!out) {
                    throw FileError("Cannot write '" + pathText + "'");
                }
            });
        } catch (...) {
            out.close();
            fs::remove(tmp, ec);
            throw;
        }
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            throw FileError("Cannot write '" + pathText + "'");
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw FileError("Cannot replace '" + pathText + "': " + ec.message());
    }
#endif
}

std::string program_dir() {
    std::error_code ec;
#ifdef ZAL_POSIX_IO
    // This link exists on Linux; where it cannot be read, the current folder is used instead.
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return path_to_utf8(exe.parent_path());
    }
#endif
    return path_to_utf8(fs::current_path(ec));
}

} // namespace zal
