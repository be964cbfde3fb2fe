#pragma once

#include "reports/message.h"
#include "reports/playbook/playbook_lines.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Playbook Report's state and commands without any widget: the window keeps one
// PlaybookSession, forwards the user's actions to these functions, shows the messages they
// return and then re-reads the lines and letters to refresh its rows.

namespace zal::playbook {

inline constexpr char PLAYBOOK_DESCRIPTION[] =
    "Generate a guide of the activities that each of your operators will perform, their "
    "positions, and utilization.";

struct PlaybookSession {
    std::string db_path; // absolute; empty when none was given
    std::vector<NamedModel> models;
    std::vector<std::string> names; // sorted, as the drop-down lists them
    std::string current_model_name;
    std::vector<PlaybookLine> lines; // one per shown row, in display order
    LetterSets sets;                 // of `lines`; the choices every fractional row offers
};

// Reads the workbook file once: its models and sorted names (none without a path or file, or
// when it cannot be read, which returns the error to show).
std::optional<reports::Message> load_models(PlaybookSession& s, const std::string& db_path);

// Choosing a model: remembers the name and shows its lines (none for an empty or unknown name).
// A model that needs more lines than a playbook holds shows none and returns the warning that
// says so.
std::optional<reports::Message> show_model(PlaybookSession& s, const std::string& name);

// Shows `lines` in place of the current ones; operators that are not among the new choices
// are cleared, and the letter sets recomputed.
void show_lines(PlaybookSession& s, std::vector<PlaybookLine> lines);

// The operator choice of row `row`: "Select..." or an empty text clears it; full lines and
// choices that are not offered are ignored. True when the line changed.
bool choose_operator(PlaybookSession& s, std::size_t row, const std::string& choice);

// Why lines read from a file cannot be printed under the header of `model_name`, whose lines
// are `model`: the first difference in number, name or quantity between the lines of either
// that count (quantity above 0), or nullopt when they are the same lines.
std::optional<std::string> lines_difference(const std::vector<PlaybookLine>& file,
                                            const std::vector<PlaybookLine>& model,
                                            std::string_view model_name);

// "Open CSV" after the file was chosen: the file's lines replace the rows (the model selection
// stays). With a model selected, the file must hold that model's lines, since the PDF's header
// describes it: otherwise the file is refused, naming the difference (and the model whose lines
// they are, when the workbook has one). On failure the rows stay and the error is returned.
std::optional<reports::Message> open_csv_file(PlaybookSession& s, const std::string& path);

// The record of the current model, or null (the PDF then takes an empty model).
const boost::json::value* current_model(const PlaybookSession& s);

} // namespace zal::playbook
