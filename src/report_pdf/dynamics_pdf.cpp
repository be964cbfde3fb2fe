#include "report_pdf/dynamics_pdf.h"

#include "pdf/pdf_writer.h"
#include "report_pdf/dynamics_chart_image.h"
#include "reports/dynamics/dynamics_session.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zal::dynamics {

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
const QColor BOTTLENECK_BACKGROUND(0xFD, 0xEC, 0xC8);
const pdf::Rule RULE{0.6, QColor(0x60, 0x60, 0x60)};
const pdf::Rule THIN_RULE{0.3, QColor(0xA0, 0xA0, 0xA0)};

// Landscape A4 with 36 pt margins leaves 769.9 pt of width.
constexpr double MARGIN = 36.0;
constexpr double FRAME_WIDTH = 769.0;

std::vector<double> widths_for(std::size_t columns) {
    switch (columns) {
    case 7: // states
        return {50, 239, 80, 80, 80, 80, 110};
    case 5: // buffers, plan
        return {80, 90, 110, 110, 110};
    default:
        return std::vector<double>(columns, FRAME_WIDTH / static_cast<double>(columns));
    }
}

ParagraphStyle heading_style() {
    return pdf::paragraph_style(Face::bold, 12.0, 15.0, HAlign::left, HEADING_COLOUR, 4.0);
}

// A section as one table: its title, an optional note, the column header and the rows. The
// title and note are rows of the table kept with the next one, so a title never stands alone at
// the foot of a page, and they repeat above the columns on every page the rows reach. The rows
// are told apart by thin rules rather than a grid, which would box the title too.
pdf::Table section(const std::string& title, const std::string& note, const TextTable& t,
                   std::optional<std::size_t> marked_row) {
    pdf::Table table;
    const std::size_t columns = std::max<std::size_t>(1, t.header.size());
    table.col_widths = widths_for(columns);
    table.padding = pdf::Padding{3, 3, 2, 2};
    table.valign = pdf::VAlign::middle;
    table.align = HAlign::left;
    const auto span = static_cast<int>(columns);
    auto text_row = [span](const std::string& text, const ParagraphStyle& style, double before) {
        Row row;
        row.cells.resize(static_cast<std::size_t>(span));
        Cell c(Paragraph(from_utf8(text), style));
        c.padding = pdf::Padding{0, 0, before, 2};
        row.cells[0] = c.span(1, span);
        row.keep_with_next = true;
        return row;
    };
    table.rows.push_back(text_row(title, heading_style(), 10.0));
    if (!note.empty()) {
        table.rows.push_back(text_row(note, pdf::body_style(10.0), 0.0));
    }
    if (t.header.empty()) {
        table.rows.back().keep_with_next = false;
        return table;
    }
    const ParagraphStyle head = pdf::paragraph_style(Face::bold, 8.5, 10.5, HAlign::center);
    Row header;
    header.background = HEADER_BACKGROUND;
    header.line_above = RULE;
    header.line_below = RULE;
    for (const auto& h : t.header) {
        header.cells.push_back(Cell(from_utf8(h), head));
    }
    table.rows.push_back(std::move(header));
    table.header_rows = static_cast<int>(table.rows.size());
    ParagraphStyle body = pdf::paragraph_style(Face::regular, 8.5, 10.5);
    body.wrap = pdf::Wrap::none;
    std::vector<HAlign> aligns;
    for (const auto& h : t.header) {
        aligns.push_back(h == "Operation" ? HAlign::left : HAlign::right);
    }
    // The rows are made as the pages reach them, from a copy of the texts.
    const auto rows = std::make_shared<const std::vector<std::vector<std::string>>>(t.rows);
    table.more.count = static_cast<int>(rows->size());
    table.more.make = [rows, body, aligns, marked_row](int n) {
        const auto& cells = (*rows)[static_cast<std::size_t>(n)];
        Row row;
        row.line_below = THIN_RULE;
        const bool marked = marked_row && *marked_row == static_cast<std::size_t>(n);
        if (marked) {
            row.background = BOTTLENECK_BACKGROUND;
        }
        for (std::size_t c = 0; c < cells.size(); ++c) {
            ParagraphStyle st = body;
            st.align = c < aligns.size() ? aligns[c] : HAlign::right;
            if (marked) {
                st.face = Face::bold;
            }
            row.cells.push_back(Cell(from_utf8(cells[c]), st));
        }
        return row;
    };
    return table;
}

} // namespace

