// Every save dialog of the workbook's windows refuses the workbook's own file, also through a
// link, and leaves it as it was.

#include "model_tab/model_app.h"
#include "report_windows/capacity/capacity_window.h"
#include "report_windows/phase/app_message_dialog.h"
#include "report_windows/phase/compare_models_report_window.h"
#include "report_windows/playbook/playbook_report_window.h"
#include "support/scripted_dialog_service.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a workbook with two models, a symbolic link to it and a folder holding nothing
// else. A test builds one window on the workbook and passes its export commands to
// expect_refused(), which does the checking.
class WorkbookAsOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // Model B is model A with another cycle time for its second operation, so that the
        // comparison of the two has a change to report.
        boost::json::value better = zal::test::worked_example_model();
        better.at("operations").as_array()[1].as_object()["cycle_time_sec"] = 15;
        const boost::json::object book{
            {"models",
             boost::json::object{{"A", zal::test::worked_example_model()}, {"B", better}}}};
        zal::test::write_text(path_, boost::json::serialize(book));
        // Read back from the disk, as the reference for the later check that the file did not
        // change.
        text_ = zal::test::read_text(path_);
        fs::create_symlink(path_, link_);
    }

    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialogs_.unanswered(), QStringList());
        // Catches a command that never opened its save dialog: the queued path would be left over.
        EXPECT_TRUE(dialogs_.all_answers_used());
    }

    // Answers the save dialog of `run` with the workbook and then with the link to it, and
    // checks that both are refused with the window's message `title` while the file stays.
    // `shown` gives the messages the window showed.
    void expect_refused(const std::function<void()>& run, const std::string& title,
                        const std::function<std::vector<std::pair<QString, QString>>()>& shown) {
        // Both names lead to the same file, so a check that only compared path strings would let
        // the link through.
        for (const std::string& chosen : {path_, link_}) {
            dialogs_.queue_path(QString::fromStdString(chosen));
            run();
        }
        const std::string said = "' is the open workbook itself; writing there would replace "
                                 "the workbook.\n\nChoose another file.";
        const std::vector<std::pair<QString, QString>> expected = {
            {QString::fromStdString(title), QString::fromStdString("The file '" + path_ + said)},
            {QString::fromStdString(title), QString::fromStdString("The file '" + link_ + said)},
        };
        // Called once after both runs, so `shown` has to return the messages of both in order:
        // first for the workbook, then for the link, each naming the path as it was chosen.
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(zal::test::read_text(path_), text_);
        // Replacing the link by a regular file would leave the workbook's text intact, so that
        // case needs its own check.
        EXPECT_TRUE(fs::is_symlink(link_));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            names.push_back(e.path().filename().string());
        }
        // A directory is listed in no particular order, hence the sorting. Any extra name would be
        // a temporary or output file left behind.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"book.zal", "link.zal"}));
    }

    // The error boxes shown through the dialog service, as (title, text).
    std::vector<std::pair<QString, QString>> errors(const QString& kind) const {
        std::vector<std::pair<QString, QString>> out;
        // Only records of the given kind count, since the save dialogs themselves are recorded by
        // the same service.
        for (const auto& r : dialogs_.records_of(kind)) {
            out.emplace_back(r.title, r.text);
        }
        return out;
    }

    // Must stay declared before the two paths: members are initialised in this order, and both
    // paths are made from the folder.
    zal::test::TempDir dir_;
    std::string path_ = dir_.file("book.zal");
    std::string link_ = dir_.file("link.zal");
    std::string text_;
    zal::ScriptedDialogService dialogs_;
};

TEST_F(WorkbookAsOutput, TheModelTabsPdfExport) {
    zal::ModelApp app(dialogs_, QString::fromStdString(path_));
    app.show();
    expect_refused([&] { app.export_to_pdf(); }, "Export to PDF",
                   [&] { return errors(QStringLiteral("message_dialog")); });
}

TEST_F(WorkbookAsOutput, ThePlaybooksCsvAndPdf) {
    zal::PlaybookReportWindow w(dialogs_, nullptr, QString::fromStdString(path_));
    expect_refused([&] { w._save_csv(); }, "Save CSV",
                   [&] { return errors(QStringLiteral("error")); });
    // The second command expects exactly its own two messages, so those of the first must go.
    dialogs_.clear();
    expect_refused([&] { w._generate_playbook_pdf(); }, "Generate Playbook",
                   [&] { return errors(QStringLiteral("error")); });
}

TEST_F(WorkbookAsOutput, TheCapacityAnalysisCsvAndPdf) {
    zal::capacity::CapacityWindow w(dialogs_, QString::fromStdString(path_));
    // Selects a model before the exports run.
    w.model_selector()->setCurrentIndex(0);
    expect_refused([&] { w.export_csv(); }, "Export CSV",
                   [&] { return errors(QStringLiteral("error")); });
    dialogs_.clear();
    expect_refused([&] { w.export_pdf(); }, "Export PDF",
                   [&] { return errors(QStringLiteral("error")); });
}

TEST_F(WorkbookAsOutput, ThePhaseReportsCsvAndPdf) {
    // Created without a parent, so the test owns the window and deletes it at the end.
    auto* w = new zal::phase_window::CompareModelsReportWindow(
        nullptr, QString::fromStdString(path_), dialogs_);
    w->baseline_box()->setCurrentText(QStringLiteral("A"));
    w->improved_box()->setCurrentText(QStringLiteral("B"));
    // The changes between A and B are generated first, so that both exports below have a result to
    // write.
    w->_generate_changes();
    std::vector<std::pair<QString, QString>> shown;
    // Queues the answer to one message box: it notes title and text, presses OK and returns the
    // dialog's result. Any other kind of dialog is reported as a failure and closed with 0, which
    // keeps the test from crashing on a null pointer.
    const auto answer = [&] {
        dialogs_.queue_dialog([&shown](QDialog& d) {
            auto* m = dynamic_cast<zal::phase_window::AppMessageDialog*>(&d);
            if (!m) {
                ADD_FAILURE() << "not a report message";
                return 0;
            }
            shown.emplace_back(m->windowTitle(), m->message());
            m->press(QStringLiteral("OK"));
            return m->result();
        });
    };
    expect_refused(
        [&] {
            // Queued once per run, before the command, because the refusal appears while the
            // command is still running.
            answer();
            w->_export_csv();
        },
        "Export", [&] { return shown; });
    // `shown` collects across calls, so it is emptied before the next command is checked.
    shown.clear();
    expect_refused(
        [&] {
            answer();
            w->_generate_phase_plan();
        },
        "Phase Report", [&] { return shown; });
    delete w;
}

} // namespace
