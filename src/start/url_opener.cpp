/*
 * Opens a URL through xdg-open on Unix desktops other than macOS, judging success by that
 * process's exit, and through QDesktopServices elsewhere or when xdg-open is not found.
 */
#include "start/url_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace zal {

UrlOpener::UrlOpener(QObject* parent) : QObject(parent) {}

UrlOpener::~UrlOpener() {
    for (QProcess* launcher : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // Cut the signals first: kill() ends the process abnormally, and the finished handler
        // would otherwise call the failure callback while the opener is being destroyed.
        launcher->disconnect(this);
        if (launcher->state() != QProcess::NotRunning) {
            // A launcher that still runs waits on the browser it started, which goes on.
            launcher->kill();
            launcher->waitForFinished(1000);
        }
    }
}

void UrlOpener::open(const QUrl& url, std::function<void()> failed) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!launcher.isEmpty()) {
        auto* process = new QProcess(this);
        process->setProgram(launcher);
        process->setArguments({url.toString(QUrl::FullyEncoded)});
        // A browser started in the launcher's place may write for hours; none of it is kept.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Both handlers need the one callback, so it lives in a shared pointer. QProcess sends
        // finished only for a process that did start, and errorOccurred with FailedToStart covers
        // the other case, so the callback runs at most once per call.
        auto report = std::make_shared<std::function<void()>>(std::move(failed));
        connect(process, &QProcess::finished, this,
                [process, report](int code, QProcess::ExitStatus status) {
                    process->deleteLater();
                    if (status != QProcess::NormalExit || code != 0) {
                        (*report)();
                    }
                });
        connect(process, &QProcess::errorOccurred, this,
                [process, report](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart) {
                        process->deleteLater();
                        (*report)();
                    }
                });
        process->start();
        return;
    }
#endif
    if (!QDesktopServices::openUrl(url)) {
        failed();
    }
}

} // namespace zal
