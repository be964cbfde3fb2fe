#include "cli/pdf_output.h"

#include "cli/commands.h"
#include "report_pdf/phase_report_pdf.h"
#include "report_pdf/playbook_pdf.h"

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
// display. It lives only while a document is written.
class OffscreenGui {
public:
    OffscreenGui() : previous_(qInstallMessageHandler(quiet)) {
        if (!QGuiApplication::instance()) {
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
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
    std::unique_ptr<QGuiApplication> app_;
};

void check(const QString& error) {
    if (!error.isEmpty()) {
        throw CliError(error.toStdString());
    }
}

} // namespace

void require_pdf_output() {}

void write_phase_report_pdf(const phase::PhaseSession& s, const std::string& path) {
    OffscreenGui gui;
    check(phase::_export_phase_report_pdf(s, QString::fromStdString(path)));
}

void write_playbook_pdf(const std::string& path, const std::string& model_name,
                        const boost::json::value& model,
                        const std::vector<playbook::PlaybookLine>& lines) {
    OffscreenGui gui;
    check(playbook::_export_pdf(QString::fromStdString(path), model_name, model, lines));
}

} // namespace zal::cli
