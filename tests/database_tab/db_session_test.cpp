/*
 * Checks the session that runs model commands against a workbook file. Each test writes the same
 * small book into its own temporary directory and opens a DbSession on it. A command returns an
 * empty optional when it is done and a Message when it is refused or the write fails, so
 * EXPECT_FALSE on a command means success. Between them, the tests compare the file's text, the
 * names in the store, and the session's current model with its baseline operations.
 */
#include "database_tab/db_session.h"

#include "support/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using zal::db::DbSession;
using zal::db::Message;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

// Model A has one operation; B has no operations list at all. The text is compared whole after
// refused commands, so even a rewrite with the same content but other formatting would show.
constexpr char BOOK[] =
    R"({"models":{"A":{"line_name":"A","operations":[{"op_num":10,"op_name":"Cut",)"
    R"("cycle_time_sec":"30.00","uptime_pct":0.9}]},"B":{"extra":1}}})";

TEST(DbSession, EachCommandWordsItsRefusal) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, BOOK);
    DbSession session(path);
    const boost::json::object record{{"line_name", "A"}, {"operations", boost::json::array{}}};
    // The cases share one session and run in order, so a command that went through by mistake
    // could alter the book for later ones. " B " counts as taken because it is trimmed to "B", and
    // " " trims to nothing and is refused as empty.
    const struct {
        const char* name;
        std::function<std::optional<Message>(DbSession&)> command;
        Message expected;
    } cases[] = {
        {"add taken",
         [&](DbSession& s) { return s.add_model("A", record); },
         {Message::Kind::error, "Error", "A model with that name already exist."}},
        {"copy missing",
         [](DbSession& s) { return s.copy_model("X", "Y"); },
         {Message::Kind::error, "Copy Model", "The model 'X' does not exist in the database."}},
        {"copy taken",
         [](DbSession& s) { return s.copy_model("A", " B "); },
         {Message::Kind::error, "Copy Model", "A model with that name already exists."}},
        {"rename taken",
         [](DbSession& s) { return s.rename_model("A", "B"); },
         {Message::Kind::error, "Rename Model",
          "Could not be renamed.\nDetails: Ya existe un modelo con ese nombre"}},
        {"rename blank",
         [](DbSession& s) { return s.rename_model("A", " "); },
         {Message::Kind::error, "Rename Model",
          "Could not be renamed.\nDetails: El nuevo nombre no puede estar vacío"}},
        {"rename gone",
         [](DbSession& s) { return s.rename_model("X", "Y"); },
         {Message::Kind::error, "Rename Model",
          "Could not be renamed.\nDetails: Model 'X' not found"}},
        {"delete gone",
         [](DbSession& s) { return s.delete_model("X"); },
         {Message::Kind::info, "Notice", "That model does not exist in the database."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto told = c.command(session);
        // Stops before the dereference below, which is undefined on an empty optional.
        ASSERT_TRUE(told);
        EXPECT_EQ(*told, c.expected);
    }
    EXPECT_EQ(read_text(path), BOOK);
}

TEST(DbSession, DoneCommandsMoveTheCurrentModelAndTheBaseline) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, BOOK);
    DbSession session(path);
    // The copy is stored under the trimmed name and becomes the current model, with A's operations
    // as its baseline.
    EXPECT_FALSE(session.copy_model("A", " A2 "));
    EXPECT_EQ(session.current_model(), "A2");
    EXPECT_EQ(session.baseline_model(), "A2");
    EXPECT_EQ(session.baseline_ops(), *session.store().operations_of("A"));
    EXPECT_FALSE(session.rename_model("A2", "A3"));
    EXPECT_EQ(session.current_model(), "A3");
    EXPECT_FALSE(session.delete_model("A3"));
    // Deleting the current model leaves none selected, so no baseline may remain either.
    EXPECT_FALSE(session.current_model());
    EXPECT_FALSE(session.baseline_ops());
    EXPECT_EQ(session.store().names(), (std::vector<std::string>{"A", "B"}));
}

TEST(DbSession, AFailedWriteIsToldAndChangesNothing) {
    namespace fs = std::filesystem;
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, BOOK);
    DbSession session(path);
    // Makes A current first, so the failed commands have a selection that they must leave alone.
    session.select_stored("A", *session.stored_operations("A"));
    fs::permissions(path, fs::perms::owner_read);
    const std::string reason = "The file '" + path + "' is read-only; it was left unchanged.";
    const auto copy = session.copy_model("A", "C");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text, "Could not copy the model.\nDetails: " + reason);
    const auto removed = session.delete_model("A");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->text, "Could not delete the model.\nDetails: " + reason);
    const auto renamed = session.rename_model("A", "Z");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->text, "Could not be renamed.\nDetails: " + reason);
    EXPECT_EQ(session.current_model(), "A");
    EXPECT_EQ(session.store().names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(read_text(path), BOOK);
    // Write permission goes back on before dir is destroyed, since some platforms refuse to delete
    // a read-only file.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DbSession, PendingEditsAreJudgedRowByRowAgainstTheStoredModel) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, BOOK);
    const DbSession session(path);
    zal::db::SheetRows rows = zal::db::_model_dict_to_sheet(*session.store().get("A"));
    zal::db::normalize_rows(rows);
    // The second argument ties rows to stored operations: 0 for the row that came from operation
    // 0, std::nullopt for an added row with none behind it.
    EXPECT_FALSE(session.has_pending_edits(rows, {0}, "A"));
    // A blank row added at the end stores nothing: still no edit.
    rows.push_back(zal::db::SheetRow(zal::db::COLUMN_COUNT, boost::json::string()));
    EXPECT_FALSE(session.has_pending_edits(rows, {0, std::nullopt}, "A"));
    // Column 5 is the cycle time: "31.00" now stands against the stored "30.00".
    rows[0][5] = boost::json::string("31.00");
    EXPECT_TRUE(session.has_pending_edits(rows, {0, std::nullopt}, "A"));
    // A model that is not stored has edits as soon as the sheet stores something.
    EXPECT_TRUE(session.has_pending_edits(rows, {}, "Gone"));
}

} // namespace
