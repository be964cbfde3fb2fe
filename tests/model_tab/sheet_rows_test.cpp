/*
 * Checks the conversions between stored JSON operations, rows of cell texts and the operations
 * used for computing. Loading goes from record to row and notes in a RowOrigin the fractions
 * behind the percent cells; reading goes back through _op_from_row(), which needs that origin to
 * tell a loaded 1.00 (1 %) from a typed one (100 %). From there an operation becomes either a
 * record or a computation input, and both routes must agree. The remaining tests cover the
 * numbering and contents of new rows and the sharing of equal cell texts.
 */
#include "model_tab/logic/sheet_rows.h"

#include "model_tab/logic/sheet_format.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace {

using namespace zal;

QStringList row_of(std::initializer_list<const char*> cells) {
    QStringList row;
    for (const char* c : cells) {
        row << QString::fromUtf8(c);
    }
    return row;
}

// `origins` is rebuilt in step with the returned rows: entry i describes row i. Keep the two lists
// aligned, or percent cells would be read back against another row's fractions.
QList<QStringList> load(const boost::json::value& model, QList<RowOrigin>& origins) {
    QList<QStringList> rows;
    origins.clear();
    for (const auto& op : model.at("operations").as_array()) {
        RowOrigin origin;
        rows.push_back(row_from_record(op, &origin));
        origins.push_back(origin);
    }
    return rows;
}

TEST(SheetRows, StoredOperationsLoadInDisplayForm) {
    QList<RowOrigin> origins;
    const auto rows = load(test::worked_example_model(), origins);
    ASSERT_EQ(rows.size(), 3u);
    // Stored fractions show as percentages, 0.9 as 90.00. The ninth cell, installed capacity,
    // loads empty because it is computed and not stored.
    EXPECT_EQ(rows[0], row_of({"10", "Cut", "2.00", "1.00", "1.00", "30.00", "8.00", "1", "",
                               "1.00", "30.00", "90.00", "2.00", "0.00"}));
    EXPECT_EQ(rows[2], row_of({"30", "Pack", "1.00", "1.00", "2.00", "8.00", "10.00", "2", "",
                               "2.00", "15.00", "80.00", "1.00", "0.00"}));
    // Formatting a loaded row changes nothing.
    for (const auto& row : rows) {
        for (int c = 0; c < SHEET_COLUMN_COUNT; ++c) {
            EXPECT_EQ(_format_cell_by_col(c, row[c]), row[c]);
        }
    }
}

TEST(SheetRows, MissingAndOddMembersLoadTheirDefaults) {
    // Members are read leniently: the text 7.9 is cut to 7, a null name becomes empty, and
    // unreadable numbers fall back to their defaults of 10.00 and 1. The uptime of 95 lies above
    // 1, so it is taken as a percentage, and negative zero must not show a minus sign.
    const auto rec = boost::json::parse(
        R"({"op_num": "7.9", "op_name": null, "cycle_time_sec": "abc", "uptime_pct": 95,
            "scrap_pct": "2%", "rework_pct": -0.0, "shifts_per_day": "x"})");
    RowOrigin origin;
    EXPECT_EQ(row_from_record(rec, &origin),
              row_of({"7", "", "1.00", "1.00", "1.00", "10.00", "8.00", "1", "", "0.00", "0.00",
                      "95.00", "2.00", "0.00"}));
    ASSERT_TRUE(origin.pct[0]);
    // The origin holds the fraction 0.95 even though the record said 95, so later reads need no
    // second conversion.
    EXPECT_DOUBLE_EQ(origin.pct[0]->fraction, 0.95);
    // A record that isn't an object yields a row of defaults, and the origin pointer may be null
    // when the caller doesn't need it.
    EXPECT_EQ(row_from_record(boost::json::value(42), nullptr)[COL_UPTIME],
              QStringLiteral("100.00"));
}

