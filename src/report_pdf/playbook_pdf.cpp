#include "report_pdf/playbook_pdf.h"

#include "pdf/pdf_writer.h"
#include "reports/playbook/playbook_assignments.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zal::playbook {

namespace {

using pdf::Cell;
using pdf::Face;
using pdf::from_utf8;
using pdf::HAlign;
using pdf::Paragraph;
using pdf::ParagraphStyle;
using pdf::Row;

const QColor HEADER_BACKGROUND(0xD3, 0xD3, 0xD3); // lightgrey

// The operator and the three activity columns are left-aligned; the percents are centred.
HAlign body_alignment(std::size_t column) {
    return column == 0 || column == 1 || column == 3 || column == 5 ? HAlign::left : HAlign::center;
}

} // namespace

pdf::Document playbook_document(const std::string& model_name, const boost::json::value& model,
                                const std::vector<PlaybookLine>& lines) {
    pdf::Document doc;
    doc.title = QStringLiteral("PLAYBOOK");
    doc.page.size = QPageSize(QPageSize::Letter);
    doc.page.orientation = QPageLayout::Landscape;
    doc.page.margins = QMarginsF(PLAYBOOK_PDF_MARGIN_X, PLAYBOOK_PDF_MARGIN_Y,
                                 PLAYBOOK_PDF_MARGIN_X, PLAYBOOK_PDF_MARGIN_Y);

    doc.blocks.push_back(Paragraph(QStringLiteral("PLAYBOOK"), pdf::title_style(20.0)));
    doc.blocks.push_back(pdf::Spacer{10.8});
    const ParagraphStyle normal = pdf::body_style(9.0);
    const auto header =
        playbook_header_lines(model_name, _compute_model_kpis(model), _headcount_total(lines));
    for (const auto& line : header) {
        doc.blocks.push_back(
            Paragraph({pdf::Run{from_utf8(line.label), Face::bold, {}},
                       pdf::Run{QStringLiteral(" ") + from_utf8(line.value), {}, {}}},
                      normal));
    }
    doc.blocks.push_back(pdf::Spacer{18.0});

    pdf::Table t;
    t.col_widths.assign(PLAYBOOK_PDF_COLUMN_WIDTHS.begin(), PLAYBOOK_PDF_COLUMN_WIDTHS.end());
    t.header_rows = 1;
    t.padding = pdf::Padding{3, 3, 2.5, 2.5};
    t.grid = pdf::Rule{0.5, Qt::black};
    t.valign = pdf::VAlign::middle;
    t.align = HAlign::center;

    ParagraphStyle head = pdf::paragraph_style(Face::bold, 9.0, 11.0, HAlign::center);
    // "% TIME TOTAL" is wider than its column even without padding: it takes two lines rather
    // than running into its neighbours.
    head.wrap = pdf::Wrap::words;
    Row header_row;
    header_row.background = HEADER_BACKGROUND;
    for (const auto& h : PLAYBOOK_PDF_HEADERS) {
        Cell cell(from_utf8(h), head);
        // "OPERATOR" is 51 pt wide in its 56.16 pt column: a narrower inner space keeps it on
        // one line.
        cell.padding = pdf::Padding{2, 2, 2.5, 2.5};
        header_row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(header_row));

    ParagraphStyle body = pdf::paragraph_style(Face::regular, PLAYBOOK_PDF_BODY_FONT_SIZE, 9.0);
    body.wrap = pdf::Wrap::none;
    const long long max_chars = activity_max_chars(PLAYBOOK_PDF_COLUMN_WIDTHS[1], body.size);
    // The table's rows are made as the pages reach them, from the texts computed here.
    const auto rows = std::make_shared<const std::vector<PlaybookTableRow>>(
        playbook_table_rows(build_assignments(lines), max_chars));
    t.more.count = static_cast<int>(rows->size());
    t.more.make = [rows, body](int n) {
        const auto r = static_cast<std::size_t>(n);
        const auto& all = *rows;
        const auto& cells = all[r];
        Row row;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            ParagraphStyle s = body;
            s.align = body_alignment(c);
            row.cells.push_back(Cell(from_utf8(cells[c]), s));
        }
        // An operator's key and total cover all its rows: the rows stay on one page when they
        // fit on one, and a page they continue on names the operator again.
        if (!cells[0].empty()) {
            std::size_t span = 1;
            while (r + span < all.size() && all[r + span][0].empty()) {
                ++span;
            }
            if (span > 1) {
                for (const std::size_t c : {std::size_t{0}, cells.size() - 1}) {
                    row.cells[c].span(static_cast<int>(span), 1);
                    row.cells[c].valign = pdf::VAlign::top;
                }
            }
        }
        return row;
    };
    doc.blocks.push_back(std::move(t));
    return doc;
}

QString _export_pdf(const QString& pdf_path, const std::string& model_name,
                    const boost::json::value& model, const std::vector<PlaybookLine>& lines) {
    try {
        return pdf::write_pdf_file(playbook_document(model_name, model, lines), pdf_path).error;
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

} // namespace zal::playbook
