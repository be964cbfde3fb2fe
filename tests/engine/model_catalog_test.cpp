/*
 * Runs the catalogue of models and the workbook reading and writing beneath it against real files
 * in a temporary folder. A test usually writes a file, opens a ModelCatalog on it, issues commands
 * and then compares the bytes on disk, because each successful command is expected to reach the
 * file at once. Opening decides whether the catalogue is readable, and that decides whether later
 * commands may save. The remaining tests call the workbook functions directly for read-only files,
 * folders and malformed content.
 */
#include "engine/atomic_file.h"
#include "engine/model_catalog.h"
#include "engine/workbook.h"

#include "support/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using zal::CatalogError;
using zal::ModelCatalog;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

// Gives the models in the order the data holds them, whereas names() sorts, so a test that checks
// entry order has to come through here.
std::vector<std::string> file_order(const ModelCatalog& cat) {
    std::vector<std::string> out;
    for (const auto& kv : cat.data().at("models").get_object()) {
        out.emplace_back(kv.key());
    }
    return out;
}

// Counts direct children only, without descending. A temporary file left behind by a save would
// show up as a second entry.
std::size_t entries_in(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                  std::filesystem::directory_iterator()));
}

// The constructor alone must create the file and both folders; no command is issued before the
// text is read.
TEST(ModelCatalog, MissingFileIsCreatedEmptyWithItsFolders) {
    TempDir dir;
    const auto path = dir.file("a/b/book.zal");
    ModelCatalog cat(path);
    EXPECT_EQ(read_text(path), "{\n  \"models\": {}\n}");
    EXPECT_TRUE(cat.names().empty());
    EXPECT_TRUE(cat.readable());
}

TEST(ModelCatalog, NamesSortByCodePoint) {
    TempDir dir;
    ModelCatalog cat(dir.file("w.zal"));
    for (const char* n : {"b", "é", "Z", "_x", "9", "a", "10", " y", "B"}) {
        cat.upsert(n, boost::json::object{});
    }
    // Order by code point: space (0x20), digits, capitals, underscore (0x5F), small letters, then
    // é (U+00E9). "10" precedes "9" because text is compared, not numbers.
    const std::vector<std::string> expected{" y", "10", "9", "B", "Z", "_x", "a", "b", "é"};
    EXPECT_EQ(cat.names(), expected);
    EXPECT_NE(read_text(dir.file("w.zal")).find("\"é\": {}"), std::string::npos);
}

TEST(ModelCatalog, UpsertRemoveAndRenameKeepEntryOrder) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(
        path,
        R"({"models":{"A":{"operations":[]},"B":{"operations":[],"k":1},"C":{}},"keep":[1]})");
    ModelCatalog cat(path);
    // Replacing an existing model keeps its place, so A stays first.
    cat.upsert("A", boost::json::object{{"operations", boost::json::array{}}, {"v", 2}});
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"A", "B", "C"}));
    // The new name is trimmed to "D", and the renamed entry goes to the end. The entry's line_name
    // follows the new name while its other keys, such as k, are carried over.
    cat.rename("B", "  D ");
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(cat.get("D")->at("line_name"), "D");
    EXPECT_EQ(cat.get("D")->at("k"), 1);
    // Renaming a model to its own name is no error, yet it still moves the entry to the end: A, C,
    // D becomes C, D, A.
    cat.rename("A", "A");
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"C", "D", "A"}));
    // Removing the first of three entries checks that the others keep their order. Boost.JSON's
    // plain erase may reorder what remains, which would show here as A, D.
    cat.remove("C");

    ModelCatalog reread(path);
    EXPECT_EQ(file_order(reread), (std::vector<std::string>{"D", "A"}));
    // Keys beside "models" must survive every save.
    EXPECT_EQ(reread.data().at("keep"), boost::json::parse("[1]"));
    // rfind with position 0 can match only at the start, so this is a prefix test. It also shows
    // that "operations" stays the first key of the renamed model.
    EXPECT_EQ(
        read_text(path).rfind("{\n  \"models\": {\n    \"D\": {\n      \"operations\": [],", 0),
        0u);
}

TEST(ModelCatalog, RenameErrorsLeaveDataAndFileAlone) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    const std::string original = R"({"models":{"A":{},"B":{}}})";
    write_text(path, original);
    ModelCatalog cat(path);
    // One case for each refusal: an unknown source, a name that is blank once trimmed, and a name
    // that after trimming equals another model's.
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"X", "Y", "Model 'X' not found"},
        {"A", "   ", "El nuevo nombre no puede estar vacío"},
        {"A", " B ", "Ya existe un modelo con ese nombre"},
    };
    for (const auto& c : cases) {
        try {
            cat.rename(c.from, c.to);
            ADD_FAILURE() << "no error for " << c.from << " -> " << c.to;
        } catch (const CatalogError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"A", "B"}));
    // The original is compact JSON, so even a save of unchanged data would alter the text by
    // indenting it.
    EXPECT_EQ(read_text(path), original);
}

TEST(ModelCatalog, RemovingAMissingNameWritesNothing) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    const std::string original = R"({"models":{"A":{}}})";
    write_text(path, original);
    ModelCatalog cat(path);
    // Removing an unknown name raises nothing, and the compact text would be reindented if a save
    // took place.
    cat.remove("nope");
    EXPECT_EQ(read_text(path), original);
}

TEST(ModelCatalog, SaveReplacesAtomicallyWithoutLeftovers) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    ModelCatalog cat(path);
    cat.upsert("M", boost::json::object{{"operations", boost::json::array{}}});
    EXPECT_EQ(entries_in(dir.path()), 1u);
    EXPECT_EQ(read_text(path),
              "{\n  \"models\": {\n    \"M\": {\n      \"operations\": []\n    }\n  }\n}");
}

