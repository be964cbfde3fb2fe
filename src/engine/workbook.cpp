#include "engine/workbook.h"

#include "engine/atomic_file.h"
#include "engine/json_source.h"
#include "engine/json_writer.h"
#include "engine/workbook_lines.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value_stack.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#define ZAL_MAP_LARGE_BLOCKS 1
#endif

namespace zal {

namespace {

// Builds values as Boost's own parser does, except for floating-point numbers: Boost converts
// their text with a fast method that is not always correctly rounded (0.9998999999999999 reads
// as 0.9999), so a load and save would quietly change stored values. They are converted again
// from their text with std::from_chars, which rounds correctly.
struct ExactNumberHandler {
    // Boost's parser asks its handler for these four limits by these names.
    // NOLINTBEGIN(readability-identifier-naming)
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();
    // NOLINTEND(readability-identifier-naming)

    // Spelled out: the parser forwards its storage to this constructor, and parenthesised
    // aggregate initialisation is not in every compiler we build with.
    explicit ExactNumberHandler(boost::json::storage_ptr sp) : st(std::move(sp)) {}

    boost::json::value_stack st;
    std::string number_parts; // the start of a number split across input buffers

    using ErrorCode = boost::json::error_code;
    using StringView = boost::json::string_view;

    bool on_document_begin(ErrorCode&) { return true; }
    bool on_document_end(ErrorCode&) { return true; }
    bool on_object_begin(ErrorCode&) { return true; }
    bool on_object_end(std::size_t n, ErrorCode&) {
        st.push_object(n);
        return true;
    }
    bool on_array_begin(ErrorCode&) { return true; }
    bool on_array_end(std::size_t n, ErrorCode&) {
        st.push_array(n);
        return true;
    }
    bool on_key_part(StringView s, std::size_t, ErrorCode&) {
        st.push_chars(s);
        return true;
    }
    bool on_key(StringView s, std::size_t, ErrorCode&) {
        st.push_key(s);
        return true;
    }
    bool on_string_part(StringView s, std::size_t, ErrorCode&) {
        st.push_chars(s);
        return true;
    }
    bool on_string(StringView s, std::size_t, ErrorCode&) {
        st.push_string(s);
        return true;
    }
    bool on_number_part(StringView s, ErrorCode&) {
        number_parts.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, StringView, ErrorCode&) {
        number_parts.clear();
        st.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, StringView, ErrorCode&) {
        number_parts.clear();
        st.push_uint64(u);
        return true;
    }
    bool on_double(double approx, StringView s, ErrorCode&) {
        std::string_view text(s.data(), s.size());
        if (!number_parts.empty()) {
            number_parts.append(s.data(), s.size());
            text = number_parts;
        }
        st.push_double(exact_double(approx, text));
        number_parts.clear();
        return true;
    }
    bool on_bool(bool b, ErrorCode&) {
        st.push_bool(b);
        return true;
    }
    bool on_null(ErrorCode&) {
        st.push_null();
        return true;
    }
    bool on_comment_part(StringView, ErrorCode&) { return true; }
    bool on_comment(StringView, ErrorCode&) { return true; }
};

// Blocks for the arenas of large trees: mapped on their own and marked for huge pages, so
// filling a tree of a hundred megabytes takes a few hundred page faults, not tens of
// thousands. Small blocks come from the ordinary heap.
//
// Each block starts with a header recording how it was obtained and its whole length: the
// arena gives back a smaller size than it asked for (it leaves out its own bookkeeping), so
// the size passed to do_deallocate cannot be trusted to unmap or free the block.
class LargeBlockResource final : public boost::json::memory_resource {
    static constexpr std::size_t LARGE = std::size_t(1) << 20;

    struct Header {
        std::size_t total;  // bytes obtained, header included
        std::size_t offset; // from the start of the block to what the caller got
        bool mapped;
    };

    static std::size_t header_room(std::size_t align) {
        const std::size_t a = std::max(align, alignof(std::max_align_t));
        return (sizeof(Header) + a - 1) / a * a;
    }

