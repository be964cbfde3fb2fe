// The typed reader must compute exactly what the tree reader computes, shapes and errors
// included.

#include "engine/json_writer.h"
#include "engine/line_json.h"
#include "engine/workbook.h"
#include "engine/workbook_lines.h"

#include "random_workbook.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// Every model's result as text, or the error the computation gave, as the tree reader has it.
std::string through_tree(const std::string& text, double days) {
    // Broken JSON leaves here as the parser's own exception. Only a computation that refuses its
    // model is turned into text, further down.
    const auto content = zal::parse_json(text);
    if (!zal::is_workbook(content)) {
        return "no models";
    }
    std::string out;
    for (const auto& kv : content.at("models").as_object()) {
        out += std::string(kv.key()) + ": ";
        // The try sits inside the loop, so a model that cannot be computed contributes its name
        // and the error text, and the models after it are still computed and compared.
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
    // An empty list has two causes: text that is no workbook, and a workbook whose "models" is
    // empty. The tree reader tells them apart: {"models": {}} gives "" on both sides. If the tree
    // reader did find models, the "" returned here differs from its text and the comparison fails.
    if (lines.models.empty()) {
        return through_tree(text, days) == "no models" ? "no models" : "";
    }
    std::string out;
    for (const auto& m : lines.models) {
        out += m.name + ": ";
        // The computation runs as an argument, before append_json starts. When it throws, out
        // holds just the name, and the error text follows it as in through_tree.
        try {
            zal::append_json(out, zal::compute_serial_line(m, days), "\n");
        } catch (const std::invalid_argument& e) {
            out += e.what();
        }
        out += '\n';
    }
    return out;
}

// The expected text comes from the tree reader and is not written out by hand, so a case added
// here needs only its input.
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
        // Zero and negative day counts are run as well. Whatever the computation makes of them, a
        // result or an error text, has to be the same through both readers.
        for (const double days : {1.0, 0.0, -3.0, 5.0}) {
            EXPECT_EQ(through_lines(text, days), through_tree(text, days)) << text;
        }
    }
}

TEST(WorkbookLines, LongTextsSplitByTheParserStayWhole) {
    // Escapes make the parser hand texts over in pieces.
    std::string name;
    // Each round adds ten characters of JSON source that decode to five bytes: a, b, two for é in
    // UTF-8 and a newline. 3000 rounds make 30000 characters of source and 15000 bytes of name.
    for (int i = 0; i < 3000; ++i) {
        name += "ab\\u00e9\\n";
    }
    // The long text stands once as a model's key and once as a field's value, so both places where
    // a reader has to join pieces are covered.
    const std::string text = R"({"models": {")" + name + R"(": {"operations": [{")" + "op_name" +
                             R"(": ")" + name + R"(", "cycle_time_sec": " 12,5 "}]}}})";
    EXPECT_EQ(through_lines(text, 1.0), through_tree(text, 1.0));
}

TEST(WorkbookLines, BadTextFailsAsTheTreeReaderDoes) {
    // In turn: no text, an unclosed object, a trailing comma, a second document after the first,
    // and a byte-order mark. Both readers must throw the same kind of exception for each.
    for (const char* text : {"", "{", R"({"models": {"A": 1,}})", "{} {}", "\xEF\xBB\xBF{}"}) {
        EXPECT_THROW(zal::read_workbook_lines(text), std::system_error) << text;
        EXPECT_THROW(zal::parse_json(text), std::system_error) << text;
    }
}

TEST(WorkbookLines, RandomWorkbooksComputeAsTheTreeReaderComputes) {
    // The seeds are fixed, so the seed printed with a failure is enough to build the same workbook
    // again.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        const std::string text = zal::test::RandomWorkbook(seed).text();
        ASSERT_EQ(through_lines(text, 2.0), through_tree(text, 2.0)) << "seed " << seed;
    }
}

// The result of one model, or the error text alone. Two readings of a model that cannot be
// computed therefore still compare equal when they fail for the same reason.
std::string result_text(const zal::ModelLine& m) {
    std::string out;
    try {
        zal::append_json(out, zal::compute_serial_line(m, 1.0), "\n");
    } catch (const std::invalid_argument& e) {
        out += e.what();
    }
    return out;
}

