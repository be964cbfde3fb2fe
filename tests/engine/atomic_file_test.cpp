/*
 * Runs the file writer and the path comparison against real files, pipes and links in temporary
 * directories. The writer must put the text where the path leads without replacing a pipe or link,
 * and must clear away the leftovers of writers that have ended. The comparison decides whether two
 * names mean one file, and find_output_clash applies that question to a set of inputs and outputs.
 */
#include "engine/atomic_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

// The process id of a child that has already ended, so no process of that id runs.
long dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    // Waiting is what frees the id: an ended child that nobody has waited for remains as a zombie,
    // and its id still counts as in use.
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

TEST(AtomicFile, APipeIsWrittenIntoAndStaysAPipe) {
    TempDir dir;
    const std::string fifo = dir.file("out.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("link.csv");
    fs::create_symlink(fifo, link);
    // Held open for reading here, so the writer neither waits for a reader nor gets SIGPIPE.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    // Both names lead to the same pipe. Each pass reads out what it wrote, so the second pass sees
    // only its own text.
    for (const std::string& target : {fifo, link}) {
        SCOPED_TRACE(target);
        zal::write_file_atomic(target, "Seq,Operation\r\n");
        struct stat st {};
        ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
        // Renaming a finished temporary file onto the path would leave a regular file here, or
        // replace the link checked next.
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_TRUE(fs::is_symlink(link));
        char buf[64] = {};
        // The descriptor is non-blocking, so if nothing was written this returns -1 instead of
        // hanging, and the comparison fails against an empty string.
        const ssize_t n = ::read(reader, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "Seq,Operation\r\n");
    }
    ::close(reader);
    // Nothing was left beside the pipe.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.csv", "out.csv"}));
}

TEST(AtomicFile, AnEmptyPathSaysSo) {
    try {
        zal::write_file_atomic("", "x");
        ADD_FAILURE() << "an empty path was accepted";
    } catch (const zal::FileError& e) {
        EXPECT_STREQ(e.what(), "No file name was given.");
    }
}

TEST(AtomicFile, TheNextWriteRemovesWhatKilledWritesLeft) {
    TempDir dir;
    const std::string target = dir.file("wb.zal");
    write_text(target, "old");
    const std::string dead = std::to_string(dead_pid());
    // The parent stands for another process that is still running.
    const std::string alive = std::to_string(static_cast<long>(::getppid()));
    const std::string self = std::to_string(static_cast<long>(::getpid()));
    // A leftover is removed only if its whole name fits: the target's own name, the id of a
    // process that has ended, a number, and the right ending. A name that differs in one of these,
    // such as "-x" for the number or ".keep" at the end, must survive.
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"wb.zal." + dead + "-0.tmp", true},
        {"wb.zal." + dead + "-17.tmp", true},
        {".wb.zal." + dead + "-2.probe", true},
        {"wb.zal." + alive + "-0.tmp", false}, // its writer may still rename it
        {"wb.zal." + self + "-9.tmp", false},  // another write of this process
        {"other.zal." + dead + "-0.tmp", false},
        {"wb.zal.notes.tmp", false},
        {"wb.zal." + dead + "-x.tmp", false},
        {"wb.zal." + dead + "-0.tmp.keep", false},
    };
    for (const auto& c : cases) {
        write_text(dir.file(c.name), "partial");
    }
    zal::write_file_atomic(target, "new");
    EXPECT_EQ(read_text(target), "new");
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    }
}

TEST(SameFile, LinksAndOtherNamesAreTheFileItself) {
    TempDir dir;
    const std::string book = dir.file("w.zal");
    write_text(book, "{}");
    write_text(dir.file("other.zal"), "{}");
    fs::create_symlink(book, dir.file("link.zal"));
    fs::create_hard_link(book, dir.file("hard.zal"));
    // The directory must exist, because the system resolves "sub/.." only through a real "sub".
    fs::create_directories(dir.path() / "sub");
    const std::string relative_to_sub = (dir.path() / "sub" / ".." / "w.zal").string();
    // Files that do not exist yet are compared by where their paths lead, so new.csv reached
    // through "sub/.." is the same file. "-" matches only itself, and the empty path does not
    // match the book.
    const struct {
        std::string a;
        std::string b;
        bool same;
    } cases[] = {
        {book, book, true},
        {book, dir.file("link.zal"), true},
        {book, dir.file("hard.zal"), true},
        {book, relative_to_sub, true},
        {book, dir.file("other.zal"), false},
        {dir.file("new.csv"), (dir.path() / "sub" / ".." / "new.csv").string(), true},
        {dir.file("new.csv"), dir.file("new.pdf"), false},
        {dir.file("new.csv"), book, false},
        {"-", "-", true},
        {"-", book, false},
        {"", book, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zal::same_file(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(SameFile, TheFirstOutputThatClashesIsNamed) {
    TempDir dir;
    const std::string book = dir.file("w.zal");
    write_text(book, "{}");
    fs::create_symlink(book, dir.file("link.zal"));
    const std::vector<zal::NamedPath> inputs = {{"the workbook", book}};
    // Outputs are checked against the inputs and against each other. When two outputs clash, the
    // later one is reported and the earlier is what it clashes with, hence "--pdf/--csv"; two
    // outputs to "-" clash as well.
    const struct {
        std::vector<zal::NamedPath> outputs;
        std::string clash; // output name, then what it clashes with
    } cases[] = {
        {{{"--csv", dir.file("a.csv")}, {"--pdf", dir.file("a.pdf")}}, ""},
        {{{"--csv", book}}, "--csv/the workbook"},
        {{{"--pdf", dir.file("link.zal")}}, "--pdf/the workbook"},
        {{{"--csv", dir.file("x")}, {"--pdf", dir.file("x")}}, "--pdf/--csv"},
        {{{"--csv", "-"}, {"--pdf", "-"}}, "--pdf/--csv"},
        {{{"--csv", "-"}, {"--pdf", dir.file("a.pdf")}}, ""},
    };
    for (const auto& c : cases) {
        const auto clash = zal::find_output_clash(inputs, c.outputs);
        EXPECT_EQ(clash ? clash->output.name + "/" + clash->other.name : std::string(), c.clash);
    }
}

} // namespace
