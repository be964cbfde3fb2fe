/*
 * Builds the model tab and drives it. Edits in the strip or the sheet restart a single-shot timer;
 * when it fires, the sheet is read into operations, the line is computed, and the result goes to
 * the cards, trends, bottleneck row, order note and chart. The session holds the workbook copy,
 * the current model and its baseline, while the sheet holds edits until a save hands them over.
 * After a write the watcher is told the file's new state before other listeners are notified. A
 * change on disk returns through the watcher's callback, which reloads the copy, the selector and
 * the sheet.
 */
#include "model_tab/model_app.h"
#include "widgets/ui_scale.h"

#include "engine/workbook.h"
#include "model_tab/chart/throughput_chart.h"
#include "model_tab/parts/kpi_strip.h"
#include "model_tab/parts/process_sheet.h"
#include "reports/output_target.h"
#include "widgets/app_icon.h"
#include "widgets/app_paths.h"
#include "widgets/db_watch/db_change_watcher.h"
#include "widgets/dialog_service.h"
#include "widgets/icon_buttons.h"
#include "widgets/pill_button.h"
#include "widgets/process_drop_down.h"
#include "widgets/qt_text.h"
#include "widgets/theme.h"

#include <boost/json/string.hpp>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace zal {

namespace {

// An empty path stands for the default workbook. Any other is made absolute at once, so a later
// change of the working directory cannot point the tab at another file.
QString absolute_or_default(const QString& path) {
    return path.isEmpty() ? default_workbook_path() : QFileInfo(path).absoluteFilePath();
}

QString details(const QString& lead, const std::exception& e) {
    return lead + QStringLiteral("\nDetails: ") + what_of(e);
}

// The tab's column inside its scroll area. A column whose height follows its width would
// make the scroll area give it its preferred height, so a small window would scroll at once;
// this one is squeezed to its minimum first (the sheet, then the chart) and scrolls only
// below that.
class MinimumFirstColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return false; }
};

// Where the tab is a little too short for the chart at its readable minimum and the sheet's
// first five rows, the chart gives up height down to a shorter plot so that the sheet stays
// in view (a maximised window at 150 %). Where even that would not do, the chart keeps its
// readable plot and the tab scrolls.
class ChartSqueeze : public QObject {
public:
    // The content widget must already be set on `scroll`, because its events are watched from here
    // on. The scroll area is the parent and deletes this object, so build_layout keeps no pointer
    // to it.
    ChartSqueeze(QScrollArea* scroll, ThroughputChart* chart)
        : QObject(scroll), scroll_(scroll), chart_(chart) {
        // The viewport's resizes tell when the room changes, and the content's layout requests
        // tell when the minimum of the rest changes. Both feed the same fit.
        scroll->viewport()->installEventFilter(this);
        scroll->widget()->installEventFilter(this);
        fit_.setSingleShot(true);
        // A zero interval runs the fit on the next pass of the event loop, after the current event
        // is handled. Several resize and layout events in a row thus end in one fit.
        fit_.setInterval(0);
        connect(&fit_, &QTimer::timeout, this, &ChartSqueeze::fit);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            fit_.start();
        }
        // The events are only observed. Returning true would keep them from the widgets and stop
        // them laying themselves out.
        return false;
    }

private:
    // Picks the chart's minimum plot height from the height in view. It is worked out afresh each
    // time, starting at the readable height, so a squeezed chart gets its height back when the
    // window grows.
    void fit() {
        QWidget* content = scroll_->widget();
        if (!content || !content->layout()) {
            return;
        }
        const int room = scroll_->viewport()->height();
        // The rest of the tab's minimum does not depend on the chart's.
        const int others =
            content->layout()->minimumSize().height() - chart_->minimumSizeHint().height();
        // Height the whole tab needs at least when the chart's plot is `plot` high.
        auto needed = [&](int plot) {
            return others + chart_->minimum_height_for_plot(plot);
        };
        int plot = ThroughputChart::MIN_PLOT_HEIGHT;
        // Squeezes only when the squeezed plot really fits; otherwise the readable height stays.
        // For example, if the rest needs 400 and the chart needs its plot plus 60, a room of 640
        // ends the loop at a plot of 180, provided that lies between the two limits.
        if (needed(plot) > room && needed(ThroughputChart::SQUEEZED_PLOT_HEIGHT) <= room) {
            // The tallest plot that leaves the rest in view.
            while (plot > ThroughputChart::SQUEEZED_PLOT_HEIGHT && needed(plot) > room) {
                --plot;
            }
        }
        chart_->set_min_plot_height(plot);
    }

    // Both pointers are borrowed: the scroll area is this object's parent, and the chart belongs
    // to the widget tree inside it.
    QScrollArea* scroll_;
    ThroughputChart* chart_;
    QTimer fit_;
};

} // namespace

