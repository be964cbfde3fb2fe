/*
 * Holds the workbook store, the name of the current model and the operations that model had when
 * it was selected, and runs the save, add and delete commands. While baseline_in_store_ is set,
 * the baseline is read straight from the store; keep_baseline turns it into a copy. Each step that
 * changes the store's contents calls keep_baseline first, or the baseline would turn into the new
 * list. The places of the copied operations in the stored list are kept in baseline_at_ while
 * known, and otherwise found by Num.
 */
#include "model_tab/logic/model_session.h"

namespace zal {

namespace {

using Message = reports::Message;

Message error(std::string text) {
    return Message{Message::Kind::error, "Error", std::move(text)};
}

Message failed(const char* lead, const StoreResult& r) {
    return error(std::string(lead) + "\nDetails: " + r.text());
}

std::string key_of(const QString& name) {
    return name.toStdString();
}

// What the tab stores for the rows: each operation's record, with the row it came from.
void read_into(const QList<QStringList>& rows, const QList<RowOrigin>& origins,
               boost::json::array& operations, std::vector<std::optional<std::size_t>>& from) {
    // Each operation adds one entry to both lists, which keeps them parallel. Blank rows are
    // dropped and the order is by Num, so an index here is not a sheet row number.
    for (const auto& op : read_sheet_operations(rows, origins)) {
        operations.push_back(to_record(op));
        from.push_back(op.origin);
    }
}

using Origins = std::vector<std::optional<std::size_t>>;

// The mapping between two identical lists: operation i stands for stored operation i.
Origins same_places(std::size_t count) {
    Origins out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.emplace_back(i);
    }
    return out;
}

} // namespace

ModelSession::ModelSession(std::string path, std::optional<WorkbookRead> opened)
    : store_(opened ? WorkbookStore(std::move(path), StoreReading::tolerant, std::move(*opened))
                    : WorkbookStore(std::move(path), StoreReading::tolerant)) {}

void ModelSession::load() {
    keep_baseline();
    // Whether the file still holds the current model as it was: only then do the baseline's
    // places stay as they are.
    std::optional<boost::json::array> before;
    // When the baseline was still in the store, keep_baseline has just set its places, so this
    // covers that case as well. The list is copied because the load below replaces what the
    // pointer refers to.
    if (current_ && baseline_at_known_) {
        if (const auto* ops = store_.operations_of(key_of(*current_))) {
            before = *ops;
        }
    }
    store_.load();
    if (baseline_at_known_) {
        const auto* now = current_ ? store_.operations_of(key_of(*current_)) : nullptr;
        // Places are indexes, so they hold only while the list is exactly the same. A changed list
        // or a model that is gone drops them, and baseline_origins goes by Num from then on.
        baseline_at_known_ = before && now && *now == *before;
    }
}

const boost::json::array* ModelSession::baseline_ops() const {
    if (baseline_in_store_) {
        // current_ has a value here: select() sets baseline_in_store_ together with the name, and
        // clear_model() resets both.
        return store_.operations_of(key_of(*current_));
    }
    return baseline_ops_ ? &*baseline_ops_ : nullptr;
}

void ModelSession::keep_baseline() {
    if (!baseline_in_store_) {
        return;
    }
    // From here on baseline_ops() answers from the copy, so the list to be copied is fetched from
    // the store directly.
    baseline_in_store_ = false;
    if (const auto* ops = store_.operations_of(key_of(*current_))) {
        baseline_ops_ = *ops;
        baseline_at_ = same_places(ops->size());
        baseline_at_known_ = true;
    } else {
        baseline_ops_.reset();
    }
}

std::vector<std::optional<std::size_t>> ModelSession::baseline_origins() const {
    const boost::json::array* baseline = current_ ? baseline_ops() : nullptr;
    if (!baseline) {
        return {};
    }
    if (baseline_in_store_) {
        return same_places(baseline->size());
    }
    if (baseline_at_known_) {
        return baseline_at_;
    }
    // The second argument is null when the current model has no stored operations any more.
    return match_by_num(*baseline, store_.operations_of(key_of(*current_)));
}

void ModelSession::set_path(std::string path) {
    store_.set_path(std::move(path));
}

const boost::json::object* ModelSession::current_record() const {
    if (!current_) {
        return nullptr;
    }
    const auto* record = store_.get(key_of(*current_));
    // Null also for a stored value that is not a JSON object. select() accepts such a model, as it
    // asks only whether the name is stored.
    return record && record->is_object() ? &record->get_object() : nullptr;
}

bool ModelSession::select(const QString& name) {
    const auto* record = store_.get(key_of(name));
    if (!record) {
        return false;
    }
    current_ = name;
    baseline_ops_.reset();
    baseline_at_.clear();
    baseline_at_known_ = false;
    // Nothing is copied yet. For a model without an operations list this is false and the copy was
    // just cleared, so baseline_ops() gives null.
    baseline_in_store_ = store_.operations_of(key_of(name)) != nullptr;
    return true;
}

void ModelSession::clear_model() {
    current_.reset();
    baseline_in_store_ = false;
    baseline_ops_.reset();
    baseline_at_.clear();
    baseline_at_known_ = false;
}

