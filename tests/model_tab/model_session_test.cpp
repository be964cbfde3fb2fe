#include "database_tab/db_session.h"
#include "engine/json_writer.h"
#include "engine/workbook.h"
#include "model_tab/logic/model_session.h"
#include "model_tab/logic/sheet_format.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using zal::ModelSession;
using zal::reports::Message;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

std::string book_with_line_a() {
    boost::json::object book;
    book["models"] = boost::json::object{{"Line A", zal::test::worked_example_model()}};
    return zal::write_json(book, "\n");
}

// The MODEL sheet right after showing `name`, as ProcessSheet loads it.
struct ModelSheet {
    QList<QStringList> rows;
    QList<zal::RowOrigin> origins;
};

ModelSheet shown(const ModelSession& session) {
    ModelSheet sheet;
    for (const auto& op : *session.store().operations_of(session.current_model()->toStdString())) {
        zal::RowOrigin origin;
        sheet.rows.append(zal::row_from_record(op, &origin));
        origin.stored = static_cast<std::size_t>(sheet.origins.size());
        sheet.origins.append(origin);
    }
    return sheet;
}

double cycle_time(const std::string& path, std::size_t op) {
    const boost::json::value book = boost::json::parse(read_text(path));
    const auto& v = book.at("models").at("Line A").at("operations").at(op).at("cycle_time_sec");
    return v.is_string() ? std::stod(std::string(v.get_string())) : v.to_number<double>();
}

TEST(ModelSession, PendingEditsFollowTheSheetAndItsRows) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, book_with_line_a());
    ModelSession session(path);
    EXPECT_FALSE(session.has_pending_edits({}, {})); // no model shown
    ASSERT_TRUE(session.select(QStringLiteral("Line A")));
    ModelSheet sheet = shown(session);
    EXPECT_FALSE(session.has_pending_edits(sheet.rows, sheet.origins));
    // Rows shown out of Num order are stored sorted: no edit.
    std::swap(sheet.rows[0], sheet.rows[2]);
    std::swap(sheet.origins[0], sheet.origins[2]);
    EXPECT_FALSE(session.has_pending_edits(sheet.rows, sheet.origins));
    sheet.rows[1][zal::COL_CYCLE_TIME] = QStringLiteral("21.00");
    EXPECT_TRUE(session.has_pending_edits(sheet.rows, sheet.origins));
}

