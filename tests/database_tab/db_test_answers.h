#pragma once

#include "database_tab/db_prompts.h"
#include "support/scripted_dialog_service.h"

#include <QLineEdit>
#include <QString>

namespace zal::test {

// Answers the next Add Model dialog with `name` and `count`, typed and saved.
inline void answer_add_model(ScriptedDialogService& dialogs, const QString& name,
                             const QString& count) {
    dialogs.queue_dialog([=](QDialog& d) {
        auto& dialog = dynamic_cast<ModelNameCountDialog&>(d);
        dialog.name_entry()->setText(name);
        dialog.count_entry()->setText(count);
        dialog.save();
        return dialog.result();
    });
}

} // namespace zal::test
