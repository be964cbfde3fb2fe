/*
 * Checks the list of recently opened files, which is kept as a JSON array on disk. The fixture
 * plants raw text with store(), the functions under test read or rewrite it, and stored() returns
 * the exact text for comparison. Reading is lenient and cleans up paths, adding puts a path first
 * and limits the file's length, and saving writes the given entries anew. The last tests cover
 * failed writes and the choice of folder.
 */
#include "start/recent_files.h"
#include "widgets/app_paths.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace {

using zal::load_recent_files;
using zal::normalize_recent_path;
using zal::push_recent_path;
using zal::RecentEntry;
using zal::test::read_text;
using zal::test::write_text;

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder member.
class RecentFiles : public ::testing::Test {
protected:
    QString list() const { return QString::fromStdString(dir_.file("recent_files.json")); }
    // Writes past the code under test, so that damaged content can be planted too.
    void store(const std::string& text) const { write_text(list().toStdString(), text); }
    std::string stored() const { return read_text(list().toStdString()); }

    // "[{"path_full": "/p/0.zal"}, ...]" with `n` distinct paths.
    static std::string array_of(int n) {
        std::string out = "[";
        for (int i = 0; i < n; ++i) {
            // The std::string in the middle makes this a string concatenation; two plain literals
            // cannot be added.
            out += (i ? ", " : "") + std::string("{\"path_full\": \"/p/") + std::to_string(i) +
                   ".zal\"}";
        }
        return out + "]";
    }

    // Keeps only the full paths, in order, so a failed comparison prints just what matters.
    static QStringList paths(const std::vector<RecentEntry>& entries) {
        QStringList out;
        for (const auto& e : entries) {
            out << e.path_full;
        }
        return out;
    }

    zal::test::TempDir dir_;
};

// The layout is fixed to the character: two-space indent, no final newline, ASCII only. U+1F4C4
// lies beyond 16 bits and is written as a surrogate pair: less 0x10000 it is 0xF4C4, whose upper
// bits give d83d and whose lower ten give dcc4.
TEST_F(RecentFiles, WrittenWithTwoSpaceIndentAndEscapedNonAscii) {
    ASSERT_TRUE(
        push_recent_path(list(), QStringLiteral("/home/jos\u00E9/Pl\u00E4ne/\U0001F4C4.zal")));
    EXPECT_EQ(stored(), "[\n  {\n    \"path_full\": "
                        "\"/home/jos\\u00e9/Pl\\u00e4ne/\\ud83d\\udcc4.zal\"\n  }\n]");
    const auto entries = load_recent_files(list());
    ASSERT_EQ(entries.size(), 1u);
    // Only the full path is stored; name and folder are derived from it on loading.
    EXPECT_EQ(entries[0].name, QStringLiteral("\U0001F4C4.zal"));
    EXPECT_EQ(entries[0].path, QStringLiteral("/home/jos\u00E9/Pl\u00E4ne"));
    EXPECT_EQ(entries[0].path_full, QStringLiteral("/home/jos\u00E9/Pl\u00E4ne/\U0001F4C4.zal"));
}

// Two limits apply: loading returns 8 entries unless told otherwise, and the file keeps 24. After
// one addition to 30 these are the new path and /p/0 to /p/22, 1 + 23 = 24.
TEST_F(RecentFiles, ThirtyStoredShowEightAndOneMoreKeepsTwentyFour) {
    store(array_of(30));
    EXPECT_EQ(load_recent_files(list()).size(), 8u);
    EXPECT_EQ(load_recent_files(list()).back().path_full, QStringLiteral("/p/7.zal"));

    ASSERT_TRUE(push_recent_path(list(), QStringLiteral("/new.zal")));
    // A limit above the file's own shows everything that was kept.
    const auto all = load_recent_files(list(), 100);
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all.front().path_full, QStringLiteral("/new.zal"));
    EXPECT_EQ(all.back().path_full, QStringLiteral("/p/22.zal"));
}

