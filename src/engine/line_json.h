#pragma once

#include "engine/line_computation.h"

#include <boost/json/object.hpp>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The line result as JSON, keys in their documented order; the bottleneck as
// [op_num, op_name] or null.

namespace zal {

boost::json::object to_json(const LineResult& r);
boost::json::object to_json(const OperationResult& r);
// Appends the text write_json(to_json(r), eol) gives, without building the tree; `indent`
// is the indentation of the line the result starts on.
void append_json(std::string& out, const LineResult& r, std::string_view eol,
                 std::size_t indent = 0);
// The same text for figures by place, each operation's number and name read from `ops`, the
// line the figures were computed on. With `drain`, the text is handed to it whenever it passes
// a megabyte (drain consumes and clears it), so a long line's text is never held whole.
void append_json(std::string& out, const LineFigures& r, std::span<const OperationInput> ops,
                 std::string_view eol, std::size_t indent = 0,
                 const std::function<void(std::string&)>& drain = {});

} // namespace zal
