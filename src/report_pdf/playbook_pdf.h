#pragma once

#include "pdf/document.h"
#include "reports/playbook/playbook_lines.h"

#include <boost/json/value.hpp>

#include <QString>

#include <string>
#include <vector>

// The Playbook PDF: the model's KPIs and, per operator letter, the activities it performs with
// their share of time, three to a row.

namespace zal::playbook {

// The document for the window's current lines; the KPIs come from `model`.
pdf::Document playbook_document(const std::string& model_name, const boost::json::value& model,
                                const std::vector<PlaybookLine>& lines);

// Writes the document to `pdf_path` through a temporary file beside it, so a failure leaves an
// existing file as it was. Returns the failure's text, empty on success.
QString _export_pdf(const QString& pdf_path, const std::string& model_name,
                    const boost::json::value& model, const std::vector<PlaybookLine>& lines);

} // namespace zal::playbook
