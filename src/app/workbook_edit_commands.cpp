// The Edit, View, File > Print and Help commands of a workbook window.
#include "app/about_dialog.h"
#include "app/find_dialog.h"
#include "app/print_dialog.h"
#include "app/workbook_window.h"
#include "app/zoom.h"
#include "database_tab/db_app.h"
#include "model_tab/model_app.h"
#include "widgets/grid/sheet_grid.h"
#include "widgets/qt_text.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

#include <exception>
#include <stdexcept>

namespace zal {

namespace {

// Case and surrounding text do not matter. An empty name, which stands for no current tab, is not
// a DATABASE tab.
bool is_database_tab(const QString& name) {
    return name.toUpper().trimmed().contains(QLatin1StringView("DATABASE"));
}

// The line edit that does a spin box's typing.
QLineEdit* spin_box_field(const QWidget* widget) {
    // A spin box offers no undo or redo of its own, so the line edit among its children is used
    // for them.
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return spin->findChild<QLineEdit*>();
    }
    return nullptr;
}

// The text widget's own undo or redo.
void text_undo_redo(QWidget* widget, bool undo) {
    // The widget itself is tried as a line edit first, then as a spin box, then as one of the two
    // multi-line editors. Another kind of widget is left alone.
    QLineEdit* line = qobject_cast<QLineEdit*>(widget);
    if (!line) {
        line = spin_box_field(widget);
    }
    if (line) {
        undo ? line->undo() : line->redo();
    } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        undo ? text->undo() : text->redo();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        undo ? plain->undo() : plain->redo();
    }
}

} // namespace

// Null when no sheet is found; the edit commands test for that and then do nothing.
SheetGrid* WorkbookWindow::_active_sheet() const {
    if (is_database_tab(_active_tab_name()) && db_app_ && db_app_->sheet()) {
        return db_app_->sheet();
    }
    if (model_app_ && model_app_->sheet()) {
        return model_app_->sheet();
    }
    return nullptr;
}

// Qt's focus widget belongs to the whole application. A field in another window, such as the Find
// dialog, must not receive this window's undo, so it counts as no focus here.
QWidget* WorkbookWindow::_focused_widget() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == this ? focus : nullptr;
}

// Null is accepted and gives false, so the result of _focused_widget can be passed in unchecked.
bool WorkbookWindow::_is_text_like_widget(const QWidget* widget) {
    if (!widget) {
        return false;
    }
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

// A focused text field undoes its own typing; only without one does the step go to the sheet.
void WorkbookWindow::_edit_undo() {
    if (QWidget* focus = _focused_widget(); _is_text_like_widget(focus)) {
        text_undo_redo(focus, true);
    } else if (SheetGrid* grid = _active_sheet()) {
        grid->undo();
    }
}

void WorkbookWindow::_edit_redo() {
    if (QWidget* focus = _focused_widget(); _is_text_like_widget(focus)) {
        text_undo_redo(focus, false);
    } else if (SheetGrid* grid = _active_sheet()) {
        grid->redo();
    }
}

void WorkbookWindow::_edit_cut() {
    if (SheetGrid* grid = _active_sheet()) {
        grid->cut();
    }
}

void WorkbookWindow::_edit_copy() {
    if (SheetGrid* grid = _active_sheet()) {
        grid->copy();
    }
}

void WorkbookWindow::_edit_paste() {
    if (SheetGrid* grid = _active_sheet()) {
        grid->paste();
    }
}

// The dialog stays bound to the grid found now, even if the user changes tabs later. It deletes
// itself on closing, so the returned pointer is good only until then.
FindDialog* WorkbookWindow::_edit_find() {
    SheetGrid* grid = _active_sheet();
    if (!grid) {
        return nullptr;
    }
    auto* dialog = new FindDialog(grid, this);
    dialog->show();
    dialog->raise();
    return dialog;
}

void WorkbookWindow::_edit_models() {
    dialogs_.message(this, MessageKind::info, QStringLiteral("Models"),
                     QStringLiteral("Models manager: pending connection to the JSON backend "
                                    "(rename / delete)."));
}

void WorkbookWindow::_view_set_zoom(const QString& choice) {
    zoom_choice_ = choice;
    // setChecked does not emit triggered, the signal that leads here, so ticking the entry does
    // not call this method again.
    if (QAction* entry = action(QStringLiteral("_view_set_zoom:") + choice)) {
        entry->setChecked(true);
    }
    set_application_zoom(zoom_factor_of(choice));
}

void WorkbookWindow::_file_print() {
    QWidget* target = nullptr;
    if (is_database_tab(_active_tab_name())) {
        target = db_app_;
    } else {
        target = model_app_;
    }
    // Declared outside the try block because the dialog further down needs it. The capture is
    // complete before that dialog opens.
    QImage picture;
    try {
        // A missing tab and a failed drawing are both thrown, so they share one message and one
        // way out.
        if (!target) {
            throw std::runtime_error("the tab is not there");
        }
        // Pending layout first, so the picture shows the tab as it is about to be drawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The tab draws itself into the picture: what covers it on the screen is not in it.
        picture = target->grab().toImage();
        if (picture.isNull()) {
            throw std::runtime_error("the tab could not be drawn into a picture");
        }
    } catch (const std::exception& e) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Print"),
                         QStringLiteral("Could not capture the screen.\n\nDetails: ") + what_of(e));
        return;
    }
    // The dialog lives on the stack and is gone when this method returns.
    PrintDialog dialog(picture, dialogs_, this);
    dialogs_.exec_dialog(dialog);
}

void WorkbookWindow::_help_about() {
    AboutDialog dialog(this);
    dialogs_.exec_dialog(dialog);
}

} // namespace zal
