/*
 * Holds one workbook as a JSON object in memory and writes the whole object to disk after a change
 * to its models. Loading takes the file's content, starts empty, creates the file, or starts empty
 * with a recorded reason that makes later saves refuse. A change checks its names, remembers what
 * it is about to alter, edits the object in place and hands an undo to write_or_undo, which runs
 * it when save reports an error. Member order is restored along with the values, so the undo code
 * works with positions too.
 */
#include "engine/workbook_store.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "engine/line_dynamics.h"
#include "engine/workbook.h"

#include <boost/json/string.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace zal {

namespace {

// Lives as long as the program, so StoreResult::text can return a reference even when there is no
// error.
const std::string NO_TEXT;

// Puts `value` back under `key` at position `index` of `obj` (a failed delete or rename
// undone).
void insert_at(boost::json::object& obj, std::size_t index, std::string_view key,
               boost::json::value value) {
    // A Boost.JSON object only appends, so placing a key in the middle means building the object
    // again. Sharing obj's storage lets the final move assignment take over the memory instead of
    // copying.
    boost::json::object rebuilt(obj.storage());
    rebuilt.reserve(obj.size() + 1);
    // An index past the end means append. With {A, C} and index 1, A is moved first, the new key
    // goes in, and C follows.
    const std::size_t at = std::min(index, obj.size());
    std::size_t i = 0;
    for (auto& kv : obj) {
        if (i++ == at) {
            break;
        }
        rebuilt.emplace(kv.key(), std::move(kv.value()));
    }
    // emplace leaves an existing key alone, so the key must be absent from obj; callers insert
    // only a key they have removed or found missing.
    rebuilt.emplace(key, std::move(value));
    for (auto it = obj.begin() + static_cast<std::ptrdiff_t>(at); it != obj.end(); ++it) {
        rebuilt.emplace(it->key(), std::move(it->value()));
    }
    obj = std::move(rebuilt);
}

std::size_t index_of(const boost::json::object& obj, std::string_view key) {
    const auto it = obj.find(key);
    return static_cast<std::size_t>(it - obj.begin());
}

void set_line_name(boost::json::value& record, std::string_view name) {
    if (record.is_object()) {
        put_ordered(record.get_object(), "line_name", boost::json::string(name));
    }
}

// The workbook's "line_dynamics" object, or null when it has none.
boost::json::object* dynamics_in(boost::json::object& data) {
    auto* all = data.if_contains(dynamics::WORKBOOK_KEY);
    return all && all->is_object() ? &all->get_object() : nullptr;
}

// What a change of a model does to the model's "line_dynamics" entry, kept to be put back when
// the write fails: the whole "line_dynamics" member as it was, or its absence.
class DynamicsSnapshot {
public:
    // Copies the whole member and not one model's entry, because a change may also create the key
    // or replace a value that is not an object. It must be built before the first edit of that
    // member.
    explicit DynamicsSnapshot(const boost::json::object& data) {
        if (const auto* all = data.if_contains(dynamics::WORKBOOK_KEY)) {
            before_ = *all;
            index_ = index_of(data, dynamics::WORKBOOK_KEY);
        }
    }
    // There are three cases: the key was absent, so an added one is removed; it is still there, so
    // its value is replaced in place; it has gone, so it is inserted at its former position.
    void restore(boost::json::object& data) const {
        if (!before_) {
            erase_ordered(data, dynamics::WORKBOOK_KEY);
        } else if (data.contains(dynamics::WORKBOOK_KEY)) {
            data.at(dynamics::WORKBOOK_KEY) = *before_;
        } else {
            insert_at(data, index_, dynamics::WORKBOOK_KEY, *before_);
        }
    }

private:
    std::optional<boost::json::value> before_;
    std::size_t index_ = 0;
};

} // namespace

const std::string& StoreResult::text() const {
    return error_ ? error_->text : NO_TEXT;
}

std::string default_catalog_path() {
    return (std::filesystem::path(program_dir()) / "models_db.json").string();
}

std::string clean_model_name(std::string_view raw) {
    return std::string(trim(raw));
}

boost::json::object database_record(std::string_view name, boost::json::array operations) {
    boost::json::object record;
    record.emplace("line_name", boost::json::string(name));
    record.emplace("operations", std::move(operations));
    return record;
}

boost::json::object model_tab_record(boost::json::array operations) {
    boost::json::object record;
    record.emplace("operations", std::move(operations));
    return record;
}

WorkbookStore::WorkbookStore(std::string path, StoreReading reading)
    : reading_(reading), data_(empty_workbook()) {
    set_path(std::move(path));
    load();
}

WorkbookStore::WorkbookStore(std::string path, StoreReading reading, WorkbookRead read)
    : reading_(reading), data_(empty_workbook()) {
    set_path(std::move(path));
    load(std::move(read));
}

// Changes only where the store points: data_ and unreadable_reason_ still describe the former file
// until load is called.
void WorkbookStore::set_path(std::string path) {
    path_ = std::move(path);
    // An absolute path keeps later writes on the same file if the working directory changes. On an
    // error the path stays as given.
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path_, ec);
    if (!ec) {
        path_ = abs.string();
    }
}