// A stored fraction of 1 % shows as "1.00", which typed would mean 100 %: the loaded cell
// keeps the fraction it came from for as long as it shows the same text.
TEST(SheetRows, LoadedPercentCellsReadBackAsTheirStoredFractions) {
    const auto model = boost::json::parse(
        R"({"operations": [{"op_num": 10, "op_name": "A", "uptime_pct": 0.995,
            "scrap_pct": 0.01, "rework_pct": 0.005}]})");
    QList<RowOrigin> origins;
    auto rows = load(model, origins);
    EXPECT_EQ(rows[0][COL_SCRAP], QStringLiteral("1.00"));
    EXPECT_EQ(rows[0][COL_REWORK], QStringLiteral("0.50"));

    // The cells still show their loaded texts, so the exact fractions come back. Parsing the texts
    // would make 1.00 into 1.0 and 0.50 into 0.5.
    auto op = _op_from_row(rows[0], &origins[0]);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->uptime_pct, 0.995);
    EXPECT_EQ(op->scrap_pct, 0.01);
    EXPECT_EQ(op->rework_pct, 0.005);
    const auto rec = to_record(*op);
    EXPECT_EQ(rec.at("rework_pct").as_double(), 0.005);
    EXPECT_EQ(rec.at("scrap_pct").as_double(), 0.01);

    // Without what the cell was loaded from, the typing rule reads the same texts.
    op = _op_from_row(rows[0], nullptr);
    EXPECT_EQ(op->scrap_pct, 1.0);
    EXPECT_EQ(op->rework_pct, 0.5);

    // A typed value is read by the typing rule: 0.50 is 50 %, 95.00 is 95 %.
    rows[0][COL_SCRAP] = QStringLiteral("0.50");
    rows[0][COL_UPTIME] = QStringLiteral("95.00");
    // The origin is still passed, but it no longer matches the two changed cells, so those follow
    // the typing rule. The untouched rework cell shows the same 0.50 as the new scrap cell, yet
    // reads as 0.005 instead of 0.5.
    op = _op_from_row(rows[0], &origins[0]);
    EXPECT_EQ(op->scrap_pct, 0.5);
    EXPECT_EQ(op->uptime_pct, 0.95);
    EXPECT_EQ(op->rework_pct, 0.005);

    // An emptied percent cell normalises to 0.00 and computes 0, not its default.
    rows[0][COL_UPTIME] = normalized_cell(COL_UPTIME, QString());
    // Zero matters here because a missing uptime cell reads as 1.0. Treating the emptied cell as
    // missing would turn no uptime into full uptime.
    EXPECT_EQ(_op_from_row(rows[0], &origins[0])->uptime_pct, 0.0);
}

TEST(SheetRows, BlankAndShortRows) {
    // A row is read if it has a name or a number other than 0, where blank or unreadable numbers
    // count as 0. The row holding only the cell 5 is still skipped, while 20 with an empty name
    // cell is read.
    const struct {
        QStringList row;
        bool read;
        long long num;
    } cases[] = {
        {row_of({"0", "  "}), false, 0},     {row_of({"", ""}), false, 0},
        {row_of({"abc", ""}), false, 0},     {row_of({"5"}), false, 0},
        {row_of({"0", "Inspect"}), true, 0}, {row_of({"", "Inspect"}), true, 0},
        {row_of({"20", ""}), true, 20},
    };
    for (const auto& c : cases) {
        const auto op = _op_from_row(c.row, nullptr);
        EXPECT_EQ(op.has_value(), c.read) << c.row.join(QLatin1Char('|')).toStdString();
        if (op) {
            EXPECT_EQ(op->op_num, c.num);
        }
    }
    // A short row reads every missing cell as its column's default.
    const auto op = _op_from_row(row_of({"20", " Weld "}), nullptr);
    EXPECT_EQ(op->op_name, QStringLiteral("Weld"));
    EXPECT_EQ(op->cycle_time_sec, 10.0);
    EXPECT_EQ(op->availability_hours_per_day, 8.0);
    EXPECT_EQ(op->uptime_pct, 1.0);
    EXPECT_EQ(op->shifts_per_day, 1);
    // An emptied number cell reads as its default too.
    auto row = row_of({"20", "Weld", "", "1.00", "1.00", "10.00", "8.00", "1", "", "0.00", "0.00",
                       "100.00", "0.00", "0.00"});
    EXPECT_EQ(_op_from_row(row, nullptr)->equipment_available, 1.0);
}

TEST(SheetRows, SortedByNumberKeepingSheetOrderForTies) {
    const QList<QStringList> rows = {
        row_of({"30", "C"}), row_of({"10", "A"}),  row_of({"0", ""}),
        row_of({"20", "B"}), row_of({"10", "A2"}), row_of({"0", "Zero"}),
    };
    // An empty origin list is accepted. The nameless row numbered 0 drops out, the named one comes
    // first, and A stays ahead of A2 because rows with equal numbers keep their sheet order.
    const auto ops = read_sheet_operations(rows, {});
    QStringList names;
    for (const auto& op : ops) {
        names << op.op_name;
    }
    EXPECT_EQ(names, row_of({"Zero", "A", "A2", "B", "C"}));
}