    void* do_allocate(std::size_t n, std::size_t align) override {
        const std::size_t room = header_room(align);
        const std::size_t total = room + n;
        void* base = nullptr;
        bool mapped = false;
#ifdef ZAL_MAP_LARGE_BLOCKS
        if (total >= LARGE) {
            base =
                ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (base == MAP_FAILED) {
                throw std::bad_alloc();
            }
            ::madvise(base, total, MADV_HUGEPAGE);
            mapped = true;
        }
#endif
        if (!mapped) {
            base = ::operator new(total, std::align_val_t(std::max(align, alignof(Header))));
        }
        auto* bytes = static_cast<unsigned char*>(base);
        auto* user = bytes + room;
        ::new (user - sizeof(Header)) Header{total, room, mapped};
        return user;
    }
    void do_deallocate(void* p, std::size_t /*n*/, std::size_t align) override {
        auto* user = static_cast<unsigned char*>(p);
        const Header h = *reinterpret_cast<Header*>(user - sizeof(Header));
        unsigned char* base = user - h.offset;
#ifdef ZAL_MAP_LARGE_BLOCKS
        if (h.mapped) {
            ::munmap(base, h.total);
            return;
        }
#endif
        ::operator delete(base, std::align_val_t(std::max(align, alignof(Header))));
    }
    bool do_is_equal(const boost::json::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

LargeBlockResource& large_blocks() {
    static LargeBlockResource r;
    return r;
}

} // namespace

double exact_double(double approx, std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    bool negative = false;
    if (first != last && *first == '-') {
        negative = true;
        ++first;
    }
    double exact = 0.0;
    const auto res = std::from_chars(first, last, exact);
    if (res.ec == std::errc() && res.ptr == last) {
        return negative ? -exact : exact;
    }
    // Out of range: Boost's value already tells overflow (infinity) from underflow.
    return std::isinf(approx) ? approx : std::copysign(0.0, approx);
}

boost::json::parse_options workbook_parse_options() {
    boost::json::parse_options opts;
    opts.max_depth = 1000;
    return opts;
}

boost::json::object empty_workbook() {
    boost::json::object o;
    o.emplace("models", boost::json::object());
    return o;
}

namespace {

boost::json::value parse_json_source(JsonSource& source) {
    // One arena for the whole tree: a workbook is a million small values, and allocating each
    // on its own costs more than parsing. The tree holds the arena and frees it with its last
    // value. A tree is about twice its text, so the first block covers most files at once.
    auto arena = boost::json::make_shared_resource<boost::json::monotonic_resource>(
        std::max<std::size_t>(1024, source.size() * 2), boost::json::storage_ptr(&large_blocks()));
    boost::json::basic_parser<ExactNumberHandler> p(workbook_parse_options(),
                                                    boost::json::storage_ptr());
    p.handler().st.reset(arena);
    parse_source(p, source);
    return p.handler().st.release();
}

} // namespace

boost::json::value parse_json(std::string_view text) {
    JsonSource source(text);
    return parse_json_source(source);
}

namespace {

// Reads the file in pieces into `parse`; the status and the error text say what failed.
template <typename Read, typename Parse> Read read_and_parse(const std::string& path, Parse parse) {
    Read r;
    if (!file_exists(path)) {
        r.status = ReadStatus::missing;
        r.error = "The file '" + path + "' does not exist";
        return r;
    }
    auto source = JsonSource::file(path);
    const std::string cannot_read = "The file '" + path + "' cannot be read";
    if (!source.ok()) {
        r.status = ReadStatus::unreadable;
        r.error = cannot_read;
        return r;
    }
    try {
        parse(r, source);
        r.status = ReadStatus::ok;
    } catch (const FileReadError&) {
        r.status = ReadStatus::unreadable;
        r.error = cannot_read;
    } catch (const std::exception& e) {
        r.status = ReadStatus::unreadable;
        r.error = "The file '" + path + "' is not valid JSON: " + e.what();
    }
    return r;
}

} // namespace

WorkbookRead read_json_file(const std::string& path) {
    return read_and_parse<WorkbookRead>(path, [](WorkbookRead& r, JsonSource& source) {
        r.text_size = source.size();
        adopt(r.content, parse_json_source(source));
    });
}

WorkbookRead copy_of(const WorkbookRead& read) {
    WorkbookRead out;
    out.status = read.status;
    out.error = read.error;
    out.text_size = read.text_size;
    if (!read.content.is_null()) {
        // The same arena as a parse of the text: one block for the whole tree.
        auto arena = boost::json::make_shared_resource<boost::json::monotonic_resource>(
            std::max<std::size_t>(1024, read.text_size * 2),
            boost::json::storage_ptr(&large_blocks()));
        adopt(out.content, boost::json::value(read.content, arena));
    }
    return out;
}

WorkbookLinesRead read_workbook_lines_file(const std::string& path,
                                           std::optional<std::string_view> only) {
    return read_and_parse<WorkbookLinesRead>(path,
                                             [only](WorkbookLinesRead& r, JsonSource& source) {
                                                 r.lines = read_workbook_lines(source, only);
                                             });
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

boost::json::object load_workbook_tolerant(const std::string& path) {
    auto r = read_json_file(path);
    if (r.status == ReadStatus::ok && is_workbook(r.content)) {
        return std::move(r.content.get_object());
    }
    return empty_workbook();
}

void save_json_file(const std::string& path, const boost::json::value& content) {
    refuse_read_only_target(path);
    write_file_atomic(path, write_json(content));
}

void save_json_file(const std::string& path, const boost::json::object& content) {
    refuse_read_only_target(path);
    write_file_atomic(path, write_json(content));
}

// Move assignment would copy into the target's own storage; rebuilding the target by move
// construction takes the source's arena over instead.
void adopt(boost::json::object& target, boost::json::object&& source) noexcept {
    std::destroy_at(&target);
    std::construct_at(&target, std::move(source));
}

void adopt(boost::json::value& target, boost::json::value&& source) noexcept {
    std::destroy_at(&target);
    std::construct_at(&target, std::move(source));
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
