#include "reports/phase/phase_session.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "engine/workbook.h"
#include "reports/phase/phase_plan.h"
#include "reports/text_format.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <filesystem>

namespace zal::phase {

namespace {

using reports::Message;

// Text of the first truthy member among `keys`, or nullopt.
std::optional<std::string> first_name(const boost::json::object& rec,
                                      std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (const auto* v = rec.if_contains(key); v && reports::is_truthy(*v)) {
            return reports::value_text(*v);
        }
    }
    return std::nullopt;
}

void models_from_list(const boost::json::array& list, std::string_view prefix,
                      std::vector<NamedModel>& out) {
    for (const auto& e : list) {
        if (!e.is_object()) {
            continue;
        }
        std::string name = first_name(e.get_object(), {"name", "model_name", "title"})
                               .value_or("Model " + std::to_string(out.size() + 1));
        out.push_back({std::string(prefix) + name, e});
    }
}

void models_from_mapping(const boost::json::object& map, std::string_view prefix,
                         std::vector<NamedModel>& out) {
    for (const auto& kv : map) {
        if (kv.value().is_object()) {
            out.push_back({std::string(prefix) + std::string(kv.key()), kv.value()});
        }
    }
}

} // namespace

std::vector<NamedModel> _extract_models_from_db(const boost::json::value& db) {
    std::vector<NamedModel> out;
    if (!db.is_object()) {
        return out;
    }
    const auto& root = db.get_object();
    const auto* models = root.if_contains("models");
    if (models && models->is_array()) {
        models_from_list(models->get_array(), "", out);
        return out;
    }
    if (models && models->is_object()) {
        models_from_mapping(models->get_object(), "", out);
        if (!out.empty()) {
            return out;
        }
    }
    if (const auto* books = root.if_contains("workbooks"); books && books->is_array()) {
        for (const auto& b : books->get_array()) {
            if (!b.is_object()) {
                continue;
            }
            const auto& book = b.get_object();
            const std::string prefix =
                first_name(book, {"name", "title"}).value_or("Workbook") + " - ";
            if (const auto* m = book.if_contains("models"); m && m->is_array()) {
                models_from_list(m->get_array(), prefix, out);
            } else if (m && m->is_object()) {
                models_from_mapping(m->get_object(), prefix, out);
            }
        }
        if (!out.empty()) {
            return out;
        }
    }
    if (!_extract_operations(db).empty()) {
        out.push_back({first_name(root, {"name", "model_name", "title"}).value_or("Model"), db});
    }
    return out;
}

const boost::json::value* _get_model_by_name(const std::vector<NamedModel>& models,
                                             std::string_view name) {
    for (const auto& m : models) {
        if (m.name == name) {
            return &m.model;
        }
    }
    return nullptr;
}

std::vector<std::string> model_choices(const PhaseSession& s) {
    std::vector<std::string> names;
    for (const auto& m : s.models) {
        names.push_back(m.name);
    }
    if (names.empty()) {
        names.emplace_back();
    }
    return names;
}

std::string initial_db_path(const std::string& given) {
    std::error_code ec;
    if (!given.empty() && std::filesystem::is_regular_file(given, ec)) {
        return given;
    }
    if (std::filesystem::is_regular_file("models_db.json", ec)) {
        return std::filesystem::absolute("models_db.json", ec).string();
    }
    return {};
}

std::optional<Message> load_db(PhaseSession& s, const std::string& path) {
    auto r = read_json_file(path);
    if (r.status != ReadStatus::ok) {
        return Message{Message::Kind::error, "Report Error",
                       "Could not open the JSON.\n\nDetails: " + r.error};
    }
    s.db_path = path;
    s.models = _extract_models_from_db(r.content);
    s.db = std::move(r.content);
    s.baseline_selection.clear();
    s.improved_selection.clear();
    if (!s.models.empty() && !s.models.front().name.empty()) {
        s.baseline_selection = s.models.front().name;
        s.improved_selection = s.models.size() >= 2 ? s.models[1].name : s.models.front().name;
    }
    return std::nullopt;
}

std::vector<Message> generate_changes(PhaseSession& s) {
    const std::string base(trim(s.baseline_selection));
    const std::string impr(trim(s.improved_selection));
    if (base.empty() || impr.empty()) {
        return {{Message::Kind::warning, "Compare Models", "Select Baseline and Improved models."}};
    }
    const auto* b = _get_model_by_name(s.models, base);
    const auto* i = _get_model_by_name(s.models, impr);
    auto empty_record = [](const boost::json::value* v) {
        return v->is_object() && v->get_object().empty();
    };
    if (!b || !i || empty_record(b) || empty_record(i)) {
        return {{Message::Kind::warning, "Compare Models", "The selected models were not found."}};
    }
    s.baseline_snapshot = *b;
    s.changes = _detect_changes(*b, *i);
    std::vector<Message> out;
    if (s.changes.empty()) {
        out.push_back({Message::Kind::info, "Compare Models",
                       "No changes were detected between the models."});
    }
    renumber(s.changes);
    recompute_cumulative_kpis(s.snapshot(), s.changes);
    mark_list_saved(s);
    return out;
}

std::vector<Message> reload_changes(PhaseSession& s) {
    const std::string base(trim(s.baseline_selection));
    const std::string impr(trim(s.improved_selection));
    std::vector<Message> out;
    if (!s.db_path.empty() && file_exists(s.db_path)) {
        if (auto m = load_db(s, s.db_path)) {
            out.push_back(std::move(*m));
        }
    }
    if (!base.empty()) {
        s.baseline_selection = base;
    }
    if (!impr.empty()) {
        s.improved_selection = impr;
    }
    if (!trim(s.baseline_selection).empty() && !trim(s.improved_selection).empty()) {
        auto more = generate_changes(s);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::optional<Message> phase_plan_precheck(const PhaseSession& s) {
    if (s.changes.empty()) {
        return Message{Message::Kind::info, "Phase Report",
                       "There are no changes to generate the report."};
    }
    return std::nullopt;
}

std::optional<Message> prepare_phase_plan(PhaseSession& s) {
    if (auto m = phase_plan_precheck(s)) {
        return m;
    }
    recompute_kpis(s);
    return std::nullopt;
}

Message phase_plan_success() {
    return {Message::Kind::info, "Phase Report", "Report generated successfully."};
}

Message phase_plan_failure(std::string_view error) {
    return {Message::Kind::error, "Phase Report",
            "Could not generate the PDF.\n\nDetails: " + std::string(error)};
}

bool has_unsaved_edits(const PhaseSession& s) {
    // Only what the user sets counts; KPIs follow from the order and move with it.
    if (s.changes.size() != s.saved_changes.size()) {
        return true;
    }
    for (std::size_t i = 0; i < s.changes.size(); ++i) {
        const DeltaChange& a = s.changes[i];
        const DeltaChange& b = s.saved_changes[i];
        if (a.op_num != b.op_num || a.field != b.field || a.variable != b.variable ||
            a.summary != b.summary || a.before != b.before || a.after != b.after ||
            a.phase != b.phase || a.notes != b.notes) {
            return true;
        }
    }
    return false;
}

void mark_list_saved(PhaseSession& s) {
    s.saved_changes = s.changes;
}

Message unsaved_edits_question(std::string_view command) {
    return {Message::Kind::warning, std::string(command),
            "The order, phases or notes of the change list were changed and are not saved.\n\n"
            "Save the list as a CSV file before it is replaced?"};
}

void recompute_kpis(PhaseSession& s) {
    recompute_cumulative_kpis(s.snapshot(), s.changes);
}

} // namespace zal::phase
