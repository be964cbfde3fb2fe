#pragma once

#include "engine/line_computation.h"
#include "pdf/document.h"

#include <boost/json/value.hpp>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The model report: a title, the model's name, the eight KPI cards, the throughput chart and the
// process conditions table, on A4 landscape. It prints the texts the MODEL tab shows; the tab
// and the command-line tool both fill it.

namespace zal {

class ThroughputChart;

inline constexpr int MODEL_REPORT_CARD_COUNT = 8;

struct ModelReport {
    QString model_name;
    // "Number of Days" to "Bottleneck", in the order of the tab's cards.
    std::array<QString, MODEL_REPORT_CARD_COUNT> card_values;
    // The sheet's cell texts, row by row; short rows are filled with empty cells.
    QList<QStringList> rows;
    // Drawn at the usable width and a 3.9th of it high, whatever its proportions.
    QImage chart;
};

// The printed card titles, in card order.
const std::array<QString, MODEL_REPORT_CARD_COUNT>& model_report_card_titles();

// Eight cards side by side, each a title row over a value row.
pdf::Table model_report_kpi_cards(const std::array<QString, MODEL_REPORT_CARD_COUNT>& values);

// The fourteen columns of the sheet with one row per sheet row, blank rows included; the header
// row repeats on every page.
pdf::Table model_report_process_table(const QList<QStringList>& rows);

pdf::Document model_report_document(const ModelReport& report);

// "{model name} report.pdf" with the name trimmed.
QString model_report_file_name(const QString& model_name);

// Reads `chart_png`, lays out the report and writes it to `pdf_path` through a temporary file
// beside it, so a failure leaves an existing file as it was. Returns the failure's text, empty
// on success.
QString write_model_report_pdf(ModelReport report, const QString& chart_png,
                               const QString& pdf_path);

// Renders `chart` as it stands (at its figure's size, 12 x 3.1 in) to a temporary PNG at
// 180 dpi, cropped, on white, writes the report with it and removes the PNG in every case. Returns
// the failure's text, empty on success.
QString export_model_report_pdf(ThroughputChart& chart, ModelReport report,
                                const QString& pdf_path);

// The report of a stored model as the tab gives it after loading the model with these two
// field texts: the sheet's texts, the cards of a run; `result` (may be null) receives the run
// for the chart.
ModelReport stored_model_report(const QString& name, const boost::json::value& model,
                                const QString& days_text, const QString& indirect_text,
                                LineResult* result);

} // namespace zal