// `dialogs` is kept by reference and must outlive the tab. `opened` lets a caller pass on a
// workbook it has already read. The session is built from db_path_, so db_path_ has to be declared
// before it in the class.
ModelApp::ModelApp(DialogService& dialogs, const QString& db_path, QWidget* parent,
                   std::optional<WorkbookRead> opened)
    : QFrame(parent), dialogs_(dialogs), db_path_(absolute_or_default(db_path)),
      session_(db_path_.toStdString(), std::move(opened)) {
    setObjectName(QStringLiteral("ModelApp"));
    // Each start() on a running timer begins the delay again, so a burst of edits leads to one
    // run, a full delay after the last of them.
    autorun_.setSingleShot(true);
    autorun_.setInterval(_autorun_delay_ms);
    connect(&autorun_, &QTimer::timeout, this, [this] {
        try {
            run(false);
        } catch (...) {
            // A debounced run never reports; the next edit runs again.
        }
    });

    // This creates the strip, sheet, selector and chart. The connections and _reload_combo below
    // dereference them, so it has to come first.
    build_layout();
    // On a change of the file the watcher calls back into the full reload, which replaces the
    // session's copy and refreshes selector, sheet and figures.
    watcher_ = new DbChangeWatcher(this, db_path_.toStdString(),
                                   [this] { _reload_db_from_disk_and_refresh_ui(); });
    // The session read the file when it was made.
    _reload_combo();
    // Every change of the two fields and of the sheet asks for a run.
    connect(strip_, &KpiStrip::entry_edited, this, &ModelApp::_schedule_autorun);
    // Connected after the first _reload_combo, so whatever the sheet signals while it is first
    // filled does not start the timer.
    connect(sheet_, &ProcessSheet::sheet_changed, this, &ModelApp::_schedule_autorun);
    // The tab keeps no editing flag of its own; _is_editing_sheet asks the watcher.
    connect(sheet_, &ProcessSheet::editing_changed, this,
            [this](bool editing) { watcher_->set_editing(editing); });
    // Watching starts last, when the widgets its callback refreshes exist and are filled.
    watcher_->_bind_db_changed_event();
    watcher_->_start_db_polling();

    schedule_apply_app_icon(window());
    // Once the window has taken the tab in, its top-level window is the one to mark.
    QTimer::singleShot(0, this, [this] { schedule_apply_app_icon(window()); });
}

ModelApp::~ModelApp() = default;

// The tab, the session and the watcher each hold the path, so all three change together. Selector
// and sheet are not refreshed here; reload_db rereads the file and rebuilds the selector.
void ModelApp::set_db_path(const QString& path) {
    db_path_ = absolute_or_default(path);
    session_.set_path(db_path_.toStdString());
    watcher_->set_db_path(db_path_.toStdString());
}

SheetGrid* ModelApp::sheet() const {
    return sheet_;
}

bool ModelApp::_is_editing_sheet() const {
    return watcher_->_is_editing_sheet();
}

// The reference leads into the session's own copy, so it must not be held across a reload.
// "models" has to be present and an object: get_object does not check the kind.
const boost::json::object& ModelApp::models() const {
    return session_.store().data().at("models").get_object();
}

// Callers test for null. Like models(), the result points into the session's copy, so a caller
// that needs the record past a reload copies it first.
const boost::json::object* ModelApp::current_model() const {
    return session_.current_record();
}

// ---------------------------------------------------------------------------------------
// Layout

void ModelApp::build_layout() {
    // In a small window the tab keeps its plot and five sheet rows readable and scrolls,
    // rather than squeezing them into unreadable strips.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size, down to its minimum; without this it would keep its
    // own size whatever the window does.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto* column = new MinimumFirstColumn(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(build_top_bar());

    strip_ = new KpiStrip(this);
    auto* strip_row = new QHBoxLayout();
    strip_row->setContentsMargins(ui_px(14), 0, ui_px(14), ui_px(10));
    strip_row->addWidget(strip_);
    column->addLayout(strip_row);

    // Two readings of one stored model must never look like two answers without a reason.
    order_note_ = new QLabel(QString::fromLatin1(MODEL_ORDER_NOTE), this);
    order_note_->setObjectName(QStringLiteral("orderNote"));
    order_note_->setFont(point_font(10, true, CLASSIC_FACE));
    order_note_->setStyleSheet(css("color: %1;", {palette::ORDER_NOTE_BROWN}));
    order_note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    order_note_->setAccessibleName(QString::fromLatin1(MODEL_ORDER_NOTE));
    order_note_->setToolTip(QStringLiteral(
        "The operations of this model are stored out of Num order. This tab and its PDF "
        "compute them sorted by Num; compute, analyse, the Phase Report, the Playbook and "
        "Capacity Analysis compute them in the stored line order. Save/Refresh stores them in "
        "Num order, and then every reading agrees."));
    order_note_->setAccessibleDescription(order_note_->toolTip());
    // Stays hidden until update_order_note finds a stored model out of Num order.
    order_note_->hide();
    auto* note_row = new QHBoxLayout();
    note_row->setContentsMargins(14, 0, 14, 8);
    note_row->addWidget(order_note_);
    column->addLayout(note_row);

    column->addWidget(build_middle(), 1);
    new ChartSqueeze(scroll, chart_);
}

