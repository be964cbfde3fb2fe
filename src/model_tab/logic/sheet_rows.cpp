/*
 * Converts an operation between its forms: a row of cell texts, a SheetOperation, a stored JSON
 * record and the engine's input. row_from_record makes a row and notes the loaded percents in a
 * RowOrigin; read_sheet_operations takes rows and origins back, drops blank rows and sorts by Num;
 * to_record makes the record to store. Rows and origins must stay parallel, because the origins
 * carry the exact fractions that two-decimal texts lose. The remaining functions propose rows to
 * insert and let equal cell texts share memory.
 */
#include "model_tab/logic/sheet_rows.h"

#include "engine/coerce.h"
#include "model_tab/logic/sheet_format.h"

#include <boost/json/string.hpp>

#include <algorithm>
#include <string>

namespace zal {

namespace {

QString cell(const QStringList& row, int col) {
    // A row may be shorter than the sheet; a missing cell reads like an empty one.
    return col < row.size() ? row.at(col) : QString();
}

double f_cell(const QStringList& row, int col, double def) {
    return _f(cell(row, col).toStdString(), def);
}

long long i_cell(const QStringList& row, int col, long long def) {
    return _i(cell(row, col).toStdString(), def);
}

double pct_cell(const QStringList& row, int col, double def, const RowOrigin* origin) {
    const QString text = cell(row, col);
    if (origin) {
        const auto& loaded = origin->pct[static_cast<std::size_t>(pct_index(col))];
        // An untouched cell gives back the exact loaded fraction. A stored 0.987654 shows as
        // "98.77"; while the cell still says that, 0.987654 is returned, so saving does not change
        // it to 0.9877. Any other text is read as typed.
        if (loaded && loaded->text == text) {
            return loaded->fraction;
        }
    }
    return _pct01(text.toStdString(), def);
}

// Num as Insert Row Above reads it: trimmed, comma as point, truncated; nothing for
// empty or unreadable text.
std::optional<long long> whole_number(const QString& text) {
    // Unlike i_cell, this tells an unreadable Num from a 0, which contextual_row needs to know
    // when to try its next source.
    const auto v = parse_number(normalize_number_text(text.toStdString()));
    if (!v) {
        return std::nullopt;
    }
    return truncate_to_integer(*v);
}

const boost::json::value* member(const boost::json::object* rec, std::string_view key) {
    return rec ? rec->if_contains(key) : nullptr;
}

} // namespace

bool is_blank_row(const QStringList& row) {
    // Both parts must be missing: a named row with Num 0 is an operation, and so is a numbered row
    // without a name.
    return i_cell(row, COL_NUM, 0) == 0 && cell(row, COL_OPERATION).trimmed().isEmpty();
}

std::optional<SheetOperation> _op_from_row(const QStringList& row, const RowOrigin* origin) {
    // The Num and Operation cells have to exist; cells further right may be missing.
    if (row.size() < 2 || is_blank_row(row)) {
        return std::nullopt;
    }
    SheetOperation op;
    op.op_num = i_cell(row, COL_NUM, 0);
    op.op_name = cell(row, COL_OPERATION).trimmed();
    // These defaults equal the ones in row_from_record, so a field missing from a record and a
    // cell that cannot be read give the same number. Change them in both places.
    op.equipment_available = f_cell(row, COL_EQUIP, 1.0);
    op.operators_per_equipment = f_cell(row, COL_OPS_PER_EQUIP, 1.0);
    op.pieces_per_cycle = f_cell(row, COL_PIECES_PER_CYCLE, 1.0);
    op.cycle_time_sec = f_cell(row, COL_CYCLE_TIME, 10.0);
    op.availability_hours_per_day = f_cell(row, COL_AVAIL_HRS, 8.0);
    op.shifts_per_day = i_cell(row, COL_SHIFTS, 1);
    op.setups_per_day = f_cell(row, COL_SETUPS_PER_DAY, 0.0);
    op.minutes_per_setup = f_cell(row, COL_MIN_PER_SETUP, 0.0);
    op.uptime_pct = pct_cell(row, COL_UPTIME, 1.0, origin);
    op.scrap_pct = pct_cell(row, COL_SCRAP, 0.0, origin);
    op.rework_pct = pct_cell(row, COL_REWORK, 0.0, origin);
    return op;
}

QString installed_capacity_text(const QStringList& row) {
    if (row.size() < 2 || is_blank_row(row)) {
        return {};
    }
    // No origin is passed, so the percents come from the cell texts as shown.
    const auto op = _op_from_row(row, nullptr);
    return op ? format_grouped(installed_capacity_pday(to_input(*op)), 0) : QString();
}

std::vector<SheetOperation> read_sheet_operations(const QList<QStringList>& rows,
                                                  const QList<RowOrigin>& origins) {
    std::vector<SheetOperation> ops;
    ops.reserve(static_cast<std::size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows beyond the end of `origins` count as typed in: their percents are read from the
        // text and they stand for no stored operation.
        const RowOrigin* origin = i < origins.size() ? &origins[i] : nullptr;
        if (auto op = _op_from_row(rows[i], origin)) {
            op->origin = origin ? origin->stored : std::nullopt;
            ops.push_back(std::move(*op));
        }
    }
    // A stable sort keeps operations with equal Num in sheet order. Each one carries its own
    // origin, so sorting does not break the link to the stored list.
    std::stable_sort(ops.begin(), ops.end(), [](const SheetOperation& a, const SheetOperation& b) {
        return a.op_num < b.op_num;
    });
    return ops;
}

boost::json::object to_record(const SheetOperation& op) {
    // The installed capacity and the origin are left out: the first is worked out from the other
    // fields, the second is a place in the list as it was loaded.
    boost::json::object rec;
    rec.reserve(13);
    // Needs to be a named variable: the string_view below points into its buffer until emplace has
    // copied the characters into the record.
    const QByteArray name = op.op_name.toUtf8();
    rec.emplace("op_num", op.op_num);
    rec.emplace("op_name",
                std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    rec.emplace("equipment_available", op.equipment_available);
    rec.emplace("operators_per_equipment", op.operators_per_equipment);
    rec.emplace("pieces_per_cycle", op.pieces_per_cycle);
    rec.emplace("cycle_time_sec", op.cycle_time_sec);
    rec.emplace("availability_hours_per_day", op.availability_hours_per_day);
    rec.emplace("shifts_per_day", op.shifts_per_day);
    rec.emplace("setups_per_day", op.setups_per_day);
    rec.emplace("minutes_per_setup", op.minutes_per_setup);
    rec.emplace("uptime_pct", op.uptime_pct);
    rec.emplace("scrap_pct", op.scrap_pct);
    rec.emplace("rework_pct", op.rework_pct);
    return rec;
}

OperationInput to_input(const SheetOperation& op) {
    OperationInput in;
    in.op_num = op.op_num;
    in.op_name = op.op_name.toStdString();
    in.equipment_available = op.equipment_available;
    in.operators_per_equipment = op.operators_per_equipment;
    in.pieces_per_cycle = op.pieces_per_cycle;
    in.cycle_time_sec = op.cycle_time_sec;
    in.availability_hours_per_day = op.availability_hours_per_day;
    in.shifts_per_day = static_cast<double>(op.shifts_per_day);
    // The limits apply to the calculation alone. With -2 setups, to_record still writes -2 while
    // the engine gets 0.
    in.setups_per_day = std::max(0.0, op.setups_per_day);
    in.minutes_per_setup = std::max(0.0, op.minutes_per_setup);
    in.uptime = _clamp01(op.uptime_pct);
    in.scrap = _clamp01(op.scrap_pct);
    in.rework = std::max(0.0, op.rework_pct);
    return in;
}

QStringList row_from_record(const boost::json::value& op, RowOrigin* origin) {
    // A value that is not an object still gives a full row, made of defaults and an empty name.
    // This keeps one row per stored entry, so a caller can count rows to get the stored index.
    const boost::json::object* rec = op.is_object() ? &op.get_object() : nullptr;
    auto f = [&](std::string_view key, double def) {
        const auto* v = member(rec, key);
        return format_fixed(v ? _f(*v, def) : def, 2);
    };
    auto i = [&](std::string_view key, long long def) {
        const auto* v = member(rec, key);
        return QString::number(v ? _i(*v, def) : def);
    };
    QString name;
    if (const auto* v = member(rec, "op_name"); v && !v->is_null()) {
        // A name that has no text form leaves the cell empty instead of failing the row.
        if (const auto text = text_form(*v)) {
            name = QString::fromStdString(*text);
        }
    }
    QStringList row;
    row.reserve(SHEET_COLUMN_COUNT);
    // The order must follow SheetColumn. The empty text holds the place of Installed Capacity, and
    // the three percent cells are appended by the loop below.
    row << i("op_num", 0) << name << f("equipment_available", 1.0)
        << f("operators_per_equipment", 1.0) << f("pieces_per_cycle", 1.0)
        << f("cycle_time_sec", 10.0) << f("availability_hours_per_day", 8.0)
        << i("shifts_per_day", 1) << QString() << f("setups_per_day", 0.0)
        << f("minutes_per_setup", 0.0);
    static constexpr std::string_view PCT_KEYS[] = {"uptime_pct", "scrap_pct", "rework_pct"};
    static constexpr double PCT_DEFAULTS[] = {1.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto* v = member(rec, PCT_KEYS[k]);
        const double fraction = v ? _pct01(*v, PCT_DEFAULTS[k]) : PCT_DEFAULTS[k];
        const QString text = format_fixed(fraction * 100.0 + 0.0, 2); // -0.0 shows as 0.00
        row << text;
        if (origin) {
            // The text and the fraction are kept as a pair, so that pct_cell can tell from the
            // text whether the cell was changed since.
            origin->pct[k] = LoadedPercent{text, fraction};
        }
    }
    return row;
}

long long next_row_number(const QList<QStringList>& rows) {
    // Looks from the bottom for the first row with a positive Num, not for the largest one: 10,
    // 50, 20 gives 30.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const long long n = i_cell(*it, COL_NUM, 0);
        if (n > 0) {
            // The next multiple of ten above n: 25 gives 30, and 30 gives 40.
            return (n / 10 + 1) * 10;
        }
    }
    return 10;
}

QStringList new_bottom_row(const QList<QStringList>& rows) {
    // Apart from the Num, availability is the one value taken from the sheet, from its first row.
    // The other cells are fixed texts, already in the display form of their columns.
    const double avail = rows.empty() ? 8.0 : f_cell(rows.front(), COL_AVAIL_HRS, 8.0);
    return {QString::number(next_row_number(rows)),
            QString(),
            QStringLiteral("1.00"),
            QStringLiteral("1.00"),
            QStringLiteral("1.00"),
            QStringLiteral("10.00"),
            format_fixed(avail, 2),
            QStringLiteral("1"),
            QString(),
            QStringLiteral("0.00"),
            QStringLiteral("0.00"),
            QStringLiteral("100.00"),
            QStringLiteral("0.00"),
            QStringLiteral("0.00")};
}

QStringList contextual_row(const QList<QStringList>& rows, int at) {
    QStringList row;
    // A position outside the sheet gives a full-width row of empty cells, without a Num.
    if (at < 0 || at >= rows.size()) {
        for (int c = 0; c < SHEET_COLUMN_COUNT; ++c) {
            row << QString();
        }
        return row;
    }
    row = rows[at];
    // Filled up to full width first, since the assignments by column below need those cells to
    // exist.
    while (row.size() < SHEET_COLUMN_COUNT) {
        row << QString();
    }
    row[COL_OPERATION] = QString();
    std::optional<long long> num;
    if (at > 0) {
        // The row above comes first: a 10 there gives 11, whatever the row below holds. Equal Nums
        // can result, and read_sheet_operations keeps those in sheet order.
        if (const auto above = whole_number(cell(rows[at - 1], COL_NUM))) {
            num = *above + 1;
        }
    }
    if (!num) {
        if (const auto here = whole_number(cell(rows[at], COL_NUM))) {
            // Used for the first row or when the Num above cannot be read: 10 gives 9, and 1 stays
            // 1 because the result never goes below 1.
            num = std::max(1LL, *here - 1);
        }
    }
    row[COL_NUM] = num ? QString::number(*num) : QString();
    return row;
}

void SheetTextPool::share(QStringList& row) {
    // Grown before the loop takes references into columns_, and never shrunk, so a shorter row
    // leaves the texts of the other columns in place.
    if (columns_.size() < row.size()) {
        columns_.resize(row.size());
    }
    for (qsizetype c = 0; c < row.size(); ++c) {
        if (c == COL_OPERATION) {
            continue;
        }
        QSet<QString>& texts = columns_[c];
        const auto it = texts.constFind(row.at(c));
        if (it != texts.constEnd()) {
            // QString is implicitly shared: after this assignment the cell refers to the pooled
            // characters and lets go of its own copy.
            row[c] = *it;
        } else if (texts.size() < MOST_TEXTS_PER_COLUMN) {
            // A column that has reached its limit takes no new texts, which bounds the pool's
            // size. Texts it already holds are still shared, and others simply keep their own
            // memory.
            texts.insert(row.at(c));
        }
    }
}

} // namespace zal
