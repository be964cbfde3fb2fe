#pragma once

#include "engine/model_edits.h"
#include "engine/workbook_store.h"
#include "model_tab/logic/sheet_rows.h"
#include "reports/message.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// The MODEL tab without widgets: its copy of the workbook, the current model and its baseline,
// the test for unsaved sheet edits and the model commands, each returning the message the tab
// shows. The tab's widgets only show the session and forward the user's commands to it.

namespace zal {

class ModelSession {
public:
    using Message = reports::Message;

    // `opened`, when given, is the file as just read: the store takes it instead of reading.
    explicit ModelSession(std::string path, std::optional<WorkbookRead> opened = std::nullopt);

    const WorkbookStore& store() const { return store_; }
    // Only the path; the next load reads it.
    void set_path(std::string path);
    // Reads the file again (missing or unreadable: an empty workbook; nothing is created).
    void load();

    const std::optional<QString>& current_model() const { return current_; }
    // The current model's record, or null.
    const boost::json::object* current_record() const;
    // The operations the current model had when it was selected, or null when it had none.
    const boost::json::array* baseline_ops() const;
    // For each baseline operation, the stored operation of the current model it stands for now
    // (its index in the stored list), or none when it is stored no more. Right after select()
    // they are the same list; a save by this tab moves each along with the row it was saved
    // from; a stored model changed otherwise (the other tab, another program) is matched by
    // Num, each stored operation taken once.
    std::vector<std::optional<std::size_t>> baseline_origins() const;
    // Makes `name` current with its stored operations as the baseline; false when it is not
    // stored (nothing changes then).
    bool select(const QString& name);
    void clear_model();

    // The sheet's edits of `stored` (the current model's operations when null), as the tab
    // stores them: sorted by Num, blank rows left out.
    ModelEdit edit_of(const QList<QStringList>& rows, const QList<RowOrigin>& origins,
                      const boost::json::value* stored = nullptr) const;
    ModelEdit edit_of_current(const QList<QStringList>& rows,
                              const QList<RowOrigin>& origins) const;
    // The sheet holds edits of the current model that are not in the file.
    bool has_pending_edits(const QList<QStringList>& rows, const QList<RowOrigin>& origins) const;

    // --- Commands: each leaves the store and the file as they were when refused ---
    // "There are no valid operations to save." for a sheet without an operation.
    static std::optional<Message> refuse_empty(const boost::json::array& operations);
    // Save/Refresh: the operations as the current model. `from` (parallel to `operations`,
    // may be null) names the stored operation each one's row was loaded from.
    std::optional<Message>
    save_current(const boost::json::array& operations,
                 const std::vector<std::optional<std::size_t>>* from = nullptr);
    // Save Model As: the operations as a new model (the name trimmed).
    std::optional<Message> save_as(const QString& name, const boost::json::array& operations);
    // Delete Model; the current model and baseline are cleared when it went.
    std::optional<Message> delete_model(const QString& name);
    // A gone model's sheet edits stored again under its name.
    std::optional<Message> keep_gone_model(const QString& name,
                                           const boost::json::array& operations);

private:
    // Copies the baseline out of the store before the store changes.
    void keep_baseline();

    WorkbookStore store_;
    std::optional<QString> current_;
    // The baseline is the current model's stored list until the store changes, and is only
    // copied then: a long line's list is held once, not twice.
    bool baseline_in_store_ = false;
    std::optional<boost::json::array> baseline_ops_;
    // Once the baseline is a copy: the stored operation each of its operations stands for,
    // while `baseline_at_known_`; else they are found by Num.
    std::vector<std::optional<std::size_t>> baseline_at_;
    bool baseline_at_known_ = false;
};

} // namespace zal