// Besides returning the bar, this sets selector_ and export_button_.
QWidget* ModelApp::build_top_bar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(ui_px(14), ui_px(10), ui_px(14), ui_px(10));
    row->setSpacing(0);

    // Round icon buttons; without their picture they become text buttons.
    auto round_button = [bar](const QString& icon_file, const QString& text, int text_width,
                              std::function<void()> command) -> QAbstractButton* {
        QAbstractButton* b = nullptr;
        // The same look-up as the button itself, so a missing image always gives the text.
        const QString file = model_ui::model_asset(icon_file);
        // Finding the file is not enough: it must also load as an icon, or the text button is
        // used. `command` is moved in just one of the two branches.
        if (!file.isEmpty() && model_ui::_load_icon_ctk(file, 28)) {
            b = model_ui::_pill_icon_button(bar, icon_file, text, std::move(command), 28, 20, 26);
        } else {
            b = _pill_button(bar, text, std::move(command), model_ui::pill_style(),
                             QSize(text_width, 28));
        }
        // An icon button shows no text, so the name is what a screen reader has to announce.
        b->setAccessibleName(text);
        return b;
    };
    row->addWidget(round_button(QStringLiteral("Save Model As icon.png"),
                                QStringLiteral("Save Model As"), 130, [this] { save_model_as(); }));
    row->addSpacing(ui_px(8));
    row->addWidget(round_button(QStringLiteral("Delete Model button.png"),
                                QStringLiteral("Delete Model"), 110, [this] { delete_model(); }));
    row->addSpacing(ui_px(10));

    auto* label = new QLabel(QStringLiteral("Process ID:"), bar);
    label->setFont(point_font(11, false, CLASSIC_FACE));
    row->addWidget(label);
    row->addSpacing(ui_px(8));
    selector_ = new ProcessDropDown(bar, QSize(360, 28), 8, point_font(12, false, CLASSIC_FACE));
    label->setBuddy(selector_);
    // `activated` fires only when the user picks an entry, not when code sets the index. Code that
    // changes the selection and wants the model loaded has to call on_select_model itself.
    connect(selector_, &QComboBox::activated, this, [this](int) { on_select_model(); });
    row->addWidget(selector_);
    row->addSpacing(ui_px(10));
    row->addStretch(1);

    auto* tools = new QFrame(bar);
    tools->setObjectName(QStringLiteral("modelTools"));
    // The id selector keeps the background and rounding on this frame, so the buttons inside do
    // not inherit them.
    tools->setStyleSheet(ui_css(
        css("QFrame#modelTools { background: %1; border-radius: 14px; }", {palette::SOFT_HOVER})));
    auto* tool_row = new QHBoxLayout(tools);
    tool_row->setContentsMargins(ui_px(8), ui_px(4), ui_px(8), ui_px(4));
    tool_row->setSpacing(ui_px(8));
    auto tool = [tools](const QString& icon_file, const QString& text,
                        std::function<void()> command) {
        QAbstractButton* b =
            model_ui::_pill_icon_button(tools, icon_file, text, std::move(command), 30, 20, 26);
        b->setAccessibleName(text);
        return b;
    };
    tool_row->addWidget(tool(QStringLiteral("Return to Baseline.png"),
                             QStringLiteral("Return to Baseline"),
                             [this] { return_to_baseline(); }));
    tool_row->addWidget(tool(QStringLiteral("Save Refresh button.png"),
                             QStringLiteral("Save/Refresh"), [this] { save_update_model(); }));
    export_button_ = tool(QStringLiteral("print icon.png"), QStringLiteral("Export to PDF"),
                          [this] { export_to_pdf(); });
    tool_row->addWidget(export_button_);
    row->addWidget(tools);
    return bar;
}

