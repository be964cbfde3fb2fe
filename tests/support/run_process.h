/*
 * Runs a program through popen and returns its exit status with both output streams. Standard
 * output arrives through the pipe; standard error goes to err_file, which is read back after the
 * process has ended.
 */
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zal::test {

struct ProcessResult {
    int status = -1;
    std::string out; // standard output
    std::string err; // standard error
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            // A quote cannot stand inside single quotes, so the string is closed, an escaped quote
            // added and the string reopened: it's becomes 'it'\''s'.
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Runs a program with arguments (no shell interpretation of them) and collects its output.
inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& err_file) {
    std::string cmd = shell_quote(program);
    for (const auto& a : args) {
        cmd += ' ' + shell_quote(a);
    }
    cmd += " 2>" + shell_quote(err_file);
    ProcessResult r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) {
        return r;
    }
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        r.out.append(buf.data(), n);
    }
    const int status = ::pclose(pipe);
    // Without a normal exit the status is -1, the same value as when popen fails.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* f = std::fopen(err_file.c_str(), "rb")) {
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
            r.err.append(buf.data(), n);
        }
        std::fclose(f);
    }
    return r;
}

} // namespace zal::test
