/*
 * Checks how workbooks are read, changed and written, both through the store and through the plain
 * file functions beneath it. A typical test writes a file into a temporary folder, builds a store
 * on it, makes a change and then compares the returned result, the file's exact text and the copy
 * the store holds in memory. Refused changes must leave both the file and that copy as they were.
 * Order matters in the setup: a store keeps what it read when it was built, so later edits to the
 * file reach it only through load().
 */
#include "engine/atomic_file.h"
#include "engine/json_writer.h"
#include "engine/workbook.h"
#include "engine/workbook_store.h"

#include "support/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

using zal::WorkbookStore;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

// Model names in the order the workbook holds them, which is also the order they are written in.
// names() cannot show this because it sorts.
std::vector<std::string> file_order(const WorkbookStore& cat) {
    std::vector<std::string> out;
    for (const auto& kv : cat.data().at("models").get_object()) {
        out.emplace_back(kv.key());
    }
    return out;
}

// Counts what lies directly in the folder, so a temporary file left beside the workbook shows up
// as a second entry.
std::size_t entries_in(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                  std::filesystem::directory_iterator()));
}

TEST(WorkbookStore, MissingFileIsCreatedEmptyWithItsFolders) {
    TempDir dir;
    const auto path = dir.file("a/b/book.zal");
    // Building the store is enough to create the file and both folders above it; no save is
    // needed. The text ends at the closing brace, without a newline.
    WorkbookStore cat(path);
    EXPECT_EQ(read_text(path), "{\n  \"models\": {}\n}");
    EXPECT_TRUE(cat.names().empty());
    EXPECT_TRUE(cat.readable());
}

TEST(WorkbookStore, NamesSortByCodePoint) {
    TempDir dir;
    WorkbookStore cat(dir.file("w.zal"));
    // save_model takes the name as given: " y" keeps its leading space, whereas add_model and
    // rename_model trim.
    for (const char* n : {"b", "é", "Z", "_x", "9", "a", "10", " y", "B"}) {
        ASSERT_TRUE(cat.save_model(n, boost::json::object{}).ok());
    }
    // Names compare character by character, so "10" comes before "9". Space, digits, capitals,
    // underscore and small letters follow their ASCII values, and "é" comes after all of ASCII.
    const std::vector<std::string> expected{" y", "10", "9", "B", "Z", "_x", "a", "b", "é"};
    EXPECT_EQ(cat.names(), expected);
    EXPECT_NE(read_text(dir.file("w.zal")).find("\"é\": {}"), std::string::npos);
}

TEST(WorkbookStore, UpsertRemoveAndRenameKeepEntryOrder) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(
        path,
        R"({"models":{"A":{"operations":[]},"B":{"operations":[],"k":1},"C":{}},"keep":[1]})");
    WorkbookStore cat(path);
    ASSERT_TRUE(
        cat.save_model("A", boost::json::object{{"operations", boost::json::array{}}, {"v", 2}})
            .ok());
    // Saving under an existing name replaces the record where it stands, so "A" stays first.
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"A", "B", "C"}));
    // A rename trims the new name, moves the model to the end and sets "line_name" in the record;
    // other members such as "k" are carried along.
    ASSERT_TRUE(cat.rename_model("B", "  D ").ok());
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(cat.get("D")->at("line_name"), "D");
    EXPECT_EQ(cat.get("D")->at("k"), 1);
    // Renaming a model to its own name is not refused as a taken name, yet it still moves the
    // model to the end: A, C, D becomes C, D, A.
    ASSERT_TRUE(cat.rename_model("A", "A").ok());
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"C", "D", "A"}));
    ASSERT_TRUE(cat.delete_model("C").ok());

    // A second store on the same path shows that the changes reached the file and not just the
    // first store's memory.
    WorkbookStore reread(path);
    EXPECT_EQ(file_order(reread), (std::vector<std::string>{"D", "A"}));
    EXPECT_EQ(reread.data().at("keep"), boost::json::parse("[1]"));
    // rfind with position 0 matches only at the very start, so this is a test for a prefix. It
    // also shows that "operations" stays the first member after the rename added "line_name".
    EXPECT_EQ(
        read_text(path).rfind("{\n  \"models\": {\n    \"D\": {\n      \"operations\": [],", 0),
        0u);
}