// Sets chart_box_, chart_ and sheet_ on the way. build_layout needs chart_ afterwards for its
// ChartSqueeze.
QWidget* ModelApp::build_middle() {
    auto* middle = new QWidget(this);
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(ui_px(14), 0, ui_px(14), ui_px(10));
    column->setSpacing(0);

    chart_box_ = new QGroupBox(QStringLiteral("THROUGHPUT CHART"), middle);
    chart_box_->setFont(point_font(10, true, CLASSIC_FACE));
    chart_box_->setStyleSheet(
        ui_css(css("QGroupBox { border: 1px solid %1; border-radius: 6px; margin-top: 10px;"
                   " background: %2; }"
                   "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }",
                   {palette::NEUTRAL_HOVER, palette::PANEL_WHITE})));
    auto* chart_layout = new QVBoxLayout(chart_box_);
    chart_layout->setContentsMargins(ui_px(4), ui_px(8), ui_px(4), ui_px(4));
    chart_ = new ThroughputChart(chart_box_);
    chart_layout->addWidget(chart_);
    // A Maximum height policy lets the box shrink but not grow past its size hint, so spare height
    // goes to the sheet, which is added with stretch 1.
    chart_box_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(chart_box_);
    column->addSpacing(ui_px(6));

    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(ui_px(8));
    auto* title = new QLabel(QStringLiteral("PROCESS CONDITIONS"), middle);
    title->setFont(point_font(10, true, CLASSIC_FACE));
    heading->addWidget(title);
    heading->addStretch(1);
    auto small = [middle](const QString& icon_file, const QString& text,
                          std::function<void()> command) {
        QAbstractButton* b =
            model_ui::_pill_icon_button(middle, icon_file, text, std::move(command), 22, 26, 26);
        b->setAccessibleName(text);
        return b;
    };
    heading->addWidget(small(QStringLiteral("Add row icon.png"), QStringLiteral("Add Row"),
                             [this] { add_row(); }));
    heading->addWidget(small(QStringLiteral("delete row icon.png"), QStringLiteral("Delete Row"),
                             [this] { delete_row(); }));
    column->addLayout(heading);
    column->addSpacing(ui_px(2));

    sheet_ = new ProcessSheet(middle);
    // In a small window the chart gives up height before the sheet does, so a few rows stay
    // in view.
    sheet_->setMinimumHeight(ui_px(ProcessSheet::HEADER_HEIGHT) +
                             5 * sheet_->verticalHeader()->defaultSectionSize());
    title->setBuddy(sheet_);
    // The sheet's own actions run the tab's commands, so they commit the open editor, report
    // errors and schedule a run just as the buttons do.
    connect(sheet_->insert_row_action(), &QAction::triggered, this, &ModelApp::insert_row_above);
    connect(sheet_->delete_row_action(), &QAction::triggered, this, &ModelApp::delete_row);
    column->addWidget(sheet_, 1);
    return middle;
}

// ---------------------------------------------------------------------------------------
// Workbook copy and selector

void ModelApp::_load_db() {
    session_.load();
}

// Turns a session result into a yes or no: an empty optional means success and gives true; a
// message is shown by its kind and gives false. Callers can therefore simply stop on false.
bool ModelApp::show_outcome(const std::optional<ModelSession::Message>& refused) {
    if (refused) {
        const QString title = QString::fromStdString(refused->title);
        const QString text = QString::fromStdString(refused->text);
        if (refused->kind == ModelSession::Message::Kind::info) {
            show_info(title, text);
        } else {
            show_error(title, text);
        }
        return false;
    }
    return true;
}

// Rebuilds the selector from the session's copy and keeps the shown name if it is still there,
// otherwise falls back to the first name. A model is loaded into the sheet only if the session has
// none, so a plain refresh leaves the edits alone.
void ModelApp::_reload_combo() {
    std::vector<std::string> keys;
    for (const auto& kv : models()) {
        keys.emplace_back(kv.key());
    }
    std::sort(keys.begin(), keys.end()); // by code point: upper case before lower case
    QStringList names;
    for (const auto& k : keys) {
        names << QString::fromStdString(k);
    }
    // Taken before clear(), which would lose it. With no selection it is empty and matches nothing
    // below.
    const QString shown = selector_->currentIndex() >= 0 ? selector_->currentText() : QString();
    {
        // clear() and the index changes would otherwise signal half-built states. The block ends
        // with this scope.
        const QSignalBlocker quiet(selector_);
        selector_->clear();
        if (names.isEmpty()) {
            // With no models the list gets one blank entry, and the index stays at -1.
            selector_->addItem(QString());
            selector_->setCurrentIndex(-1);
        } else {
            selector_->addItems(names);
            // indexOf gives -1 for a name that is gone. With names A and B, a shown B gives 1,
            // while a shown C gives -1 and falls to the first entry below.
            selector_->setCurrentIndex(shown.isEmpty() ? -1 : names.indexOf(shown));
        }
    }
    if (!names.isEmpty() && selector_->currentIndex() < 0) {
        selector_->setCurrentIndex(0);
        // If the session still has a current model, only the selector moves here. Callers then
        // select the right name, or clear the session's model and call again.
        if (!session_.current_model()) {
            on_select_model();
        }
    }
}