void WorkbookStore::load() {
    load(read_json_file(path_));
}

void WorkbookStore::load(WorkbookRead read) {
    unreadable_reason_.clear();
    auto& r = read;
    if (r.status == ReadStatus::ok && is_workbook(r.content)) {
        adopt(data_, std::move(r.content.get_object()));
        return;
    }
    data_ = empty_workbook();
    if (reading_ == StoreReading::tolerant) {
        return;
    }
    if (r.status == ReadStatus::missing) {
        // A failed write throws out of load, with data_ already set to the empty workbook.
        _write_empty_db(path_);
        return;
    }
    // An empty file holds nothing that an overwrite could lose.
    const auto text = read_file(path_);
    // White space alone counts as empty. If this second read fails, the reason below is recorded
    // and saving is blocked.
    if (text && trim(*text).empty()) {
        return;
    }
    // A non-empty reason is the flag that save and readable test. Valid JSON of the wrong shape
    // has no read error to quote, so it gets its own sentence.
    unreadable_reason_ =
        r.status == ReadStatus::ok ? "The file '" + path_ + "' is not a Zalvenn workbook" : r.error;
}

boost::json::object& WorkbookStore::dynamics_entries() {
    if (auto* all = dynamics_in(data_)) {
        return *all;
    }
    put_ordered(data_, dynamics::WORKBOOK_KEY, boost::json::object());
    return data_.at(dynamics::WORKBOOK_KEY).get_object();
}

const boost::json::value* WorkbookStore::line_dynamics_of(std::string_view name) const {
    const auto* all = data_.if_contains(dynamics::WORKBOOK_KEY);
    if (!all || !all->is_object()) {
        return nullptr;
    }
    return all->get_object().if_contains(name);
}

StoreResult WorkbookStore::save_line_dynamics(std::string_view name, boost::json::value entry) {
    if (!contains(name)) {
        return StoreError{StoreErrorKind::not_found, "Model '" + std::string(name) + "' not found"};
    }
    // Taken before dynamics_entries, which can itself add the key or replace a non-object value;
    // the undo then reverses that as well.
    const DynamicsSnapshot snapshot(data_);
    put_ordered(dynamics_entries(), name, std::move(entry));
    return write_or_undo([&] { snapshot.restore(data_); });
}

boost::json::object& WorkbookStore::models() {
    auto* m = data_.if_contains("models");
    if (!m || !m->is_object()) {
        put_ordered(data_, "models", boost::json::object());
        m = data_.if_contains("models");
    }
    return m->get_object();
}

std::vector<std::string> WorkbookStore::names() const {
    std::vector<std::string> out;
    if (const auto* m = data_.if_contains("models"); m && m->is_object()) {
        out.reserve(m->get_object().size());
        for (const auto& kv : m->get_object()) {
            out.emplace_back(kv.key());
        }
    }
    // std::string compares as unsigned bytes, and UTF-8 byte order is code-point order.
    std::sort(out.begin(), out.end());
    return out;
}

// A record that is JSON null still counts as present, since contains tests only the pointer. The
// pointer must not be kept across a change to the models.
const boost::json::value* WorkbookStore::get(std::string_view name) const {
    const auto* m = data_.if_contains("models");
    if (!m || !m->is_object()) {
        return nullptr;
    }
    return m->get_object().if_contains(name);
}

const boost::json::array* WorkbookStore::operations_of(std::string_view name) const {
    const auto* record = get(name);
    if (!record || !record->is_object()) {
        return nullptr;
    }
    const auto* ops = record->get_object().if_contains("operations");
    return ops && ops->is_array() ? &ops->get_array() : nullptr;
}

StoreResult WorkbookStore::check_new_name(std::string_view raw_name,
                                          std::optional<std::string_view> except) const {
    const std::string name = clean_model_name(raw_name);
    if (name.empty()) {
        return StoreError{StoreErrorKind::empty_name, "El nuevo nombre no puede estar vacío"};
    }
    // With except "A", the raw name " A " trims to "A" and passes; "B" is refused when a model B
    // exists.
    if (contains(name) && (!except || *except != name)) {
        return StoreError{StoreErrorKind::name_taken, "Ya existe un modelo con ese nombre"};
    }
    return {};
}

// The caller has already edited data_ when this runs. save turns a std::exception into a result,
// so the undo runs for a failed write as well as for the refusal of an unreadable file.
template <typename Undo> StoreResult WorkbookStore::write_or_undo(Undo&& undo) {
    StoreResult result = save();
    if (!result) {
        undo();
    }
    return result;
}

StoreResult WorkbookStore::save() {
    if (!unreadable_reason_.empty()) {
        return StoreError{StoreErrorKind::unreadable,
                          unreadable_reason_ + "; it was left unchanged."};
    }
    try {
        save_json_file(path_, data_);
    } catch (const std::exception& e) {
        return StoreError{StoreErrorKind::write_failed, e.what()};
    }
    return {};
}

