#pragma once

#include "engine/workbook.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One loaded workbook file and every change a user makes to its models. Each change is all or
// nothing: the whole workbook is written to a temporary file and renamed over the file; when
// that fails the file is untouched and the copy in memory is put back as it was, so the two
// never differ. The tabs and the command-line tool write workbooks only through this.

namespace zal {

// Why a change was refused. Each caller words it for its own window; `text` is the wording of
// the rename rules and, for a failed write, the system's reason.
enum class StoreErrorKind {
    empty_name, // the new name is empty once trimmed
    name_taken, // another model already has the new name
    not_found,  // the model to change is not in the workbook
    unreadable, // the file could not be read as a workbook, so it is never overwritten
    write_failed,
};

struct StoreError {
    StoreErrorKind kind = StoreErrorKind::write_failed;
    std::string text;
};

// What a change gave: nothing when it was done, else why not.
class [[nodiscard]] StoreResult {
public:
    StoreResult() = default;
    StoreResult(StoreError error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const std::optional<StoreError>& error() const { return error_; }
    // The error's text; empty when the change was done.
    const std::string& text() const;
    // The error's kind; only when !ok().
    StoreErrorKind kind() const { return error_->kind; }

private:
    std::optional<StoreError> error_;
};

// How a store takes a file that is missing or is no workbook.
enum class StoreReading {
    // The DATABASE tab and the command-line tool: a missing file is created empty; a file that
    // exists but is not a workbook reads as empty and every write refuses to replace it.
    create_missing,
    // The MODEL tab: a missing or unreadable file reads as empty, nothing is created.
    tolerant,
};

// Path of the default workbook: "models_db.json" beside the program.
std::string default_catalog_path();

// A model name as the commands take it: surrounding white space trimmed.
std::string clean_model_name(std::string_view raw);

// The record the DATABASE tab stores: "line_name" then "operations".
boost::json::object database_record(std::string_view name, boost::json::array operations);
// The record the MODEL tab stores: "operations" only.
boost::json::object model_tab_record(boost::json::array operations);

class WorkbookStore {
public:
    explicit WorkbookStore(std::string path = default_catalog_path(),
                           StoreReading reading = StoreReading::create_missing);
    // A store on `path` that takes `read`, the file as the caller has just read it, instead of
    // reading it again (a window opening a workbook reads it once for both tabs).
    WorkbookStore(std::string path, StoreReading reading, WorkbookRead read);

    const std::string& path() const { return path_; }
    const boost::json::object& data() const { return data_; }
    // False when the file exists but is not a workbook; no write then replaces it.
    bool readable() const { return unreadable_reason_.empty(); }

    // Re-reads the file as the store's reading says (creating a missing one when it should).
    void load();
    // The same with `read`, the store's file as just read by the caller.
    void load(WorkbookRead read);
    // Moves the store to another file without reading it; the next load reads it.
    void set_path(std::string path);

    // Model names sorted by code point (byte order of UTF-8), case-sensitive.
    std::vector<std::string> names() const;
    bool contains(std::string_view name) const { return get(name) != nullptr; }
    // The stored record, or null.
    const boost::json::value* get(std::string_view name) const;
    // The stored operations of `name`; null when the model or its list is missing.
    const boost::json::array* operations_of(std::string_view name) const;

    // The rule for a new model's name (Add, Copy, Save As, Rename): not empty once trimmed,
    // not the name of another model (exact, case-sensitive). `except` is a name the new one
    // may repeat (the old name of a rename).
    StoreResult check_new_name(std::string_view raw_name,
                               std::optional<std::string_view> except = std::nullopt) const;

    // A new model at the end of the workbook, under the trimmed name.
    StoreResult add_model(std::string_view raw_name, boost::json::value record);
    // A deep copy of the whole `source` record under the trimmed new name, at the end, with
    // "line_name" set to that name when the record is an object.
    StoreResult copy_model(std::string_view source, std::string_view raw_new_name);
    // Moves the model to the end under the trimmed new name and sets its "line_name"; the
    // rename rules word the three refusals ("Model '…' not found", ...).
    StoreResult rename_model(std::string_view old_name, std::string_view raw_new_name);
    // Removes the model; a name that is not present is refused and nothing is written.
    StoreResult delete_model(std::string_view name);
    // Stores `record` under `name`: in its place when the model exists, else at the end.
    StoreResult save_model(std::string_view name, boost::json::value record);

    // The model's entry under the workbook's "line_dynamics" key (its simulation parameters),
    // or null. Copy, rename and delete of a model copy, carry and remove the entry with it.
    const boost::json::value* line_dynamics_of(std::string_view name) const;
    // Stores `entry` as the model's "line_dynamics" entry, in its place when there is one, else
    // at the end; the key itself is added at the end of the workbook when missing. Refused
    // (not_found) for a model that is not in the workbook; all or nothing as every change.
    StoreResult save_line_dynamics(std::string_view name, boost::json::value entry);
    // Writes the workbook as it is held.
    StoreResult save();

private:
    boost::json::object& models();
    // The "line_dynamics" object, created at the end when missing or not an object.
    boost::json::object& dynamics_entries();
    // Writes the whole workbook; on failure runs `undo`, which puts the copy back.
    template <typename Undo> StoreResult write_or_undo(Undo&& undo);

    std::string path_;
    StoreReading reading_;
    boost::json::object data_;
    std::string unreadable_reason_;
};

// A new workbook: creates the missing folders and writes the empty workbook. Throws FileError.
void _write_empty_db(const std::string& path);

// Window Save As: the backing file's content, read with the safe reader (a file that is no
// workbook becomes the empty workbook), written to `target`.
StoreResult save_workbook_copy(const std::string& backing, const std::string& target);

} // namespace zal
