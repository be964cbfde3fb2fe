/*
 * Fixes the exact text that numbers and whole JSON documents are written as, and checks that
 * reading this text again gives the same values. The number cases come first, then the layout with
 * its indentation and line ends, then round trips from text to value and back. The last test
 * covers the helpers that change an object without disturbing the order of its members, which the
 * written file shows.
 */
#include "engine/json_writer.h"
#include "engine/workbook.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using zal::format_double;
using zal::write_json;

TEST(FormatDouble, ShortestRoundTripInFileNotation) {
    // Plain notation runs from 0.0001 up to below 1e16; outside it the exponent has a sign and at
    // least two digits. A whole double keeps ".0" so that it reads back as a double and not as an
    // integer. Infinity becomes 1e+999, which is still valid JSON, and not-a-number becomes null.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {0.05, "0.05"},
        {99.99 / 100, "0.9998999999999999"},
        {12.35 / 100, "0.1235"},
        {44.13744599519001, "44.13744599519001"},
        {0.0001, "0.0001"},
        {0.00015, "0.00015"},
        {1e-05, "1e-05"},
        {1.23e-05, "1.23e-05"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {-2.5e-7, "-2.5e-07"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {1286.604, "1286.604"},
        {160.8255, "160.8255"},
        {HUGE_VAL, "1e+999"},
        {-HUGE_VAL, "-1e+999"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_double(c.value), c.text) << c.text;
    }
}

TEST(WriteJson, EmptyWorkbookIsExactlyThreeLines) {
    // The second argument is the line end, used for every break; nothing follows the closing
    // brace.
    EXPECT_EQ(write_json(zal::empty_workbook(), "\n"), "{\n  \"models\": {}\n}");
    EXPECT_EQ(write_json(zal::empty_workbook(), "\r\n"), "{\r\n  \"models\": {}\r\n}");
}

TEST(WriteJson, LayoutNestingAndValueKinds) {
    const auto v = boost::json::parse(
        R"({"models":{"Línea é":{"line_name":"Línea é","operations":[{"op_num":10,"x":1.0,)"
        R"("t":true,"n":null,"e":[],"o":{}}]}},"extra":[1,"a\"b\\c\n\u0001"]})");
    const std::string expected = "{\n"
                                 "  \"models\": {\n"
                                 "    \"Línea é\": {\n"
                                 "      \"line_name\": \"Línea é\",\n"
                                 "      \"operations\": [\n"
                                 "        {\n"
                                 "          \"op_num\": 10,\n"
                                 "          \"x\": 1.0,\n"
                                 "          \"t\": true,\n"
                                 "          \"n\": null,\n"
                                 "          \"e\": [],\n"
                                 "          \"o\": {}\n"
                                 "        }\n"
                                 "      ]\n"
                                 "    }\n"
                                 "  },\n"
                                 "  \"extra\": [\n"
                                 "    1,\n"
                                 "    \"a\\\"b\\\\c\\n\\u0001\"\n"
                                 "  ]\n"
                                 "}";
    EXPECT_EQ(write_json(v, "\n"), expected);
}

TEST(WriteJson, ReparsesToTheSameValue) {
    const auto v = boost::json::parse(
        R"({"a":[0.1,0.2,0.30000000000000004,1e300,-7,18446744073709551615],"b":"\t"})");
    // Objects compare equal here whatever the order of their members, so this checks values only;
    // the layout test above checks order.
    EXPECT_EQ(boost::json::parse(write_json(v)), v);
}

TEST(WorkbookText, ReadingAndWritingBackKeepsEveryNumber) {
    // A load followed by a save leaves every stored number as it was written.
    const char* numbers[] = {
        "0.9998999999999999",
        "0.0017000000000000001",
        "0.009399999999999999",
        "0.1235",
        "1286.604",
        "2.1829489720880483e+41",
        "1.3927926388013963e-143",
        "1e-310",
        "-2.0516627292152302e-283",
        "1.7976931348623157e+308",
        "5e-324",
        "18446744073709551615",
        "-9223372036854775808",
        "1e+20",
    };
    // The texts are already in the writer's own notation, such as 1e+20 with its sign; 1e20 would
    // keep its value but fail the comparison of texts.
    for (const char* n : numbers) {
        const std::string text = std::string("[\n  ") + n + "\n]";
        EXPECT_EQ(write_json(zal::parse_json(text), "\n"), text);
    }
    // Negative zero equals zero and is written as zero, in the file and in every printed result.
    EXPECT_EQ(write_json(zal::parse_json("[-0.0, -0, 0.0]"), "\n"), "[\n  0.0,\n  0,\n  0.0\n]");
    // A number too large for a double reads as infinity; writing it must give a file that
    // reads again, with the same value.
    const auto huge = zal::parse_json("[1e400, -1e400, 1e-400]");
    // Infinity is written as 1e+999, which overflows to infinity again when read; 1e-400 has
    // already become zero.
    EXPECT_EQ(zal::parse_json(write_json(huge)), huge);
}

TEST(OrderedObject, EraseKeepsOrderAndPutReplacesInPlace) {
    // Boost's plain erase moves the last member into the gap, which would give a, d, c here. The
    // helper must close the gap instead, and report whether the key was there.
    boost::json::object o{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    EXPECT_TRUE(zal::erase_ordered(o, "b"));
    EXPECT_FALSE(zal::erase_ordered(o, "zz"));
    zal::put_ordered(o, "a", 10);
    zal::put_ordered(o, "e", 5);
    // With an empty line end the indents remain, so the whole object stands on one line.
    EXPECT_EQ(write_json(o, ""), R"({  "a": 10,  "c": 3,  "d": 4,  "e": 5})");
}

} // namespace
