// The typed reader must compute exactly what the tree reader computes, shapes and errors
// included.

#include "engine/json_writer.h"
#include "engine/line_json.h"
#include "engine/workbook.h"
#include "engine/workbook_lines.h"

#include "random_workbook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// Every model's result as text, or the error the computation gave, as the tree reader has it.
std::string through_tree(const std::string& text, double days) {
    const auto content = zal::parse_json(text);
    if (!zal::is_workbook(content)) {
        return "no models";
    }
    std::string out;
    for (const auto& kv : content.at("models").as_object()) {
        out += std::string(kv.key()) + ": ";
        try {
            out += zal::write_json(zal::to_json(zal::compute_serial_line(kv.value(), days)), "\n");
        } catch (const std::invalid_argument& e) {
            out += e.what();
        }
        out += '\n';
    }
    return out;
}

std::string through_lines(const std::string& text, double days) {
    const auto lines = zal::read_workbook_lines(text);
    if (lines.models.empty()) {
        return through_tree(text, days) == "no models" ? "no models" : "";
    }
    std::string out;
    for (const auto& m : lines.models) {
        out += m.name + ": ";
        try {
            zal::append_json(out, zal::compute_serial_line(m, days), "\n");
        } catch (const std::invalid_argument& e) {
            out += e.what();
        }
        out += '\n';
    }
    return out;
}

TEST(WorkbookLines, ShapesAndRepeatedKeysReadAsTheTreeReadsThem) {
    const char* cases[] = {
        R"({"models": {}})",
        R"([{"models": {}}])",
        R"("models")",
        R"({"models": []})",
        R"({"models": {"A": {}}, "models": 3})",
        R"({"models": 3, "models": {"A": {}}})",
        R"({"x": {"models": {"A": {}}}, "models": {"B": {"operations": null}}})",
        R"({"models": {"A": 5, "B": [], "C": {"operations": {}}, "D": {"operations": "x"}}})",
        R"({"models": {"A": {"operations": [{"op_num": 1}, 7, {"op_num": 2}]}}})",
        // A name given twice keeps its first place and its last record.
        R"({"models": {"A": {"operations": [{"op_num": 1}]}, "B": {}, "A": 4}})",
        R"({"models": {"A": 4, "B": {}, "A": {"operations": [{"op_num": 3}]}}})",
        R"({"models": {"A": {"operations": 5, "operations": [{"cycle_time_sec": 20}]}}})",
        R"({"models": {"A": {"operations": [{"cycle_time_sec": 20}], "operations": null}}})",
        R"({"models": {"A": {"operations": [1], "operations": [{"op_num": 9}]}}})",
        // Fields: lists and records read as the default, the last of repeated keys counts.
        R"({"models": {"A": {"operations": [{"cycle_time_sec": [1, {"a": 2}], "op_name": {"x": 1},
            "uptime_pct": "90 %", "uptime_pct": "50%", "op_num": "7,9", "op_num": " 12 "}]}}})",
        R"({"models": {"A": {"operations": [{"op_name": " Cut\u00e9 \t", "scrap_pct": true,
            "equipment_available": "1,5", "rework_pct": null, "setups_per_day": -2,
            "pieces_per_cycle": 18446744073709551615, "availability_hours_per_day": 1e400}]}}})",
        R"({"models": {"Ω \"q\"": {"operations": [{"op_name": 12.5}, {"op_name": 18446744073709551615},
            {"op_name": false}, {"op_name": "a\u0000b"}]}}})",
        R"({"models": {"A": {"operations": [{"shifts_per_day": 1.5, "minutes_per_setup": "2e1"}],
            "extra": [[[{"operations": [1]}]]]}}})",
    };
    for (const char* text : cases) {
        for (const double days : {1.0, 0.0, -3.0, 5.0}) {
            EXPECT_EQ(through_lines(text, days), through_tree(text, days)) << text;
        }
    }
}

TEST(WorkbookLines, LongTextsSplitByTheParserStayWhole) {
    // Escapes make the parser hand texts over in pieces.
    std::string name;
    for (int i = 0; i < 3000; ++i) {
        name += "ab\\u00e9\\n";
    }
    const std::string text = R"({"models": {")" + name + R"(": {"operations": [{")" + "op_name" +
                             R"(": ")" + name + R"(", "cycle_time_sec": " 12,5 "}]}}})";
    EXPECT_EQ(through_lines(text, 1.0), through_tree(text, 1.0));
}

TEST(WorkbookLines, BadTextFailsAsTheTreeReaderDoes) {
    for (const char* text : {"", "{", R"({"models": {"A": 1,}})", "{} {}", "\xEF\xBB\xBF{}"}) {
        EXPECT_THROW(zal::read_workbook_lines(text), std::system_error) << text;
        EXPECT_THROW(zal::parse_json(text), std::system_error) << text;
    }
}

TEST(WorkbookLines, RandomWorkbooksComputeAsTheTreeReaderComputes) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        const std::string text = zal::test::RandomWorkbook(seed).text();
        ASSERT_EQ(through_lines(text, 2.0), through_tree(text, 2.0)) << "seed " << seed;
    }
}

} // namespace
