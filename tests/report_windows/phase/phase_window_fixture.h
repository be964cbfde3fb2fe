/*
 * Supplies report window tests with workbook JSON, a temporary folder, scripted dialogs and a
 * window to drive. A test writes a file with book(), passes its path to open(), and queues answers
 * before the call that raises a dialog. Those answers run later, inside the dialog service, and
 * record what they saw in shown_ and questions_. TearDown destroys the window first and then fails
 * the test if a dialog had no answer.
 */
#pragma once

#include "report_windows/phase/app_message_dialog.h"
#include "report_windows/phase/change_list_view.h"
#include "report_windows/phase/change_rows.h"
#include "report_windows/phase/compare_models_report_window.h"
#include "support/scripted_dialog_service.h"

#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zal::test {

// One message the window showed in its own dialog.
struct ShownMessage {
    std::string kind;
    std::string title;
    std::string text;
    bool operator==(const ShownMessage&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison prints the
// three texts instead of raw bytes.
inline void PrintTo(const ShownMessage& m, std::ostream* os) {
    *os << m.kind << " / " << m.title << " / " << m.text;
}

// A list of texts written as plain literals.
inline QStringList texts(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* t : list) {
        out << QString::fromUtf8(t);
    }
    return out;
}

// One operation record of a workbook file.
inline std::string op(int num, const std::string& name, double ct, double uptime = 0.85) {
    // The name goes in unescaped, so it must hold no quotes or backslashes. Uptime is a fraction
    // despite its key: 0.85 appears in the list as 85.00%.
    return "{\"op_num\": " + std::to_string(num) + ", \"op_name\": \"" + name +
           "\", \"equipment_available\": 1, \"operators_per_equipment\": 1, "
           "\"pieces_per_cycle\": 1, \"cycle_time_sec\": " +
           std::to_string(ct) +
           ", \"availability_hours_per_day\": 8, \"shifts_per_day\": 1, \"setups_per_day\": 0, "
           "\"minutes_per_setup\": 0, \"uptime_pct\": " +
           std::to_string(uptime) + ", \"scrap_pct\": 0, \"rework_pct\": 0}";
}

inline std::string model(const std::vector<std::string>& ops) {
    std::string s = "{\"operations\": [";
    for (std::size_t i = 0; i < ops.size(); ++i) {
        // The separator goes before every record but the first, so no comma trails and an empty
        // vector gives a valid empty array.
        s += (i ? ", " : "") + ops[i];
    }
    return s + "]}";
}

// Baseline "A" and improved "B": three changes, one per operation, that each change the line.
inline std::string two_model_book() {
    // Cut and Weld differ in cycle time, while Pack keeps 40 s and differs in uptime, so one book
    // covers both kinds of value.
    return "{\"models\": {\"A\": " +
           model({op(10, "Cut", 45), op(20, "Weld", 50), op(30, "Pack", 40, 0.85)}) +
           ", \"B\": " + model({op(10, "Cut", 40), op(20, "Weld", 42), op(30, "Pack", 40, 0.90)}) +
           "}}";
}

class PhaseWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The QPointer is null if the test already deleted its window, and deleting null does
        // nothing.
        delete window_.data();
        // No event loop runs here, so pending deleteLater() requests are carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialogs_.unanswered(), QStringList()) << "dialogs without a scripted answer";
    }

    QString file(const std::string& name) const { return QString::fromStdString(dir_.file(name)); }
    QString book(const std::string& json, const std::string& name = "book.zal") {
        write_text(dir_.file(name), json);
        return file(name);
    }

    phase_window::CompareModelsReportWindow& open(const QString& path) {
        // Overwriting window_ does not delete the previous window, so a test that opens several
        // must delete each before the next.
        window_ = new phase_window::CompareModelsReportWindow(nullptr, path, dialogs_);
        // Keeps the returned reference valid after a close and leaves the deletion to the fixture.
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->show();
        return *window_;
    }

    // The next `n` messages are answered with OK and kept in shown_.
    void answer_messages(int n) {
        for (int i = 0; i < n; ++i) {
            dialogs_.queue_dialog([this](QDialog& d) {
                auto* m = dynamic_cast<phase_window::AppMessageDialog*>(&d);
                if (!m) {
                    ADD_FAILURE() << "not a report message";
                    return 0;
                }
                shown_.push_back({m->kind().toStdString(), m->windowTitle().toStdString(),
                                  m->message().toStdString()});
                m->press(QStringLiteral("OK"));
                return m->result();
            });
        }
    }

    // The next question before an edited list is replaced is answered with `button`; what it
    // asked is kept in shown_ with its buttons in questions_.
    void answer_question(const char* button) {
        // The pointer is captured, not the text, so button must outlive the dialog; string
        // literals do.
        dialogs_.queue_dialog([this, button](QDialog& d) {
            auto* m = dynamic_cast<phase_window::AppMessageDialog*>(&d);
            if (!m) {
                ADD_FAILURE() << "not a report message";
                return 0;
            }
            shown_.push_back({m->kind().toStdString(), m->windowTitle().toStdString(),
                              m->message().toStdString()});
            QStringList names;
            for (const auto* b : m->buttons()) {
                names << b->text();
            }
            questions_.push_back(names);
            // A name of zero length rejects the dialog instead of pressing a button.
            if (*button) {
                EXPECT_TRUE(m->press(QString::fromUtf8(button))) << button;
            } else {
                m->reject(); // the close box
            }
            return m->result();
        });
    }

    // Reads the rows' full texts, not the clipped ones that are painted.
    QStringList column(int col) const {
        QStringList out;
        const auto& m = window_->change_model();
        for (int r = 0; r < m.rowCount(); ++r) {
            out << m.row(r).text(col);
        }
        return out;
    }

    TempDir dir_;
    ScriptedDialogService dialogs_;
    QPointer<phase_window::CompareModelsReportWindow> window_;
    std::vector<ShownMessage> shown_;
    std::vector<QStringList> questions_;
};

} // namespace zal::test