StoreResult WorkbookStore::add_model(std::string_view raw_name, boost::json::value record) {
    if (auto refused = check_new_name(raw_name); !refused) {
        return refused;
    }
    const std::string name = clean_model_name(raw_name);
    // An entry left under the name by an older file belongs to no model; the new one starts
    // with the default parameters.
    const DynamicsSnapshot snapshot(data_);
    if (auto* entries = dynamics_in(data_)) {
        erase_ordered(*entries, name);
    }
    // Relies on check_new_name having found the name free: on an existing key emplace would do
    // nothing, and the undo would then erase the older model.
    models().emplace(name, std::move(record));
    return write_or_undo([&] {
        erase_ordered(models(), name);
        snapshot.restore(data_);
    });
}

StoreResult WorkbookStore::copy_model(std::string_view source, std::string_view raw_new_name) {
    const auto* record = get(source);
    if (!record) {
        return StoreError{StoreErrorKind::not_found,
                          "Model '" + std::string(source) + "' not found"};
    }
    if (auto refused = check_new_name(raw_new_name); !refused) {
        return refused;
    }
    const std::string name = clean_model_name(raw_new_name);
    // Copied before anything is inserted: record points into the models object, whose storage the
    // emplace below may move.
    boost::json::value copy = *record;
    set_line_name(copy, name);
    const DynamicsSnapshot snapshot(data_);
    if (const auto* entry = line_dynamics_of(source)) {
        // Copied first because entry points into the same object that put_ordered may enlarge.
        boost::json::value entry_copy = *entry;
        put_ordered(dynamics_entries(), name, std::move(entry_copy));
    } else if (auto* entries = dynamics_in(data_)) {
        erase_ordered(*entries, name);
    }
    models().emplace(name, std::move(copy));
    return write_or_undo([&] {
        erase_ordered(models(), name);
        snapshot.restore(data_);
    });
}

StoreResult WorkbookStore::rename_model(std::string_view old_name_raw,
                                        std::string_view raw_new_name) {
    const std::string old_name(old_name_raw);
    auto& m = models();
    auto* record = m.if_contains(old_name);
    if (!record) {
        return StoreError{StoreErrorKind::not_found, "Model '" + old_name + "' not found"};
    }
    if (auto refused = check_new_name(raw_new_name, old_name); !refused) {
        return refused;
    }
    const std::string new_name = clean_model_name(raw_new_name);
    // Position and full copy are taken while the record is still in place. With models A, B, C,
    // renaming A to D records index 0 and leaves B, C, D; the undo erases D and inserts A at 0,
    // giving A, B, C again.
    const std::size_t index = index_of(m, old_name);
    const boost::json::value before = *record;
    boost::json::value moved = std::move(*record);
    erase_ordered(m, old_name);
    set_line_name(moved, new_name);
    m.emplace(new_name, std::move(moved));
    const DynamicsSnapshot snapshot(data_);
    if (auto* entries = dynamics_in(data_); entries && entries->contains(old_name)) {
        boost::json::value entry = std::move(entries->at(old_name));
        erase_ordered(*entries, old_name);
        entries->emplace(new_name, std::move(entry));
    }
    return write_or_undo([&] {
        auto& all = models();
        // The erase comes first because the new name may equal the old one, and insert_at needs
        // the key to be absent.
        erase_ordered(all, new_name);
        insert_at(all, index, old_name, before);
        snapshot.restore(data_);
    });
}

StoreResult WorkbookStore::delete_model(std::string_view name) {
    auto& m = models();
    if (!m.contains(name)) {
        return StoreError{StoreErrorKind::not_found, "Model '" + std::string(name) + "' not found"};
    }
    const std::size_t index = index_of(m, name);
    boost::json::value removed = m.at(name);
    erase_ordered(m, name);
    const DynamicsSnapshot snapshot(data_);
    if (auto* entries = dynamics_in(data_); entries && entries->contains(name)) {
        erase_ordered(*entries, name);
    }
    return write_or_undo([&] {
        insert_at(models(), index, name, std::move(removed));
        snapshot.restore(data_);
    });
}

StoreResult WorkbookStore::save_model(std::string_view name, boost::json::value record) {
    auto& m = models();
    const auto* existing = m.if_contains(name);
    // Stays empty for a new name, which tells the undo to remove the added record instead of
    // writing an old one back. An old record of JSON null remains distinct from none.
    std::optional<boost::json::value> before;
    if (existing) {
        before = *existing;
    }
    put_ordered(m, name, std::move(record));
    return write_or_undo([&] {
        if (before) {
            put_ordered(models(), name, std::move(*before));
        } else {
            erase_ordered(models(), name);
        }
    });
}

void _write_empty_db(const std::string& path) {
    save_json_file(path, empty_workbook());
}

StoreResult save_workbook_copy(const std::string& backing, const std::string& target) {
    // Reads the file at backing and not a store's memory, so changes that were not written there
    // are not in the copy.
    boost::json::object book = _safe_load_json(backing);
    if (!is_workbook(book)) {
        book = empty_workbook();
    }
    try {
        save_json_file(target, book);
    } catch (const std::exception& e) {
        return StoreError{StoreErrorKind::write_failed, e.what()};
    }
    return {};
}

} // namespace zal
