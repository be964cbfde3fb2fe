/*
 * Moves a playbook session from one state to the next: loading the models, choosing one, replacing
 * the lines, picking operators and accepting a CSV file. Lines are replaced through show_lines,
 * which recomputes the letter sets from them, so the two stay in step. A CSV file is compared with
 * the chosen model before show_lines runs, so a refused file leaves the session as it was.
 */
#include "reports/playbook/playbook_session.h"

#include "reports/playbook/playbook_csv.h"

#include <utility>

namespace zal::playbook {

using reports::Message;

// Replaces the models and names but leaves current_model_name, lines and sets alone, so the rows
// still show the earlier data until show_model or show_lines runs. db_path is kept even when
// loading fails.
std::optional<Message> load_models(PlaybookSession& s, const std::string& db_path) {
    s.db_path = db_path;
    auto loaded = _reload_models(db_path);
    s.models = std::move(loaded.models);
    s.names = std::move(loaded.names);
    if (loaded.error) {
        s.models.clear();
        s.names.clear();
    }
    return loaded.error;
}

// The name is remembered even when no model has it; current_model then gives null, and
// open_csv_file takes a file without comparing it.
std::optional<Message> show_model(PlaybookSession& s, const std::string& name) {
    s.current_model_name = name;
    const auto* model = name.empty() ? nullptr : find_model(s.models, name);
    if (!model) {
        show_lines(s, {});
        return std::nullopt;
    }
    try {
        show_lines(s, _build_lines_from_model(*model));
    } catch (const PlaybookTooLarge& e) {
        // The exception leaves before the outer show_lines is entered, so the previous model's
        // lines are still in place and must be emptied here.
        show_lines(s, {});
        return Message{Message::Kind::warning, "Playbook Report", e.what()};
    }
    return std::nullopt;
}

// The order matters: the sets are computed from the new lines, and only then can each operator be
// checked against them. With quantities 1, 1 and 0.5 the letters are A to C and only C is
// fractional, so "Operator C" survives on the third line while "Operator A" there is cleared.
void show_lines(PlaybookSession& s, std::vector<PlaybookLine> lines) {
    s.lines = std::move(lines);
    s.sets = _operator_letter_sets(s.lines);
    for (auto& l : s.lines) {
        if (is_full_line(l) || !s.sets.offers(l.operator_name)) {
            l.operator_name.clear();
        }
    }
}

bool choose_operator(PlaybookSession& s, std::size_t row, const std::string& choice) {
    if (row >= s.lines.size() || is_full_line(s.lines[row])) {
        return false;
    }
    std::string value = choice == SELECT_CHOICE ? std::string() : choice;
    if (!value.empty() && !s.sets.offers(value)) {
        return false;
    }
    // Choosing the value already held counts as no change.
    if (s.lines[row].operator_name == value) {
        return false;
    }
    s.lines[row].operator_name = std::move(value);
    return true;
}

namespace {

// The lines a PDF prints and counts: those of a quantity above 0.
std::vector<const PlaybookLine*> counted(const std::vector<PlaybookLine>& lines) {
    // The pointers lead into `lines`, so they hold only while that vector is neither changed nor
    // destroyed; lines_difference also derives row numbers from them.
    std::vector<const PlaybookLine*> out;
    for (const auto& l : lines) {
        if (l.qty > 0.0) {
            out.push_back(&l);
        }
    }
    return out;
}

std::string line_text(const PlaybookLine& l) {
    return _activity_cell_text(l.op_num, 20) + " · " + _activity_cell_text(l.op_name, 40) + " · " +
           _fmt_qty(l.qty);
}

// A name in quotes, cut to 60 characters.
std::string quoted(std::string_view name) {
    std::string out(1, '"');
    out += _activity_cell_text(name, 60);
    out += '"';
    return out;
}

std::string count_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " línea" : " líneas");
}

// The lines of a model, or none when it needs more than a playbook holds.
std::vector<PlaybookLine> model_lines(const boost::json::value& model) {
    // A model that is too large counts as having no lines, so comparing a file with it gives an
    // ordinary result instead of an exception.
    try {
        return _build_lines_from_model(model);
    } catch (const PlaybookTooLarge&) {
        return {};
    }
}

} // namespace

// Compares the counted lines position by position, so the same lines in another order are a
// difference. Quantities are compared as _fmt_qty writes them, which ignores differences that the
// text does not show.
std::optional<std::string> lines_difference(const std::vector<PlaybookLine>& file,
                                            const std::vector<PlaybookLine>& model,
                                            std::string_view model_name) {
    const auto a = counted(file);
    const auto b = counted(model);
    const std::string name = quoted(model_name);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i]->op_num != b[i]->op_num || a[i]->op_name != b[i]->op_name ||
            _fmt_qty(a[i]->qty) != _fmt_qty(b[i]->qty)) {
            // The row is the position in the whole file, including lines that do not count: with
            // quantities 1, 0 and 0.5, the third line is a[1] and is reported as 3.
            const auto row = static_cast<std::size_t>(a[i] - file.data()) + 1;
            return "La línea " + std::to_string(row) + " del archivo es " + line_text(*a[i]) +
                   "; la línea " + std::to_string(i + 1) + " del modelo " + name + " es " +
                   line_text(*b[i]) + ".";
        }
    }
    // Reached only when the shorter list matches the start of the longer one, so just the counts
    // are left to tell apart.
    if (a.size() != b.size()) {
        return "El archivo tiene " + count_text(a.size()) + " de operadores y el modelo " + name +
               " tiene " + count_text(b.size()) + ".";
    }
    return std::nullopt;
}

std::optional<Message> open_csv_file(PlaybookSession& s, const std::string& path) {
    auto opened = open_csv(path);
    if (opened.error) {
        return opened.error;
    }
    if (const auto* model = current_model(s)) {
        if (auto diff = lines_difference(opened.lines, model_lines(*model), s.current_model_name)) {
            std::string text = "No se pudo abrir el CSV.\n\nSus líneas no son las del modelo "
                               "elegido, cuyos datos lleva el encabezado del PDF. " +
                               *diff;
            // Looks for the first other model, in stored order, that has exactly the file's lines;
            // each candidate's lines are built anew for this.
            for (const auto& other : s.models) {
                if (other.name != s.current_model_name &&
                    !lines_difference(opened.lines, model_lines(other.model), other.name)) {
                    text += "\nSon las líneas del modelo " + quoted(other.name) +
                            ": elíjalo en Model y abra el archivo de nuevo.";
                    break;
                }
            }
            return Message{Message::Kind::error, "Open CSV", std::move(text)};
        }
    }
    show_lines(s, std::move(opened.lines));
    return std::nullopt;
}

// Looked up by name on each call. The pointer leads into s.models, so load_models makes an earlier
// result unusable.
const boost::json::value* current_model(const PlaybookSession& s) {
    return s.current_model_name.empty() ? nullptr : find_model(s.models, s.current_model_name);
}

} // namespace zal::playbook