TEST(SheetRows, ComputationReadsTheStoredRecordTheSameWay) {
    // The rows mix ordinary values with negatives, zeros and a short row, because the two routes
    // could differ in how they limit values or fill in defaults.
    const QList<QStringList> rows = {
        row_of({"10", "A", "2.50", "1.50", "2.00", "12.30", "7.50", "3", "", "-2.00", "-5.00",
                "95.00", "2.00", "1.50"}),
        row_of({"-4", "B", "-1.00", "0.00", "0.00", "0.00", "-1.00", "-2", "", "1.00", "30.00",
                "0.00", "100.00", "0.00"}),
        row_of({"7", "C"}),
    };
    for (const auto& row : rows) {
        const auto op = _op_from_row(row, nullptr);
        ASSERT_TRUE(op);
        // One route writes the record and parses it again, the other converts directly. A limit or
        // default applied in only one of them would make a saved model compute differently from
        // the sheet it came from.
        const OperationInput via_record = read_operation(to_record(*op));
        const OperationInput direct = to_input(*op);
        EXPECT_EQ(direct.op_num, via_record.op_num);
        EXPECT_EQ(direct.op_name, via_record.op_name);
        EXPECT_EQ(direct.equipment_available, via_record.equipment_available);
        EXPECT_EQ(direct.operators_per_equipment, via_record.operators_per_equipment);
        EXPECT_EQ(direct.pieces_per_cycle, via_record.pieces_per_cycle);
        EXPECT_EQ(direct.cycle_time_sec, via_record.cycle_time_sec);
        EXPECT_EQ(direct.availability_hours_per_day, via_record.availability_hours_per_day);
        EXPECT_EQ(direct.shifts_per_day, via_record.shifts_per_day);
        EXPECT_EQ(direct.setups_per_day, via_record.setups_per_day);
        EXPECT_EQ(direct.minutes_per_setup, via_record.minutes_per_setup);
        EXPECT_EQ(direct.uptime, via_record.uptime);
        EXPECT_EQ(direct.scrap, via_record.scrap);
        EXPECT_EQ(direct.rework, via_record.rework);
    }
    // The stored record: keys in file order, whole numbers where the file has them.
    const auto rec = to_record(*_op_from_row(rows[0], nullptr));
    // Keys are collected in the object's own order, so the comparison fails if a member is moved
    // as well as if one is added or lost.
    std::vector<std::string> keys;
    for (const auto& kv : rec) {
        keys.emplace_back(kv.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "op_num", "op_name", "equipment_available", "operators_per_equipment",
                        "pieces_per_cycle", "cycle_time_sec", "availability_hours_per_day",
                        "shifts_per_day", "setups_per_day", "minutes_per_setup", "uptime_pct",
                        "scrap_pct", "rework_pct"}));
    // The JSON type is checked as well as the value: the number and the shifts are integers, while
    // the equipment count is a double even though its column may hold a whole number.
    EXPECT_TRUE(rec.at("op_num").is_int64());
    EXPECT_TRUE(rec.at("shifts_per_day").is_int64());
    EXPECT_TRUE(rec.at("equipment_available").is_double());
    EXPECT_EQ(rec.at("rework_pct").as_double(), 0.015); // a typed 1.50 is 1.5 %
}

TEST(SheetRows, AddRowNumbersAndAvailability) {
    const struct {
        QList<QStringList> rows;
        long long next;
    } cases[] = {
        {{}, 10},
        {{row_of({"10", "A"}), row_of({"35", "B"})}, 40},
        {{row_of({"10", "A"}), row_of({"30", "B"})}, 40},
        {{row_of({"20", "A"}), row_of({"", "B"}), row_of({"0", ""})}, 30},
        {{row_of({"-5", "A"})}, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_row_number(c.rows), c.next);
    }
    EXPECT_EQ(new_bottom_row({}), row_of({"10", "", "1.00", "1.00", "1.00", "10.00", "8.00", "1",
                                          "", "0.00", "0.00", "100.00", "0.00", "0.00"}));
    // The row above is short and writes its hours with a decimal comma. The new row takes them
    // over in display form, as 7.50.
    const auto row = new_bottom_row({row_of({"10", "A", "1.00", "1.00", "1.00", "10.00", "7,5"})});
    EXPECT_EQ(row[COL_NUM], QStringLiteral("20"));
    EXPECT_EQ(row[COL_AVAIL_HRS], QStringLiteral("7.50"));
    // Where the existing row has no hours cell, the default of 8.00 is used.
    EXPECT_EQ(new_bottom_row({row_of({"10", "A"})})[COL_AVAIL_HRS], QStringLiteral("8.00"));
}

