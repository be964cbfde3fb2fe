#pragma once

#include "pdf/document.h"
#include "reports/capacity/capacity_session.h"

#include <QImage>
#include <QString>

// The Capacity Analysis PDF: the model, horizon and headline figures, the chart the window
// shows, and the window's tables.

namespace zal::capacity {

// The document for the session's analysis; `chart` is drawn across the page when not null.
pdf::Document capacity_document(const CapacitySession& s, const QImage& chart);

// Writes the document to `pdf_path` through a temporary file beside it, so a failure leaves an
// existing file as it was. Returns the failure's text, empty on success.
QString export_capacity_pdf(const QString& pdf_path, const CapacitySession& s, const QImage& chart);

} // namespace zal::capacity
