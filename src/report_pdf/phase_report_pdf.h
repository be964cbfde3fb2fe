#pragma once

#include "pdf/document.h"
#include "reports/phase/phase_session.h"

#include <QImage>
#include <QString>

// The Phase Report PDF: the baseline's KPIs, every phase with its actions and the KPIs reached
// at its end, the overall result and its variation against the baseline.

namespace zal::phase {

// "Logo Sin Texto Color.png" beside the program, else in its "assets" folder; empty when
// neither exists.
QString phase_report_logo_path();

// The document for the session's change list as its KPIs stand, its two selections and its
// baseline snapshot. A null logo leaves the logo cell empty.
pdf::Document phase_report_document(const PhaseSession& s, const QImage& logo);

// Writes the document to `pdf_path` through a temporary file beside it, so a failure leaves an
// existing file as it was. Returns the failure's text, empty on success; a missing or
// unreadable logo is not a failure.
QString _export_phase_report_pdf(const PhaseSession& s, const QString& pdf_path,
                                 const QString& logo_path = phase_report_logo_path());

} // namespace zal::phase
