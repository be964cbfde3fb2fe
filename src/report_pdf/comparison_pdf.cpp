/*
 * Prints a model comparison as one landscape A4 document: a line of settings, a note, a bar chart
 * and a table. The chart is painted into an image by plain QPainter code that works in page points
 * and is enlarged by a scale factor. The table folds each figure and its change, which are
 * neighbouring columns in the source, into one cell of two lines. With no rows to compare, the
 * document stops at the status text before chart and table. The export returns writer errors and
 * standard exceptions alike as text.
 */
#include "report_pdf/comparison_pdf.h"

#include "pdf/pdf_writer.h"
#include "reports/palette.h"
#include "reports/text_format.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace zal::comparison {

namespace {

using pdf::Cell;
using pdf::Face;
using pdf::from_utf8;
using pdf::HAlign;
using pdf::Paragraph;
using pdf::ParagraphStyle;
using pdf::Row;

const QColor HEADER_BACKGROUND(0xD3, 0xD3, 0xD3);
const QColor ERROR_COLOUR = QColor::fromString(QLatin1StringView(palette::PROBLEM_RED));
const QColor BAR_COLOUR = QColor::fromString(QLatin1StringView(palette::COMPARE_BAR));
const QColor BASE_BAR_COLOUR = QColor::fromString(QLatin1StringView(palette::COMPARE_BASE_BAR));
const QColor DEMAND_COLOUR = QColor::fromString(QLatin1StringView(palette::DEMAND_ORANGE));
const QColor AXIS_COLOUR(0x55, 0x55, 0x55);
const QColor GRID_COLOUR(0xE3, 0xE3, 0xE3);

// Landscape A4 with 36 pt margins leaves 769.9 pt of width.
constexpr double MARGIN = 36.0;
// The eight column widths below add up to exactly this value, so widening one means narrowing
// another.
constexpr double FRAME_WIDTH = 769.0;
constexpr double CHART_HEIGHT = 230.0;

// Model, the five figures, bottleneck and demand: the window's columns with each change under
// its figure.
constexpr std::array<double, 8> COLUMN_WIDTHS = {130, 88, 82, 82, 72, 90, 145, 80};
// Indexes into the source table's header and cells, in printed order. Entry i is printed at width
// i of the array above, so the two must change together. The change columns are left out because
// their text goes under the figure they belong to.
constexpr std::array<int, 8> FIGURE_COLUMNS = {COL_MODEL,      COL_THROUGHPUT, COL_PER_HOUR,
                                               COL_HOURS,      COL_OPERATORS,  COL_PRODUCTIVITY,
                                               COL_BOTTLENECK, COL_DEMAND};

QColor colour_of(ChangeKind k) {
    // The length is passed along with the pointer, so the colour text needs no terminating null.
    return QColor(QString::fromLatin1(change_colour(k).data(),
                                      static_cast<qsizetype>(change_colour(k).size())));
}

// A column with a change right after it.
bool has_change(int column) {
    // A true answer makes table_of read the cell at index c + 1, so a column may pass this test
    // only if its change really follows it.
    return column != COL_MODEL && column != COL_BOTTLENECK;
}

pdf::Table table_of(const ComparisonTable& t) {
    pdf::Table table;
    table.col_widths.assign(COLUMN_WIDTHS.begin(), COLUMN_WIDTHS.end());
    table.header_rows = 1;
    table.padding = pdf::Padding{3, 3, 2, 2};
    table.grid = pdf::Rule{0.5, QColor(0x80, 0x80, 0x80)};
    table.valign = pdf::VAlign::middle;
    table.align = HAlign::left;
    const ParagraphStyle head = pdf::paragraph_style(Face::bold, 8.5, 10.5, HAlign::center);
    Row header;
    header.background = HEADER_BACKGROUND;
    for (const int c : FIGURE_COLUMNS) {
        // The second caption line matches the second line that the body cells get for the same
        // columns.
        header.cells.push_back(Cell(from_utf8(t.header[static_cast<std::size_t>(c)]) +
                                        (has_change(c) ? QStringLiteral("\nvs base") : QString()),
                                    head));
    }
    table.rows.push_back(std::move(header));
    const ParagraphStyle body = pdf::paragraph_style(Face::regular, 8.5, 10.5);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const auto& cells = t.rows[r];
        Row row;
        // A model that failed has no figures: its name keeps the first column and the message,
        // taken from the throughput cell, spreads over the other seven.
        if (t.error_rows[r]) {
            ParagraphStyle left = body;
            row.cells.push_back(Cell(from_utf8(cells[COL_MODEL].text), left));
            ParagraphStyle error = body;
            error.color = ERROR_COLOUR;
            row.cells.push_back(Cell(from_utf8(cells[COL_THROUGHPUT].text), error)
                                    .span(1, static_cast<int>(COLUMN_WIDTHS.size()) - 1));
            // Empty cells stand under the span so that the row still has one cell per column: the
            // name, the message and six fillers make eight.
            for (std::size_t k = 2; k < COLUMN_WIDTHS.size(); ++k) {
                row.cells.emplace_back();
            }
            table.rows.push_back(std::move(row));
            continue;
        }
        for (const int c : FIGURE_COLUMNS) {
            const auto& value = cells[static_cast<std::size_t>(c)];
            ParagraphStyle s = body;
            s.align = value.align_left ? HAlign::left : HAlign::right;
            std::vector<pdf::Run> runs{{from_utf8(value.text), {}, {}}};
            if (has_change(c)) {
                // The change sits one place to the right of its figure in the source row.
                const auto& change = cells[static_cast<std::size_t>(c) + 1];
                runs.push_back({QStringLiteral("\n"), {}, {}});
                // The colour is set only when the cell carries a kind of change; otherwise the run
                // names no colour of its own.
                runs.push_back({from_utf8(change.text), Face::bold,
                                change.change ? std::optional<QColor>(colour_of(*change.change))
                                              : std::optional<QColor>()});
            }
            // The bold name depends on position, not on a comparison with the base's name, so it
            // relies on the order of the rows.
            if (c == COL_MODEL && r == 0) {
                runs[0].face = Face::bold;
            }
            row.cells.push_back(Cell(Paragraph(std::move(runs), s)));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// A round step for the value axis: 1, 2 or 5 times a power of ten, about five steps to the top.
double axis_step(double top) {
    // The top must be above zero, since the logarithm of zero has no finite value; the caller uses
    // a step of 1 in that case. For a top of 1100 the raw step is 220 and the power 100, so 100
    // and 200 are too small and 500 is returned.
    const double raw = top / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (raw <= m * power) {
            return m * power;
        }
    }
    // Reached when the raw step is above five times the power: 600 is rounded up to 1000.
    return 10.0 * power;
}

QString grouped(double v) {
    return QString::fromStdString(reports::format_grouped(v, 0));
}

} // namespace

QImage comparison_chart_image(const ComparisonSession& s, int width, int height, double scale) {
    // The pixel size is the layout size times the scale: 769 x 230 at scale 3 gives 2307 x 690
    // pixels.
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be painted before anything
    // else.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on, coordinates, font size and pen widths are in layout units, and the painter
    // enlarges them all.
    p.scale(scale, scale);
    QFont font(pdf::sans_family());
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetricsF fm(font);

    // The axis must hold the demand as well as the tallest bar, so the search for the top starts
    // from the demand over the whole horizon.
    double top = s.demand ? *s.demand * s.days : 0.0;
    for (const auto& row : s.rows) {
        if (row.figures) {
            top = std::max(top, row.figures->line_throughput_horizon);
        }
    }
    // The tenth added on top leaves room for the figures above the bars. A top of 1000 becomes
    // 1100, the step 500 and the axis top 1500. With nothing above zero both values are 1, which
    // keeps y_of from dividing by zero.
    const double step = top > 0.0 ? axis_step(top * 1.1) : 1.0;
    const double axis_top = top > 0.0 ? std::ceil(top * 1.1 / step) * step : 1.0;

    // The margin follows the width of the highest axis label, so larger quantities push the plot
    // to the right instead of running into it.
    const double left = fm.horizontalAdvance(grouped(axis_top)) + 14.0;
    const double right = width - 10.0;
    const double plot_top = 22.0;
    // Leaves two text lines and a small gap under the axis for the model names.
    const double bottom = height - 2.0 * fm.height() - 10.0;
    auto y_of = [&](double v) {
        // Image coordinates grow downwards, so zero lands on bottom and axis_top on plot_top.
        return bottom - (bottom - plot_top) * v / axis_top;
    };

    p.setPen(QPen(AXIS_COLOUR, 0));
    p.drawText(
        QRectF(0, 0, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Throughput over %1, pieces").arg(QString::fromStdString(horizon_text(s))));
    // The extra half step keeps the top grid line even when repeated addition has drifted slightly
    // past axis_top.
    for (double v = 0.0; v <= axis_top + step / 2.0; v += step) {
        const double y = y_of(v);
        p.setPen(QPen(GRID_COLOUR, 0.8));
        p.drawLine(QPointF(left, y), QPointF(right, y));
        p.setPen(QPen(AXIS_COLOUR, 0));
        p.drawText(QRectF(0, y - 8, left - 6, 16), Qt::AlignRight | Qt::AlignVCenter, grouped(v));
    }
    p.setPen(QPen(AXIS_COLOUR, 1.0));
    p.drawLine(QPointF(left, bottom), QPointF(right, bottom));

    // The demand line behind the bars and their figures, its label over everything.
    if (s.demand) {
        p.setPen(QPen(DEMAND_COLOUR, 2.0, Qt::DashLine));
        p.drawLine(QPointF(left, y_of(*s.demand * s.days)),
                   QPointF(right, y_of(*s.demand * s.days)));
    }
    // Counts at least one slot, so an empty session gives an empty plot rather than a division by
    // zero.
    const auto n = static_cast<double>(std::max<std::size_t>(1, s.rows.size()));
    const double slot = (right - left) / n;
    // The cap keeps a few models from turning into blocks: a slot of 175 would give 122.5 but gets
    // 90, while a slot of 70 gives 49.
    const double bar = std::min(slot * 0.7, 90.0);
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const auto& row = s.rows[i];
        const double x = left + slot * static_cast<double>(i) + slot / 2.0;
        const QRectF label(x - slot / 2.0, bottom + 3, slot, 2.0 * fm.height());
        p.setPen(QPen(AXIS_COLOUR, 0));
        // Shortened to the slot less a small gap, so long names do not run into their neighbours.
        const QString name =
            fm.elidedText(QString::fromStdString(row.name), Qt::ElideRight, slot - 4.0);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, name);
        // A model without figures keeps its slot and name, so the bars stay in step with the
        // table's order.
        if (!row.figures) {
            p.drawText(QRectF(x - slot / 2.0, bottom - 18, slot, 16), Qt::AlignCenter,
                       QStringLiteral("no figures"));
            continue;
        }
        const double v = row.figures->line_throughput_horizon;
        const QRectF r(x - bar / 2.0, y_of(v), bar, bottom - y_of(v));
        p.fillRect(r, row.name == s.base ? BASE_BAR_COLOUR : BAR_COLOUR);
        // On white, so the demand line never crosses the figure.
        const QString figure = grouped(v);
        const double w = fm.horizontalAdvance(figure) + 6.0;
        const QRectF at(x - w / 2.0, r.top() - 16, w, 14);
        p.fillRect(at, QColor(255, 255, 255, 225));
        p.drawText(at, Qt::AlignCenter, figure);
    }
    if (s.demand) {
        const double y = y_of(*s.demand * s.days);
        const QString text =
            QStringLiteral("Demand ") + grouped(*s.demand * s.days) + QStringLiteral(" pcs");
        const double w = fm.horizontalAdvance(text) + 8.0;
        // Ends at the right edge of the plot and just above the demand line, so the label does not
        // cover the line itself.
        const QRectF box(right - w, y - fm.height() - 3, w, fm.height() + 2);
        p.fillRect(box, QColor(255, 255, 255, 215));
        p.setPen(QPen(DEMAND_COLOUR, 0));
        p.drawText(box, Qt::AlignCenter, text);
    }
    // Painting has to end before the image is handed to the caller.
    p.end();
    return image;
}

pdf::Document comparison_document(const ComparisonSession& s) {
    pdf::Document doc;
    doc.title = from_utf8(WINDOW_TITLE);
    doc.page.size = QPageSize(QPageSize::A4);
    doc.page.orientation = QPageLayout::Landscape;
    doc.page.margins = QMarginsF(MARGIN, MARGIN, MARGIN, MARGIN);
    doc.blocks.push_back(Paragraph(from_utf8(WINDOW_TITLE), pdf::title_style(18.0)));
    doc.blocks.push_back(pdf::Spacer{4.0});
    const ParagraphStyle body = pdf::body_style(10.0);
    // The captions are plain Latin-1 literals while the values are UTF-8, hence the two
    // conversions.
    auto pair = [](const char* caption, const std::string& value) {
        return std::vector<pdf::Run>{{QString::fromLatin1(caption), Face::bold, {}},
                                     {from_utf8(value), {}, {}}};
    };
    std::vector<pdf::Run> line = pair("Base: ", s.base.empty() ? "-" : s.base);
    // The three pairs are joined into one paragraph; the spaces leading the later captions are
    // what separates them.
    for (auto&& more :
         {pair("     Horizon: ", horizon_text(s)), pair("     Demand: ", demand_text(s))}) {
        line.insert(line.end(), more.begin(), more.end());
    }
    doc.blocks.push_back(Paragraph(std::move(line), body));
    ParagraphStyle note = pdf::body_style(9.0);
    note.color = QColor(0x4A, 0x5A, 0x70);
    note.space_before = 3.0;
    doc.blocks.push_back(Paragraph(from_utf8(DESCRIPTION), note));
    // Chart and table both need rows, so the status text takes their place.
    if (s.rows.empty()) {
        doc.blocks.push_back(pdf::Spacer{8.0});
        doc.blocks.push_back(Paragraph(from_utf8(s.status), body));
        return doc;
    }
    doc.blocks.push_back(pdf::Spacer{8.0});
    // Laid out near the page's width in points, so its texts keep a readable size, and drawn
    // at three times that so bars and labels stay sharp when printed.
    const QImage chart = comparison_chart_image(s, static_cast<int>(FRAME_WIDTH),
                                                static_cast<int>(CHART_HEIGHT), 3.0);
    doc.blocks.push_back(pdf::Image{chart, FRAME_WIDTH, CHART_HEIGHT, HAlign::center});
    doc.blocks.push_back(pdf::Spacer{10.0});
    doc.blocks.push_back(table_of(comparison_table(s)));
    return doc;
}

QString export_comparison_pdf(const QString& pdf_path, const ComparisonSession& s) {
    // The try block covers the building of the document as well as the writing, because its
    // argument is evaluated inside it.
    try {
        return pdf::write_pdf_file(comparison_document(s), pdf_path).error;
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

} // namespace zal::comparison