TEST(WorkbookStore, RenameErrorsLeaveDataAndFileAlone) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    const std::string original = R"({"models":{"A":{},"B":{}}})";
    write_text(path, original);
    WorkbookStore cat(path);
    // The second and third cases depend on trimming: three spaces become an empty name, and " B "
    // becomes the existing "B".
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
        const zal::StoreResult r = cat.rename_model(c.from, c.to);
        ASSERT_FALSE(r.ok()) << "no error for " << c.from << " -> " << c.to;
        EXPECT_EQ(r.text(), c.error);
    }
    EXPECT_EQ(file_order(cat), (std::vector<std::string>{"A", "B"}));
    // The original is written without spaces or line breaks while the store writes indented text,
    // so even a save of unchanged data would show here.
    EXPECT_EQ(read_text(path), original);
}

TEST(WorkbookStore, RemovingAMissingNameWritesNothing) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    // Compact on purpose of the last check: a needless save would rewrite the same data indented
    // and change the text.
    const std::string original = R"({"models":{"A":{}}})";
    write_text(path, original);
    WorkbookStore cat(path);
    const zal::StoreResult r = cat.delete_model("nope");
    EXPECT_EQ(r.kind(), zal::StoreErrorKind::not_found);
    EXPECT_EQ(read_text(path), original);
}

TEST(WorkbookStore, SaveReplacesAtomicallyWithoutLeftovers) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    WorkbookStore cat(path);
    ASSERT_TRUE(
        cat.save_model("M", boost::json::object{{"operations", boost::json::array{}}}).ok());
    // The workbook must be the only entry left, so whatever the save used on its way is gone.
    EXPECT_EQ(entries_in(dir.path()), 1u);
    EXPECT_EQ(read_text(path),
              "{\n  \"models\": {\n    \"M\": {\n      \"operations\": []\n    }\n  }\n}");
}

TEST(WorkbookStore, SaveKeepsTheFilePermissions) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, R"({"models": {}})");
    namespace fs = std::filesystem;
    // Mode 0600 differs from the 0644 that new files commonly get, so a save that puts a new file
    // in place without carrying the mode over is noticed.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WorkbookStore(path).save_model("M", boost::json::object{}).ok());
    // The mask limits the comparison to the read, write and execute bits of owner, group and
    // others.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Workbook, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    namespace fs = std::filesystem;
    using P = fs::perms;
    // The refused flag drives all the checks in the loop. The 0644 case is the counterpart that
    // must go through, so a check that refused every file would fail too.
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
        // Both ways out are checked: returning normally is right only for a writable file, and a
        // FileError only for a read-only one.
        try {
            zal::save_json_file(path, zal::empty_workbook());
            EXPECT_FALSE(c.refused);
        } catch (const zal::FileError& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(std::string(e.what()),
                      "The file '" + path + "' is read-only; it was left unchanged.");
        }
        // The empty workbook differs from the old text, so the file must equal the old text
        // exactly when the write was refused.
        EXPECT_EQ(read_text(path) == before, c.refused);
        EXPECT_EQ(fs::status(path).permissions() & P::all, c.mode);
        // Neither a refusal nor a successful write may leave a second file behind.
        EXPECT_EQ(entries_in(dir.path()), 1u);
    }

    // The store's commands go through the same check; a missing file is simply written.
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, before);
    fs::permissions(path, P::owner_read);
    WorkbookStore cat(path);
    // The store does not let the FileError through: it returns a write_failed result with the same
    // message, and the new model must not stay in its memory.
    const zal::StoreResult refused = cat.save_model("New", boost::json::object{});
    EXPECT_EQ(refused.kind(), zal::StoreErrorKind::write_failed);
    EXPECT_EQ(refused.text(), "The file '" + path + "' is read-only; it was left unchanged.");
    EXPECT_FALSE(cat.contains("New"));
    EXPECT_EQ(read_text(path), before);
    EXPECT_NO_THROW(zal::save_json_file(dir.file("new.zal"), zal::empty_workbook()));
}