TEST_F(RecentFiles, ReadingTakesEachPathOnceAndSkipsWhatIsNoEntry) {
    struct Case {
        const char* stored;
        QStringList listed;
    };
    // Paths are compared after cleaning, so "/x/../a.zal" and "/./a.zal" are one entry, but case
    // makes a difference. "path" stands in when "path_full" is absent or empty. Entries of the
    // wrong type are passed over singly, while a root that is no array, or is no JSON at all,
    // gives an empty list.
    const Case cases[] = {
        {"[{\"path_full\": \"/a.zal\"}, {\"path_full\": \"/a.zal\"}, {\"path_full\": \"/b.zal\"}]",
         {QStringLiteral("/a.zal"), QStringLiteral("/b.zal")}},
        {"[{\"path_full\": \"/x/../a.zal\"}, {\"path_full\": \"/./a.zal\"}]",
         {QStringLiteral("/a.zal")}},
        {"[{\"path\": \"/old/style.zal\"}]", {QStringLiteral("/old/style.zal")}},
        {"[{\"path_full\": \"\", \"path\": \"/fallback.zal\"}]", {QStringLiteral("/fallback.zal")}},
        {"[1, \"/text.zal\", null, {}, {\"path_full\": 5}, {\"path_full\": \"/ok.zal\"}]",
         {QStringLiteral("/ok.zal")}},
        {"[{\"path_full\": \"/Case.zal\"}, {\"path_full\": \"/case.zal\"}]",
         {QStringLiteral("/Case.zal"), QStringLiteral("/case.zal")}},
        {"{\"path_full\": \"/a.zal\"}", {}},
        {"not json", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        store(c.stored);
        EXPECT_EQ(paths(load_recent_files(list())), c.listed) << c.stored;
    }
    // A file that does not exist reads like an empty list, as on a first start.
    QFile::remove(list());
    EXPECT_TRUE(load_recent_files(list()).empty());
}

TEST_F(RecentFiles, AFileWrittenByAnotherToolLosesOnlyWhatCannotBeRead) {
    struct Case {
        const char* why;
        std::string stored;
        QStringList listed;
    };
    // In these literals a hex escape runs on over every hex digit that follows; "\xFF.zal" works
    // because the dot ends it. Keep that in mind when changing the text after such a byte.
    const Case cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF[{\"path_full\": \"/a.zal\"}, {\"path_full\": \"/b.zal\"}]",
         {QStringLiteral("/a.zal"), QStringLiteral("/b.zal")}},
        {"one path with a byte that is not UTF-8",
         "[{\"path_full\": \"/a.zal\"}, {\"path_full\": \"/bad\xFF.zal\"}, "
         "{\"path_full\": \"/c.zal\"}]",
         {QStringLiteral("/a.zal"), QStringLiteral("/c.zal")}},
        {"a bad byte in a member that is not the path",
         "[{\"path_full\": \"/a.zal\", \"note\": \"\xC3\"}]",
         {QStringLiteral("/a.zal")}},
        {"a path naming no file",
         "[{\"path_full\": \"/\"}, {\"path_full\": \"/d.zal\"}]",
         {QStringLiteral("/d.zal")}},
    };
    for (const auto& c : cases) {
        store(c.stored);
        EXPECT_EQ(paths(load_recent_files(list())), c.listed) << c.why;
    }

    // The next addition keeps what can be read and never writes a broken file.
    store("\xEF\xBB\xBF[{\"path_full\": \"/bad\xFF.zal\"}, "
          "{\"path_full\": \"/a.zal\", \"note\": \"x\xE9\"}]");
    ASSERT_TRUE(push_recent_path(list(), QStringLiteral("/n.zal")));
    // The entry whose path cannot be read is gone. The bad byte in the note becomes U+FFFD,
    // written as an escape, so the result is valid JSON again.
    EXPECT_EQ(stored(), "[\n  {\n    \"path_full\": \"/n.zal\"\n  },\n"
                        "  {\n    \"path_full\": \"/a.zal\",\n    \"note\": \"x\\ufffd\"\n  }\n]");
}
TEST_F(RecentFiles, AddingMovesAListedPathToTheTopAndKeepsOtherObjectsAsStored) {
    store("[{\"path_full\": \"/a.zal\", \"pinned\": true}, {\"path\": \"/only-path.zal\"}, "
          "{\"path_full\": \"/b.zal\"}, {\"path_full\": \"/x/../b.zal\", \"note\": \"twin\"}, 7]");
    // Twins are found by cleaned path, so both "/b.zal" and "/x/../b.zal" give way to a new entry
    // that takes over none of their members. The object for /a.zal keeps its "pinned". The object
    // with only "path" and the 7 are not carried over.
    ASSERT_TRUE(push_recent_path(list(), QStringLiteral("/b.zal")));
    EXPECT_EQ(stored(), "[\n  {\n    \"path_full\": \"/b.zal\"\n  },\n"
                        "  {\n    \"path_full\": \"/a.zal\",\n    \"pinned\": true\n  }\n]");
}

TEST_F(RecentFiles, AnObjectInsteadOfAnArrayBecomesAOneElementArray) {
    store("{\"path_full\": \"/a.zal\"}");
    ASSERT_TRUE(push_recent_path(list(), QStringLiteral("/n.zal")));
    // The content of the single object is not taken into the array; only the added path remains.
    EXPECT_EQ(stored(), "[\n  {\n    \"path_full\": \"/n.zal\"\n  }\n]");
}

// A leading "~" becomes the home folder and relative paths start from the current one, so the
// expected values are built from QDir and hold on every machine. A "~" further inside a path is an
// ordinary character.
TEST_F(RecentFiles, PathsAreExpandedAndMadeAbsolute) {
    EXPECT_EQ(normalize_recent_path(QStringLiteral("~/plans/a.zal")),
              QDir::homePath() + QStringLiteral("/plans/a.zal"));
    EXPECT_EQ(normalize_recent_path(QStringLiteral("rel/../b.zal")),
              QDir::currentPath() + QStringLiteral("/b.zal"));
    EXPECT_EQ(normalize_recent_path(QStringLiteral("/a//b/./c.zal")), QStringLiteral("/a/b/c.zal"));
    EXPECT_EQ(normalize_recent_path(QStringLiteral("/a/~b.zal")), QStringLiteral("/a/~b.zal"));
}

TEST_F(RecentFiles, SavingWritesOnlyPathsAndClearingWritesAnEmptyArray) {
    // The fields are name, folder and full path. The full path wins when present, otherwise folder
    // and name are joined, and an entry with neither is left out.
    const std::vector<RecentEntry> entries = {
        {QStringLiteral("a.zal"), QStringLiteral("/ignored"), QStringLiteral("/full/a.zal")},
        {QStringLiteral("b.zal"), QStringLiteral("/joined"), QString()},
        {QString(), QString(), QString()},
    };
    ASSERT_TRUE(zal::save_recent_files(list(), entries));
    EXPECT_EQ(stored(), "[\n  {\n    \"path_full\": \"/full/a.zal\"\n  },\n"
                        "  {\n    \"path_full\": \"/joined/b.zal\"\n  }\n]");
    ASSERT_TRUE(zal::save_recent_files(list(), {}));
    EXPECT_EQ(stored(), "[]");
}

TEST_F(RecentFiles, AFailedWriteLeavesTheListAsItWasAndNoHalfFile) {
    store(array_of(2));
    // Uses the list file as if it were a folder. Opening anything below a regular file fails even
    // for an administrator, which missing write permission would not ensure.
    const QString blocked = QString::fromStdString(dir_.file("recent_files.json/inner.json"));
    EXPECT_FALSE(push_recent_path(blocked, QStringLiteral("/n.zal")));
    EXPECT_FALSE(zal::save_recent_files(blocked, {}));
    // The planted text is on one line, unlike the indented layout the writer produces, so even a
    // rewrite with the same entries would be noticed.
    EXPECT_EQ(stored(), array_of(2));

    ASSERT_TRUE(push_recent_path(list(), QStringLiteral("/n.zal")));
    // After a successful write the list is the only file there, so no temporary file stays behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir_.path().string())).entryList(QDir::Files),
              QStringList{QStringLiteral("recent_files.json")});
}

TEST_F(RecentFiles, TheListLivesBesideTheProgramOrElseInTheConfigurationFolder) {
    const QString res = QString::fromStdString(dir_.path().string());
    // The resource folder is a setting shared by the whole program, so it is reset at the end.
    zal::set_resource_dir(res);
    EXPECT_EQ(zal::get_recents_path(), res + QStringLiteral("/recent_files.json"));
    // A folder that cannot be written to, as an installed program's is.
    zal::set_resource_dir(list() + QStringLiteral("/not-a-folder"));
    // Has to come before the lookup: once the list exists as a regular file, no folder can be
    // created below it.
    store("[]");
    EXPECT_EQ(zal::get_recents_path(),
              QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                  QStringLiteral("/recent_files.json"));
    zal::set_resource_dir({});
}

} // namespace
