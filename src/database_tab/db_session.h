#pragma once

#include "database_tab/db_sheet.h"
#include "engine/model_edits.h"
#include "engine/workbook_store.h"
#include "reports/message.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The DATABASE tab without widgets: its copy of the workbook, the model it shows, its baseline,
// the test for unsaved sheet edits and the model commands, each returning the message the tab
// shows. The tab's widgets only show the session and forward the user's commands to it.

namespace zal::db {

using reports::Message;

// The operations a sheet stores, with the stored operation each came from: the rows in order,
// rows whose Num and Operation are both blank left out (as _sheet_to_model_dict does).
struct SheetOperations {
    boost::json::array operations;
    RowOrigins origins;
};
SheetOperations sheet_operations(const SheetRows& rows, const RowOrigins& origins);

class DbSession {
public:
    // `opened`, when given, is the file as just read: the store takes it instead of reading.
    explicit DbSession(std::string path, std::optional<WorkbookRead> opened = std::nullopt);

    WorkbookStore& store() { return *store_; }
    const WorkbookStore& store() const { return *store_; }
    const std::string& path() const { return path_; }
    // Only the path; the next reload reads it.
    void set_path(std::string path) { path_ = std::move(path); }
    // A new store on the path (a missing file is created empty). Throws when that fails.
    void reload();

    const std::optional<std::string>& current_model() const { return current_; }
    void set_current_model(std::optional<std::string> name) { current_ = std::move(name); }
    const std::optional<std::string>& baseline_model() const { return baseline_name_; }
    const std::optional<boost::json::array>& baseline_ops() const { return baseline_ops_; }
    void set_baseline(std::string_view name, const boost::json::array& operations);
    // For each baseline operation, the stored operation of the baseline model it stands for
    // now: itself while the model is stored as the baseline (this tab's saves make it so),
    // else the stored operation of the same Num, once the other tab or another program stored
    // the model otherwise.
    RowOrigins baseline_origins() const;
    // After deleting, or choosing a name that is not stored.
    void clear_baseline_and_current();
    // After `name` was stored with `operations`: baseline and current model become it.
    void select_stored(std::string_view name, const boost::json::array& operations);

    // The stored operations of `name`, or none when it is not stored (an empty list when the
    // record holds none).
    std::optional<boost::json::array> stored_operations(std::string_view name) const;
    // The sheet's edits of `name` against the model as stored (or as `stored`, a record read
    // before, when given).
    ModelEdit edit_of(const SheetRows& rows, const RowOrigins& origins, std::string_view name,
                      const boost::json::value* stored = nullptr) const;
    // The sheet holds edits that are not in the file.
    bool has_pending_edits(const SheetRows& rows, const RowOrigins& origins,
                           std::string_view name) const;

    // --- Model commands: each leaves the store and the file as they were when refused ---
    // The name rule before anything is asked or changed (Add Model).
    std::optional<Message> refuse_new_name(std::string_view name) const;
    std::optional<Message> add_model(std::string_view name, const boost::json::object& record);
    std::optional<Message> copy_model(std::string_view source, std::string_view new_name);
    std::optional<Message> rename_model(std::string_view old_name, std::string_view new_name);
    std::optional<Message> delete_model(std::string_view name);
    // Save/Refresh without a window, the silent save, switching models and keeping the edits
    // of a gone model: the record into the file, or why not.
    StoreResult save_model(std::string_view name, const boost::json::object& record);

private:
    std::string path_;
    std::unique_ptr<WorkbookStore> store_;
    std::optional<std::string> current_;
    std::optional<std::string> baseline_name_;
    std::optional<boost::json::array> baseline_ops_;
};

} // namespace zal::db