// Moves the selector without loading the model. An unknown name gives -1, but an empty one can
// find the blank entry of an empty list at 0, so callers that want no selection also set -1.
void ModelApp::select_name(const QString& name) {
    const QSignalBlocker quiet(selector_);
    selector_->setCurrentIndex(
        selector_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void ModelApp::on_select_model() {
    const QString name = selector_->currentText().trimmed();
    // An empty text, as when nothing is selected, leaves session, sheet and figures as they are.
    if (name.isEmpty()) {
        return;
    }
    if (!session_.select(name)) {
        show_error(QStringLiteral("Error"),
                   QStringLiteral("The model '%1' does not exist in the database.").arg(name));
        return;
    }
    // `rec` is used without a null test because the session has just accepted this name. A record
    // that is not an object, or has no operations, passes null on to the sheet.
    const auto* rec = models().if_contains(to_utf8(name));
    const auto* ops = rec->is_object() ? rec->get_object().if_contains("operations") : nullptr;
    // Forgotten before the run, so that the new model's first figures are not compared with the
    // previous model's.
    _reset_kpi_trends();
    _load_sheet_from_model(ops);
    run_simulation();
}

// Anything but an array, a missing value included, reaches the sheet as null.
void ModelApp::_load_sheet_from_model(const boost::json::value* operations) {
    sheet_->load_operations(operations && operations->is_array() ? &operations->get_array()
                                                                 : nullptr);
}

// Builds a record that holds only "operations", in the order the sheet reads them.
// save_update_model reads the sheet again and relies on getting that same order.
boost::json::object ModelApp::_read_model_from_sheet() const {
    boost::json::array ops;
    for (const auto& op : sheet_->read_operations()) {
        ops.push_back(to_record(op));
    }
    return boost::json::object{{"operations", std::move(ops)}};
}

void ModelApp::_refresh_installed_capacity_column() {
    sheet_->refresh_installed_capacity();
}

void ModelApp::reload_db() {
    // Remembered before the file is read: if another program writes in between, the remembered
    // state is the older one and the watcher can still notice the change.
    watcher_->remember_file_state();
    _load_db();
    _reload_combo();
}

// Rereads the file after an outside change, then follows one of three ways: the current model is
// still there and is loaded again; it is gone but the user keeps the edits; or it is gone and
// another model, or blank figures, take its place.
void ModelApp::_reload_db_from_disk_and_refresh_ui() {
    const QString remembered = selector_->currentText().trimmed();
    // The current model as this tab last read it: if the new file no longer holds it, this
    // tells whether the sheet holds edits of it.
    std::optional<boost::json::object> shown_before;
    if (const boost::json::object* record = current_model()) {
        // A copy, because the load below replaces the data the record points into.
        shown_before = *record;
    }
    watcher_->remember_file_state();
    _load_db();
    _reload_combo();
    if (!remembered.isEmpty() && models().contains(to_utf8(remembered))) {
        select_name(remembered);
    }
    // The session's current model, not the selector's text, decides what the sheet shows. The
    // selector may already have moved to another name.
    const auto current = session_.current_model();
    if (current && models().contains(to_utf8(*current))) {
        const auto& rec = models().at(to_utf8(*current));
        _load_sheet_from_model(rec.is_object() ? rec.get_object().if_contains("operations")
                                               : nullptr);
        // No chart message here, since the user did not ask for this run. The trends are not
        // reset, so they compare with the figures from before the reload.
        run(false);
    } else {
        if (current && shown_before && keep_edits_of_gone_model(*current, *shown_before)) {
            return;
        }
        // Has to come before the _reload_combo below, which loads a model only when the session
        // has none. The earlier call could not do so, as the gone model was still current.
        session_.clear_model();
        select_name(QString());
        // With no selection _reload_combo has no name to keep, so it takes the first one.
        selector_->setCurrentIndex(-1);
        sheet_->clear_sheet();
        _reset_kpi_trends();
        // Without a model no run would ever come to replace the gone model's figures: the
        // first remaining model is shown, as after Delete Model, or else a blank line's.
        if (!models().empty()) {
            _reload_combo();
        } else {
            show_blank_figures();
        }
    }
}

// Returns true only when the edits were written back to the file as the model. An unedited sheet,
// a sheet without operations, a No and a refused save all give false, and the caller then drops
// the model.
bool ModelApp::keep_edits_of_gone_model(const QString& name, const boost::json::object& before) {
    // Compared with the record from before the reload, because the session's copy no longer holds
    // one to compare with.
    const ModelEdit edit =
        session_.edit_of(sheet_->rows(), sheet_->row_origins(), before.if_contains("operations"));
    if (!has_pending_edits(edit) || edit.operations.empty()) {
        return false;
    }
    if (!dialogs_.ask_yes_no_dialog(
            this, QStringLiteral("Attention"),
            QStringLiteral("The workbook file has changed and no longer holds the model '%1'.\n\n"
                           "Keep your unsaved edits as the model '%1' in the file? No discards "
                           "them.")
                .arg(name))) {
        return false;
    }
    // The dialog ran the event loop: the copy is the one read last, from the file as it is.
    if (!show_outcome(session_.keep_gone_model(name, edit.operations))) {
        return false;
    }
    watcher_->remember_file_state();
    // The sheet goes on showing the edits, now as the stored model.
    _reload_combo();
    // The earlier _reload_combo ran without this model and may have moved the selector to another
    // name.
    select_name(name);
    try {
        run(false);
    } catch (...) {
    }
    _notify_models_db_changed();
    return true;
}

// Computes a line with no operations, but with the days and indirect labour now in the strip, so
// the cards show what those two fields give for an empty line.
void ModelApp::show_blank_figures() {
    const LineResult blank =
        compute_serial_line(std::vector<OperationInput>{}, read_days(strip_->days_text()));
    const double indirect = read_indirect_labor(strip_->indirect_text());
    strip_->set_values(kpi_texts(blank, indirect));
    _highlight_bottleneck_row(std::nullopt);
    try {
        chart_->plot(blank);
    } catch (...) {
        // A reload never reports; the next run draws again.
    }
    // Set even if the chart could not draw, so that the kept result agrees with the cards.
    last_result_ = blank;
    update_order_note();
}

// Judges the stored record, not the sheet, so reordering rows does not change the note until they
// are saved.
void ModelApp::update_order_note() {
    const auto* rec = current_model();
    order_note_->setVisible(rec && !operations_in_num_order(*rec));
}

// ---------------------------------------------------------------------------------------
// Sheet commands

void ModelApp::return_to_baseline() {
    const auto* baseline = session_.baseline_ops();
    // Without a model or with an empty baseline the sheet keeps what it shows, and no message
    // appears.
    if (!session_.current_model() || !baseline || baseline->empty()) {
        return;
    }
    _reset_kpi_trends();
    // The baseline's rows stand for the operations they are stored as now, which a save since
    // may have moved: the edits the rows then hold are told apart cell by cell.
    const boost::json::array copy = *baseline;
    // For each baseline row, the place its operation has in the stored list now.
    const auto stored_at = session_.baseline_origins();
    // Only the sheet changes. The file keeps its operations until the user saves.
    sheet_->load_operations(&copy, &stored_at);
    run_simulation();
}

void ModelApp::add_row() {
    // Buttons, menus and shortcuts leave an open cell editor open; what it holds is part of
    // the sheet every command here reads or rebuilds.
    sheet_->commit_editor();
    try {
        sheet_->add_row();
        _schedule_autorun();
    } catch (const std::exception& e) {
        show_error(QStringLiteral("Error"), details(QStringLiteral("Could not add the row."), e));
    }
}

void ModelApp::insert_row_above() {
    sheet_->commit_editor();
    try {
        // False means there is no row to insert above. Nothing has changed then, so no run is
        // scheduled.
        if (!sheet_->insert_row_above()) {
            show_info(QStringLiteral("Attention"),
                      QStringLiteral("Please select a row to insert above."));
            return;
        }
        _schedule_autorun();
    } catch (const std::exception& e) {
        show_error(QStringLiteral("Error"),
                   details(QStringLiteral("Could not insert the row."), e));
    }
}

void ModelApp::delete_row() {
    sheet_->commit_editor();
    try {
        switch (sheet_->delete_rows()) {
        // A sheet without rows is passed over silently; only a missing selection gets a message.
        case ProcessSheet::DeleteResult::empty_sheet:
            return;
        case ProcessSheet::DeleteResult::no_target:
            show_info(QStringLiteral("Attention"),
                      QStringLiteral("Please select a row to delete."));
            return;
        case ProcessSheet::DeleteResult::deleted:
            _schedule_autorun();
            return;
        }
    } catch (const std::exception& e) {
        show_error(QStringLiteral("Error"),
                   details(QStringLiteral("Could not delete the row."), e));
    }
}

// ---------------------------------------------------------------------------------------
// Simulation

void ModelApp::_schedule_autorun() {
    // Without a current model run() would return at once, so the timer is not even started.
    if (!session_.current_model()) {
        return;
    }
    autorun_.start();
}

// The run for actions of the user, such as choosing a model: a chart that cannot be drawn is
// reported.
void ModelApp::run_simulation() {
    run(true);
}

// Takes the sheet through the computation to every display. Only standard exceptions from the
// chart are caught here; anything thrown earlier reaches the caller, which is why callers that
// must carry on wrap the call in catch (...). Without a current model nothing happens and no
// signal is sent.
void ModelApp::run(bool report_chart_errors) {
    if (!session_.current_model()) {
        return;
    }
    // This run covers a pending delayed one, which would only repeat it.
    autorun_.stop();
    sheet_->refresh_installed_capacity();
    const auto ops = sheet_->read_operations();
    std::vector<OperationInput> inputs;
    inputs.reserve(ops.size());
    for (const auto& op : ops) {
        inputs.push_back(to_input(op));
    }
    LineResult result = compute_serial_line(inputs, read_days(strip_->days_text()));
    const double indirect = read_indirect_labor(strip_->indirect_text());
    strip_->set_values(kpi_texts(result, indirect));
    _update_kpi_trends(result.line_throughput_horizon, result.line_throughput_phour,
                       result.operators_required, productivity(result, indirect));
    _highlight_bottleneck_row(result.bottleneck);
    update_order_note();
    // The chart comes last, so if it fails the cards, the marked row and the note already show the
    // new result.
    try {
        chart_->plot(result);
    } catch (const std::exception& e) {
        if (report_chart_errors) {
            show_error(QStringLiteral("Chart Error"),
                       details(QStringLiteral("Could not render the chart."), e));
        }
    }
    // Moved only after the last use of `result`, and before the signal, so listeners find the new
    // result in place. Both steps are reached even when the chart failed with a standard
    // exception.
    last_result_ = std::move(result);
    Q_EMIT simulation_ran();
}

// Clears both the remembered figures and the marks on the strip. Clearing only one would leave old
// marks standing or compare with an old run.
void ModelApp::_reset_kpi_trends() {
    trends_.reset();
    strip_->clear_trends();
}

void ModelApp::_update_kpi_trends(double throughput, double tph, double operators,
                                  double productivity_value) {
    strip_->set_trends(trends_.update({throughput, tph, operators, productivity_value}));
}

void ModelApp::_highlight_bottleneck_row(const std::optional<Bottleneck>& bottleneck) {
    // Only the Num is passed on, so the sheet has to find the row by its number. No bottleneck, as
    // with blank figures, passes nullopt.
    sheet_->highlight_bottleneck(bottleneck ? std::optional<long long>(bottleneck->op_num)
                                            : std::nullopt);
}

// ---------------------------------------------------------------------------------------
// Saving

std::optional<boost::json::object> ModelApp::sheet_record_to_save() {
    // The order matters: the open editor's text goes into its cell, the cells are formatted, and
    // only then is the record read, so it matches what the sheet shows. A refusal has already been
    // shown when nullopt comes back.
    sheet_->commit_editor();
    sheet_->format_all();
    boost::json::object record = _read_model_from_sheet();
    if (!show_outcome(ModelSession::refuse_empty(record.at("operations").as_array()))) {
        return std::nullopt;
    }
    return record;
}

// Not a pure query: it commits the open editor, so text still being typed counts as an edit.
bool ModelApp::has_pending_sheet_edits() {
    if (!session_.current_model()) {
        return false;
    }
    sheet_->commit_editor();
    return session_.has_pending_edits(sheet_->rows(), sheet_->row_origins());
}

// Commits the editor first, as has_pending_sheet_edits does, so that both judge the same cells.
ModelEdit ModelApp::pending_edit() {
    sheet_->commit_editor();
    return session_.edit_of_current(sheet_->rows(), sheet_->row_origins());
}

// Writes the operations to the current model and returns false once a refusal has been shown.
// `from` runs parallel to `operations` and names the stored operation each came from.
bool ModelApp::store_operations(const boost::json::array& operations,
                                const std::vector<std::optional<std::size_t>>* from) {
    if (!show_outcome(session_.save_current(operations, from))) {
        return false;
    }
    // Comes after the write, so the watcher takes the tab's own save as the known state and not as
    // a change from outside.
    watcher_->remember_file_state();
    // The file is already written, so a failing run must neither turn the save into a failure nor
    // skip the notice below.
    try {
        run(false);
    } catch (...) {
    }
    _notify_models_db_changed();
    return true;
}

void ModelApp::save_update_model() {
    if (!session_.current_model()) {
        show_info(QStringLiteral("Attention"), QStringLiteral("Please select a model first."));
        return;
    }
    std::optional<boost::json::object> sheet_record = sheet_record_to_save();
    if (!sheet_record) {
        return;
    }
    // The rows each saved operation came from, in the order _read_model_from_sheet reads them.
    std::vector<std::optional<std::size_t>> from;
    // Nothing touches the sheet between the two reads, so the lists match item by item. Stored
    // operations 0 and 1 followed by a new row with the highest Num give 0, 1 and nullopt.
    for (const auto& op : sheet_->read_operations()) {
        from.push_back(op.origin);
    }
    store_operations(sheet_record->at("operations").get_array(), &from);
}

void ModelApp::save_model_as() {
    const auto current = session_.current_model();
    if (!current) {
        show_info(QStringLiteral("Attention"), QStringLiteral("Please select a model first."));
        return;
    }
    // Read before the name is asked for, so what gets saved is the sheet as it stood when the
    // command was given.
    std::optional<boost::json::object> sheet_record = sheet_record_to_save();
    if (!sheet_record) {
        return;
    }
    const auto answer = dialogs_.ask_model_name_dialog(this, QStringLiteral("Save Model As"),
                                                       QStringLiteral("Enter the new model name:"),
                                                       *current + QStringLiteral(" - Copy"));
    if (!answer) {
        return;
    }
    const QString new_name = answer->trimmed();
    if (!show_outcome(session_.save_as(new_name, sheet_record->at("operations").get_array()))) {
        return;
    }
    watcher_->remember_file_state();
    _load_db();
    _reload_combo();
    select_name(new_name);
    // Called directly because select_name blocks the selector's signals. It makes the copy the
    // current model and loads the sheet from the file's version of it.
    on_select_model();
    _notify_models_db_changed();
}

void ModelApp::delete_model() {
    const auto current = session_.current_model();
    // The session's model comes first; the selector's text counts only when the session has none.
    const QString name = (current ? *current : selector_->currentText()).trimmed();
    if (name.isEmpty()) {
        show_info(QStringLiteral("Attention"), QStringLiteral("Please select a model first."));
        return;
    }
    if (!models().contains(to_utf8(name))) {
        show_info(QStringLiteral("Notice"),
                  QStringLiteral("That model does not exist in the database."));
        return;
    }
    if (!dialogs_.ask_yes_no_dialog(
            this, QStringLiteral("Confirm"),
            QStringLiteral("Are you sure you want to delete '%1'?").arg(name))) {
        return;
    }
    // The dialog ran the event loop: a reload may have replaced the copy meanwhile, so the
    // session looks the model up again.
    if (!show_outcome(session_.delete_model(name))) {
        return;
    }
    watcher_->remember_file_state();
    trends_.reset();
    // Selection and sheet are emptied before the reload, so _reload_combo finds no old name to
    // keep and starts from the first remaining model.
    select_name(QString());
    selector_->setCurrentIndex(-1);
    sheet_->clear_sheet();
    _load_db();
    _reload_combo();
    // _reload_combo may have run the next model and fed the trends, so they are cleared once more.
    _reset_kpi_trends();
    // If no model is left, no run comes to update the note, and it would stay visible for the
    // deleted one.
    update_order_note();
    _notify_models_db_changed();
    show_info(QStringLiteral("Done"), QStringLiteral("Model deleted successfully."));
}

void ModelApp::_notify_models_db_changed() {
    watcher_->_notify_models_db_changed();
}

// ---------------------------------------------------------------------------------------
// PDF report

std::array<QString, MODEL_REPORT_CARD_COUNT> ModelApp::pdf_card_values() const {
    std::array<QString, MODEL_REPORT_CARD_COUNT> values;
    // Card numbers serve as array positions, so the cards must be numbered from 0 up to the count
    // without gaps.
    for (int i = 0; i < MODEL_REPORT_CARD_COUNT; ++i) {
        values[static_cast<std::size_t>(i)] = strip_->value_text(static_cast<KpiStrip::Card>(i));
    }
    return values;
}

// Uses the texts the cards show and computes nothing anew, so the report and the tab cannot differ
// in rounding.
pdf::Table ModelApp::_pdf_kpi_cards() const {
    return model_report_kpi_cards(pdf_card_values());
}

pdf::Table ModelApp::_pdf_process_conditions_table() const {
    return model_report_process_table(sheet_->rows());
}

void ModelApp::export_to_pdf() {
    if (!session_.current_model()) {
        show_info(QStringLiteral("Attention"), QStringLiteral("Please select a model first."));
        return;
    }
    sheet_->commit_editor();
    try {
        // Brings the cards and the chart up to the cell just committed, without waiting for the
        // delayed run.
        run(false);
    } catch (...) {
        // The report shows whatever the cards and the chart hold.
    }
    const QString path =
        dialogs_.save_file_name(this, {QStringLiteral("Export to PDF"),
                                       model_report_file_name(*session_.current_model()),
                                       {QStringLiteral("PDF files (*.pdf)")},
                                       QStringLiteral("pdf")});
    if (path.isEmpty()) {
        return;
    }
    // Stops the export when the chosen path is the workbook itself, which the PDF would otherwise
    // overwrite.
    if (const auto m = reports::refuse_workbook_as_output("Export to PDF", path.toStdString(),
                                                          db_path_.toStdString())) {
        show_error(QString::fromStdString(m->title), QString::fromStdString(m->text));
        return;
    }
    // The dialog ran the event loop: a reload may have taken the model away meanwhile.
    if (!session_.current_model()) {
        show_info(QStringLiteral("Attention"), QStringLiteral("Please select a model first."));
        return;
    }
    // Filled after the dialog, so name, cards and rows all come from the same moment, even if a
    // reload switched models while it was open.
    ModelReport report;
    report.model_name = *session_.current_model();
    report.card_values = pdf_card_values();
    report.rows = sheet_->rows();
    // An empty text means the PDF was written; otherwise it holds the reason shown to the user.
    const QString error = export_model_report_pdf(*chart_, std::move(report), path);
    if (!error.isEmpty()) {
        show_error(QStringLiteral("Error"),
                   QStringLiteral("Could not export the PDF.\nDetails: ") + error);
        return;
    }
    show_info(QStringLiteral("Done"), QStringLiteral("PDF exported successfully."));
}

void ModelApp::show_info(const QString& title, const QString& text) {
    dialogs_._show_info(this, title, text);
}

void ModelApp::show_error(const QString& title, const QString& text) {
    dialogs_._show_error(this, title, text);
}

} // namespace zal
