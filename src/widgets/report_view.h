#pragma once

#include "reports/message.h"
#include "widgets/dialog_service.h"
#include "widgets/qt_text.h"
#include "widgets/ui_scale.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

// What the report windows share: showing a report command's message, and their read-only
// result tables.

namespace zal {

// The dialog that matches the message's kind, with its title and text as they are.
inline void show_report_message(DialogService& dialogs, QWidget* parent,
                                const reports::Message& m) {
    MessageKind kind = MessageKind::info;
    if (m.kind == reports::Message::Kind::warning) {
        kind = MessageKind::warning;
    } else if (m.kind == reports::Message::Kind::error) {
        kind = MessageKind::error;
    }
    dialogs.message(parent, kind, to_qstring(m.title), to_qstring(m.text));
}

// A result table: whole rows selected, alternate rows shaded, one line a row, not editable
// (a caller that edits sets its own triggers), named `name` for a screen reader.
inline QTableView* report_table_view(QAbstractItemModel* model, const QString& name,
                                     QWidget* parent) {
    auto* v = new QTableView(parent);
    v->setModel(model);
    v->setAccessibleName(name);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setAlternatingRowColors(true);
    v->verticalHeader()->setVisible(false);
    v->verticalHeader()->setDefaultSectionSize(ui_px(22));
    v->horizontalHeader()->setStretchLastSection(true);
    v->setWordWrap(false);
    return v;
}

} // namespace zal