pdf::Document dynamics_document(std::string_view model, const SimulationResult& r,
                                const RunOptions& o) {
    pdf::Document doc;
    doc.title = from_utf8(WINDOW_TITLE);
    doc.page.size = QPageSize(QPageSize::A4);
    doc.page.orientation = QPageLayout::Landscape;
    doc.page.margins = QMarginsF(MARGIN, MARGIN, MARGIN, MARGIN);
    doc.blocks.push_back(Paragraph(from_utf8(WINDOW_TITLE), pdf::title_style(18.0)));
    doc.blocks.push_back(pdf::Spacer{4.0});
    const ParagraphStyle body = pdf::body_style(10.0);
    doc.blocks.push_back(Paragraph(
        {pdf::Run{QStringLiteral("Model: "), Face::bold, {}}, pdf::Run{from_utf8(model), {}, {}}},
        body));
    doc.blocks.push_back(Paragraph({pdf::Run{QStringLiteral("Run: "), Face::bold, {}},
                                    pdf::Run{from_utf8(run_summary(r, o)), {}, {}}},
                                   body));
    doc.blocks.push_back(pdf::Spacer{4.0});
    for (const auto& f : headline(r)) {
        doc.blocks.push_back(
            Paragraph({pdf::Run{from_utf8(f.caption) + QStringLiteral(": "), Face::bold, {}},
                       pdf::Run{from_utf8(f.value), {}, {}}},
                      body));
    }
    doc.blocks.push_back(Paragraph(from_utf8(bottleneck_note()), body));
    if (!r.operations.empty()) {
        // The chart and its title stand together: a table of two rows that do not part.
        const int height = states_chart_height(r);
        pdf::Table chart =
            section("Where each operation spends its working time", "", TextTable{}, std::nullopt);
        chart.col_widths = {FRAME_WIDTH};
        // As a header row the title never ends a page without the picture under it.
        chart.header_rows = 1;
        Row picture;
        Cell c;
        // Drawn at three times the page's resolution, so bars and labels stay sharp in print.
        c.content.push_back(
            pdf::Image{states_chart_image(r, static_cast<int>(FRAME_WIDTH), height, 3.0),
                       FRAME_WIDTH, static_cast<double>(height), HAlign::center});
        c.padding = pdf::Padding{0, 0, 0, 0};
        picture.cells.push_back(c);
        chart.rows.push_back(std::move(picture));
        doc.blocks.push_back(std::move(chart));
    }
    doc.blocks.push_back(
        section("Operation states (shares of working time)", "", states_table(r), r.bottleneck));
    const auto buffers = buffers_table(r);
    doc.blocks.push_back(buffers.rows.empty()
                             ? section("Buffers", "A line of one operation has no buffer.",
                                       TextTable{}, std::nullopt)
                             : section("Buffers", "", buffers, std::nullopt));
    const auto plan = plan_table(r);
    doc.blocks.push_back(section("Buffer plan", plan_summary(r, o),
                                 plan.rows.empty() ? TextTable{} : plan, std::nullopt));
    return doc;
}

QString export_dynamics_pdf(const QString& pdf_path, std::string_view model,
                            const SimulationResult& r, const RunOptions& o) {
    try {
        return pdf::write_pdf_file(dynamics_document(model, r, o), pdf_path).error;
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

} // namespace zal::dynamics
