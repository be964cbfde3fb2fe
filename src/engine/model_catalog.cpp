/*
 * Holds a workbook of named model records in memory and mirrors it to one JSON file. Construction
 * fixes the path and loads; lookups read the memory copy, while adding, removing and renaming go
 * through models() and then write the whole workbook back. Loading also decides whether writing is
 * allowed: the reason it keeps for a file it could not take as a workbook makes save() throw until
 * a later load() clears it.
 */
#include "engine/model_catalog.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "engine/workbook.h"

#include <algorithm>
#include <filesystem>

namespace zal {

std::string default_catalog_path() {
    return (std::filesystem::path(program_dir()) / "models_db.json").string();
}

ModelCatalog::ModelCatalog(std::string path) : path_(std::move(path)), data_(empty_workbook()) {
    // The path is made absolute once, so a later change of the working directory cannot send saves
    // elsewhere; on an error the path stays as given.
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path_, ec);
    if (!ec) {
        path_ = abs.string();
    }
    load();
}

void ModelCatalog::load() {
    unreadable_reason_.clear();
    auto r = read_json_file(path_);
    if (r.status == ReadStatus::missing) {
        data_ = empty_workbook();
        save();
        return;
    }
    if (r.status == ReadStatus::ok && is_workbook(r.content)) {
        adopt(data_, std::move(r.content.get_object()));
        return;
    }
    data_ = empty_workbook();
    // An empty file holds nothing that an overwrite could lose.
    const auto text = read_file(path_);
    if (text && trim(*text).empty()) {
        return;
    }
    unreadable_reason_ =
        r.status == ReadStatus::ok ? "The file '" + path_ + "' is not a Zalvenn workbook" : r.error;
}

void ModelCatalog::save() {
    if (!unreadable_reason_.empty()) {
        throw CatalogError(unreadable_reason_ + "; it was left unchanged.");
    }
    save_json_file(path_, data_);
}

// A missing or non-object "models" entry is replaced by an empty object, then looked up again
// because the earlier pointer is null or stale.
boost::json::object& ModelCatalog::models() {
    auto* m = data_.if_contains("models");
    if (!m || !m->is_object()) {
        put_ordered(data_, "models", boost::json::object());
        m = data_.if_contains("models");
    }
    return m->get_object();
}

std::vector<std::string> ModelCatalog::names() const {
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

boost::json::value* ModelCatalog::get(std::string_view name) {
    auto* m = data_.if_contains("models");
    if (!m || !m->is_object()) {
        return nullptr;
    }
    return m->get_object().if_contains(name);
}

void ModelCatalog::upsert(std::string_view name, boost::json::value record) {
    put_ordered(models(), name, std::move(record));
    save();
}

void ModelCatalog::remove(std::string_view name) {
    if (erase_ordered(models(), name)) {
        save();
    }
}

void ModelCatalog::rename(std::string_view old_name, std::string_view new_name_raw) {
    auto& m = models();
    auto* rec = m.if_contains(old_name);
    if (!rec) {
        throw CatalogError("Model '" + std::string(old_name) + "' not found");
    }
    const std::string new_name(trim(new_name_raw));
    if (new_name.empty()) {
        throw CatalogError("El nuevo nombre no puede estar vacío");
    }
    if (new_name != old_name && m.contains(new_name)) {
        throw CatalogError("Ya existe un modelo con ese nombre");
    }
    // The record is moved out before the erase, since `rec` points into `m`. Erasing before
    // inserting also lets a rename to the same name through, and "line_name" inside the record
    // follows the key.
    boost::json::value moved = std::move(*rec);
    erase_ordered(m, old_name);
    if (moved.is_object()) {
        put_ordered(moved.get_object(), "line_name", boost::json::string(new_name));
    }
    m.emplace(new_name, std::move(moved));
    save();
}

} // namespace zal
