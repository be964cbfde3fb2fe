#include "engine/json_source.h"

#include "engine/atomic_file.h"

#include <filesystem>

namespace zal {

namespace {

// Large enough that reading costs a few hundred calls for the largest workbooks, small enough
// to stay in the processor's cache while the parser reads it.
constexpr std::size_t PIECE = std::size_t(1) << 20;

} // namespace

JsonSource JsonSource::file(const std::string& path) {
    JsonSource s;
    std::error_code ec;
    const auto p = utf8_to_path(path);
    // A folder opens as a stream too.
    if (!std::filesystem::is_regular_file(p, ec)) {
        return s;
    }
    const auto size = std::filesystem::file_size(p, ec);
    auto in = std::make_unique<std::ifstream>(p, std::ios::binary);
    if (ec || !*in) {
        return s;
    }
    s.size_ = static_cast<std::size_t>(size);
    s.in_ = std::move(in);
    s.buffer_ = std::make_unique<char[]>(PIECE);
    return s;
}

std::string_view JsonSource::next() {
    if (!in_) {
        if (whole_given_) {
            return {};
        }
        whole_given_ = true;
        return whole_;
    }
    in_->read(buffer_.get(), static_cast<std::streamsize>(PIECE));
    const auto n = static_cast<std::size_t>(in_->gcount());
    if (in_->bad() || (n < PIECE && !in_->eof())) {
        throw FileReadError("read failed");
    }
    return {buffer_.get(), n};
}

} // namespace zal
