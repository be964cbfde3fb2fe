/*
 * Turns a capacity session and an optional chart picture into a landscape A4 document of headline
 * figures, chart and tables, then hands it to the PDF writer. The blocks are added in reading
 * order, and without an analysis the document ends at the status text. Table headers are built at
 * once, but body rows come from a callback that runs while the file is being written. The export
 * therefore keeps both building and writing inside one try block, and a failure in either comes
 * back as text.
 */
#include "report_pdf/capacity_pdf.h"

#include "pdf/pdf_writer.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zal::capacity {

namespace {

using pdf::Cell;
using pdf::Face;
using pdf::from_utf8;
using pdf::HAlign;
using pdf::Paragraph;
using pdf::ParagraphStyle;
using pdf::Row;

const QColor HEADER_BACKGROUND(0xD3, 0xD3, 0xD3);
const QColor HEADING_COLOUR(0x1F, 0x3A, 0x5F);

// Landscape A4 with 36 pt margins leaves 769.9 pt of width.
constexpr double MARGIN = 36.0;
constexpr double FRAME_WIDTH = 769.0;

// Column widths for each table, in points, summing to at most the frame.
std::vector<double> widths_for(std::size_t columns) {
    // The column count alone picks the widths, so a new table of three, seven or nine columns
    // would take these too. The nine lever widths add up to 764, which fits the frame of 769.
    switch (columns) {
    case 7: // operations
        return {40, 50, 209, 130, 110, 110, 110};
    case 9: // levers
        return {28, 40, 160, 100, 90, 85, 65, 86, 110};
    case 3:
        return {80, 449, 160};
    default:
        // Equal shares of the frame: four columns would get 192.25 pt each.
        return std::vector<double>(columns, FRAME_WIDTH / static_cast<double>(columns));
    }
}

pdf::Table table_of(const TextTable& t) {
    pdf::Table table;
    table.col_widths = widths_for(t.header.size());
    table.header_rows = 1;
    table.padding = pdf::Padding{3, 3, 2, 2};
    table.grid = pdf::Rule{0.5, QColor(0x80, 0x80, 0x80)};
    table.valign = pdf::VAlign::middle;
    table.align = HAlign::left;
    const ParagraphStyle head = pdf::paragraph_style(Face::bold, 8.5, 10.5, HAlign::center);
    Row header;
    header.background = HEADER_BACKGROUND;
    for (const auto& h : t.header) {
        header.cells.push_back(Cell(from_utf8(h), head));
    }
    table.rows.push_back(std::move(header));
    ParagraphStyle body = pdf::paragraph_style(Face::regular, 8.5, 10.5);
    body.wrap = pdf::Wrap::none;
    // Names and lever texts read from the left; figures line up on the right.
    std::vector<HAlign> aligns;
    // Alignment depends on the exact caption, so rewording "Operation" or "Lever" in the source
    // table would move that column to the right.
    for (const auto& h : t.header) {
        aligns.push_back(h == "Operation" || h == "Lever" ? HAlign::left : HAlign::right);
    }
    // The rows are made as the pages reach them, from a copy of the texts.
    const auto rows = std::make_shared<const std::vector<std::vector<std::string>>>(t.rows);
    table.more.count = static_cast<int>(rows->size());
    // The callback is used after this function has returned and the source table, which may be a
    // temporary, is gone. It therefore captures by value, and its copies share one row list
    // through the pointer.
    table.more.make = [rows, body, aligns](int n) {
        const auto& cells = (*rows)[static_cast<std::size_t>(n)];
        Row row;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            ParagraphStyle s = body;
            // Cells beyond the last header caption fall back to right alignment rather than
            // reading past the end of aligns.
            s.align = c < aligns.size() ? aligns[c] : HAlign::right;
            row.cells.push_back(Cell(from_utf8(cells[c]), s));
        }
        return row;
    };
    return table;
}

void heading(pdf::Document& doc, const std::string& text) {
    doc.blocks.push_back(pdf::Spacer{12.0});
    doc.blocks.push_back(
        Paragraph(from_utf8(text),
                  pdf::paragraph_style(Face::bold, 12.0, 15.0, HAlign::left, HEADING_COLOUR, 4.0)));
}

} // namespace

