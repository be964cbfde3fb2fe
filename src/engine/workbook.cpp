#include "engine/workbook.h"

#include "engine/atomic_file.h"
#include "engine/json_writer.h"

#include <boost/json/parse.hpp>

#include <system_error>

namespace zal {

boost::json::object empty_workbook() {
    boost::json::object o;
    o.emplace("models", boost::json::object());
    return o;
}

boost::json::value parse_json(std::string_view text) {
    boost::json::parse_options opts;
    opts.max_depth = 1000;
    boost::json::error_code ec;
    auto v = boost::json::parse(text, ec, boost::json::storage_ptr(), opts);
    if (ec) {
        throw std::system_error(ec);
    }
    return v;
}

WorkbookRead read_json_file(const std::string& path) {
    WorkbookRead r;
    if (!file_exists(path)) {
        r.status = ReadStatus::missing;
        r.error = "The file '" + path + "' does not exist";
        return r;
    }
    const auto text = read_file(path);
    if (!text) {
        r.status = ReadStatus::unreadable;
        r.error = "The file '" + path + "' cannot be read";
        return r;
    }
    try {
        r.content = parse_json(*text);
        r.status = ReadStatus::ok;
    } catch (const std::exception& e) {
        r.status = ReadStatus::unreadable;
        r.error = "The file '" + path + "' is not valid JSON: " + e.what();
    }
    return r;
}

bool is_workbook(const boost::json::value& content) {
    if (!content.is_object()) {
        return false;
    }
    const auto* models = content.get_object().if_contains("models");
    return models && models->is_object();
}

boost::json::object _safe_load_json(const std::string& path) {
    auto r = read_json_file(path);
    if (r.status == ReadStatus::ok && r.content.is_object()) {
        return std::move(r.content.get_object());
    }
    return {};
}

void _write_empty_db(const std::string& path) {
    save_json_file(path, empty_workbook());
}

boost::json::object load_workbook_tolerant(const std::string& path) {
    auto r = read_json_file(path);
    if (r.status == ReadStatus::ok && is_workbook(r.content)) {
        return std::move(r.content.get_object());
    }
    return empty_workbook();
}

void save_json_file(const std::string& path, const boost::json::value& content) {
    write_file_atomic(path, write_json(content));
}

bool erase_ordered(boost::json::object& obj, std::string_view key) {
    if (!obj.contains(key)) {
        return false;
    }
    boost::json::object rebuilt(obj.storage());
    rebuilt.reserve(obj.size());
    for (auto& kv : obj) {
        if (kv.key() != key) {
            rebuilt.emplace(kv.key(), std::move(kv.value()));
        }
    }
    obj = std::move(rebuilt);
    return true;
}

void put_ordered(boost::json::object& obj, std::string_view key, boost::json::value value) {
    if (auto* existing = obj.if_contains(key)) {
        *existing = std::move(value);
    } else {
        obj.emplace(key, std::move(value));
    }
}

} // namespace zal
