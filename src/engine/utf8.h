#pragma once

#include <cstddef>
#include <string_view>

namespace zal {

// Offset of the first byte that breaks UTF-8 (overlong forms and surrogates included), or npos.
std::size_t invalid_utf8_at(std::string_view s);

} // namespace zal
