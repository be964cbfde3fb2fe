#include "reports/playbook/playbook_session.h"

#include "reports/playbook/playbook_csv.h"

#include <utility>

namespace zal::playbook {

using reports::Message;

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
        show_lines(s, {});
        return Message{Message::Kind::warning, "Playbook Report", e.what()};
    }
    return std::nullopt;
}

void show_lines(PlaybookSession& s, std::vector<PlaybookLine> lines) {
    s.lines = std::move(lines);
    s.sets = _operator_letter_sets(s.lines);
    for (auto& l : s.lines) {
        if (is_full_line(l) || !s.sets.offers(l.operator_)) {
            l.operator_.clear();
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
    if (s.lines[row].operator_ == value) {
        return false;
    }
    s.lines[row].operator_ = std::move(value);
    return true;
}

std::optional<Message> open_csv_file(PlaybookSession& s, const std::string& path) {
    auto opened = open_csv(path);
    if (opened.error) {
        return opened.error;
    }
    show_lines(s, std::move(opened.lines));
    return std::nullopt;
}

const boost::json::value* current_model(const PlaybookSession& s) {
    return s.current_model_name.empty() ? nullptr : find_model(s.models, s.current_model_name);
}

} // namespace zal::playbook
