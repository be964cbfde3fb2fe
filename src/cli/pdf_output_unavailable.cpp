/*
 * Takes the place of the PDF writers in a build without Qt: each function of the PDF interface
 * ends in the same CliError. The report commands call require_pdf_output as soon as a PDF is asked
 * for, so they stop before the workbook is read or a CSV is written.
 */
#include "cli/commands.h"
#include "cli/pdf_output.h"

// Built without the desktop application: the report commands work, their PDF output does not.

namespace zal::cli {

namespace {

// One wording for all the entry points below; [[noreturn]] tells the compiler that no caller goes
// on after it.
[[noreturn]] void unavailable() {
    throw CliError("PDF output needs zalvenn-cli from the desktop build (this one was built "
                   "without Qt)");
}

} // namespace

void require_pdf_output() {
    unavailable();
}

void write_phase_report_pdf(const phase::PhaseSession&, const std::string&) {
    unavailable();
}

void write_playbook_pdf(const std::string&, const std::string&, const boost::json::value&,
                        const std::vector<playbook::PlaybookLine>&) {
    unavailable();
}

void write_model_report_pdf(const std::string&, const std::string&, const boost::json::value&,
                            const std::string&, const std::string&) {
    unavailable();
}

void write_comparison_pdf(const comparison::ComparisonSession&, const std::string&) {
    unavailable();
}

void write_dynamics_pdf(const std::string&, const std::string&, const dynamics::SimulationResult&,
                        const dynamics::RunOptions&) {
    unavailable();
}

} // namespace zal::cli
