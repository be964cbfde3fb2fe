#pragma once

#include <boost/json/basic_parser.hpp>
#include <boost/json/error.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// JSON text for the workbook parsers, whole or read from a file in pieces: a large workbook
// then never sits in memory as text beside its tree.

namespace zal {

// The file could not be read to its end.
class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonSource {
public:
    // The whole text at once.
    explicit JsonSource(std::string_view text) : whole_(text), size_(text.size()) {}
    // A regular file, read in pieces; ok() is false when it cannot be opened.
    static JsonSource file(const std::string& path);

    bool ok() const { return whole_.data() != nullptr || in_ != nullptr; }
    // Bytes in the whole text, to size what is built from it.
    std::size_t size() const { return size_; }
    // The next piece, empty at the end. Throws FileReadError.
    std::string_view next();

private:
    JsonSource() = default;

    std::string_view whole_;
    bool whole_given_ = false;
    std::unique_ptr<std::ifstream> in_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

// Runs the whole source through `p`; throws std::system_error for text that is not one JSON
// value (with blanks around it), FileReadError when the file cannot be read.
template <typename Handler>
void parse_source(boost::json::basic_parser<Handler>& p, JsonSource& source) {
    boost::json::error_code ec;
    for (std::string_view piece = source.next(); !piece.empty(); piece = source.next()) {
        const std::size_t used = p.write_some(true, piece.data(), piece.size(), ec);
        if (!ec && used < piece.size()) {
            ec = boost::json::error::extra_data;
        }
        if (ec) {
            throw std::system_error(ec);
        }
    }
    p.write_some(false, nullptr, 0, ec);
    if (!ec && !p.done()) {
        ec = boost::json::error::incomplete;
    }
    if (ec) {
        throw std::system_error(ec);
    }
}

} // namespace zal
