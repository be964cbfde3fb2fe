/*
 * Generates workbook text for round-trip checks by appending straight to one string, so the
 * expected bytes exist before a parser or writer sees them. text() writes the models and then a
 * few unknown members, and the value writers recurse with an indent and a remaining depth. One
 * random engine feeds the choices, so a seed repeats its text within one build. The text can
 * survive a rewrite unchanged only while its line breaks, separators, escapes and number format
 * agree with the JSON writer.
 */
#pragma once

#include "engine/json_writer.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace zal::test {

// Writes random JSON text in the workbook layout (2-space indent, one member per line).
class RandomWorkbook {
public:
    explicit RandomWorkbook(std::uint32_t seed) : rng_(seed) {}

    // Clears the text but neither the random engine nor the key counter, so a second call on the
    // same object goes on with the sequence instead of repeating the workbook.
    std::string text() {
        out_.clear();
        out_ += '{';
        line(1);
        out_ += "\"models\": ";
        models(1);
        // Members the program does not know stay where they are.
        const int extra = pick(3);
        for (int i = 0; i < extra; ++i) {
            out_ += ',';
            line(1);
            key();
            // The depth limit is drawn anew for each extra member, from 1 to 40 levels.
            any(1, 1 + pick(40));
        }
        line(0);
        out_ += '}';
        return out_;
    }

private:
    // Gives 0 to n - 1. n must be positive, as zero would divide by zero. The slight bias of the
    // remainder does not matter for test data.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    void line(int indent) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(indent) * 2, ' ');
    }

    // Texts mixing ASCII, accented letters, other scripts, emoji and escaped characters.
    void string(bool unique = false) {
        // The pieces are JSON source, not values: "\\n" adds a backslash and an n, so nothing is
        // escaped later. Control characters and the bare slash are spelled as the writer must
        // spell them, or the bytes would differ after a rewrite.
        static const char* pieces[] = {
            "Cut", "Weld", " ",       "é",       "ñ", "Ω", "工程", "😀",    "\\\"",    "\\\\",
            "\\n", "\\t",  "\\u0001", "\\u001f", "/", "%", "1,5",  "0.95", "\xC2\xA0"};
        out_ += '"';
        const int n = pick(6);
        for (int i = 0; i < n; ++i) {
            out_ += pieces[pick(sizeof pieces / sizeof *pieces)];
        }
        if (unique) { // keys of one object never repeat in a file the program wrote
            // The counter is shared by the whole text and only grows, so two keys made of the same
            // pieces still differ, as in "Cut0" and "Cut7".
            out_ += std::to_string(keys_++);
        }
        out_ += '"';
    }

    void key() {
        string(true);
        out_ += ": ";
    }

    void number() {
        switch (pick(6)) {
        case 0: { // any finite double, by its bits: subnormals and the extremes included
            double d = 0.0;
            // Draws again on infinities and NaN, which JSON cannot write. memcpy reinterprets the
            // bits without breaking the aliasing rules.
            do {
                const std::uint64_t bits = (static_cast<std::uint64_t>(rng_()) << 32) | rng_();
                std::memcpy(&d, &bits, sizeof d);
            } while (!std::isfinite(d));
            out_ += zal::format_double(d);
            break;
        }
        case 1: {
            static const double edges[] = {DBL_MAX,
                                           -DBL_MAX,
                                           DBL_MIN,
                                           -DBL_MIN,
                                           5e-324,
                                           DBL_EPSILON,
                                           1e15,
                                           1e16,
                                           1e-4,
                                           1e-5,
                                           0.0,
                                           -0.0,
                                           0.9998999999999999,
                                           9007199254740993.0};
            double d = edges[pick(sizeof edges / sizeof *edges)];
            if (pick(2)) {
                d = std::nextafter(d, pick(2) ? HUGE_VAL : -HUGE_VAL);
            }
            out_ += zal::format_double(d);
            break;
        }
        // The signed cast lets the 64 random bits stand for negative integers as well as positive
        // ones.
        case 2:
            out_ += std::to_string(
                static_cast<std::int64_t>((static_cast<std::uint64_t>(rng_()) << 32) | rng_()));
            break;
        case 3:
            out_ += pick(2) ? "9223372036854775807" : "-9223372036854775808";
            break;
        case 4:
            // The result lies within 999 of the largest unsigned value, beyond what int64_t can
            // hold, so it comes back digit for digit only if it is kept as an unsigned integer.
            out_ += std::to_string(std::numeric_limits<std::uint64_t>::max() - rng_() % 1000);
            break;
        default: {
            std::uniform_real_distribution<double> u(0.0, 100.0);
            out_ += zal::format_double(u(rng_));
            break;
        }
        }
    }

    void any(int indent, int depth_left) {
        // At depth 0 only kinds 0 to 4 remain, which are scalars and empty containers, so the
        // recursion ends.
        const int kind = depth_left > 0 ? pick(8) : pick(5);
        switch (kind) {
        case 0:
            number();
            break;
        case 1:
            string();
            break;
        case 2:
            out_ += pick(2) ? "true" : "false";
            break;
        case 3:
            out_ += "null";
            break;
        case 4:
            out_ += pick(2) ? "{}" : "[]";
            break;
        case 5: // deep and narrow
        case 6:
            if (pick(2)) {
                out_ += '[';
                line(indent + 1);
                any(indent + 1, depth_left - 1);
                line(indent);
                out_ += ']';
            } else {
                out_ += '{';
                line(indent + 1);
                key();
                any(indent + 1, depth_left - 1);
                line(indent);
                out_ += '}';
            }
            break;
        default: { // wide
            const bool is_array = pick(2);
            out_ += is_array ? '[' : '{';
            const int n = 1 + pick(4);
            for (int i = 0; i < n; ++i) {
                if (i) {
                    out_ += ',';
                }
                line(indent + 1);
                if (!is_array) {
                    key();
                }
                // Halving the depth holds down the growth, since up to four children may each
                // branch again: a limit of 40 falls to 20, 10, 5, 2, 1 and 0 along wide
                // containers.
                any(indent + 1, depth_left / 2);
            }
            line(indent);
            out_ += is_array ? ']' : '}';
        }
        }
    }

    // models() walks this table by index, up to a fixed 13, and treats index 1, op_name, as the
    // text field. Adding or moving an entry means changing both numbers there.
    static constexpr const char* FIELDS[] = {"op_num",
                                             "op_name",
                                             "equipment_available",
                                             "operators_per_equipment",
                                             "pieces_per_cycle",
                                             "cycle_time_sec",
                                             "availability_hours_per_day",
                                             "shifts_per_day",
                                             "setups_per_day",
                                             "minutes_per_setup",
                                             "uptime_pct",
                                             "scrap_pct",
                                             "rework_pct"};

    void models(int indent) {
        const int n = pick(4);
        // An empty object stays on one line without a break inside, and empty operations below are
        // written the same way.
        if (n == 0) {
            out_ += "{}";
            return;
        }
        out_ += '{';
        for (int m = 0; m < n; ++m) {
            if (m) {
                out_ += ',';
            }
            line(indent + 1);
            key();
            out_ += '{';
            line(indent + 2);
            out_ += "\"line_name\": ";
            string();
            out_ += ',';
            line(indent + 2);
            out_ += "\"operations\": ";
            const int ops = pick(4);
            if (ops == 0) {
                out_ += "[]";
            } else {
                out_ += '[';
                for (int o = 0; o < ops; ++o) {
                    if (o) {
                        out_ += ',';
                    }
                    line(indent + 3);
                    out_ += '{';
                    for (int f = 0; f < 13; ++f) {
                        if (f) {
                            out_ += ',';
                        }
                        line(indent + 4);
                        out_ += '"';
                        out_ += FIELDS[f];
                        out_ += "\": ";
                        if (f == 1) {
                            string();
                        } else {
                            // One time in three the value may nest up to 30 levels. Otherwise
                            // depth 0 gives a scalar or an empty container, so numeric fields also
                            // hold texts, booleans and nulls.
                            any(indent + 4, pick(3) == 0 ? 30 : 0);
                        }
                    }
                    if (pick(3) == 0) { // a member of a later version
                        out_ += ',';
                        line(indent + 4);
                        key();
                        any(indent + 4, 5);
                    }
                    line(indent + 3);
                    out_ += '}';
                }
                line(indent + 2);
                out_ += ']';
            }
            line(indent + 1);
            out_ += '}';
        }
        line(indent);
        out_ += '}';
    }

    std::mt19937 rng_;
    std::string out_;
    unsigned keys_ = 0;
};

} // namespace zal::test
