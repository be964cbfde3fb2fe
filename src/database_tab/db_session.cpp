/*
 * Holds a workbook store together with a current model name and a baseline of name plus
 * operations, and turns store results into messages. A command calls the store first and changes
 * the session's own state only after success. For the unsaved edits test, edit_of sends both the
 * sheet's rows and the stored record through sheet_operations, so that like is compared with like.
 * Operations travel with a parallel list of origins, which are indexes into the stored list.
 */
#include "database_tab/db_session.h"

#include "engine/model_edits.h"

#include "engine/coerce.h"

#include <boost/json/string.hpp>

namespace zal::db {

namespace {

Message error(std::string title, std::string text) {
    return Message{Message::Kind::error, std::move(title), std::move(text)};
}

std::string copy_missing(std::string_view source) {
    return "The model '" + std::string(source) + "' does not exist in the database.";
}

} // namespace

SheetOperations sheet_operations(const SheetRows& rows, const RowOrigins& origins) {
    SheetOperations out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // One row at a time through the sheet's own conversion, so the two never differ.
        const SheetRows one{rows[r]};
        boost::json::object model = _sheet_to_model_dict(one, "");
        auto& ops = model.at("operations").get_array();
        // A row with blank Num and Operation yields no operation, and its origin is dropped with
        // it, which keeps both lists the same length. Rows 10, blank, 20 with origins 0, 1, 2 give
        // two operations with origins 0 and 2.
        if (ops.empty()) {
            continue;
        }
        out.operations.push_back(std::move(ops[0]));
        out.origins.push_back(r < origins.size() ? origins[r] : std::nullopt);
    }
    return out;
}

// path_ is declared before store_ and so is set first. The store must be built from path_, as the
// parameter has been moved from by then.
DbSession::DbSession(std::string path, std::optional<WorkbookRead> opened)
    : path_(std::move(path)),
      store_(opened ? std::make_unique<WorkbookStore>(path_, StoreReading::create_missing,
                                                      std::move(*opened))
                    : std::make_unique<WorkbookStore>(path_)) {}

void DbSession::reload() {
    // The new store is complete before the old one is released, so a throw leaves the session on
    // the old store. After a success, references taken earlier from store() are no longer valid;
    // baseline and current model stay.
    store_ = std::make_unique<WorkbookStore>(path_);
}

void DbSession::set_baseline(std::string_view name, const boost::json::array& operations) {
    baseline_name_ = std::string(name);
    baseline_ops_ = operations;
}

RowOrigins DbSession::baseline_origins() const {
    if (!baseline_name_ || !baseline_ops_) {
        return {};
    }
    const auto stored = stored_operations(*baseline_name_);
    // Equal lists map by position, so duplicate or blank Nums cannot mix up the rows. Only a
    // differing or absent model goes through match_by_num.
    if (stored && *stored == *baseline_ops_) {
        RowOrigins same;
        for (std::size_t i = 0; i < baseline_ops_->size(); ++i) {
            same.emplace_back(i);
        }
        return same;
    }
    return match_by_num(*baseline_ops_, stored ? &*stored : nullptr);
}

void DbSession::clear_baseline_and_current() {
    baseline_name_.reset();
    baseline_ops_.reset();
    current_.reset();
}

void DbSession::select_stored(std::string_view name, const boost::json::array& operations) {
    set_baseline(name, operations);
    current_ = std::string(name);
}

std::optional<boost::json::array> DbSession::stored_operations(std::string_view name) const {
    if (!store_->contains(name)) {
        return std::nullopt;
    }
    const auto* ops = store_->operations_of(name);
    // An empty list here means a stored model without operations; a name that is not stored has
    // already returned none above.
    return ops ? *ops : boost::json::array();
}

ModelEdit DbSession::edit_of(const SheetRows& rows, const RowOrigins& origins,
                             std::string_view name, const boost::json::value* stored) const {
    ModelEdit edit;
    SheetOperations now = sheet_operations(rows, origins);
    edit.operations = std::move(now.operations);
    edit.origins = std::move(now.origins);
    if (!stored) {
        stored = store_->get(name);
    }
    if (stored) {
        SheetRows shown = _model_dict_to_sheet(*stored);
        // The sheet's rows are put in display form when loaded, so the record needs the same pass:
        // a stored 2.5 would otherwise stay a number facing the text "2.50".
        normalize_rows(shown);
        // Numbered before blank rows are dropped, so stored_origins still points at the right
        // stored operation after a gap.
        RowOrigins order;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            order.emplace_back(i);
        }
        SheetOperations as_stored = sheet_operations(shown, order);
        edit.stored = std::move(as_stored.operations);
        edit.stored_origins = std::move(as_stored.origins);
    }
    return edit;
}

bool DbSession::has_pending_edits(const SheetRows& rows, const RowOrigins& origins,
                                  std::string_view name) const {
    return zal::has_pending_edits(edit_of(rows, origins, name));
}

std::optional<Message> DbSession::refuse_new_name(std::string_view name) const {
    const StoreResult r = store_->check_new_name(name);
    // Any other failure of the check passes here without a message; in add_model the store's own
    // call then decides.
    if (!r && r.kind() == StoreErrorKind::name_taken) {
        return error("Error", "A model with that name already exist.");
    }
    return std::nullopt;
}

std::optional<Message> DbSession::add_model(std::string_view name,
                                            const boost::json::object& record) {
    if (auto refused = refuse_new_name(name)) {
        return refused;
    }
    const StoreResult r = store_->add_model(name, record);
    if (!r) {
        return error("Add Model", "Could not add the model.\nDetails: " + r.text());
    }
    select_stored(clean_model_name(name), record.at("operations").get_array());
    return std::nullopt;
}

std::optional<Message> DbSession::copy_model(std::string_view source, std::string_view new_name) {
    const StoreResult r = store_->copy_model(source, new_name);
    if (r) {
        const std::string name = clean_model_name(new_name);
        // The dereference relies on the copy being stored under the cleaned name.
        select_stored(name, *stored_operations(name));
        return std::nullopt;
    }
    switch (r.kind()) {
    case StoreErrorKind::not_found:
        return error("Copy Model", copy_missing(source));
    case StoreErrorKind::name_taken:
        return error("Copy Model", "A model with that name already exists.");
    default:
        return error("Copy Model", "Could not copy the model.\nDetails: " + r.text());
    }
}

std::optional<Message> DbSession::rename_model(std::string_view old_name,
                                               std::string_view new_name) {
    const StoreResult r = store_->rename_model(old_name, new_name);
    if (!r) {
        return error("Rename Model", "Could not be renamed.\nDetails: " + r.text());
    }
    current_ = clean_model_name(new_name);
    return std::nullopt;
}

std::optional<Message> DbSession::delete_model(std::string_view name) {
    const StoreResult r = store_->delete_model(name);
    if (!r) {
        if (r.kind() == StoreErrorKind::not_found) {
            return Message{Message::Kind::info, "Notice",
                           "That model does not exist in the database."};
        }
        return error("Delete Model", "Could not delete the model.\nDetails: " + r.text());
    }
    clear_baseline_and_current();
    return std::nullopt;
}

StoreResult DbSession::save_model(std::string_view name, const boost::json::object& record) {
    // The baseline is not moved here: after a success it is up to the caller to set it with
    // set_baseline or select_stored.
    return store_->save_model(name, record);
}

} // namespace zal::db
