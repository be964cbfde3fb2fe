/*
 * Holds the working parts of the PDF document model: font choice, style helpers, small
 * constructors, and the size figures of tables and pages. The font lists are looked up once and
 * then kept, while the rest computes from its arguments or its object's own fields. No layout or
 * drawing happens here.
 */
#include "pdf/document.h"

#include <QFontDatabase>

#include <algorithm>
#include <numeric>

namespace zal::pdf {

// The first installed family wins and is kept for the life of the process, so fonts added later
// are not noticed. The font database needs the application object to exist before the first call.
QString sans_family() {
    // Debian ships Helvetica's metrics as Liberation Sans (fonts-liberation2) and Nimbus Sans
    // (fonts-urw-base35); fontconfig's own substitute is the last resort.
    static const QString FAMILY = [] {
        for (const auto& name : {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                 QStringLiteral("Arimo")}) {
            if (QFontDatabase::hasFamily(name)) {
                return name;
            }
        }
        return QStringLiteral("Helvetica");
    }();
    return FAMILY;
}

QStringList fallback_families() {
    static const QStringList FAMILIES = [] {
        QStringList out;
        for (const auto& name : {QStringLiteral("DejaVu Sans"), QStringLiteral("Symbola")}) {
            if (QFontDatabase::hasFamily(name)) {
                out << name;
            }
        }
        return out;
    }();
    return FAMILIES;
}

ParagraphStyle paragraph_style(Face face, double size, double leading, HAlign align, QColor colour,
                               double space_after) {
    ParagraphStyle s;
    s.face = face;
    s.size = size;
    s.leading = leading;
    s.align = align;
    s.color = colour;
    s.space_after = space_after;
    return s;
}

ParagraphStyle title_style(double size) {
    return paragraph_style(Face::bold, size, size * 1.2, HAlign::center, Qt::black, 6.0);
}

ParagraphStyle body_style(double size) {
    return paragraph_style(Face::regular, size, size * 1.2);
}

// The single run leaves face and colour unset, so it carries no override of the paragraph's style.
Paragraph::Paragraph(QString text, ParagraphStyle s)
    : runs{Run{std::move(text), std::nullopt, std::nullopt}}, style(s) {}

Paragraph::Paragraph(std::vector<Run> r, ParagraphStyle s) : runs(std::move(r)), style(s) {}

// Runs are joined with nothing between them, as a run's end is not a line break.
QString Paragraph::text() const {
    QString t;
    for (const auto& r : runs) {
        t += r.text;
    }
    return t;
}

Cell::Cell(Paragraph p) : content{std::move(p)} {}

Cell::Cell(QString text, ParagraphStyle s) : content{Paragraph(std::move(text), s)} {}

// Returns the cell itself so that the call can be chained while a row is being built.
Cell& Cell::span(int rows, int cols) {
    row_span = rows;
    col_span = cols;
    return *this;
}

double Table::width() const {
    return std::accumulate(col_widths.begin(), col_widths.end(), 0.0);
}

// Includes the header rows and counts the rows still to be made without making them; a negative
// count adds nothing.
int Table::row_count() const {
    return static_cast<int>(rows.size()) + std::max(0, more.count);
}

QSizeF PageSetup::page_size() const {
    // QPageSize gives points rounded to whole ones (A4 as 595 x 842); the exact size comes
    // from the size's own definition.
    QSizeF s = size.size(QPageSize::Point);
    // A4 is defined as 210 x 297 mm, which gives about 595.28 x 841.89 points. Sizes defined in
    // other units keep the rounded value.
    switch (size.definitionUnits()) {
    case QPageSize::Millimeter:
        s = size.definitionSize() * (72.0 / 25.4);
        break;
    case QPageSize::Inch:
        s = size.definitionSize() * 72.0;
        break;
    default:
        break;
    }
    const bool wide = s.width() > s.height();
    const bool want_wide = orientation == QPageLayout::Landscape;
    // Swaps the sides only when the shape disagrees with the orientation: A4 is tall, so landscape
    // turns it into 841.89 x 595.28, while a size already wide is left alone.
    return wide == want_wide ? s : s.transposed();
}

} // namespace zal::pdf
