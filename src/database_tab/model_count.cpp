/*
 * Turns the text of a count entry into whole numbers for the dialog's read, focus-out and stepper
 * steps. All of them go through parse_count, so they agree on what is readable. Nothing is stored
 * between calls; each result is derived from the text alone.
 */
#include "database_tab/model_count.h"

#include "engine/coerce.h"

#include <algorithm>

namespace zal::db {

namespace {

std::optional<long long> parse_count(std::string_view text) {
    const auto v = parse_number(normalize_number_text(text));
    if (!v) {
        return std::nullopt;
    }
    return truncate_to_integer(*v);
}

} // namespace

long long read_model_count(std::string_view text, long long unreadable) {
    return parse_count(text).value_or(unreadable);
}

std::optional<std::string> clamped_count_text(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) {
        return std::nullopt;
    }
    const auto n = parse_count(t);
    if (!n) {
        return std::nullopt;
    }
    // With the limits 1 and 5000, "007" gives "7" and "9000" gives "5000". The comparison uses the
    // trimmed text, so spaces around a correct number cause no rewrite.
    const std::string digits = std::to_string(std::clamp(*n, MIN_MODEL_OPS, MAX_MODEL_OPS));
    if (digits == t) {
        return std::nullopt;
    }
    return digits;
}

long long count_after_minus(std::string_view text) {
    const long long n = read_model_count(text, 1);
    return n > MIN_MODEL_OPS ? n - 1 : n;
}

long long count_after_plus(std::string_view text) {
    // Unreadable text such as "abc" counts as 1, so this step gives 2.
    const long long n = read_model_count(text, 1);
    return n < MAX_MODEL_OPS ? n + 1 : n;
}

} // namespace zal::db
