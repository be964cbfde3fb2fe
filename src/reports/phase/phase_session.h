#pragma once

#include "reports/message.h"
#include "reports/phase/delta_change.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Phase Report's state and commands without any widget: the window keeps one PhaseSession,
// calls these functions from its buttons, shows the messages they return (in order) and then
// re-reads the session (selections, model names, change list) to refresh itself.

namespace zal::phase {

// Window texts the commands use.
inline constexpr std::string_view DESCRIPTION =
    "Generate changes between two databases, arrange them in the desired sequence, and sort "
    "them by phase to generate the phase report.";

struct NamedModel {
    std::string name;
    boost::json::value model;
};

// Models of a parsed workbook file, the first case that applies:
// 1. "models" is a list: every record in it, named by its first non-empty "name",
//    "model_name" or "title", else "Model {k}" (k = models so far + 1); ends the search even
//    when empty.
// 2. "models" is a mapping: every record in it, named by its key, in stored order.
// 3. "workbooks" is a list: models of each record in it, named "{workbook} - {model}".
// 4. The file itself holds operations: one model, named by "name", "model_name", "title" or
//    "Model".
// Cases 2 and 3 end the search only when they find a model.
std::vector<NamedModel> _extract_models_from_db(const boost::json::value& db);

// The first model named exactly `name`, or null.
const boost::json::value* _get_model_by_name(const std::vector<NamedModel>& models,
                                             std::string_view name);

struct PhaseSession {
    std::string db_path;   // the workbook file read last; empty when none
    boost::json::value db; // its parsed content
    std::vector<NamedModel> models;
    std::string baseline_selection;
    std::string improved_selection;
    std::vector<DeltaChange> changes; // in display order
    // Deep copy of the baseline taken at generation; empty after a CSV file was read, so that
    // the KPIs read from it are never recomputed.
    std::optional<boost::json::value> baseline_snapshot;
    // The list as it was last generated, read or saved, to tell whether the user has changed
    // its order, phases or notes since: one fingerprint a change, in list order, instead of a
    // second copy of a list that may hold a million changes.
    std::vector<std::uint64_t> saved_fingerprints;

    const boost::json::value* snapshot() const {
        return baseline_snapshot ? &*baseline_snapshot : nullptr;
    }
};

// True when the list's order, phases or notes differ from what was last generated, read from
// or written to a file: replacing it then loses work.
bool has_unsaved_edits(const PhaseSession& s);
// What has_unsaved_edits compares of a change: its operation, field, variable, summary,
// before, after, phase and notes. Changes that differ in any of these differ here but for a
// chance of one in 2^64; the KPIs, which follow from the order, are left out.
std::uint64_t edit_fingerprint(const DeltaChange& c);
// The list as it stands is what a file now holds (after it was generated, read or saved).
void mark_list_saved(PhaseSession& s);

// The question asked before Generate Rebalance Actions, Reload or Open CSV replace an edited
// list; `command` is the button's text and the message's title.
reports::Message unsaved_edits_question(std::string_view command);
// Its answers, left to right; closing the question counts as the last.
inline constexpr std::string_view SAVE_CSV_ANSWER = "Save CSV";
inline constexpr std::string_view DISCARD_ANSWER = "Discard";
inline constexpr std::string_view CANCEL_ANSWER = "Cancel";

// The names the two drop-downs offer, in list order; a single empty entry when there are none.
std::vector<std::string> model_choices(const PhaseSession& s);

// The file the window reads when it opens: `given` when it names an existing file, else
// "models_db.json" of the current folder when it exists, else empty (no models).
std::string initial_db_path(const std::string& given);

// Reads a workbook file (UTF-8 JSON) and fills the model list; the baseline selection becomes
// the first model and the improved one the second (the first when there is only one). On
// failure returns "Report Error" / "Could not open the JSON.\n\nDetails: {e}" and leaves the
// session as it was.
std::optional<reports::Message> load_db(PhaseSession& s, const std::string& path);

// "Generate Rebalance Actions" on the session's two selections (trimmed): warns when one is
// empty or not found (the list stays), otherwise takes the baseline snapshot, replaces the list
// with the detected changes (phases and notes dropped), numbers them and recomputes the KPIs;
// an empty result is told with an information message.
std::vector<reports::Message> generate_changes(PhaseSession& s);

// "Reload": re-reads the workbook file when it exists, puts the remembered (non-empty)
// selections back even when they no longer exist, then generates when both are set.
std::vector<reports::Message> reload_changes(PhaseSession& s);

// First steps of "Generate Phase Plan": an information message when there is nothing to
// report (the command stops); otherwise recomputes the KPIs and returns nothing, and the window
// asks for the file and writes the PDF.
std::optional<reports::Message> prepare_phase_plan(PhaseSession& s);
// The same message without the recomputation, for a caller whose list was just generated (its
// KPIs are those of its order already).
std::optional<reports::Message> phase_plan_precheck(const PhaseSession& s);

// Results of "Generate Phase Plan" after the PDF was written, or when writing failed.
reports::Message phase_plan_success();
reports::Message phase_plan_failure(std::string_view error);

// Cumulative recomputation of the session's list (nothing without a snapshot).
void recompute_kpis(PhaseSession& s);

} // namespace zal::phase
