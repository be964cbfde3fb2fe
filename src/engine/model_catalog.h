#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zal {

// A catalogue operation the user asked for that cannot be done; what() is shown to the user.
class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Path of the default workbook: "models_db.json" beside the program.
std::string default_catalog_path();

// The database tab's catalogue over one workbook file. `data` is the whole workbook in memory;
// every change writes all of it back.
class ModelCatalog {
public:
    explicit ModelCatalog(std::string path = default_catalog_path());

    const std::string& path() const { return path_; }
    boost::json::object& data() { return data_; }
    const boost::json::object& data() const { return data_; }

    // Re-reads the file; a missing one is created empty. A file that exists but is not a
    // workbook leaves `data` empty and the file untouched; `readable()` then stays false and
    // every `save` refuses to overwrite it.
    void load();
    void save();
    bool readable() const { return unreadable_reason_.empty(); }

    // Model names sorted by code point (byte order of UTF-8), case-sensitive.
    std::vector<std::string> names() const;
    boost::json::value* get(std::string_view name);
    void upsert(std::string_view name, boost::json::value record);
    // Removes the model and saves; a name that is not present writes nothing.
    void remove(std::string_view name);
    void rename(std::string_view old_name, std::string_view new_name);

private:
    boost::json::object& models();

    std::string path_;
    boost::json::object data_;
    std::string unreadable_reason_;
};

} // namespace zal
