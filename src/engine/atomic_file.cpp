#include "engine/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        in.seekg(0, std::ios::beg);
        in.read(data.data(), size);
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

} // namespace

fs::path unique_sibling(const fs::path& target, std::string_view prefix, std::string_view suffix) {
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

void refuse_read_only_target(const std::string& pathText) {
    std::error_code ec;
    // The file a link points at is the one a save replaces.
    const fs::file_status st = fs::status(utf8_to_path(pathText), ec);
    if (ec || !fs::is_regular_file(st)) {
        return;
    }
    constexpr auto any_write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    bool read_only = (st.permissions() & any_write) == fs::perms::none;
#ifdef ZAL_POSIX_IO
    read_only = read_only || ::access(pathText.c_str(), W_OK) != 0;
#endif
    if (read_only) {
        throw FileError("The file '" + pathText + "' is read-only; it was left unchanged.");
    }
}

void write_file_atomic(const std::string& pathText, std::string_view content) {
    fs::path target = fs::absolute(utf8_to_path(pathText));
    std::error_code ec;
    // Writing through a link keeps the link and replaces what it points at.
    if (fs::is_symlink(target, ec)) {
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
    const fs::path tmp = unique_sibling(target, "", ".tmp");
    const std::string tmpText = path_to_utf8(tmp);

#ifdef ZAL_POSIX_IO
    const int fd = ::open(tmpText.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw FileError(describe("Cannot write", pathText, errno));
    }
    // The replacement keeps the permissions the user gave the file it replaces.
    struct stat existing {};
    if (::stat(path_to_utf8(target).c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            ::unlink(tmpText.c_str());
            throw FileError(describe("Cannot write", pathText, err));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpText.c_str());
        throw FileError(describe("Cannot write", pathText, err));
    }
    if (::rename(tmpText.c_str(), path_to_utf8(target).c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpText.c_str());
        throw FileError(describe("Cannot replace", pathText, err));
    }
#else
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw FileError("Cannot write '" + pathText + "'");
        }
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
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
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return path_to_utf8(exe.parent_path());
    }
#endif
    return path_to_utf8(fs::current_path(ec));
}

} // namespace zal
