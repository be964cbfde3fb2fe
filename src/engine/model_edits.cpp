/*
 * Merges the unsaved edits of two tabs over one stored model, and reports the cells where they
 * disagree. Each tab is wrapped in a view that finds its row, and its unchanged reading, for a
 * given stored operation. The merge walks the front tab's rows first, then looks for rows the
 * front deleted but the other edited, and last appends the rows added behind. Clashes are
 * collected on the way and can be turned into text for the user. Matching by Num gives rows their
 * stored operation again when the stored list has changed.
 */
#include "engine/model_edits.h"

#include "engine/coerce.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>

namespace zal {

namespace {

// The columns' titles as both sheets head them, for naming a cell to the user.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> CELL_TITLES{{
    {"op_num", "Num"},
    {"op_name", "Operation"},
    {"equipment_available", "Equipment Available"},
    {"operators_per_equipment", "Operators/Equipment"},
    {"pieces_per_cycle", "Pieces per Cycle"},
    {"cycle_time_sec", "Cycle Time (sec/pc)"},
    {"availability_hours_per_day", "Availability"},
    {"shifts_per_day", "Shifts per Day"},
    {"setups_per_day", "Setups per Day"},
    {"minutes_per_setup", "Minutes per Setup"},
    {"uptime_pct", "Uptime %"},
    {"scrap_pct", "Scrap %"},
    {"rework_pct", "Rework %"},
}};

// A key without a title is shown as it is, so a clash on an extra field still names something.
std::string_view title_of(std::string_view key) {
    for (const auto& [k, title] : CELL_TITLES) {
        if (k == key) {
            return title;
        }
    }
    return key;
}

// Row of each stored operation in one list of the edit.
std::map<std::size_t, std::size_t>
rows_by_origin(const std::vector<std::optional<std::size_t>>& o) {
    std::map<std::size_t, std::size_t> out;
    for (std::size_t j = 0; j < o.size(); ++j) {
        if (o[j]) {
            // emplace keeps the first entry, so when two rows claim the same stored operation the
            // earlier row stands for it.
            out.emplace(*o[j], j);
        }
    }
    return out;
}

// Null covers both an index past the end and an entry that is not an object, so callers need one
// test only.
const boost::json::object* object_at(const boost::json::array& ops, std::size_t j) {
    return j < ops.size() ? ops[j].if_object() : nullptr;
}

// One tab's edit seen per stored operation.
struct EditView {
    const ModelEdit& edit;
    std::map<std::size_t, std::size_t> rows;
    std::map<std::size_t, std::size_t> shown;

    // The edit is held by reference and must outlive the view; the two maps hold indexes into its
    // arrays.
    explicit EditView(const ModelEdit& e)
        : edit(e), rows(rows_by_origin(e.origins)), shown(rows_by_origin(e.stored_origins)) {}

    const boost::json::object* row(std::size_t origin) const {
        const auto it = rows.find(origin);
        return it == rows.end() ? nullptr : object_at(edit.operations, it->second);
    }
    // The stored operation as this tab reads it unchanged; null for one it leaves out (blank).
    const boost::json::object* stored(std::size_t origin) const {
        const auto it = shown.find(origin);
        return it == shown.end() ? nullptr : object_at(edit.stored, it->second);
    }
};

// Without a stored row every cell counts as changed. If the key is missing on one side only, the
// pointer comparison gives true; missing on both sides gives false.
bool cell_changed(const boost::json::object& row, const boost::json::object* stored,
                  std::string_view key) {
    if (!stored) {
        return true;
    }
    const auto* now = row.if_contains(key);
    const auto* before = stored->if_contains(key);
    if (!now || !before) {
        return now != before;
    }
    return *now != *before;
}

// The first operation that has an "op_num" wins, so callers pass the front tab's stored reading
// first and the other's as a substitute.
std::string num_of(const boost::json::object* a, const boost::json::object* b) {
    for (const auto* op : {a, b}) {
        if (op) {
            if (const auto* num = op->if_contains("op_num")) {
                return std::to_string(_i(*num));
            }
        }
    }
    return "0";
}

} // namespace

bool has_pending_edits(const ModelEdit& edit) {
    // Arrays compare in order, so moving a row counts as an edit just as a changed cell does.
    return edit.operations != edit.stored;
}