TEST(WorkbookStore, UnreadableFileIsNeverOverwritten) {
    // Besides text that does not parse, these are valid JSON of the wrong shape: a list at the
    // top, an object without "models", and "models" that is a list. All of them count as
    // unreadable, because saving over them would lose what they hold.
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
        WorkbookStore cat(path);
        EXPECT_FALSE(cat.readable()) << content;
        EXPECT_TRUE(cat.names().empty());
        const zal::StoreResult r = cat.save_model("X", boost::json::object{});
        ASSERT_FALSE(r.ok()) << "save went through for " << content;
        EXPECT_EQ(r.kind(), zal::StoreErrorKind::unreadable);
        // The message has to name the file, so that a user can tell which one was refused.
        EXPECT_NE(r.text().find(path), std::string::npos) << r.text();
        EXPECT_EQ(read_text(path), content);
    }
}

TEST(WorkbookStore, EmptyFileMayBeReplaced) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    // A file without any text holds nothing that a save could lose, so unlike the contents in the
    // test above it counts as readable and may be written.
    write_text(path, "");
    WorkbookStore cat(path);
    EXPECT_TRUE(cat.readable());
    ASSERT_TRUE(cat.save_model("X", boost::json::object{}).ok());
    EXPECT_EQ(WorkbookStore(path).names(), std::vector<std::string>{"X"});
}

TEST(Workbook, AFolderIsAnUnreadableFile) {
    TempDir dir;
    const auto folder = dir.file("book.zal");
    std::filesystem::create_directories(folder);
    // Reading a folder reports its failure through status and error and does not throw, so a store
    // built on the folder simply becomes unreadable.
    const auto r = zal::read_json_file(folder);
    EXPECT_EQ(r.status, zal::ReadStatus::unreadable);
    EXPECT_NE(r.error.find("cannot be read"), std::string::npos) << r.error;
    EXPECT_FALSE(WorkbookStore(folder).readable());
}

TEST(Workbook, SafeReaderAndTolerantReader) {
    TempDir dir;
    write_text(dir.file("arr.zal"), "[1]");
    write_text(dir.file("obj.zal"), R"({"x": 1})");
    write_text(dir.file("bad.zal"), "{");
    // A list, broken text and a missing file all come back as an empty object, so a caller of this
    // reader cannot tell them apart.
    EXPECT_TRUE(zal::_safe_load_json(dir.file("arr.zal")).empty());
    EXPECT_TRUE(zal::_safe_load_json(dir.file("bad.zal")).empty());
    EXPECT_TRUE(zal::_safe_load_json(dir.file("none.zal")).empty());
    EXPECT_EQ(zal::_safe_load_json(dir.file("obj.zal")).at("x"), 1);
    // The file is valid JSON but has no "models", so the tolerant reader gives an empty workbook
    // and drops "x".
    EXPECT_EQ(boost::json::value(zal::load_workbook_tolerant(dir.file("obj.zal"))),
              boost::json::value(zal::empty_workbook()));
    // Reading the missing file earlier in this test must not have created it.
    EXPECT_FALSE(zal::file_exists(dir.file("none.zal")));
    // The folder "new" does not exist yet; the function has to create it as well.
    zal::_write_empty_db(dir.file("new/empty.zal"));
    EXPECT_EQ(read_text(dir.file("new/empty.zal")), "{\n  \"models\": {}\n}");
}

} // namespace

