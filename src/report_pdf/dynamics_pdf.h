#pragma once

#include "engine/line_dynamics.h"
#include "pdf/document.h"

#include <QImage>
#include <QString>

#include <string_view>

// The Line Dynamics PDF: the model and the run, the headline figures, the states chart the
// window shows, and the states, buffers and buffer plan tables.

namespace zal::dynamics {

// The document for one finished run of `model`; `chart` is drawn across the page when not
// null.
pdf::Document dynamics_document(std::string_view model, const SimulationResult& r,
                                const RunOptions& o, const QImage& chart);

// Writes the document to `pdf_path` through a temporary file beside it, so a failure leaves an
// existing file as it was. Returns the failure's text, empty on success.
QString export_dynamics_pdf(const QString& pdf_path, std::string_view model,
                            const SimulationResult& r, const RunOptions& o, const QImage& chart);

} // namespace zal::dynamics
