#pragma once

#include <QString>

#include <exception>
#include <string>
#include <string_view>

// Texts crossing between Qt and the engine. Both sides hold UTF-8: the workbook file, the
// engine's names and every message the engine words.

namespace zal {

inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string to_utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// An exception's message as the user reads it: ours are worded in UTF-8 (a model's name, a
// path), whatever the locale of the machine.
inline QString what_of(const std::exception& e) {
    return to_qstring(e.what());
}

// A file name for a report of `model`: "<model> <what>", where characters that name folders
// or devices become "_" and leading dots go, so a model's name never points outside the folder
// chosen. Just `what` for a name with nothing left.
inline QString report_file_stem(const std::string& model, const QString& what) {
    QString s = to_qstring(model).trimmed();
    for (QChar& c : s) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|') ||
            c.unicode() < 0x20) {
            c = QLatin1Char('_');
        }
    }
    while (s.startsWith(QLatin1Char('.'))) {
        s.remove(0, 1);
    }
    return s.isEmpty() ? what : s + QLatin1Char(' ') + what;
}

} // namespace zal
