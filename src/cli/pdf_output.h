#pragma once

#include "engine/line_dynamics.h"
#include "reports/comparison/comparison_session.h"
#include "reports/phase/phase_session.h"
#include "reports/playbook/playbook_lines.h"

#include <boost/json/value.hpp>

#include <string>
#include <vector>

// PDF output of the report commands. The desktop build writes the documents through QtGui on
// the offscreen platform, so the tool never needs a display; a build without the desktop
// application has no PDF output and says so.

namespace zal::cli {

// Throws CliError when this build cannot write PDF files, so a command fails before it writes
// anything else.
void require_pdf_output();

// Writes the Phase Report of the session's change list. Throws CliError with the failure.
void write_phase_report_pdf(const phase::PhaseSession& s, const std::string& path);

// Writes the Playbook of `lines`, its KPIs from `model`. Throws CliError with the failure.
void write_playbook_pdf(const std::string& path, const std::string& model_name,
                        const boost::json::value& model,
                        const std::vector<playbook::PlaybookLine>& lines);

// Writes the model report of `model` as the MODEL tab gives it after loading the model with
// these NUMBER OF DAYS and INDIRECT LABOR texts. Throws CliError with the failure.
void write_model_report_pdf(const std::string& path, const std::string& model_name,
                            const boost::json::value& model, const std::string& days_text,
                            const std::string& indirect_text);

// Writes the Compare Models PDF of the session's rows.
// Throws CliError with the failure.
void write_comparison_pdf(const comparison::ComparisonSession& s, const std::string& path);
// Writes the Line Dynamics report of one run of `model_name`. Throws CliError with the failure.
void write_dynamics_pdf(const std::string& path, const std::string& model_name,
                        const dynamics::SimulationResult& result,
                        const dynamics::RunOptions& options);

} // namespace zal::cli