TEST(ModelCatalog, SaveKeepsTheFilePermissions) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, R"({"models": {}})");
    namespace fs = std::filesystem;
    // Mode 0600 is narrower than the usual default, so a replacement file created without copying
    // the mode would be noticed.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ModelCatalog(path).upsert("M", boost::json::object{});
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// On POSIX, replacing a file by rename depends on the folder's permissions and not on the file's
// own, so a read-only file is protected only if the save checks for it.
TEST(Workbook, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    namespace fs = std::filesystem;
    using P = fs::perms;
    const struct {
        const char* name;
        P mode;
        bool refused;
    } cases[] = {
        {"0444", P::owner_read | P::group_read | P::others_read, true},
        {"0400", P::owner_read, true},
        {"0644", P::owner_read | P::owner_write | P::group_read | P::others_read, false},
    };
    const std::string before = R"({"models": {"Old": {}}})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.file("w.zal");
        write_text(path, before);
        fs::permissions(path, c.mode);
        try {
            zal::save_json_file(path, zal::empty_workbook());
            // Reached only when the save did not throw; the catch block covers the opposite
            // outcome.
            EXPECT_FALSE(c.refused);
        } catch (const zal::FileError& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(std::string(e.what()),
                      "The file '" + path + "' is read-only; it was left unchanged.");
        }
        // The old text must remain exactly when the save was refused; a save that went through
        // replaces "Old" with an empty workbook.
        EXPECT_EQ(read_text(path) == before, c.refused);
        EXPECT_EQ(fs::status(path).permissions() & P::all, c.mode);
        EXPECT_EQ(entries_in(dir.path()), 1u);
    }

    // The catalogue's commands go through the same check; a missing file is simply written.
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, before);
    fs::permissions(path, P::owner_read);
    // Opening succeeds because it only needs to read; the refusal comes with the first command
    // that saves.
    ModelCatalog cat(path);
    EXPECT_THROW(cat.upsert("New", boost::json::object{}), zal::FileError);
    EXPECT_EQ(read_text(path), before);
    EXPECT_NO_THROW(zal::save_json_file(dir.file("new.zal"), zal::empty_workbook()));
}

// An unreadable file gives an empty catalogue in memory, so saving it would wipe out whatever the
// file held. Commands must therefore throw, for broken syntax as well as for valid JSON whose root
// or "models" is not an object.
TEST(ModelCatalog, UnreadableFileIsNeverOverwritten) {
    const char* contents[] = {
        "not json at all",
        "\xEF\xBB\xBF{\"models\": {\"A\": {}}}", // a byte-order mark is not JSON
        "[1, 2]",
        R"({"other": 1})",
        R"({"models": [1]})",
    };
    for (const char* content : contents) {
        TempDir dir;
        const auto path = dir.file("w.zal");
        write_text(path, content);
        ModelCatalog cat(path);
        EXPECT_FALSE(cat.readable()) << content;
        EXPECT_TRUE(cat.names().empty());
        try {
            cat.upsert("X", boost::json::object{});
            ADD_FAILURE() << "save went through for " << content;
        } catch (const CatalogError& e) {
            // The message has to name the file that blocked the save.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_text(path), content);
    }
}

// A file of zero bytes is not valid JSON either, but there is nothing in it to lose, so it counts
// as readable and can be saved over.
TEST(ModelCatalog, EmptyFileMayBeReplaced) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, "");
    ModelCatalog cat(path);
    EXPECT_TRUE(cat.readable());
    cat.upsert("X", boost::json::object{});
    EXPECT_EQ(ModelCatalog(path).names(), std::vector<std::string>{"X"});
}

TEST(Workbook, AFolderIsAnUnreadableFile) {
    TempDir dir;
    const auto folder = dir.file("book.zal");
    std::filesystem::create_directories(folder);
    // A folder exists at the path, so it must be reported as unreadable and not as a missing file,
    // which the catalogue would try to create.
    const auto r = zal::read_json_file(folder);
    EXPECT_EQ(r.status, zal::ReadStatus::unreadable);
    EXPECT_NE(r.error.find("cannot be read"), std::string::npos) << r.error;
    EXPECT_FALSE(ModelCatalog(folder).readable());
}

TEST(Workbook, SafeReaderAndTolerantReader) {
    TempDir dir;
    write_text(dir.file("arr.zal"), "[1]");
    write_text(dir.file("obj.zal"), R"({"x": 1})");
    write_text(dir.file("bad.zal"), "{");
    // An array root, broken syntax and a missing file all come back as an empty object instead of
    // an error.
    EXPECT_TRUE(zal::_safe_load_json(dir.file("arr.zal")).empty());
    EXPECT_TRUE(zal::_safe_load_json(dir.file("bad.zal")).empty());
    EXPECT_TRUE(zal::_safe_load_json(dir.file("none.zal")).empty());
    EXPECT_EQ(zal::_safe_load_json(dir.file("obj.zal")).at("x"), 1);
    // The file is valid JSON but has no "models", so the tolerant reader answers with the empty
    // workbook and drops x.
    EXPECT_EQ(boost::json::value(zal::load_workbook_tolerant(dir.file("obj.zal"))),
              boost::json::value(zal::empty_workbook()));
    // The earlier read of this path must not have created it.
    EXPECT_FALSE(zal::file_exists(dir.file("none.zal")));
    zal::_write_empty_db(dir.file("new/empty.zal"));
    EXPECT_EQ(read_text(dir.file("new/empty.zal")), "{\n  \"models\": {}\n}");
}

} // namespace