namespace {

using zal::StoreErrorKind;

// Every change, refused by a read-only file: the file and the copy in memory stay as they were,
// order of the models included.
TEST(WorkbookStore, AFailedWriteLeavesTheFileAndTheCopyAsTheyWere) {
    namespace fs = std::filesystem;
    const std::string before =
        R"({"models":{"A":{"operations":[{"op_num":10}]},"B":{"k":1},"C":{}},"keep":2})";
    const struct {
        const char* name;
        std::function<zal::StoreResult(WorkbookStore&)> change;
    } cases[] = {
        {"add",
         [](WorkbookStore& s) {
             return s.add_model(" N ", boost::json::object{});
         }},
        {"copy",
         [](WorkbookStore& s) {
             return s.copy_model("B", "B2");
         }},
        {"rename",
         [](WorkbookStore& s) {
             return s.rename_model("A", "Z");
         }},
        {"rename to itself",
         [](WorkbookStore& s) {
             return s.rename_model("A", "A");
         }},
        {"delete first",
         [](WorkbookStore& s) {
             return s.delete_model("A");
         }},
        {"delete middle",
         [](WorkbookStore& s) {
             return s.delete_model("B");
         }},
        {"save existing",
         [](WorkbookStore& s) {
             return s.save_model("B", boost::json::object{{"x", 1}});
         }},
        {"save new",
         [](WorkbookStore& s) {
             return s.save_model("Q", boost::json::object{});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.file("w.zal");
        write_text(path, before);
        WorkbookStore store(path);
        // This has to be a copy and not a reference, or it would change along with the store and
        // the comparison below would prove nothing.
        const boost::json::object held = store.data();
        // The file is locked only after the store has read it, so the change itself is valid and
        // fails at the write. Owner read stays on because the text is read back below.
        fs::permissions(path, fs::perms::owner_read);
        const zal::StoreResult r = c.change(store);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.kind(), StoreErrorKind::write_failed);
        EXPECT_EQ(read_text(path), before);
        // Boost.JSON compares objects without regard to member order, so this check alone would
        // miss a model put back in the wrong place. The file_order check after it covers that.
        EXPECT_EQ(boost::json::value(store.data()), boost::json::value(held));
        EXPECT_EQ(file_order(store), (std::vector<std::string>{"A", "B", "C"}));
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST(WorkbookStore, NewNamesAreTrimmedNotEmptyAndUnique) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, R"({"models":{"A":{"line_name":"A","operations":[],"extra":[1]}}})");
    WorkbookStore store(path);
    // The cases share one store and run in order: "case differs" adds the model "a", and that is
    // why "check taken" later finds the name in use. An empty refused means that the change must
    // succeed.
    const struct {
        const char* name;
        std::function<zal::StoreResult(WorkbookStore&)> change;
        std::optional<StoreErrorKind> refused;
    } cases[] = {
        {"add blank", [](WorkbookStore& s) { return s.add_model("  ", {}); },
         StoreErrorKind::empty_name},
        {"add taken", [](WorkbookStore& s) { return s.add_model(" A ", {}); },
         StoreErrorKind::name_taken},
        {"copy missing", [](WorkbookStore& s) { return s.copy_model("X", "Y"); },
         StoreErrorKind::not_found},
        {"copy to taken", [](WorkbookStore& s) { return s.copy_model("A", "A"); },
         StoreErrorKind::name_taken},
        {"case differs", [](WorkbookStore& s) { return s.copy_model("A", " a "); }, std::nullopt},
        {"check free", [](WorkbookStore& s) { return s.check_new_name("b"); }, std::nullopt},
        {"check taken", [](WorkbookStore& s) { return s.check_new_name("a"); },
         StoreErrorKind::name_taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zal::StoreResult r = c.change(store);
        EXPECT_EQ(r.ok(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(r.kind(), *c.refused);
        }
    }
    // The copy carries the whole record over, with its own line name.
    EXPECT_EQ(WorkbookStore(path).get("a")->as_object(),
              boost::json::parse(R"({"line_name":"a","operations":[],"extra":[1]})").as_object());
    // "b" is absent although its check succeeded: check_new_name only answers and adds nothing.
    EXPECT_EQ(file_order(store), (std::vector<std::string>{"A", "a"}));
}

TEST(WorkbookStore, RecordsKeepTheirMemberOrder) {
    // The text is compared, since comparing the objects would ignore the member order tested here.
    // The database record starts with "line_name"; the model tab's record has none.
    EXPECT_EQ(zal::write_json(zal::database_record("L", boost::json::array{1}), "\n"),
              "{\n  \"line_name\": \"L\",\n  \"operations\": [\n    1\n  ]\n}");
    EXPECT_EQ(zal::write_json(zal::model_tab_record(boost::json::array{}), "\n"),
              "{\n  \"operations\": []\n}");
}

TEST(WorkbookStore, TolerantReadingCreatesNothingAndSaveAsCopiesTheBacking) {
    TempDir dir;
    // With create_missing, building this store would write an empty workbook; the tolerant reading
    // starts empty and leaves the disk alone.
    WorkbookStore tolerant(dir.file("none.zal"), zal::StoreReading::tolerant);
    EXPECT_TRUE(tolerant.names().empty());
    EXPECT_FALSE(zal::file_exists(dir.file("none.zal")));

    write_text(dir.file("odd.zal"), "[1]");
    // The source is valid JSON but no workbook, so the copy is an empty workbook and not the list.
    ASSERT_TRUE(zal::save_workbook_copy(dir.file("odd.zal"), dir.file("out.zal")).ok());
    EXPECT_EQ(read_text(dir.file("out.zal")), "{\n  \"models\": {}\n}");
    write_text(dir.file("b.zal"), R"({"models":{"M":{}},"x":1})");
    // The target exists from the step before and is overwritten. Members besides "models" come
    // along in their order.
    ASSERT_TRUE(zal::save_workbook_copy(dir.file("b.zal"), dir.file("out.zal")).ok());
    EXPECT_EQ(read_text(dir.file("out.zal")),
              "{\n  \"models\": {\n    \"M\": {}\n  },\n  \"x\": 1\n}");
}

// The "line_dynamics" member of a file as compact JSON, or "absent".
std::string dynamics_of_file(const std::string& path) {
    const auto v = boost::json::parse(read_text(path));
    const auto* d = v.as_object().if_contains("line_dynamics");
    // The text keeps the order of the entries, so comparing it also tests their places. Boost.JSON
    // writes doubles in scientific form: 0.5 in the file comes out as 5E-1, while the integer 1
    // stays 1.
    return d ? boost::json::serialize(*d) : "absent";
}

TEST(WorkbookStore, ModelDynamicsEntriesFollowTheirModel) {
    const std::string book = R"({"models":{"A":{"operations":[]},"B":{"operations":[]}},)"
                             R"("line_dynamics":{"A":{"cv":0.5},"B":{"cv":1}},"other":1})";
    // The entries have to move as their models do: a save keeps its place, while a rename puts the
    // entry last under the trimmed name, so A, B becomes B, Z.
    const struct {
        const char* name;
        std::function<zal::StoreResult(WorkbookStore&)> change;
        const char* dynamics;
    } cases[] = {
        {"save in place",
         [](WorkbookStore& s) {
             return s.save_line_dynamics("A", boost::json::object{{"cv", 2}});
         },
         R"({"A":{"cv":2},"B":{"cv":1}})"},
        {"rename carries it to the end",
         [](WorkbookStore& s) { return s.rename_model("A", " Z "); },
         R"({"B":{"cv":1},"Z":{"cv":5E-1}})"},
        {"copy copies it", [](WorkbookStore& s) { return s.copy_model("B", "C"); },
         R"({"A":{"cv":5E-1},"B":{"cv":1},"C":{"cv":1}})"},
        {"delete removes it", [](WorkbookStore& s) { return s.delete_model("A"); },
         R"({"B":{"cv":1}})"},
        {"a model's own save keeps it",
         [](WorkbookStore& s) {
             return s.save_model("A", zal::model_tab_record(boost::json::array{}));
         },
         R"({"A":{"cv":5E-1},"B":{"cv":1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.file("w.zal");
        write_text(path, book);
        WorkbookStore store(path);
        ASSERT_TRUE(c.change(store).ok());
        EXPECT_EQ(dynamics_of_file(path), c.dynamics);
        // A member that has nothing to do with models or their dynamics must survive each of these
        // changes.
        EXPECT_EQ(boost::json::parse(read_text(path)).at("other"), 1);
    }
}

TEST(WorkbookStore, DynamicsOfAModelThatIsNotThereAreRefusedAndOldEntriesAreDropped) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    // "N" has parameters left from a model removed by hand.
    write_text(path, R"({"models":{"A":{}},"line_dynamics":{"N":{"cv":3}}})");
    const std::string before = read_text(path);
    WorkbookStore store(path);
    const auto refused = store.save_line_dynamics("nope", boost::json::object{});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.kind(), zal::StoreErrorKind::not_found);
    EXPECT_EQ(read_text(path), before);
    // A new model under that name, or a copy of one without parameters, starts with none.
    ASSERT_TRUE(store.add_model("N", boost::json::object{}).ok());
    // Left alone, the old cv of 3 would now apply to the new "N". The entry goes, while the
    // emptied "line_dynamics" member itself stays.
    EXPECT_EQ(dynamics_of_file(path), "{}");
    ASSERT_TRUE(store.delete_model("N").ok());

    write_text(path, R"({"models":{"A":{}},"line_dynamics":{"N":{"cv":3}}})");
    // Without this load the store would still hold the state after the delete, where "N" has no
    // old entry, and the copy below would have nothing to drop.
    store.load();
    ASSERT_TRUE(store.copy_model("A", "N").ok());
    EXPECT_EQ(dynamics_of_file(path), "{}");

    // A workbook without the key gets it at the end with the first save.
    write_text(path, R"({"models":{"A":{}},"x":true})");
    store.load();
    ASSERT_TRUE(store.save_line_dynamics("A", boost::json::object{{"cv", 1}}).ok());
    EXPECT_EQ(read_text(path), "{\n  \"models\": {\n    \"A\": {}\n  },\n  \"x\": true,\n"
                               "  \"line_dynamics\": {\n    \"A\": {\n      \"cv\": 1\n    }\n"
                               "  }\n}");
    // A null pointer means that the model has no entry, so this stops the test before the next
    // line dereferences it.
    ASSERT_NE(store.line_dynamics_of("A"), nullptr);
    EXPECT_EQ(*store.line_dynamics_of("A"), (boost::json::object{{"cv", 1}}));
    // Save As keeps it as every other member.
    ASSERT_TRUE(zal::save_workbook_copy(path, dir.file("copy.zal")).ok());
    EXPECT_EQ(read_text(dir.file("copy.zal")), read_text(path));
}

TEST(WorkbookStore, AFailedDynamicsChangeLeavesTheFileAndTheCopyAsTheyWere) {
    namespace fs = std::filesystem;
    // "N" has dynamics but no model. The two cases "over an old entry" drop that entry as part of
    // the change, so a failed write has to bring it back.
    const std::string before = R"({"models":{"A":{},"B":{}},"line_dynamics":{"A":{"cv":1},)"
                               R"("N":{"cv":2}},"keep":2})";
    const struct {
        const char* name;
        std::function<zal::StoreResult(WorkbookStore&)> change;
    } cases[] = {
        {"save",
         [](WorkbookStore& s) {
             return s.save_line_dynamics("B", boost::json::object{});
         }},
        {"rename",
         [](WorkbookStore& s) {
             return s.rename_model("A", "Z");
         }},
        {"copy",
         [](WorkbookStore& s) {
             return s.copy_model("A", "C");
         }},
        {"copy over an old entry",
         [](WorkbookStore& s) {
             return s.copy_model("B", "N");
         }},
        {"add over an old entry",
         [](WorkbookStore& s) {
             return s.add_model("N", boost::json::object{});
         }},
        {"delete",
         [](WorkbookStore& s) {
             return s.delete_model("A");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.file("w.zal");
        write_text(path, before);
        WorkbookStore store(path);
        const boost::json::object held = store.data();
        fs::permissions(path, fs::perms::owner_read);
        const zal::StoreResult r = c.change(store);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.kind(), zal::StoreErrorKind::write_failed);
        EXPECT_EQ(read_text(path), before);
        // Compared as text, because comparing the objects would ignore order, and a restored entry
        // must return to its old place inside "line_dynamics" too.
        EXPECT_EQ(zal::write_json(store.data()), zal::write_json(held));
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// A window reads its file once and hands that reading to both tabs' stores: a store made from
// a reading holds what was read, not what the file holds later, and treats a reading that is
// no workbook as it treats such a file.
TEST(WorkbookStore, AStoreTakesAReadingInsteadOfReadingTheFile) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, R"({"models":{"A":{"operations":[{"op_num":10}]}}})");
    zal::WorkbookRead read = zal::read_json_file(path);
    // The file changes between the reading and the store, so the names tell which of the two the
    // store used: "A" from the reading, "B" from the file.
    write_text(path, R"({"models":{"B":{}}})");

    WorkbookStore from_read(path, zal::StoreReading::create_missing, std::move(read));
    EXPECT_EQ(from_read.names(), std::vector<std::string>{"A"});
    EXPECT_TRUE(from_read.readable());
    // The next load reads the file as it is now.
    from_read.load();
    EXPECT_EQ(from_read.names(), std::vector<std::string>{"B"});

    struct Case {
        const char* text;
        zal::StoreReading reading;
        bool readable;
    };
    // Text of nothing but white space counts as an empty file and stays readable. "[1, 2]" appears
    // twice because the mode decides: unreadable with create_missing, an empty readable workbook
    // with tolerant.
    for (const Case& c : {Case{"[1, 2]", zal::StoreReading::create_missing, false},
                          Case{"not json", zal::StoreReading::create_missing, false},
                          Case{"  \n", zal::StoreReading::create_missing, true},
                          Case{"[1, 2]", zal::StoreReading::tolerant, true}}) {
        SCOPED_TRACE(c.text);
        write_text(path, c.text);
        WorkbookStore store(path, c.reading, zal::read_json_file(path));
        EXPECT_TRUE(store.names().empty());
        EXPECT_EQ(store.readable(), c.readable);
        // Building a store from a reading writes nothing, even where the store is readable and
        // starts out empty.
        EXPECT_EQ(read_text(path), c.text);
    }
}

TEST(Workbook, ACopyOfAReadingIsDeepAndComplete) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, R"({"models":{"A":{"operations":[{"op_num":10,"op_name":"Weld"}]}}})");
    const zal::WorkbookRead read = zal::read_json_file(path);
    zal::WorkbookRead copy = zal::copy_of(read);
    EXPECT_EQ(copy.status, zal::ReadStatus::ok);
    // The length in bytes of the JSON text written above, so a change to that text needs a new
    // number here.
    EXPECT_EQ(copy.text_size, 64U);
    EXPECT_EQ(copy.content, read.content);
    // The change is made at the deepest level, inside an operation. If the copy shared any nested
    // part with its source, "Paint" would show up there as well.
    copy.content.at("models").at("A").at("operations").at(0).as_object()["op_name"] = "Paint";
    EXPECT_EQ(read.content.at("models").at("A").at("operations").at(0).at("op_name"), "Weld");

    // A reading that failed is copied too: status and error text carry over, and the content stays
    // null.
    const zal::WorkbookRead missing = zal::read_json_file(dir.file("none.zal"));
    const zal::WorkbookRead missing_copy = zal::copy_of(missing);
    EXPECT_EQ(missing_copy.status, zal::ReadStatus::missing);
    EXPECT_EQ(missing_copy.error, missing.error);
    EXPECT_TRUE(missing_copy.content.is_null());
}

} // namespace
