#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A tab's unsaved edits of one model, and how the edits of two tabs of the same model are put
// together into one record.

namespace zal {

// What a tab's sheet would store for one model, next to what it would store right after
// showing the stored model unchanged. Each operation knows the stored operation its row was
// loaded from (its index in the stored "operations"), or none for a row added since.
struct ModelEdit {
    boost::json::array operations;
    std::vector<std::optional<std::size_t>> origins; // parallel to operations
    boost::json::array stored;                       // the stored model as the sheet reads it
    std::vector<std::optional<std::size_t>> stored_origins; // parallel to stored
};

// The one test of "the sheet holds edits that are not in the file".
bool has_pending_edits(const ModelEdit& edit);

// A cell both tabs changed; the tab in front kept its value. `key` is empty for a whole row
// one tab deleted and the other edited.
struct EditClash {
    std::string op_num; // the operation's Num as stored
    std::string key;
};

struct MergedEdits {
    boost::json::array operations;
    std::vector<EditClash> clashes;
};

// The edits of the tab in front and of the one behind, each against the same stored model,
// taken together cell by cell: a cell only one tab changed takes that tab's value; where both
// changed it the front tab wins (a clash). Rows added behind are appended; a row deleted in
// one tab and left alone in the other goes. The order is the front tab's; with `sort_by_num`
// the rows are then sorted by Num (stable), as the MODEL tab stores them.
MergedEdits merge_model_edits(const ModelEdit& front, const ModelEdit& back, bool sort_by_num);

// For each operation of `baseline`, the operation of `stored` with the same Num (each stored
// operation taken once, first come first served), or none: what the rows a tab loaded from its
// baseline stand for once the stored model changed under them (null `stored`: nothing).
std::vector<std::optional<std::size_t>> match_by_num(const boost::json::array& baseline,
                                                     const boost::json::array* stored);

// "Num 20: Cycle Time (sec/pc)" for each clash, one per line.
std::string describe_clashes(const std::vector<EditClash>& clashes);

} // namespace zal
