/*
 * Converts between rows of cells and tab-separated text, keeping no state between calls. Writing
 * quotes just the cells that hold a character the reader treats specially. Reading walks the text
 * once, gathering characters into a cell, cells into a row and rows into the result.
 */
#include "widgets/grid/tsv.h"

namespace zal {

namespace {

bool needs_quotes(const QString& cell) {
    for (const QChar ch : cell) {
        if (ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'"') {
            return true;
        }
    }
    return false;
}

} // namespace

QString to_tsv(const QList<QStringList>& rows) {
    QString out;
    for (const QStringList& row : rows) {
        // A row without cells writes a bare line end, which from_tsv reads back as one empty cell.
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) {
                out += u'\t';
            }
            const QString& cell = row[c];
            if (needs_quotes(cell)) {
                QString quoted = cell;
                // Quotes are doubled before the outer pair is added: a"b becomes "a""b".
                quoted.replace(u'"', QStringLiteral("\"\""));
                out += u'"';
                out += quoted;
                out += u'"';
            } else {
                out += cell;
            }
        }
        out += u'\n';
    }
    return out;
}

QList<QStringList> from_tsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    // Set by any character or tab, even by an empty quoted cell, so a last row without a line end
    // is kept.
    bool row_started = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QChar ch = text[i];
        if (ch == u'"' && cell.isEmpty()) {
            // A quoted cell: runs to the next lone quote; doubled quotes stand for one.
            row_started = true;
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i];
                ++i;
            }
            // Text after the closing quote still joins this cell: "a"b reads as ab.
            continue;
        }
        if (ch == u'\t') {
            row.append(cell);
            cell.clear();
            row_started = true;
            ++i;
            continue;
        }
        if (ch == u'\n' || ch == u'\r') {
            // Taken as one line end; otherwise "\r\n" would add an extra row with one empty cell.
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            }
            ++i;
            row.append(cell);
            cell.clear();
            rows.append(row);
            row.clear();
            row_started = false;
            continue;
        }
        cell += ch;
        row_started = true;
        ++i;
    }
    if (row_started) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

} // namespace zal
