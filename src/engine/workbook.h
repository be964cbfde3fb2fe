#pragma once

#include <boost/json/object.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// The workbook file: one JSON object whose "models" member maps model names to records.

namespace zal {

// {"models": {}}
boost::json::object empty_workbook();

// Parses JSON text with the limits a workbook needs; throws std::system_error on bad text.
// The tree lives in one arena of its own: values added later go there too, and the memory
// is given back when the last value of the tree is destroyed. Assigning the result to an
// existing object copies it out of the arena; use `adopt` (or initialise from it) instead.
boost::json::value parse_json(std::string_view text);

// The parser limits of workbook files (nesting up to 1,000 levels).
boost::json::parse_options workbook_parse_options();

// The double that the number text `text` denotes, correctly rounded (the parser's own value
// `approx` is not always); `approx` decides only for texts out of a double's range.
double exact_double(double approx, std::string_view text);

enum class ReadStatus { ok, missing, unreadable };

struct WorkbookRead {
    ReadStatus status = ReadStatus::missing;
    boost::json::value content; // the parsed file when status is ok, else null
    std::string error;          // why the file could not be read
    std::size_t text_size = 0;  // bytes of the file's text when it was read
};

// A deep copy of `read` whose content lives in an arena of its own, as a fresh read would:
// one window's two tabs each keep a copy of the file read once.
WorkbookRead copy_of(const WorkbookRead& read);

// Reads and parses a whole file as UTF-8 JSON (a byte-order mark is not JSON).
WorkbookRead read_json_file(const std::string& path);

// True when `content` is an object with an object-valued "models" member.
bool is_workbook(const boost::json::value& content);

// The parsed content when the file is UTF-8 JSON holding an object, else an empty object.
// Never reports anything.
boost::json::object _safe_load_json(const std::string& path);

// The model tab's reader: a workbook object whose "models" is an object, or the empty
// workbook for a missing, unreadable or differently shaped file.
boost::json::object load_workbook_tolerant(const std::string& path);

// Serialises with the workbook layout and replaces the file atomically; a read-only file is
// refused and left as it is (refuse_read_only_target). Throws FileError.
void save_json_file(const std::string& path, const boost::json::value& content);
// The same for an object (the workbooks the tabs hold), without copying it into a value.
void save_json_file(const std::string& path, const boost::json::object& content);

// Makes `target` the object `source` was, keeping source's storage (its arena), so a freshly
// read workbook replaces a held one without being copied.
void adopt(boost::json::object& target, boost::json::object&& source) noexcept;
void adopt(boost::json::value& target, boost::json::value&& source) noexcept;

// Removes `key` keeping the order of the other members (object::erase does not).
bool erase_ordered(boost::json::object& obj, std::string_view key);

// Stores `value` under `key`: in place when the key exists, appended otherwise.
void put_ordered(boost::json::object& obj, std::string_view key, boost::json::value value);

} // namespace zal