pdf::Document capacity_document(const CapacitySession& s, const QImage& chart) {
    pdf::Document doc;
    doc.title = from_utf8(WINDOW_TITLE);
    doc.page.size = QPageSize(QPageSize::A4);
    doc.page.orientation = QPageLayout::Landscape;
    doc.page.margins = QMarginsF(MARGIN, MARGIN, MARGIN, MARGIN);
    doc.blocks.push_back(Paragraph(from_utf8(WINDOW_TITLE), pdf::title_style(18.0)));
    doc.blocks.push_back(pdf::Spacer{4.0});
    const ParagraphStyle body = pdf::body_style(10.0);
    doc.blocks.push_back(Paragraph({pdf::Run{QStringLiteral("Model: "), Face::bold, {}},
                                    pdf::Run{from_utf8(s.selection), {}, {}}},
                                   body));
    std::vector<pdf::Run> figures;
    for (const auto& h : headline(s)) {
        // An empty list marks the first figure, so the gap goes between figures and not before the
        // first.
        if (!figures.empty()) {
            figures.push_back(pdf::Run{QStringLiteral("     "), {}, {}});
        }
        figures.push_back(pdf::Run{from_utf8(h.caption) + QStringLiteral(": "), Face::bold, {}});
        figures.push_back(pdf::Run{from_utf8(h.value), {}, {}});
    }
    doc.blocks.push_back(Paragraph(std::move(figures), body));
    // This return has to stay ahead of the dereference below, since everything after it reads the
    // analysis.
    if (!s.analysis) {
        doc.blocks.push_back(Paragraph(from_utf8(s.status), body));
        return doc;
    }
    const auto& a = *s.analysis;
    if (!chart.isNull()) {
        doc.blocks.push_back(pdf::Spacer{8.0});
        // Keeps the picture's proportions at full frame width: a chart of 1538 x 600 pixels
        // becomes 769 x 300 pt.
        const double height =
            FRAME_WIDTH * static_cast<double>(chart.height()) / static_cast<double>(chart.width());
        doc.blocks.push_back(pdf::Image{chart, FRAME_WIDTH, height, HAlign::center});
    }
    heading(doc, "Operations in constraint order");
    doc.blocks.push_back(table_of(operations_table(a)));
    heading(doc, "Best improvements");
    // Held in a variable because its rows decide between the table and a sentence; the heading
    // stands either way.
    const auto improvements = improvements_table(a);
    if (improvements.rows.empty()) {
        doc.blocks.push_back(
            Paragraph(QStringLiteral("No single change raises the line's throughput."), body));
    } else {
        doc.blocks.push_back(table_of(improvements));
    }
    // Unlike the improvements, this section disappears with its heading when there is nothing to
    // list.
    if (!a.lowering_levers.empty()) {
        heading(doc, "Levers that lower the throughput");
        doc.blocks.push_back(Paragraph(from_utf8(LOWERING_NOTE), body));
        doc.blocks.push_back(pdf::Spacer{4.0});
        doc.blocks.push_back(table_of(lowering_table(a)));
    }
    heading(doc, "Equipment that meets the demand");
    doc.blocks.push_back(Paragraph(from_utf8(equipment_plan_summary(a)), body));
    const auto plan = equipment_plan_table(a);
    // The summary above is printed in both cases, so an empty plan still leaves text under the
    // heading.
    if (!plan.rows.empty()) {
        doc.blocks.push_back(pdf::Spacer{4.0});
        doc.blocks.push_back(table_of(plan));
    }
    return doc;
}

QString export_capacity_pdf(const QString& pdf_path, const CapacitySession& s,
                            const QImage& chart) {
    // Errors reported by the writer and standard exceptions from building or writing share one
    // return value, so the caller has a single text to check.
    try {
        return pdf::write_pdf_file(capacity_document(s, chart), pdf_path).error;
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

} // namespace zal::capacity
