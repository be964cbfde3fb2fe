/*
 * Resolves the folders and files the program reads and writes, starting from resource_dir(). A
 * static override decides that folder while it is set, so one call to set_resource_dir() redirects
 * the lookups here. The file lookups return an absolute path or an empty string, while
 * default_workbook_path() only builds a path and does not check that the file exists.
 */
#include "widgets/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zal {

namespace {

QString& override_dir() {
    static QString dir;
    return dir;
}

// isFile() is false for a folder, so a directory of the same name counts as missing.
QString existing_file(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

} // namespace

QString resource_dir() {
    if (!override_dir().isEmpty()) {
        return override_dir();
    }
    QString own = QCoreApplication::applicationDirPath();
#ifdef ZAL_DATA_DIR_FROM_BIN
    // An installed program keeps its images in the data folder of its prefix, not beside it.
    if (!QFileInfo(QDir(own).filePath(QStringLiteral("assets"))).isDir()) {
        // A relative value is taken from the program's folder: from /opt/app/bin, ../share/x gives
        // /opt/app/share/x.
        QString installed =
            QDir::cleanPath(QDir(own).filePath(QStringLiteral(ZAL_DATA_DIR_FROM_BIN)));
        if (QFileInfo(QDir(installed).filePath(QStringLiteral("assets"))).isDir()) {
            return installed;
        }
    }
#endif
    return own;
}

void set_resource_dir(const QString& dir) {
    // Stored as an absolute path, so a later change of the working directory does not move it.
    override_dir() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString find_asset(const QString& file_name) {
    if (file_name.isEmpty()) {
        return {};
    }
    const QDir base(resource_dir());
    QString found = existing_file(base.filePath(QStringLiteral("assets/") + file_name));
    if (found.isEmpty()) {
        found = existing_file(base.filePath(file_name));
    }
    return found;
}

QString find_app_icon_file() {
    const QDir base(resource_dir());
    const QString name = QStringLiteral("ZAL_icon.ico");
    QString found = existing_file(base.filePath(name));
    if (found.isEmpty()) {
        found = existing_file(base.filePath(QStringLiteral("assets/") + name));
    }
    return found;
}

QString writable_data_dir() {
    QString dir = resource_dir();
    if (QFileInfo(dir).isWritable()) {
        return dir;
    }
    // This location may not exist yet, and nothing here creates it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? dir : data;
}

QString example_workbook_path() {
    return existing_file(
        QDir(resource_dir())
            .filePath(QStringLiteral("examples/") + QLatin1StringView(EXAMPLE_WORKBOOK_NAME)));
}

QString default_workbook_path() {
    return QDir(writable_data_dir()).filePath(QStringLiteral("models_db.json"));
}

} // namespace zal
