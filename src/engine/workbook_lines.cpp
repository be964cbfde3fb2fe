/*
 * Turns workbook JSON into operation lists per model straight from parser events, without building
 * a tree. The handler tracks how many containers are open and the last key seen; containers pass
 * through open and close, plain values through scalar, and both write into the current model or
 * operation. Values nobody needs are passed over by depth alone. A wrongly shaped model does not
 * stop the reading: the fault is recorded on the model, and require_computable turns it into an
 * exception before its line is computed.
 */
#include "engine/workbook_lines.h"

#include "engine/json_source.h"
#include "engine/workbook.h"

#include <boost/json/basic_parser_impl.hpp>

#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

namespace zal {

namespace {

// Depths of the parts the reader keeps: the workbook object, "models", one model record,
// its "operations" list, one operation record.
enum Depth : int { TOP = 1, MODELS = 2, RECORD = 3, OPERATIONS = 4, OPERATION = 5 };

// Depth and last_key together say where an arriving value belongs, so no stack of open containers
// is kept. This works because a member's key arrives just before its value, and no parent key is
// needed again once a nested container has closed.
struct LinesHandler {
    // Boost's parser asks its handler for these four limits by these names.
    // NOLINTBEGIN(readability-identifier-naming)
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();
    // NOLINTEND(readability-identifier-naming)

    using ErrorCode = boost::json::error_code;
    using StringView = boost::json::string_view;

    WorkbookLines out;
    bool is_workbook = false;
    // When set, every other model's record is skipped unread.
    std::optional<std::string> only;

    int depth = 0;     // containers open
    int skip_from = 0; // inside a value nobody reads, opened at this depth; 0 when not
    bool in_models = false;
    // Points into out.models while a record is open; it stays valid because slots are added only
    // at MODELS depth, between records.
    ModelLine* model = nullptr;
    bool in_operations = false;
    // Taken afresh for each operation record, since appending the next one may move the list's
    // elements.
    OperationInput* op = nullptr;
    std::string last_key;
    std::string parts; // a key, string or number split across parser buffers
    // Positions rather than pointers, so an entry stays right when out.models grows.
    std::unordered_map<std::string, std::size_t> index; // model name -> position

    // The key the next value at the current depth belongs to.
    std::string_view key() const { return last_key; }

    // Whether the model record under `name` is read at all.
    bool wanted(const std::string& name) const { return !only || *only == name; }

    // The slot of the model named `name`: a name given again keeps its first place and takes
    // the record that follows, as the tree reader keeps the last value of a repeated key.
    ModelLine& model_slot(const std::string& name) {
        const auto [it, added] = index.try_emplace(name, out.models.size());
        if (!added) {
            auto& m = out.models[it->second];
            m.shape = ModelLine::Shape::ok;
            m.operations.clear();
            return m;
        }
        auto& m = out.models.emplace_back();
        m.name = name;
        return m;
    }

    // A value that is not a container has arrived at the current depth.
    void scalar(const boost::json::value& v, std::string_view text) {
        if (skip_from) {
            return;
        }
        switch (depth) {
        case TOP:
            if (key() == "models") {
                // A repeated "models" key replaces the earlier one, so a plain value here also
                // drops the models already read.
                set_models(false);
            }
            break;
        case MODELS:
            if (wanted(last_key)) {
                model_slot(last_key).shape = ModelLine::Shape::not_object;
            }
            break;
        case RECORD:
            if (key() == "operations") {
                // The last "operations" key decides, so the list of an earlier one goes. Null
                // counts as an empty list.
                model->operations.clear();
                model->shape =
                    v.is_null() ? ModelLine::Shape::ok : ModelLine::Shape::operations_not_list;
            }
            break;
        case OPERATIONS:
            // Operations already read stay in the list and later records are still added, without
            // resetting this mark: [{}, 5, {}] ends with two operations and this shape.
            model->shape = ModelLine::Shape::operation_not_object;
            break;
        case OPERATION:
            if (v.is_string()) {
                // For a string, v carries only the kind; the characters are in text.
                assign_operation_field(*op, key(), text);
            } else {
                assign_operation_field(*op, key(), v);
            }
            break;
        default:
            break;
        }
    }

    // Both are cleared together, because index holds positions in out.models.
    void set_models(bool present) {
        out.models.clear();
        index.clear();
        is_workbook = present;
    }

    // Containers the reader enters return early; the cases that break out of the switch reach the
    // end, where the container is skipped. The result is true even for a wrong shape, so the
    // parser carries on.
    bool open(bool object) {
        ++depth;
        if (skip_from) {
            return true;
        }
        const int at = depth - 1; // the depth the container is a value of
        switch (at) {
        case 0:
            if (!object) {
                skip_from = depth;
            }
            return true;
        case TOP:
            if (key() == "models" && object) {
                set_models(true);
                in_models = true;
                return true;
            }
            if (key() == "models") {
                set_models(false);
            }
            break;
        case MODELS:
            if (!wanted(last_key)) {
                break;
            }
            model = &model_slot(last_key);
            if (object) {
                return true;
            }
            model->shape = ModelLine::Shape::not_object;
            break;
        case RECORD:
            if (key() == "operations") {
                model->operations.clear();
                model->shape = ModelLine::Shape::ok;
                if (!object) {
                    in_operations = true;
                    return true;
                }
                model->shape = ModelLine::Shape::operations_not_list;
            }
            break;
        case OPERATIONS:
            if (object) {
                op = &model->operations.emplace_back();
                return true;
            }
            model->shape = ModelLine::Shape::operation_not_object;
            break;
        case OPERATION:
            // A list or record where a field's value belongs reads as the field's default.
            assign_operation_field(*op, key(), boost::json::value());
            break;
        default:
            break;
        }
        // Depth already counts this container. For an unread member [[1]] of the workbook object,
        // depth goes from 1 to 2 and skip_from becomes 2; the inner list only raises depth to 3.
        skip_from = depth;
        return true;
    }