TEST(ModelSession, CommandsWordTheirRefusalsAndLeaveTheFileAlone) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, book_with_line_a());
    ModelSession session(path);
    ASSERT_TRUE(session.select(QStringLiteral("Line A")));
    const boost::json::array ops = *session.store().operations_of("Line A");
    const std::string before = read_text(path);
    const struct {
        const char* name;
        std::optional<Message> told;
        Message expected;
    } cases[] = {
        {"no operations",
         session.save_current({}),
         {Message::Kind::error, "Error", "There are no valid operations to save."}},
        {"blank name",
         session.save_as(QStringLiteral("   "), ops),
         {Message::Kind::error, "Error", "The model name cannot be empty."}},
        {"taken name",
         session.save_as(QStringLiteral(" Line A "), ops),
         {Message::Kind::error, "Error", "A model with the name 'Line A' already exists."}},
        {"gone model",
         session.delete_model(QStringLiteral("Line B")),
         {Message::Kind::info, "Notice", "That model does not exist in the database."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.told);
        EXPECT_EQ(*c.told, c.expected);
    }
    EXPECT_EQ(read_text(path), before);

    // A read-only file: the write fails, the copy stays as the file is.
    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_read);
    const auto failed = session.delete_model(QStringLiteral("Line A"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text, "Could not delete the model.\nDetails: The file '" + path +
                                "' is read-only; it was left unchanged.");
    EXPECT_TRUE(session.store().contains("Line A"));
    EXPECT_EQ(session.current_model(), QStringLiteral("Line A"));
    const auto not_saved = session.save_as(QStringLiteral("Copy"), ops);
    ASSERT_TRUE(not_saved);
    EXPECT_EQ(not_saved->text.rfind("Could not save the new model.\nDetails: ", 0), 0u);
    EXPECT_FALSE(session.store().contains("Copy"));
    EXPECT_EQ(read_text(path), before);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// The DATABASE tab edits row 2 and the MODEL tab row 1 of one model: taken together, the file
// holds both edits whichever tab is in front.
TEST(ModelSession, TheEditsOfBothTabsOfOneModelAreStoredTogether) {
    constexpr std::size_t db_cycle_time = 5;
    for (const bool model_in_front : {true, false}) {
        SCOPED_TRACE(model_in_front ? "MODEL in front" : "DATABASE in front");
        TempDir dir;
        const auto path = dir.file("w.zal");
        write_text(path, book_with_line_a());
        ModelSession model(path);
        ASSERT_TRUE(model.select(QStringLiteral("Line A")));
        zal::db::DbSession db(path);

        ModelSheet model_sheet = shown(model);
        model_sheet.rows[0][zal::COL_CYCLE_TIME] = QStringLiteral("35.00");
        zal::db::SheetRows db_rows = zal::db::_model_dict_to_sheet(*db.store().get("Line A"));
        zal::db::normalize_rows(db_rows);
        db_rows[1][db_cycle_time] = boost::json::string("25.00");
        const zal::db::RowOrigins db_origins{0, 1, 2};

        const zal::ModelEdit from_model =
            model.edit_of_current(model_sheet.rows, model_sheet.origins);
        const zal::ModelEdit from_db = db.edit_of(db_rows, db_origins, "Line A");
        ASSERT_TRUE(zal::has_pending_edits(from_model));
        ASSERT_TRUE(zal::has_pending_edits(from_db));
        const zal::MergedEdits merged = model_in_front
                                            ? zal::merge_model_edits(from_model, from_db, true)
                                            : zal::merge_model_edits(from_db, from_model, false);
        EXPECT_TRUE(merged.clashes.empty());
        if (model_in_front) {
            EXPECT_FALSE(model.save_current(merged.operations));
        } else {
            ASSERT_TRUE(
                db.save_model("Line A", zal::database_record("Line A", merged.operations)).ok());
        }
        EXPECT_EQ(cycle_time(path, 0), 35.0);
        EXPECT_EQ(cycle_time(path, 1), 25.0);
        EXPECT_EQ(cycle_time(path, 2), 8.0);
    }
}

// The baseline Return to Baseline loads is the model as it was selected, also after the tab
// stored other operations or read a file that another program changed.
TEST(ModelSession, TheBaselineStaysTheModelAsSelected) {
    TempDir dir;
    const auto path = dir.file("book.zal");
    write_text(path, R"({"models":{"A":{"operations":[{"op_num":10,"cycle_time_sec":45}]}}})");
    ModelSession session(path);
    ASSERT_TRUE(session.select(QStringLiteral("A")));
    const boost::json::array original{boost::json::object{{"op_num", 10}, {"cycle_time_sec", 45}}};
    ASSERT_NE(session.baseline_ops(), nullptr);
    EXPECT_EQ(*session.baseline_ops(), original);

    boost::json::array faster{boost::json::object{{"op_num", 10}, {"cycle_time_sec", 30}}};
    EXPECT_FALSE(session.save_current(faster));
    ASSERT_NE(session.baseline_ops(), nullptr);
    EXPECT_EQ(*session.baseline_ops(), original);

    write_text(path, R"({"models":{"A":{"operations":[]}}})");
    session.load();
    ASSERT_NE(session.baseline_ops(), nullptr);
    EXPECT_EQ(*session.baseline_ops(), original);

    // Selecting again takes the model as it is now; a model without operations has none.
    ASSERT_TRUE(session.select(QStringLiteral("A")));
    ASSERT_NE(session.baseline_ops(), nullptr);
    EXPECT_TRUE(session.baseline_ops()->empty());
    write_text(path, R"({"models":{"A":{}}})");
    session.load();
    ASSERT_TRUE(session.select(QStringLiteral("A")));
    EXPECT_EQ(session.baseline_ops(), nullptr);

    // Deleting the model clears the baseline with it.
    write_text(path, R"({"models":{"A":{"operations":[{"op_num":10}]}}})");
    session.load();
    ASSERT_TRUE(session.select(QStringLiteral("A")));
    EXPECT_FALSE(session.delete_model(QStringLiteral("A")));
    EXPECT_EQ(session.baseline_ops(), nullptr);
}

} // namespace
