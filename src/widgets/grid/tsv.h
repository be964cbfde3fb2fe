#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Tab-separated text as spreadsheet programs put on the clipboard: one line per row, cells
// separated by tabs. A cell holding a tab, a line break or a double quote is written between
// double quotes with its quotes doubled, so such cells survive a round trip.

namespace zal {

// Every row ends with "\n"; an empty block gives empty text.
QString to_tsv(const QList<QStringList>& rows);

// Accepts "\n", "\r\n" and "\r" line ends; the line end after the last row adds no row, so
// empty text gives no rows and "\n" gives one row holding one empty cell. A quote opens a
// quoted cell only at the start of a cell; elsewhere it is an ordinary character. An
// unterminated quoted cell runs to the end of the text.
QList<QStringList> from_tsv(const QString& text);

} // namespace zal
