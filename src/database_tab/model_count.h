#pragma once

#include <optional>
#include <string>
#include <string_view>

// The number-of-operations entry of the Add Model dialog.

namespace zal::db {

inline constexpr long long MIN_MODEL_OPS = 1;
inline constexpr long long MAX_MODEL_OPS = 5000;

// The entry read as a whole number (trimmed, comma as decimal point, truncated toward zero),
// or `unreadable` when it is not a number.
long long read_model_count(std::string_view text, long long unreadable);

// What the entry shows after it loses the focus: the number limited to 1..5000 when its digits
// differ from the text; nothing when the text stays (empty, unreadable or already right).
std::optional<std::string> clamped_count_text(std::string_view text);

// The stepper buttons: "−" stops at 1, "+" at 5000; an unreadable entry counts as 1.
long long count_after_minus(std::string_view text);
long long count_after_plus(std::string_view text);

} // namespace zal::db
