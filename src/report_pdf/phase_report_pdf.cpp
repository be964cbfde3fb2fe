/*
 * Lays out one phase session as a landscape Letter document: a title block with room for a logo,
 * then a table with six columns. The export function loads the logo, has the document built and
 * hands it to the PDF writer, turning exceptions into an error text. Only the table's header row
 * is built up front. The body's texts are computed once, and `table_row` turns each into a styled
 * row when the table's callback is asked for it. The row's kind picks the styling, and the kinds
 * that show KPI figures share `kpi_row`.
 */
#include "report_pdf/phase_report_pdf.h"

#include "engine/atomic_file.h"
#include "pdf/pdf_writer.h"
#include "reports/phase/phase_groups.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <memory>

namespace zal::phase {

namespace {

using pdf::Cell;
using pdf::Face;
using pdf::from_utf8;
using pdf::HAlign;
using pdf::Paragraph;
using pdf::paragraph_style;
using pdf::ParagraphStyle;
using pdf::Row;
using pdf::Rule;

// The paragraph styles of the report.
struct Styles {
    ParagraphStyle title = paragraph_style(Face::bold, 18, 22, HAlign::left, Qt::black, 2);
    ParagraphStyle subtitle = paragraph_style(Face::regular, 11, 13, HAlign::left, Qt::black, 6);
    ParagraphStyle model_info =
        paragraph_style(Face::regular, 8.5, 10, HAlign::left, QColor(0x55, 0x55, 0x55), 2);
    ParagraphStyle header = paragraph_style(Face::bold, 8.5, 10);
    ParagraphStyle header_centred = paragraph_style(Face::bold, 8.5, 10, HAlign::center);
    ParagraphStyle cell = paragraph_style(Face::regular, 8, 9.6);
    ParagraphStyle phase = paragraph_style(Face::bold, 8.5, 10);
    ParagraphStyle summary = paragraph_style(Face::bold, 8.5, 10);
    ParagraphStyle note =
        paragraph_style(Face::italic, 8, 9.6, HAlign::center, QColor(0x6B, 0x72, 0x80));
    ParagraphStyle number = paragraph_style(Face::bold, 8.5, 10, HAlign::center);
    ParagraphStyle result_label = paragraph_style(Face::bold, 9, 10.5);
};

const QColor HEADER_BACKGROUND(0xD9, 0xD9, 0xD9);
// Shared by the baseline row and the result rows, which sets their KPI figures apart from the
// white change rows.
const QColor RESULT_BACKGROUND(0xEE, 0xEE, 0xEE);
const QColor OVERALL_BACKGROUND(0xED, 0xED, 0xED);
const QColor VARIATION_BACKGROUND(0xF5, 0xF5, 0xF5);

pdf::Table header_block(const PhaseSession& s, const QImage& logo, const Styles& st) {
    pdf::Table t;
    // Together 744 of the 792 points across a landscape Letter page, so side margins above 24
    // points would leave too little room.
    t.col_widths = {700.0, 44.0};
    t.align = HAlign::left;
    t.valign = pdf::VAlign::top;
    Cell titles;
    titles.content.push_back(Paragraph(from_utf8(PHASE_PDF_TITLE), st.title));
    titles.content.push_back(Paragraph(from_utf8(PHASE_PDF_SUBTITLE), st.subtitle));
    const std::string info = model_info_line(s.baseline_selection, s.improved_selection);
    // Without a model line the subtitle ends the cell, and no blank paragraph adds height.
    if (!info.empty()) {
        titles.content.push_back(Paragraph(from_utf8(info), st.model_info));
    }
    Cell logo_cell;
    if (!logo.isNull()) {
        logo_cell.content.push_back(pdf::Image{logo, 36.0, 36.0, HAlign::right});
    }
    // The logo cell goes in even when it is empty, so the row still has one cell for each of the
    // two columns.
    t.rows.push_back(Row{{std::move(titles), std::move(logo_cell)}, {}, {}, {}, 0.0});
    return t;
}

// The caller picks the styles of the two text cells; cells 2 to 5 hold the centred figures. `r`
// must have cells and colours up to index 5.
Row kpi_row(const PhaseTableRow& r, const ParagraphStyle& first, const ParagraphStyle& second,
            const Styles& st) {
    Row row;
    row.cells.push_back(Cell(from_utf8(r.cells[0]), first));
    row.cells.push_back(Cell(from_utf8(r.cells[1]), second));
    for (std::size_t k = 2; k < 6; ++k) {
        // A fresh copy for each figure, so one cell's colour does not carry over to the next. An
        // empty colour text keeps the style's own colour.
        ParagraphStyle s = st.number;
        if (!r.colours[k].empty()) {
            s.color = QColor(from_utf8(r.colours[k]));
        }
        row.cells.push_back(Cell(from_utf8(r.cells[k]), s));
    }
    return row;
}

Row table_row(const PhaseTableRow& r, const Styles& st) {
    using Kind = PhaseTableRow::Kind;
    switch (r.kind) {
    case Kind::baseline: {
        Row row = kpi_row(r, st.phase, st.summary, st);
        row.background = RESULT_BACKGROUND;
        return row;
    }
    case Kind::change: {
        Row row;
        row.background = Qt::white;
        // All six cells exist even where a span covers them: the note starts in cell 2 and spans
        // four columns, so cells 3 to 5 stay blank.
        row.cells.resize(6);
        row.cells[0] = Cell(from_utf8(r.cells[0]), st.phase);
        // A group_span of 3 makes the label cover this row and the next two.
        if (r.group_span > 1) {
            // A group runs on where the page ends; its label comes again on the next page.
            row.cells[0].row_span = r.group_span;
            row.cells[0].span_may_break = true;
        }
        row.cells[1] = Cell(from_utf8(r.cells[1]), st.cell);
        row.cells[2] = Cell(from_utf8(r.cells[2]), st.note).span(1, 4);
        return row;
    }
    case Kind::result: {
        Row row = kpi_row(r, st.summary, st.summary, st);
        row.background = RESULT_BACKGROUND;
        return row;
    }
    case Kind::results: {
        Row row;
        row.background = Qt::white;
        row.cells.resize(6);
        row.cells[0] = Cell(from_utf8(r.cells[0]), st.result_label).span(1, 6);
        row.line_above = Rule{0.8, Qt::black};
        row.line_below = Rule{0.8, Qt::black};
        // The label, the overall result and the variation stand on one page.
        row.keep_with_next = true;
        return row;
    }
    case Kind::overall: {
        Row row = kpi_row(r, st.result_label, st.summary, st);
        row.background = OVERALL_BACKGROUND;
        row.line_above = Rule{0.6, Qt::black};
        row.keep_with_next = true;
        return row;
    }
    case Kind::variation: {
        Row row = kpi_row(r, st.result_label, st.summary, st);
        row.background = VARIATION_BACKGROUND;
        row.line_above = Rule{0.35, QColor(0xD6, 0xD6, 0xD6)};
        return row;
    }
    }
    // Reached only by a kind outside the cases above, and gives a row without cells.
    return Row{};
}

} // namespace

QString phase_report_logo_path() {
    const QDir dir(QString::fromStdString(program_dir()));
    for (const auto& candidate :
         {dir.filePath(from_utf8(PHASE_PDF_LOGO_FILE)),
          dir.filePath(QStringLiteral("assets/") + from_utf8(PHASE_PDF_LOGO_FILE))}) {
        // Only existence is tested. A file beside the program wins even if it turns out not to be
        // a readable image, and the assets folder is then not tried.
        if (QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
    return {};
}

pdf::Document phase_report_document(const PhaseSession& s, const QImage& logo) {
    const Styles st;
    pdf::Document doc;
    doc.title = from_utf8(PHASE_PDF_TITLE);
    doc.page.size = QPageSize(QPageSize::Letter);
    doc.page.orientation = QPageLayout::Landscape;
    doc.page.margins =
        QMarginsF(PHASE_PDF_MARGIN, PHASE_PDF_MARGIN, PHASE_PDF_MARGIN, PHASE_PDF_MARGIN);

    doc.blocks.push_back(header_block(s, logo, st));
    doc.blocks.push_back(pdf::Spacer{10.0});

    pdf::Table t;
    t.col_widths.assign(PHASE_PDF_COLUMN_WIDTHS.begin(), PHASE_PDF_COLUMN_WIDTHS.end());
    // Counts the one header row pushed below; the body rows come through `more` and have their own
    // count.
    t.header_rows = 1;
    t.padding = pdf::Padding{4, 4, 3, 3};
    t.grid = Rule{0.6, Qt::black};
    t.valign = pdf::VAlign::middle;
    t.align = HAlign::left;

    Row header;
    header.background = HEADER_BACKGROUND;
    header.line_above = Rule{0.8, Qt::black};
    header.line_below = Rule{0.8, Qt::black};
    for (std::size_t c = 0; c < PHASE_PDF_HEADERS.size(); ++c) {
        // The first two headings are left-aligned over texts, the rest centred like the figures
        // that `kpi_row` puts under them.
        header.cells.push_back(
            Cell(from_utf8(PHASE_PDF_HEADERS[c]), c < 2 ? st.header : st.header_centred));
    }
    t.rows.push_back(std::move(header));

    // The table's rows are made as the pages reach them, from the texts computed here.
    const auto rows = std::make_shared<const std::vector<PhaseTableRow>>(
        phase_table_rows(s.changes, s.snapshot()));
    t.more.count = static_cast<int>(rows->size());
    // Runs after this function has returned, so it shares ownership of the texts and copies the
    // styles instead of referring to locals. `n` counts body rows from 0, leaving out the header.
    t.more.make = [rows, st](int n) {
        const auto i = static_cast<std::size_t>(n);
        const auto& all = *rows;
        Row row = table_row(all[i], st);
        // A group's result row never starts a page without the group's last change above it.
        if (all[i].kind == PhaseTableRow::Kind::change && i + 1 < all.size() &&
            all[i + 1].kind == PhaseTableRow::Kind::result) {
            row.keep_with_next = true;
        }
        return row;
    };
    doc.blocks.push_back(std::move(t));
    return doc;
}

QString _export_phase_report_pdf(const PhaseSession& s, const QString& pdf_path,
                                 const QString& logo_path) {
    // The document is built before the writer is called, so an exception while building it comes
    // before any writing to `pdf_path`.
    try {
        QImage logo;
        if (!logo_path.isEmpty()) {
            logo.load(logo_path); // a logo that cannot be read leaves its cell empty
        }
        return pdf::write_pdf_file(phase_report_document(s, logo), pdf_path).error;
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

} // namespace zal::phase
