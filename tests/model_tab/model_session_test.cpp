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

namespace {

// The MODEL sheet after Return to Baseline, as the tab loads it.
ModelSheet baseline_shown(const ModelSession& session) {
    ModelSheet sheet;
    const auto stored_at = session.baseline_origins();
    const auto& baseline = *session.baseline_ops();
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        zal::RowOrigin origin;
        sheet.rows.append(zal::row_from_record(baseline[i], &origin));
        origin.stored = i < stored_at.size() ? stored_at[i] : std::nullopt;
        sheet.origins.append(origin);
    }
    return sheet;
}

const boost::json::object& stored_op(const std::string& path, long long num) {
    static boost::json::value book;
    book = boost::json::parse(read_text(path));
    for (const auto& op : book.at("models").at("Line A").at("operations").as_array()) {
        if (op.at("op_num").to_number<long long>() == num) {
            return op.as_object();
        }
    }
    throw std::runtime_error("no operation " + std::to_string(num));
}

double number_at(const boost::json::object& op, const char* key) {
    const auto& v = op.at(key);
    return v.is_string() ? std::stod(std::string(v.get_string())) : v.to_number<double>();
}

// The MODEL tab saves Cut renumbered from 10 to 40 (so it is stored last), then returns to the
// baseline; meanwhile the DATABASE tab edits Weld's cycle time. The baseline's rows must stand
// for the operations as they are stored now, or the two edits are taken together against the
// wrong operations: Weld's new cycle time would be lost and reported as a clash.
TEST(ModelSession, ReturnToBaselineAfterASaveKeepsEachRowOnItsOperation) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, book_with_line_a());
    ModelSession model(path);
    ASSERT_TRUE(model.select(QStringLiteral("Line A")));
    ModelSheet sheet = shown(model);
    sheet.rows[0][zal::COL_NUM] = QStringLiteral("40");
    const zal::ModelEdit renumbered = model.edit_of_current(sheet.rows, sheet.origins);
    ASSERT_FALSE(model.save_current(renumbered.operations, &renumbered.origins));
    EXPECT_EQ(model.baseline_origins(), (std::vector<std::optional<std::size_t>>{2, 0, 1}));

    zal::db::DbSession db(path);
    zal::db::SheetRows db_rows = zal::db::_model_dict_to_sheet(*db.store().get("Line A"));
    zal::db::normalize_rows(db_rows);
    ASSERT_EQ(db_rows[0][1], boost::json::string("Weld"));
    db_rows[0][5] = boost::json::string("25.00");
    const zal::ModelEdit from_db = db.edit_of(db_rows, {0, 1, 2}, "Line A");

    const ModelSheet back = baseline_shown(model);
    const zal::ModelEdit from_model = model.edit_of_current(back.rows, back.origins);
    for (const bool model_in_front : {true, false}) {
        SCOPED_TRACE(model_in_front ? "MODEL in front" : "DATABASE in front");
        const zal::MergedEdits merged = model_in_front
                                            ? zal::merge_model_edits(from_model, from_db, true)
                                            : zal::merge_model_edits(from_db, from_model, false);
        EXPECT_EQ(zal::describe_clashes(merged.clashes), "");
        if (model_in_front) {
            ASSERT_FALSE(model.save_current(merged.operations));
        } else {
            ASSERT_TRUE(
                db.save_model("Line A", zal::database_record("Line A", merged.operations)).ok());
            model.load();
        }
        EXPECT_EQ(stored_op(path, 10).at("op_name"), "Cut");
        EXPECT_EQ(number_at(stored_op(path, 10), "cycle_time_sec"), 30.0);
        EXPECT_EQ(number_at(stored_op(path, 20), "cycle_time_sec"), 25.0);
        EXPECT_EQ(stored_op(path, 30).at("op_name"), "Pack");
        EXPECT_EQ(number_at(stored_op(path, 30), "cycle_time_sec"), 8.0);
        // Back as the first save left it, for the other order.
        ASSERT_FALSE(model.save_current(renumbered.operations, &renumbered.origins));
    }
}

// A stored model changed by another writer: the baseline's operations are found by Num.
TEST(ModelSession, BaselineRowsFindTheirOperationsByNumAfterAnotherWriter) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, book_with_line_a());
    ModelSession model(path);
    ASSERT_TRUE(model.select(QStringLiteral("Line A")));
    auto book = boost::json::parse(read_text(path));
    auto& ops = book.at("models").at("Line A").at("operations").as_array();
    ops.erase(ops.begin()); // Cut goes
    std::swap(ops[0], ops[1]);
    write_text(path, zal::write_json(book.as_object(), "\n"));
    model.load();
    EXPECT_EQ(model.baseline_origins(),
              (std::vector<std::optional<std::size_t>>{std::nullopt, 1, 0}));
}

} // namespace

namespace {

// The DATABASE tab's side of the same fault: its baseline is Line A as it showed it, the MODEL
// tab then stores Cut as Num 40 and edits Weld's cycle time; the DATABASE tab's Return to
// Baseline must put its rows on the operations as stored now.
TEST(DbSession, ReturnToBaselineAfterTheOtherTabsSaveKeepsEachRowOnItsOperation) {
    TempDir dir;
    const auto path = dir.file("w.zal");
    write_text(path, book_with_line_a());
    zal::db::DbSession db(path);
    db.select_stored("Line A", *db.stored_operations("Line A"));
    EXPECT_EQ(db.baseline_origins(), (zal::db::RowOrigins{0, 1, 2}));

    ModelSession model(path);
    ASSERT_TRUE(model.select(QStringLiteral("Line A")));
    ModelSheet sheet = shown(model);
    sheet.rows[0][zal::COL_NUM] = QStringLiteral("40");
    const zal::ModelEdit renumbered = model.edit_of_current(sheet.rows, sheet.origins);
    ASSERT_FALSE(model.save_current(renumbered.operations, &renumbered.origins));
    sheet = shown(model);
    ASSERT_EQ(sheet.rows[0][zal::COL_OPERATION], QStringLiteral("Weld"));
    sheet.rows[0][zal::COL_CYCLE_TIME] = QStringLiteral("25.00");
    const zal::ModelEdit from_model = model.edit_of_current(sheet.rows, sheet.origins);

    db.reload();
    // Weld and Pack are found by their Num; Cut, stored now as Num 40, stands as a new row for
    // Num 10 and its stored operation as deleted, which takes it back to the baseline all the
    // same.
    const zal::db::RowOrigins stored_at = db.baseline_origins();
    EXPECT_EQ(stored_at, (zal::db::RowOrigins{std::nullopt, 0, 1}));
    boost::json::object baseline{{"operations", *db.baseline_ops()}};
    zal::db::SheetRows rows = zal::db::_model_dict_to_sheet(baseline);
    zal::db::normalize_rows(rows);
    const zal::ModelEdit from_db = db.edit_of(rows, stored_at, "Line A");

    const zal::MergedEdits merged = zal::merge_model_edits(from_db, from_model, false);
    EXPECT_EQ(zal::describe_clashes(merged.clashes), "");
    ASSERT_TRUE(db.save_model("Line A", zal::database_record("Line A", merged.operations)).ok());
    EXPECT_EQ(stored_op(path, 10).at("op_name"), "Cut");
    EXPECT_EQ(number_at(stored_op(path, 20), "cycle_time_sec"), 25.0);
    EXPECT_EQ(number_at(stored_op(path, 30), "cycle_time_sec"), 8.0);
}

} // namespace
