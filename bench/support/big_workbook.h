#pragma once

#include "engine/workbook.h"

#include "support/varied_line.h"

#include <boost/json.hpp>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace zal::bench {

// 100 models x 1,000 operations (every second model with its values as texts, as the database
// tab stores them), about 44 MB: the large workbook the benchmarks load and save.
inline void write_big_workbook(const std::string& path, int models = 100, int ops = 1000) {
    boost::json::object all;
    for (int m = 0; m < models; ++m) {
        auto line = varied_line(ops, m % 2 == 1).as_object();
        boost::json::object rec;
        rec["line_name"] = "Model " + std::to_string(m);
        rec["operations"] = std::move(line["operations"]);
        all["Model " + std::to_string(m)] = std::move(rec);
    }
    save_json_file(path, boost::json::object{{"models", std::move(all)}});
}

// One model "Line" of `ops` operations stored as numbers (100,000: about 45 MB).
inline void write_long_line(const std::string& path, int ops = 100000) {
    auto line = varied_line(ops);
    boost::json::object all;
    all["Line"] = std::move(line);
    save_json_file(path, boost::json::object{{"models", std::move(all)}});
}

// A folder of its own under the temporary folder, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                (name + "." + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace zal::bench