TEST(SheetRows, InsertedRowsAreNumberedFromTheirNeighbours) {
    const auto full = [](const char* num, const char* name) {
        return row_of({num, name, "2.00", "1.00", "1.00", "30.00", "8.00", "1", "1,920", "1.00",
                       "30.00", "90.00", "2.00", "0.00"});
    };
    const QList<QStringList> rows = {full("10", "Cut"), full("20", "Weld"), full("30", "Pack")};
    // The top position takes the number below minus one, 10 - 1 = 9. Further down, the number
    // above plus one is used, 20 + 1 = 21.
    EXPECT_EQ(contextual_row(rows, 0)[COL_NUM], QStringLiteral("9"));
    EXPECT_EQ(contextual_row(rows, 2)[COL_NUM], QStringLiteral("21"));
    const auto copy = contextual_row(rows, 1);
    // Only the name is cleared in the copy checked here. The capacity text comes along unchanged
    // until it is computed again.
    EXPECT_EQ(copy[COL_OPERATION], QString());
    EXPECT_EQ(copy[COL_CYCLE_TIME], QStringLiteral("30.00"));
    EXPECT_EQ(copy[COL_INST_CAP], QStringLiteral("1,920"));

    // Going one below 1 would give 0, which marks a blank line, so the number stays at 1. In the
    // next case the row above has no number, so the one below decides: 20 - 1 = 19. With no
    // readable neighbour at all the number stays empty.
    EXPECT_EQ(contextual_row({full("1", "A")}, 0)[COL_NUM], QStringLiteral("1"));
    EXPECT_EQ(contextual_row({full("", "A"), full("20", "B")}, 1)[COL_NUM], QStringLiteral("19"));
    EXPECT_EQ(contextual_row({full("abc", "A")}, 0)[COL_NUM], QString());
    const auto padded = contextual_row({row_of({"10", "A"})}, 0);
    EXPECT_EQ(padded.size(), SHEET_COLUMN_COUNT);
    // A position beyond the last row gives a full-width row of empty cells instead of failing.
    const auto outside = contextual_row(rows, 5);
    EXPECT_EQ(outside.size(), SHEET_COLUMN_COUNT);
    EXPECT_TRUE(
        std::all_of(outside.begin(), outside.end(), [](const QString& s) { return s.isEmpty(); }));
}

// A long line's cells hold each repeated text once: equal cells of a column share one copy,
// names and the texts themselves stay as they were.
TEST(SheetRows, EqualCellsOfAColumnShareOneText) {
    // One pool has to serve all the rows, since it can only reuse texts that it has met in earlier
    // calls.
    zal::SheetTextPool pool;
    QList<QStringList> rows;
    for (const char* name : {"Weld", "Weld", "Paint"}) {
        // Texts made at run time, as loading makes them.
        QStringList row{QString::number(10), QString::fromUtf8(name), QString::number(1.0, 'f', 2),
                        QString::number(8.0, 'f', 2)};
        pool.share(row);
        rows.append(row);
    }
    // isSharedWith() compares the underlying buffers, not the characters. Equal texts made
    // separately would fail here unless the pool had replaced one with the other.
    EXPECT_TRUE(rows[0][0].isSharedWith(rows[1][0]));
    EXPECT_TRUE(rows[1][2].isSharedWith(rows[2][2]));
    EXPECT_TRUE(rows[0][3].isSharedWith(rows[2][3]));
    // Names are left out of the sharing, so the two Weld cells keep separate buffers.
    EXPECT_FALSE(rows[0][1].isSharedWith(rows[1][1]));
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("10"), QStringLiteral("Paint"),
                                    QStringLiteral("1.00"), QStringLiteral("8.00")}));
    // Equal texts of different columns are not taken for each other's column.
    QStringList odd{QString::number(8.0, 'f', 2), QString::number(0), QString::number(9.0, 'f', 2),
                    QString::number(1.0, 'f', 2)};
    pool.share(odd);
    // Both cells read 8.00, but one is in column 0 and the other in column 3, and the pool matches
    // texts within a column only.
    EXPECT_FALSE(odd[0].isSharedWith(rows[0][3]));
    EXPECT_EQ(odd, (QStringList{QStringLiteral("8.00"), QStringLiteral("0"), QStringLiteral("9.00"),
                                QStringLiteral("1.00")}));
}

} // namespace
