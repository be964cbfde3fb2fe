/*
 * Turns a parsed workbook into a list of named models, compares two of them into a change list and
 * tells whether that list was edited afterwards. The functions share one PhaseSession: load_db
 * fills the models and the two selections, generate_changes looks the selections up by name and
 * rebuilds the list, and reload_changes runs the one after the other. A generated list is
 * numbered, given its KPIs and then fingerprinted, in that order; has_unsaved_edits later compares
 * the list with those fingerprints. What the user should be told comes back as Message values.
 */
#include "reports/phase/phase_session.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "engine/workbook.h"
#include "reports/phase/phase_plan.h"
#include "reports/text_format.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <bit>
#include <filesystem>
#include <functional>
#include <string_view>

namespace zal::phase {

namespace {

using reports::Message;

// Text of the first truthy member among `keys`, or nullopt.
std::optional<std::string> first_name(const boost::json::object& rec,
                                      std::initializer_list<std::string_view> keys) {
    // The order of `keys` is their priority. A member that is present but not truthy is passed
    // over, so a later key can still supply the name.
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
        // The number comes from `out`, which all workbooks of one file share, and entries that are
        // not records do not advance it. With two models already collected, an unnamed record
        // becomes "Model 3", even as the first one of its workbook.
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
    // The whole document is copied as the model here, so the root itself must hold operations that
    // _extract_operations can find; otherwise the result stays empty.
    if (!_extract_operations(db).empty()) {
        out.push_back({first_name(root, {"name", "model_name", "title"}).value_or("Model"), db});
    }
    return out;
}

// The pointer leads into `models` and is valid only until that vector changes, as it does in
// load_db. Names are not made unique: when two models share one, both are listed by model_choices
// but only the first can be reached here.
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
    // The error_code overload does not throw for a path that cannot be examined; such a path
    // counts as not being a file.
    if (!given.empty() && std::filesystem::is_regular_file(given, ec)) {
        return given;
    }
    // The path is made absolute so that a later reload finds the same file even if the current
    // folder has changed by then.
    if (std::filesystem::is_regular_file("models_db.json", ec)) {
        return std::filesystem::absolute("models_db.json", ec).string();
    }
    return {};
}

std::optional<Message> load_db(PhaseSession& s, const std::string& path) {
    auto r = read_json_file(path);
    // This return must stay ahead of every assignment to the session: reload_changes goes on with
    // the old models after a failed read.
    if (r.status != ReadStatus::ok) {
        return Message{Message::Kind::error, "Report Error",
                       "Could not open the JSON.\n\nDetails: " + r.error};
    }
    s.db_path = path;
    // The models are copied out of r.content before it is moved into s.db, so these two lines
    // cannot be swapped. The change list and its snapshot are not touched and still belong to the
    // previous comparison.
    s.models = _extract_models_from_db(r.content);
    s.db = std::move(r.content);
    s.baseline_selection.clear();
    s.improved_selection.clear();
    // When the first model's name is empty, both selections stay empty and generate_changes
    // answers with its request to select models.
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
    // A model that is an empty record is treated like one that was not found.
    auto empty_record = [](const boost::json::value* v) {
        return v->is_object() && v->get_object().empty();
    };
    if (!b || !i || empty_record(b) || empty_record(i)) {
        return {{Message::Kind::warning, "Compare Models", "The selected models were not found."}};
    }
    // The snapshot is a copy, so the KPIs can still be recomputed after load_db has replaced the
    // models. It has to be set before recompute_cumulative_kpis, which receives it through
    // s.snapshot().
    s.baseline_snapshot = *b;
    s.changes = _detect_changes(*b, *i);
    std::vector<Message> out;
    // An empty result does not return early: the steps below still run, so the fingerprints of the
    // previous list are replaced and the empty list counts as unedited.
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
    // The selections are copied first because load_db resets them to the first models of the file.
    const std::string base(trim(s.baseline_selection));
    const std::string impr(trim(s.improved_selection));
    std::vector<Message> out;
    // When the file is gone there is no message and the models in memory are compared. When
    // reading fails, its error comes first in the result and the comparison still follows.
    if (!s.db_path.empty() && file_exists(s.db_path)) {
        if (auto m = load_db(s, s.db_path)) {
            out.push_back(std::move(*m));
        }
    }
    // A blank selection is not put back, so the default chosen by load_db stays and a reload can
    // generate a list although nothing was selected before.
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

namespace {

// Each step can be undone, so different inputs give different outputs. Zero maps to zero, which is
// why Fingerprint adds a running count before mixing.
std::uint64_t mixed(std::uint64_t x) {
    // The finaliser of splitmix64: every input bit reaches every output bit.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// A running hash in which the order of the parts matters. std::hash only promises equal results
// within one run of the program, so the values are for comparison in memory and not for storing.
class Fingerprint {
public:
    // The count makes equal parts differ by position: two zeros in a row are mixed as 1 and 2.
    void add(std::uint64_t part) { h_ = mixed(h_ ^ mixed(part + ++n_)); }
    void add(std::string_view text) { add(std::hash<std::string_view>{}(text)); }
    // Values equal as JSON values add the same: a whole number is one number whether it was
    // read signed or unsigned, and 0.0 is -0.0.
    void add(const boost::json::value& v) {
        switch (v.kind()) {
        case boost::json::kind::null:
            add(std::uint64_t{0});
            break;
        case boost::json::kind::bool_:
            add(std::uint64_t{v.get_bool() ? 2U : 1U});
            break;
        case boost::json::kind::int64:
            // Non-negative numbers take the path of unsigned ones, so 7 adds 3 and then 7 in
            // either form. A negative number gets tag 4, because -1 cast to unsigned would
            // otherwise equal 18446744073709551615.
            if (v.get_int64() >= 0) {
                add_whole(static_cast<std::uint64_t>(v.get_int64()));
            } else {
                add(std::uint64_t{4});
                add(static_cast<std::uint64_t>(v.get_int64()));
            }
            break;
        case boost::json::kind::uint64:
            add_whole(v.get_uint64());
            break;
        case boost::json::kind::double_: {
            const double d = v.get_double() == 0.0 ? 0.0 : v.get_double();
            add(std::uint64_t{5});
            add(std::bit_cast<std::uint64_t>(d));
            break;
        }
        case boost::json::kind::string:
            add(std::uint64_t{6});
            add(std::string_view(v.get_string()));
            break;
        case boost::json::kind::array:
        case boost::json::kind::object:
            add(std::uint64_t{7});
            add(std::string_view(boost::json::serialize(v)));
            break;
        }
    }
    std::uint64_t value() const { return h_; }

private:
    void add_whole(std::uint64_t n) {
        add(std::uint64_t{3});
        add(n);
    }

    std::uint64_t h_ = 0x5a4c56454e4e0001ULL;
    std::uint64_t n_ = 0;
};

} // namespace

std::uint64_t edit_fingerprint(const DeltaChange& c) {
    // Text moved from summary to notes changes the result, since each part depends on its place in
    // this sequence. A new field that users can edit must be added here, or changing it will not
    // count as an edit.
    Fingerprint f;
    f.add(static_cast<std::uint64_t>(c.op_num));
    f.add(c.field);
    f.add(c.variable);
    f.add(c.summary);
    f.add(c.before);
    f.add(c.after);
    f.add(c.phase);
    f.add(c.notes);
    return f.value();
}

bool has_unsaved_edits(const PhaseSession& s) {
    // Only what the user sets counts; KPIs follow from the order and move with it.
    if (s.changes.size() != s.saved_fingerprints.size()) {
        return true;
    }
    for (std::size_t i = 0; i < s.changes.size(); ++i) {
        if (edit_fingerprint(s.changes[i]) != s.saved_fingerprints[i]) {
            return true;
        }
    }
    return false;
}

void mark_list_saved(PhaseSession& s) {
    s.saved_fingerprints.clear();
    // clear() keeps the old capacity. Asking for its release before reserving keeps a short list
    // from holding the memory of a very long one before it.
    s.saved_fingerprints.shrink_to_fit();
    s.saved_fingerprints.reserve(s.changes.size());
    for (const DeltaChange& c : s.changes) {
        s.saved_fingerprints.push_back(edit_fingerprint(c));
    }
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
