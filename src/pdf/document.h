#pragma once

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// A small flowing document model for PDF reports: paragraphs, spacers, images and tables are
// laid out top to bottom in the page frame and break across pages as needed. Every unit is a
// point (1/72 in). Texts are always printed literally; nothing in them is markup.

namespace zal::pdf {

// The sans family used for every text: metric-compatible with Helvetica, so layouts measured
// for the standard PDF fonts keep their line breaks.
QString sans_family();

// The families that print the characters the sans family has no glyph for, in the order they
// are tried: DejaVu Sans for symbols and most scripts (fonts-dejavu-core), then Symbola for
// emoji and pictographs (fonts-symbola). Only those installed are listed.
QStringList fallback_families();

// The UTF-8 text the report logic produces, as document text.
inline QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

enum class Face { regular, bold, italic, bold_italic };

enum class Wrap {
    words,    // at word boundaries; a word longer than the line breaks where it must
    anywhere, // between any two characters
    none,     // one line per hard line; cut with "..." where it would overflow
};

enum class HAlign { left, center, right };
enum class VAlign { top, middle, bottom };

struct ParagraphStyle {
    Face face = Face::regular;
    double size = 10.0;
    double leading = 12.0;
    HAlign align = HAlign::left;
    QColor color = Qt::black;
    double space_before = 0.0;
    double space_after = 0.0;
    Wrap wrap = Wrap::words;
};

// A style from the settings every report chooses; the rest keep their defaults.
ParagraphStyle paragraph_style(Face face, double size, double leading, HAlign align = HAlign::left,
                               QColor colour = Qt::black, double space_after = 0.0);

// The document title and body text of every report unless a report sets its own.
ParagraphStyle title_style(double size = 18.0);
ParagraphStyle body_style(double size = 10.0);

// A piece of a paragraph's text with its own face or colour ("SIMULATION:" in bold).
struct Run {
    QString text;
    std::optional<Face> face;
    std::optional<QColor> color;
};

// "\n" in the text is a line break.
struct Paragraph {
    std::vector<Run> runs;
    ParagraphStyle style;

    Paragraph() = default;
    Paragraph(QString text, ParagraphStyle s);
    Paragraph(std::vector<Run> r, ParagraphStyle s);
    QString text() const;
};

struct Spacer {
    double height = 0.0;
};

// Drawn at exactly width × height; a null image keeps its space empty.
struct Image {
    QImage image;
    double width = 0.0;
    double height = 0.0;
    HAlign align = HAlign::left;
};

using CellBlock = std::variant<Paragraph, Spacer, Image>;

// A line drawn along a row edge; width 0 draws nothing.
struct Rule {
    double width = 0.0;
    QColor color = Qt::black;
};

struct Padding {
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

// Lines around one cell, drawn over the grid; width 0 draws nothing.
struct Borders {
    Rule left;
    Rule right;
    Rule top;
    Rule bottom;
};

struct Cell {
    std::vector<CellBlock> content;
    int row_span = 1;
    int col_span = 1;
    std::optional<QColor> background; // over the row's background
    std::optional<VAlign> valign;     // over the table's
    std::optional<Padding> padding;   // over the table's
    Borders border;
    // A row span is kept on one page when it fits on one. One that may break ends a page where
    // the page ends, and shows its content again on each page it reaches.
    bool span_may_break = false;

    Cell() = default;
    Cell(Paragraph p); // implicit: a cell of one paragraph is written as the paragraph
    Cell(QString text, ParagraphStyle s);
    Cell& span(int rows, int cols);
};

struct Row {
    // One entry per column; entries covered by another cell's span are ignored.
    std::vector<Cell> cells;
    std::optional<QColor> background;
    // Lines along the row's top and bottom edges; where set they take the grid's place there.
    // A line below and the next row's line above meet on one edge and are both drawn.
    Rule line_above;
    Rule line_below;
    double min_height = 0.0;
    // Starts a page together with the next row rather than stand alone at the foot of one.
    bool keep_with_next = false;
};

// Rows a table makes only when the layout reaches them, so that a long table never holds all
// its cells at once: `count` rows, the i-th (from 0) made by `make(i)`. Each is asked for once,
// in order, and let go once its page is written.
struct RowSource {
    int count = 0;
    std::function<Row(int)> make;
};

struct Table {
    std::vector<double> col_widths;
    std::vector<Row> rows;
    RowSource more;      // the rows after `rows`
    int header_rows = 0; // the first rows, repeated at the top of every page the table reaches
    Padding padding;
    Rule grid; // around and between all cells
    VAlign valign = VAlign::top;
    HAlign align = HAlign::center; // placement in the frame when narrower or wider than it

    double width() const;
    int row_count() const; // `rows` and `more` together
};

using Block = std::variant<Paragraph, Spacer, Image, Table>;

struct PageSetup {
    QPageSize size = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins; // left, top, right, bottom

    QSizeF page_size() const; // in points, oriented
};

struct Document {
    PageSetup page;
    QString title;
    std::vector<Block> blocks;
};

} // namespace zal::pdf