// Many model records under a few names, so that names repeat: records taken from random
// workbooks, with shapes that stop the computation among them.
std::string repeated_names_workbook(std::uint32_t seed) {
    std::mt19937 rng(seed);
    // "A" and "A " are two different names, which catches a reader that trims keys. The names go
    // into the JSON text unescaped, so one added here must hold no quote or backslash.
    const char* names[] = {"A", "B", "C", "D", "\u00c9 e", "A "};
    std::string out = R"({"models": {)";
    // Between 1 and 60 records share six names, so any workbook with seven or more records repeats
    // at least one.
    const int n = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
        out += i ? ", " : "";
        out += std::string("\"") + names[rng() % std::size(names)] + "\": ";
        // One record in six on average is a bare number and one in six has a number among its
        // operations. The other four come from a random workbook's first model, or have no
        // operations if that workbook has no models.
        switch (rng() % 6) {
        case 0:
            out += "4";
            break;
        case 1:
            out += R"({"operations": [{"op_num": 1}, 7]})";
            break;
        default: {
            const auto wb = zal::parse_json(zal::test::RandomWorkbook(rng()).text());
            const auto& models = wb.at("models").as_object();
            out += models.empty() ? R"({"operations": []})"
                                  : zal::write_json(models.begin()->value(), "\n");
        }
        }
    }
    return out + "}}";
}

TEST(WorkbookLines, RepeatedNamesAmongManyModelsReadAsTheTreeReadsThem) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        const std::string text = repeated_names_workbook(seed);
        ASSERT_EQ(through_lines(text, 1.0), through_tree(text, 1.0)) << "seed " << seed;
    }
}

TEST(WorkbookLines, OneModelReadAloneIsTheModelOfTheWholeReading) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        const std::string text = repeated_names_workbook(seed);
        const auto all = zal::read_workbook_lines(text);
        // "Z" is not among the generated names, so the branch for a name that is not found is
        // reached with every seed.
        for (const std::string name : {"A", "B", "C", "D", "\u00c9 e", "A ", "Z"}) {
            const auto alone = zal::read_workbook_lines(text, name);
            const auto* whole = all.find(name);
            if (!whole) {
                EXPECT_TRUE(alone.models.empty()) << "seed " << seed << ", " << name;
                continue;
            }
            ASSERT_EQ(alone.models.size(), 1u) << "seed " << seed << ", " << name;
            EXPECT_EQ(alone.models[0].name, name);
            // The records are compared through what the computation makes of them, which also
            // covers models that end in an error.
            EXPECT_EQ(result_text(alone.models[0]), result_text(*whole))
                << "seed " << seed << ", " << name;
        }
    }
}

TEST(WorkbookLines, OneModelReadAloneSkipsTheOthersOperations) {
    // Both records of "B" have gone by when the second "models" arrives, so a reader that keeps
    // what it has collected, or stops at the first match, would return a model here.
    const auto lines = zal::read_workbook_lines(
        R"({"models": {"B": {"operations": [{"op_num": 1}]}, "A": {"operations": [{}, {}, {}]},
            "C": 4, "B": {"operations": [{"op_num": 2}, {"op_num": 3}]}}, "models": {}})",
        "B");
    EXPECT_TRUE(lines.models.empty()) << "a later \"models\" replaces the first";
    // Without the second "models", the last "B" counts: operations 2 and 3. Three operations would
    // mean that the two records were merged, and op_num 1 that the first one was kept.
    const auto b = zal::read_workbook_lines(
        R"({"models": {"B": {"operations": [{"op_num": 1}]}, "A": {"operations": [{}, {}, {}]},
            "C": 4, "B": {"operations": [{"op_num": 2}, {"op_num": 3}]}}})",
        "B");
    ASSERT_EQ(b.models.size(), 1u);
    EXPECT_EQ(b.models[0].name, "B");
    ASSERT_EQ(b.models[0].operations.size(), 2u);
    EXPECT_EQ(b.models[0].operations[0].op_num, 2);
    EXPECT_EQ(b.models[0].operations[1].op_num, 3);
    // Text that is not JSON fails even inside a skipped model.
    EXPECT_THROW(zal::read_workbook_lines(R"({"models": {"A": [1,], "B": {}}})", "B"),
                 std::system_error);
}

} // namespace
