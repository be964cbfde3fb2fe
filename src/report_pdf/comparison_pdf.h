#pragma once

#include "pdf/document.h"
#include "reports/comparison/comparison_session.h"

#include <QImage>
#include <QString>

// The Compare Models PDF: the base, horizon and demand, what the figures are, a bar chart of
// every model's throughput with the demand as a line, and the table with each figure above its
// change against the base, coloured as in the window.

namespace zal::comparison {

// The chart of the PDF: one bar per model in the table's order (the base's in its own colour),
// the demand over the horizon as a dashed line; laid out at `width` x `height` and drawn
// `scale` times as fine.
QImage comparison_chart_image(const ComparisonSession& s, int width, int height, double scale);

pdf::Document comparison_document(const ComparisonSession& s);

// Writes the document to `pdf_path` through a temporary file beside it, so a failure leaves an
// existing file as it was. Returns the failure's text, empty on success.
QString export_comparison_pdf(const QString& pdf_path, const ComparisonSession& s);

} // namespace zal::comparison