MergedEdits merge_model_edits(const ModelEdit& front, const ModelEdit& back, bool sort_by_num) {
    const EditView f(front);
    const EditView b(back);
    MergedEdits out;
    for (std::size_t j = 0; j < front.operations.size(); ++j) {
        const auto& origin = j < front.origins.size() ? front.origins[j] : std::nullopt;
        const boost::json::object* row = front.operations[j].if_object();
        // A row added in front, or an entry that is not an object, has nothing to be merged with
        // and is copied through.
        if (!origin || !row) {
            out.operations.push_back(front.operations[j]);
            continue;
        }
        const boost::json::object* front_stored = f.stored(*origin);
        const boost::json::object* back_stored = b.stored(*origin);
        const boost::json::object* back_row = b.row(*origin);
        if (!back_row) {
            // Deleted behind: it goes, unless the front tab edited it.
            const bool edited_in_front = !front_stored || *row != *front_stored;
            // Dropped only if the back tab once showed the operation. If it never did, its absence
            // is no deletion, and the row is kept without a clash.
            if (back_stored && !edited_in_front) {
                continue;
            }
            if (back_stored) {
                out.clashes.push_back({num_of(front_stored, back_stored), {}});
            }
            out.operations.push_back(*row);
            continue;
        }
        boost::json::object merged = *row;
        // Starts from the front row and lays the back tab's changes over it. With 10 stored, front
        // 10 and back 15 gives 15; front 12 and back 15 keeps 12 and records a clash; 12 in both
        // is no clash. Keys absent from the back row keep the front's value.
        for (const auto& kv : *back_row) {
            if (!cell_changed(*back_row, back_stored, kv.key())) {
                continue;
            }
            if (cell_changed(*row, front_stored, kv.key())) {
                const auto* mine = row->if_contains(kv.key());
                if (!mine || *mine != kv.value()) {
                    out.clashes.push_back(
                        {num_of(front_stored, back_stored), std::string(kv.key())});
                }
                continue;
            }
            merged[kv.key()] = kv.value();
        }
        out.operations.push_back(std::move(merged));
    }
    // Deleted in front but edited behind: the front tab wins, and says so.
    for (const auto& [origin, j] : b.rows) {
        const boost::json::object* back_row = object_at(back.operations, j);
        // Skips operations the front still has, and those its sheet never showed, which it cannot
        // have deleted.
        if (f.row(origin) || !f.stored(origin) || !back_row) {
            continue;
        }
        const boost::json::object* back_stored = b.stored(origin);
        if (!back_stored || *back_row != *back_stored) {
            out.clashes.push_back({num_of(f.stored(origin), back_stored), {}});
        }
    }
    for (std::size_t j = 0; j < back.operations.size(); ++j) {
        if (j >= back.origins.size() || !back.origins[j]) {
            out.operations.push_back(back.operations[j]);
        }
    }
    if (sort_by_num) {
        std::vector<boost::json::value> ops(out.operations.begin(), out.operations.end());
        // Stable, so rows with equal Num keep the merged order; a row without a Num sorts as 0.
        std::stable_sort(ops.begin(), ops.end(), [](const auto& x, const auto& y) {
            const auto num = [](const boost::json::value& op) {
                const auto* o = op.if_object();
                const auto* n = o ? o->if_contains("op_num") : nullptr;
                return n ? _i(*n) : 0;
            };
            return num(x) < num(y);
        });
        out.operations = boost::json::array(ops.begin(), ops.end());
    }
    return out;
}

std::vector<std::optional<std::size_t>> match_by_num(const boost::json::array& baseline,
                                                     const boost::json::array* stored) {
    const auto num = [](const boost::json::value& op) {
        const auto* o = op.if_object();
        const auto* n = o ? o->if_contains("op_num") : nullptr;
        return n ? _i(*n) : 0;
    };
    std::vector<std::optional<std::size_t>> out(baseline.size());
    if (!stored) {
        return out;
    }
    // Marks stored operations already given out, so repeated numbers pair up in order. For
    // baseline 10, 20, 20 against stored 20, 10 the result is 1, 0, none.
    std::vector<bool> taken(stored->size(), false);
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        const long long wanted = num(baseline[i]);
        for (std::size_t j = 0; j < stored->size(); ++j) {
            if (!taken[j] && num((*stored)[j]) == wanted) {
                taken[j] = true;
                out[i] = j;
                break;
            }
        }
    }
    return out;
}

std::string describe_clashes(const std::vector<EditClash>& clashes) {
    std::string out;
    for (const auto& c : clashes) {
        if (!out.empty()) {
            out += '\n';
        }
        out += "Num " + c.op_num + ": ";
        out += c.key.empty() ? std::string("the whole row") : std::string(title_of(c.key));
    }
    return out;
}

} // namespace zal