ModelEdit ModelSession::edit_of(const QList<QStringList>& rows, const QList<RowOrigin>& origins,
                                const boost::json::value* stored) const {
    ModelEdit edit;
    read_into(rows, origins, edit.operations, edit.origins);
    // The stored operations as loading them into the sheet and reading it back gives.
    QList<QStringList> stored_rows;
    QList<RowOrigin> stored_origins;
    // The stored records take the same way through cell texts that the sheet's rows took, so
    // rounding to two decimals does not look like an edit: a stored cycle time of 10.004 becomes
    // "10.00" and then 10 on both sides.
    if (stored && stored->is_array()) {
        for (const auto& op : stored->get_array()) {
            RowOrigin origin;
            stored_rows.append(row_from_record(op, &origin));
            // row_from_record fills in just the percents. The size before the append is the index
            // of this operation in the stored array.
            origin.stored = static_cast<std::size_t>(stored_origins.size());
            stored_origins.append(origin);
        }
    }
    read_into(stored_rows, stored_origins, edit.stored, edit.stored_origins);
    return edit;
}

ModelEdit ModelSession::edit_of_current(const QList<QStringList>& rows,
                                        const QList<RowOrigin>& origins) const {
    const boost::json::object* record = current_record();
    return edit_of(rows, origins, record ? record->if_contains("operations") : nullptr);
}

bool ModelSession::has_pending_edits(const QList<QStringList>& rows,
                                     const QList<RowOrigin>& origins) const {
    return current_ && zal::has_pending_edits(edit_of_current(rows, origins));
}

std::optional<Message> ModelSession::refuse_empty(const boost::json::array& operations) {
    if (operations.empty()) {
        return error("There are no valid operations to save.");
    }
    return std::nullopt;
}

std::optional<Message> ModelSession::save_current(const boost::json::array& operations,
                                                  const Origins* from) {
    if (!current_) {
        return std::nullopt;
    }
    if (auto refused = refuse_empty(operations)) {
        return refused;
    }
    // Must come before the save: these places, like those in `from`, are indexes into the stored
    // list that the save replaces.
    const Origins before = baseline_origins();
    keep_baseline();
    const StoreResult r = store_.save_model(key_of(*current_), model_tab_record(operations));
    // After a refused save the baseline may have become a copy, but with the same operations and
    // places, so it still answers as before.
    if (!r) {
        return failed("Could not save.", r);
    }
    // The baseline keeps pointing at the operations it stands for: each goes with the first
    // saved row that was loaded from its stored operation.
    if (baseline_ops_ && from) {
        baseline_at_.assign(before.size(), std::nullopt);
        // With `before` {0, 1} and `from` {1, none, 0} the new places are {2, 0}: baseline
        // operation 0 is now the third saved one. A baseline operation whose row was removed keeps
        // none.
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Testing before[i] keeps a baseline operation that is stored no more from pairing
            // with a newly added row, whose origin is none as well.
            for (std::size_t j = 0; before[i] && j < from->size(); ++j) {
                if ((*from)[j] == before[i]) {
                    baseline_at_[i] = j;
                    break;
                }
            }
        }
        baseline_at_known_ = true;
    } else {
        // Without `from` nothing tells which row came from which stored operation, so the places
        // are matched by Num.
        baseline_at_known_ = false;
    }
    return std::nullopt;
}

std::optional<Message> ModelSession::save_as(const QString& raw_name,
                                             const boost::json::array& operations) {
    const QString name = raw_name.trimmed();
    // The current model and its baseline stay the same after the add; moving to the new model
    // takes a select().
    keep_baseline();
    const StoreResult r = store_.add_model(key_of(name), model_tab_record(operations));
    if (r) {
        return std::nullopt;
    }
    // The name is not tested here beforehand: the store decides, and its two refusals about names
    // get texts of their own.
    switch (r.kind()) {
    case StoreErrorKind::empty_name:
        return error("The model name cannot be empty.");
    case StoreErrorKind::name_taken:
        return error("A model with the name '" + key_of(name) + "' already exists.");
    default:
        return failed("Could not save the new model.", r);
    }
}

std::optional<Message> ModelSession::delete_model(const QString& name) {
    keep_baseline();
    const StoreResult r = store_.delete_model(key_of(name));
    if (!r) {
        if (r.kind() == StoreErrorKind::not_found) {
            return Message{Message::Kind::info, "Notice",
                           "That model does not exist in the database."};
        }
        return failed("Could not delete the model.", r);
    }
    // Comes after the last use of `name`, which may be a reference to the string in current_ that
    // this call destroys.
    clear_model();
    return std::nullopt;
}

std::optional<Message> ModelSession::keep_gone_model(const QString& name,
                                                     const boost::json::array& operations) {
    keep_baseline();
    const StoreResult r = store_.save_model(key_of(name), model_tab_record(operations));
    if (!r) {
        return failed("Could not keep the edits.", r);
    }
    // The save replaced the stored list without row origins, so known places would point at the
    // wrong operations. Saving under another name leaves the current model's list alone.
    if (current_ && *current_ == name) {
        baseline_at_known_ = false;
    }
    return std::nullopt;
}

} // namespace zal
