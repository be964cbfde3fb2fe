/*
 * Builds the printed model report and writes it as a PDF. A stored model is turned into display
 * texts first, and the line calculation then runs on those same texts, so the table and the cards
 * agree. The document builder stacks title, cards, chart and process table, each sized from one
 * usable width taken from the page setup. An export renders the chart to a temporary PNG, which
 * the writing step loads into the report before layout. Failures come back as text, and an empty
 * text means success.
 */
#include "model_tab/report/model_report_pdf.h"

#include "model_tab/chart/throughput_chart.h"
#include "model_tab/logic/kpi_cards.h"
#include "model_tab/logic/sheet_format.h"
#include "model_tab/logic/sheet_rows.h"
#include "pdf/pdf_writer.h"
#include "widgets/qt_text.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryFile>

#include <exception>
#include <numeric>

namespace zal {

namespace {

using pdf::Cell;
using pdf::Face;
using pdf::HAlign;
using pdf::Paragraph;
using pdf::paragraph_style;
using pdf::ParagraphStyle;
using pdf::Row;
using pdf::Rule;

constexpr double INCH = 72.0;
constexpr double MARGIN = 0.38 * INCH;
constexpr double CHART_DPI = 180.0;
constexpr int CHART_PNG_QUALITY = 90;
// The chart fills the usable width at this many widths to one height.
constexpr double CHART_ASPECT = 3.9;

constexpr double CARD_GAP = 0.04 * INCH;
constexpr double CARD_TITLE_HEIGHT = 0.28 * INCH;
constexpr double CARD_VALUE_HEIGHT = 0.34 * INCH;

// Relative widths of the sheet's columns (inches), scaled to the usable width.
constexpr std::array<double, SHEET_COLUMN_COUNT> COLUMN_INCHES = {
    0.42, 2.3, 0.92, 1.0, 0.92, 1.08, 1.08, 0.82, 1.08, 0.92, 1.02, 0.78, 0.78, 0.82};

const QColor INK(0x11, 0x18, 0x27);
const QColor MODEL_INK(0x37, 0x41, 0x51);
const QColor CARD_TITLE_INK(0x6B, 0x72, 0x80);
const QColor CARD_BACKGROUND(0xF3, 0xF4, 0xF6);
const QColor LINE(0xD1, 0xD5, 0xDB);
const QColor HEADER_BACKGROUND(0x1E, 0x73, 0xC9);

// The page setup is built in one place because usable_width() measures this same page; a margin or
// orientation changed here moves the cards, chart and table together.
pdf::PageSetup report_page() {
    pdf::PageSetup page;
    page.size = QPageSize(QPageSize::A4);
    page.orientation = QPageLayout::Landscape;
    page.margins = QMarginsF(MARGIN, MARGIN, MARGIN, MARGIN);
    return page;
}

// A4 landscape is about 841.89 points wide, and two margins of 27.36 leave about 787.17 for
// content.
double usable_width() {
    return report_page().page_size().width() - 2 * MARGIN;
}

ParagraphStyle heading_style() {
    return paragraph_style(Face::bold, 10.5, 12, HAlign::left, INK, 4);
}

} // namespace

// The order is a contract: model_report_kpi_cards() pairs title and value by index, and
// stored_model_report() fills its values in this order.
const std::array<QString, MODEL_REPORT_CARD_COUNT>& model_report_card_titles() {
    static const std::array<QString, MODEL_REPORT_CARD_COUNT> TITLES = {
        QStringLiteral("Number of Days"),     QStringLiteral("Scheduled Hours per Day"),
        QStringLiteral("Total Throughput"),   QStringLiteral("Throughput per Hour"),
        QStringLiteral("Operators Required"), QStringLiteral("Indirect Labor"),
        QStringLiteral("Productivity"),       QStringLiteral("Bottleneck"),
    };
    return TITLES;
}

// Lays the cards out as one table of two rows and 15 columns: eight cards with seven gap columns
// between them.
pdf::Table model_report_kpi_cards(const std::array<QString, MODEL_REPORT_CARD_COUNT>& values) {
    // The seven gaps come off first, so cards and gaps together fill the usable width exactly:
    // (787.17 - 7 * 2.88) / 8 gives cards of about 95.88 points.
    const double card_width =
        (usable_width() - (MODEL_REPORT_CARD_COUNT - 1) * CARD_GAP) / MODEL_REPORT_CARD_COUNT;
    const ParagraphStyle title =
        paragraph_style(Face::bold, 6.2, 6.8, HAlign::center, CARD_TITLE_INK);
    const ParagraphStyle value = paragraph_style(Face::bold, 10.5, 11, HAlign::center, INK);
    const Rule border{0.7, LINE};

    pdf::Table t;
    t.align = HAlign::left;
    t.valign = pdf::VAlign::middle;
    t.padding = pdf::Padding{3, 3, 3, 3};
    Row titles;
    titles.min_height = CARD_TITLE_HEIGHT;
    Row figures;
    figures.min_height = CARD_VALUE_HEIGHT;
    for (int i = 0; i < MODEL_REPORT_CARD_COUNT; ++i) {
        if (i > 0) {
            // The gap between two cards: a column of its own with nothing drawn in it.
            t.col_widths.push_back(CARD_GAP);
            // Both rows need an entry for the gap column, since cells are matched to columns by
            // position; without it the later cards would slide into the wrong widths.
            titles.cells.emplace_back();
            figures.cells.emplace_back();
        }
        t.col_widths.push_back(card_width);
        const auto k = static_cast<std::size_t>(i);
        Cell head(model_report_card_titles()[k], title);
        head.background = CARD_BACKGROUND;
        // The sides run left, right, top, bottom. The title cell has no bottom line and the value
        // cell no top line, so the two read as one framed card.
        head.border = pdf::Borders{border, border, border, {}};
        Cell figure(values[k], value);
        figure.background = CARD_BACKGROUND;
        figure.border = pdf::Borders{border, border, {}, border};
        titles.cells.push_back(std::move(head));
        figures.cells.push_back(std::move(figure));
    }
    t.rows.push_back(std::move(titles));
    t.rows.push_back(std::move(figures));
    return t;
}

pdf::Table model_report_process_table(const QList<QStringList>& rows) {
    ParagraphStyle header = paragraph_style(Face::bold, 5.8, 6.4, HAlign::center, Qt::white);
    // Breaking between any two characters lets a long word or number wrap inside its narrow
    // column, where a word boundary may not exist.
    header.wrap = pdf::Wrap::anywhere;
    ParagraphStyle body = paragraph_style(Face::regular, 5.5, 6.1, HAlign::center, Qt::black);
    body.wrap = pdf::Wrap::anywhere;
    ParagraphStyle operation = body;
    operation.align = HAlign::left;

    pdf::Table t;
    const double inches = std::accumulate(COLUMN_INCHES.begin(), COLUMN_INCHES.end(), 0.0);
    // The listed widths sum to 13.94, so the scale is about 56.47 points per unit and the 2.3 of
    // the Operation column becomes about 129.9 points. Changing one width therefore changes all
    // the others a little.
    const double scale = usable_width() / inches;
    for (const double w : COLUMN_INCHES) {
        t.col_widths.push_back(w * scale);
    }
    // Counts the title row pushed into `rows` below; the data rows come after it through `more`,
    // so index 0 there is the first sheet row.
    t.header_rows = 1;
    t.padding = pdf::Padding{2, 2, 2, 2};
    t.grid = Rule{0.3, LINE};
    t.valign = pdf::VAlign::middle;
    t.align = HAlign::left;

    Row head;
    head.background = HEADER_BACKGROUND;
    for (const auto& title : sheet_column_titles()) {
        head.cells.push_back(Cell(title, header));
    }
    t.rows.push_back(std::move(head));
    // The rows are made as the pages reach them (the list is shared, not copied), so a long
    // sheet never stands in the document twice.
    t.more.count = static_cast<int>(rows.size());
    t.more.make = [rows, operation, body](int i) {
        const QStringList& cells = rows[i];
        Row row;
        row.background = Qt::white;
        row.cells.reserve(SHEET_COLUMN_COUNT);
        // The loop runs over the sheet's columns, not the row's texts: a row of 10 texts gets
        // empty cells in columns 10 to 13, and texts beyond the last column are not printed.
        for (int c = 0; c < SHEET_COLUMN_COUNT; ++c) {
            // An empty cell still holds a line, so blank rows keep a row's height.
            row.cells.push_back(Cell(c < cells.size() ? cells[c] : QString(),
                                     c == COL_OPERATION ? operation : body));
        }
        return row;
    };
    return t;
}

// Blocks are printed in the order they are pushed. The chart and the card values must already be
// in the report, because nothing is computed or loaded here.
pdf::Document model_report_document(const ModelReport& report) {
    pdf::Document doc;
    doc.page = report_page();
    doc.title = QStringLiteral("Zalvenn");
    const double width = usable_width();

    doc.blocks.push_back(Paragraph(QStringLiteral("Zalvenn"),
                                   paragraph_style(Face::bold, 19, 22, HAlign::center, INK)));
    doc.blocks.push_back(pdf::Spacer{0.05 * INCH});
    doc.blocks.push_back(
        Paragraph(QStringLiteral("Model: ") + report.model_name,
                  paragraph_style(Face::bold, 10.5, 12, HAlign::right, MODEL_INK)));
    doc.blocks.push_back(pdf::Spacer{0.05 * INCH});
    doc.blocks.push_back(model_report_kpi_cards(report.card_values));
    doc.blocks.push_back(pdf::Spacer{0.1 * INCH});
    doc.blocks.push_back(Paragraph(QStringLiteral("Throughput Chart"), heading_style()));
    // The box takes its height from the width, about 787.17 / 3.9 = 201.8 points, and not from the
    // image, so an image of other proportions is stretched to fit.
    doc.blocks.push_back(pdf::Image{report.chart, width, width / CHART_ASPECT, HAlign::left});
    doc.blocks.push_back(pdf::Spacer{0.08 * INCH});
    doc.blocks.push_back(Paragraph(QStringLiteral("Process Conditions"), heading_style()));
    doc.blocks.push_back(model_report_process_table(report.rows));
    return doc;
}

QString model_report_file_name(const QString& model_name) {
    return model_name.trimmed() + QStringLiteral(" report.pdf");
}

// Takes the report by value because the loaded chart is stored in it; the caller's own copy stays
// as it was.
QString write_model_report_pdf(ModelReport report, const QString& chart_png,
                               const QString& pdf_path) {
    // A std::exception thrown while reading, laying out or writing becomes the returned text, so
    // the caller has one string to check.
    try {
        QImageReader reader(chart_png, "png");
        report.chart = reader.read();
        // A null image would not stop the layout, which just keeps its space empty, so an
        // unreadable chart has to end the export here.
        if (report.chart.isNull()) {
            return QStringLiteral("Cannot read the chart image: %1").arg(reader.errorString());
        }
        return pdf::write_pdf_file(model_report_document(report), pdf_path).error;
    } catch (const std::exception& e) {
        return what_of(e);
    }
}

QString export_model_report_pdf(ThroughputChart& chart, ModelReport report,
                                const QString& pdf_path) {
    // The image lives only for this export; the temporary file removes itself on every path.
    QTemporaryFile png(QDir::temp().filePath(QStringLiteral("zal_chart_XXXXXX.png")));
    // Opening is what creates the file and gives it its unique name, so it must come before
    // fileName() is used.
    if (!png.open()) {
        return QStringLiteral("Cannot create a temporary file for the chart: %1")
            .arg(png.errorString());
    }
    // Closing ends this handle's use of the file but does not delete it; the chart is then written
    // and read back by name. `png` must outlive the final call, as its destructor removes the
    // file.
    png.close();
    QString error;
    // The image lives for a moment: light compression writes and reads it fastest. It is
    // drawn at the figure's size, whose proportions are those of its box in the report.
    if (!chart.save_png(png.fileName(), CHART_DPI, &error, CHART_PNG_QUALITY, true)) {
        return QStringLiteral("Cannot render the chart: %1").arg(error);
    }
    return write_model_report_pdf(std::move(report), png.fileName(), pdf_path);
}

ModelReport stored_model_report(const QString& name, const boost::json::value& model,
                                const QString& days_text, const QString& indirect_text,
                                LineResult* result) {
    ModelReport report;
    report.model_name = name;
    QList<RowOrigin> origins;
    // A model that is not an object, or that has no operations array, gives an empty table; the
    // calculation below still runs on no inputs, so the cards are filled either way.
    const auto* rec = model.is_object() ? &model.get_object() : nullptr;
    const auto* ops = rec ? rec->if_contains("operations") : nullptr;
    if (ops && ops->is_array()) {
        // A long line's rows repeat their texts; each is held once while the pages are written.
        SheetTextPool pool;
        for (const auto& op : ops->get_array()) {
            RowOrigin origin;
            QStringList row = row_from_record(op, &origin);
            // The other cells take their display form first, because the Installed Capacity text
            // is worked out from the finished row.
            for (int c = 0; c < row.size(); ++c) {
                if (c != COL_INST_CAP) {
                    row[c] = _format_cell_by_col(c, row[c]);
                }
            }
            // Assigning by index does not lengthen the list, so the row must already reach this
            // column.
            row[COL_INST_CAP] = installed_capacity_text(row);
            // Sharing comes last, when the texts are final; a text replaced afterwards would no
            // longer be the pooled one.
            pool.share(row);
            report.rows.append(std::move(row));
            origins.append(origin);
        }
    }
    std::vector<OperationInput> inputs;
    // The operations are read back from the display texts, with `origins` parallel to the rows to
    // tell what each was loaded from. A row added without its origin would shift the pairs after
    // it.
    for (const auto& op : read_sheet_operations(report.rows, origins)) {
        inputs.push_back(to_input(op));
    }
    LineResult run = compute_serial_line(inputs, read_days(days_text));
    const double indirect = read_indirect_labor(indirect_text);
    const KpiTexts k = kpi_texts(run, indirect);
    // The days and indirect labor cards print the texts passed in, while the calculation uses the
    // numbers parsed from them.
    report.card_values = {days_text,   k.scheduled_hours, k.throughput,   k.per_hour,
                          k.operators, indirect_text,     k.productivity, k.bottleneck};
    // The run is moved out only after the card texts have been made from it.
    if (result) {
        *result = std::move(run);
    }
    return report;
}

} // namespace zal
