#pragma once

#include "engine/line_dynamics.h"
#include "pdf/document.h"

#include <QString>

#include <string_view>

// The Line Dynamics PDF: the model and the run, the headline figures, the operation states as
// bars, and the states, buffers and buffer plan tables. The window and the command line write
// the same document.

namespace zal::dynamics {

// The document for one finished run of `model`.
pdf::Document dynamics_document(std::string_view model, const SimulationResult& r,
                                const RunOptions& o);

// Writes the document to `pdf_path` through a temporary file beside it, so a failure leaves an
// existing file as it was. Returns the failure's text, empty on success.
QString export_dynamics_pdf(const QString& pdf_path, std::string_view model,
                            const SimulationResult& r, const RunOptions& o);

} // namespace zal::dynamics
