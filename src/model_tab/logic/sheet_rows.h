#pragma once

#include "engine/line_computation.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// Rows of the process conditions sheet and the operation records they stand for.

namespace zal {

// A percent cell as it was loaded from a stored fraction. While the cell still shows this
// text it means this fraction: a stored 0.01 shows as "1.00" and must not be read back as
// 100 %, which is how a typed "1.00" reads.
struct LoadedPercent {
    QString text;
    double fraction = 0.0;
};

// What one sheet row was loaded from: the stored operation (its index in the stored list; none
// for a row added since) and what its percent cells (Uptime, Scrap, Rework) stood for.
struct RowOrigin {
    std::array<std::optional<LoadedPercent>, 3> pct;
    std::optional<std::size_t> stored;
};

// One operation read from a sheet row, with the model tab's coercions and defaults.
struct SheetOperation {
    long long op_num = 0;
    QString op_name;
    double equipment_available = 1.0;
    double operators_per_equipment = 1.0;
    double pieces_per_cycle = 1.0;
    double cycle_time_sec = 10.0;
    double availability_hours_per_day = 8.0;
    long long shifts_per_day = 1;
    double setups_per_day = 0.0;
    double minutes_per_setup = 0.0;
    double uptime_pct = 1.0; // fractions 0-1
    double scrap_pct = 0.0;
    double rework_pct = 0.0;
    // The stored operation the row was loaded from; not part of the record.
    std::optional<std::size_t> origin;
};

// A row the computation ignores: Num reads 0 (or cannot be read) and Operation is blank.
bool is_blank_row(const QStringList& row);

// The operation a row stands for; nullopt for rows with fewer than two cells and for blank
// rows. Missing cells read as empty. `origin` (may be null) gives the loaded percent cells.
std::optional<SheetOperation> _op_from_row(const QStringList& row, const RowOrigin* origin);

// The Installed Capacity cell of a row: its gross capacity per day, empty for rows the
// computation ignores.
QString installed_capacity_text(const QStringList& row);

// Every operation of the sheet, sorted by op_num; rows with equal numbers keep their order.
// `origins` runs parallel to `rows` and may be shorter.
std::vector<SheetOperation> read_sheet_operations(const QList<QStringList>& rows,
                                                  const QList<RowOrigin>& origins);

// The record the model tab stores: the thirteen keys in file order, whole numbers for
// op_num and shifts, fractions for the percentages, the name trimmed.
boost::json::object to_record(const SheetOperation& op);

// The computation's reading of to_record(op), without going through JSON.
OperationInput to_input(const SheetOperation& op);

// The sheet row for a stored operation record, in display form, and what its percent cells
// were loaded from. Installed Capacity is left empty. A record that is not an object loads
// with every default.
QStringList row_from_record(const boost::json::value& op, RowOrigin* origin);

// Gives cells of one column that hold the same text one shared copy of it (Qt's strings share
// their data), so a long line whose values repeat ("1.00", "8.00", "100.00") holds each text
// once. Operation names are left alone: they are rarely equal. The texts do not change.
class SheetTextPool {
public:
    void share(QStringList& row);

private:
    // At most this many distinct texts a column: past it, texts are no longer taken in.
    static constexpr qsizetype MOST_TEXTS_PER_COLUMN = 4096;
    QList<QSet<QString>> columns_;
};

// Num of a row added at the bottom: the next multiple of ten above the last Num that
// reads above 0, scanning from the bottom, else 10.
long long next_row_number(const QList<QStringList>& rows);

// The row Add Row appends, its availability taken from the first row (8.00 without rows).
QStringList new_bottom_row(const QList<QStringList>& rows);

// The row Insert Row Above puts at `at`: a copy of that row with an empty Operation,
// numbered one above the row before it (or one below the row at `at`, at least 1).
// Fourteen empty cells when `at` is outside the sheet.
QStringList contextual_row(const QList<QStringList>& rows, int at);

} // namespace zal
