#include "cli/pdf_output.h"

#include "cli/commands.h"
#include "model_tab/chart/throughput_chart.h"
#include "model_tab/report/model_report_pdf.h"
#include "report_pdf/comparison_pdf.h"
#include "report_pdf/dynamics_pdf.h"
#include "report_pdf/phase_report_pdf.h"
#include "report_pdf/playbook_pdf.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace zal::cli {

namespace {

// Qt's notes about the session (a missing runtime folder, font fallbacks) are not the tool's
// output: stderr carries only the command's own error line.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(msg));
    }
}

// Fonts and the PDF writer need a GUI application; the offscreen platform gives one without a
// display. It lives only while a document is written. The model report draws the chart, a
// widget, and so needs a QApplication.
template <class App = QGuiApplication> class OffscreenGui {
public:
    OffscreenGui() : previous_(qInstallMessageHandler(quiet)) {
        if (!QGuiApplication::instance()) {
            app_ = std::make_unique<App>(argc_, argv_);
        }
    }
    ~OffscreenGui() {
        app_.reset();
        qInstallMessageHandler(previous_);
    }
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

private:
    char name_[12] = "zalvenn-cli";
    char option_[10] = "-platform";
    char platform_[10] = "offscreen";
    char* argv_[4] = {name_, option_, platform_, nullptr};
    int argc_ = 3;
    QtMessageHandler previous_;
    std::unique_ptr<App> app_;
};

void check(const QString& error) {
    if (!error.isEmpty()) {
        throw CliError(error.toStdString());
    }
}

} // namespace

void require_pdf_output() {}

void write_phase_report_pdf(const phase::PhaseSession& s, const std::string& path) {
    OffscreenGui<> gui;
    check(phase::_export_phase_report_pdf(s, QString::fromStdString(path)));
}

void write_playbook_pdf(const std::string& path, const std::string& model_name,
                        const boost::json::value& model,
                        const std::vector<playbook::PlaybookLine>& lines) {
    OffscreenGui<> gui;
    check(playbook::_export_pdf(QString::fromStdString(path), model_name, model, lines));
}

void write_model_report_pdf(const std::string& path, const std::string& model_name,
                            const boost::json::value& model, const std::string& days_text,
                            const std::string& indirect_text) {
    OffscreenGui<QApplication> gui;
    LineResult result;
    ModelReport report = stored_model_report(QString::fromStdString(model_name), model,
                                             QString::fromStdString(days_text),
                                             QString::fromStdString(indirect_text), &result);
    ThroughputChart chart;
    chart.plot(result);
    check(export_model_report_pdf(chart, std::move(report), QString::fromStdString(path)));
}

void write_comparison_pdf(const comparison::ComparisonSession& s, const std::string& path) {
    OffscreenGui<> gui;
    check(comparison::export_comparison_pdf(QString::fromStdString(path), s));
}

void write_dynamics_pdf(const std::string& path, const std::string& model_name,
                        const dynamics::SimulationResult& result,
                        const dynamics::RunOptions& options) {
    OffscreenGui<> gui;
    check(dynamics::export_dynamics_pdf(QString::fromStdString(path), model_name, result, options));
}

} // namespace zal::cli
