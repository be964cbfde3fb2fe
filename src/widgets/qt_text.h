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

} // namespace zal