    void close() {
        // Only the container that started the skip ends it: in the [[1]] case the inner list
        // closes at depth 3 and changes nothing else, the outer one closes at 2 and reading
        // resumes.
        if (skip_from == depth) {
            skip_from = 0;
        } else if (!skip_from) {
            switch (depth - 1) {
            case TOP:
                in_models = false;
                break;
            case MODELS:
                model = nullptr;
                break;
            case RECORD:
                in_operations = false;
                break;
            case OPERATIONS:
                op = nullptr;
                break;
            default:
                break;
            }
        }
        --depth;
    }

    bool on_document_begin(ErrorCode&) { return true; }
    bool on_document_end(ErrorCode&) { return true; }
    bool on_object_begin(ErrorCode&) { return open(true); }
    bool on_object_end(std::size_t, ErrorCode&) {
        close();
        return true;
    }
    bool on_array_begin(ErrorCode&) { return open(false); }
    bool on_array_end(std::size_t, ErrorCode&) {
        close();
        return true;
    }
    bool on_key_part(StringView s, std::size_t, ErrorCode&) {
        // Collected inside skipped values too, where on_key still runs and empties parts.
        parts.append(s.data(), s.size());
        return true;
    }
    bool on_key(StringView s, std::size_t, ErrorCode&) {
        if (parts.empty()) {
            last_key.assign(s.data(), s.size());
        } else {
            parts.append(s.data(), s.size());
            last_key.swap(parts);
            parts.clear();
        }
        return true;
    }
    bool on_string_part(StringView s, std::size_t, ErrorCode&) {
        if (!skip_from) {
            parts.append(s.data(), s.size());
        }
        return true;
    }
    bool on_string(StringView s, std::size_t, ErrorCode&) {
        std::string_view text(s.data(), s.size());
        if (!parts.empty()) {
            parts.append(s.data(), s.size());
            text = parts;
        }
        static const boost::json::value STRING(boost::json::string_kind);
        // Must come before parts is cleared, as text may be a view of parts.
        scalar(STRING, text);
        parts.clear();
        return true;
    }
    bool on_number_part(StringView s, ErrorCode&) {
        parts.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, StringView, ErrorCode&) {
        // The parser hands over the finished integer, so the collected digits are not used, but
        // left in place they would be put before the next key or string.
        parts.clear();
        scalar(boost::json::value(i), {});
        return true;
    }
    bool on_uint64(std::uint64_t u, StringView, ErrorCode&) {
        parts.clear();
        scalar(boost::json::value(u), {});
        return true;
    }
    bool on_double(double approx, StringView s, ErrorCode&) {
        // Skipped numbers are spared the exact conversion.
        if (skip_from) {
            parts.clear();
            return true;
        }
        std::string_view text(s.data(), s.size());
        if (!parts.empty()) {
            parts.append(s.data(), s.size());
            text = parts;
        }
        // The tree reader converts with the same function, so both readers give the same double
        // for the same text.
        const double d = exact_double(approx, text);
        parts.clear();
        scalar(boost::json::value(d), {});
        return true;
    }
    bool on_bool(bool b, ErrorCode&) {
        scalar(boost::json::value(b), {});
        return true;
    }
    bool on_null(ErrorCode&) {
        scalar(boost::json::value(), {});
        return true;
    }
    bool on_comment_part(StringView, ErrorCode&) { return true; }
    bool on_comment(StringView, ErrorCode&) { return true; }
};

} // namespace

// Searches in file order; the pointer refers into models and is null when no name matches, which
// includes models left out by `only`.
const ModelLine* WorkbookLines::find(std::string_view name) const {
    for (const auto& m : models) {
        if (m.name == name) {
            return &m;
        }
    }
    return nullptr;
}

WorkbookLines read_workbook_lines(std::string_view text, std::optional<std::string_view> only) {
    JsonSource source(text);
    return read_workbook_lines(source, only);
}

WorkbookLines read_workbook_lines(JsonSource& source) {
    return read_workbook_lines(source, std::nullopt);
}

WorkbookLines read_workbook_lines(JsonSource& source, std::optional<std::string_view> only) {
    boost::json::basic_parser<LinesHandler> p(workbook_parse_options());
    if (only) {
        // The handler keeps its own copy of the name.
        p.handler().only.emplace(*only);
    }
    parse_source(p, source);
    // Reached when the top value is not an object, or when "models" is absent or its last value is
    // not an object.
    if (!p.handler().is_workbook) {
        return {};
    }
    return std::move(p.handler().out);
}

// A model with no operations passes, since only the recorded shape is checked.
void require_computable(const ModelLine& model) {
    switch (model.shape) {
    case ModelLine::Shape::not_object:
        throw std::invalid_argument("a model record is not an object");
    case ModelLine::Shape::operations_not_list:
        throw std::invalid_argument("the model's operations are not a list");
    case ModelLine::Shape::operation_not_object:
        throw std::invalid_argument("an operation record is not an object");
    case ModelLine::Shape::ok:
        break;
    }
}

LineResult compute_serial_line(const ModelLine& model, double days) {
    // Checked first because a wrongly shaped model may still hold some operations, and computing
    // those would give figures for an incomplete line.
    require_computable(model);
    return compute_serial_line(std::span<const OperationInput>(model.operations), days);
}

} // namespace zal
