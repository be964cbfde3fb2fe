/*
 * Pins how loose input, plain text or JSON values, becomes a number, an integer or a fraction from
 * 0 to 1. Tables pair each input with its expected result. Input that cannot be read must return
 * the caller's fallback, so the tables pass fallbacks that no readable entry yields.
 */
#include "engine/coerce.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using boost::json::value;
using zal::_clamp01;
using zal::_f;
using zal::_i;
using zal::_pct01;

constexpr double DEF = -99.0;

TEST(Coerce, FloatFromTexts) {
    // A comma is a decimal point, not a thousands mark: "1,000" is 1, and "1,000.5" has two points
    // and falls back. Overflow falls back, but underflow gives 0. The no-break space literal is
    // split because \xA0 directly followed by 4 would be read as one longer hex escape.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1,5", 1.5},
        {"50%", 0.5},
        {" 5 % ", 0.05},
        {"1,000", 1.0},
        {"1,000.5", DEF},
        {"", DEF},
        {"  ", DEF},
        {"abc", DEF},
        {"-2.5e2", -250.0},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"%", DEF},
        {"inf", DEF},
        {"nan", DEF},
        {"1e999", DEF},
        {"0.5e400", DEF},
        {"-.5e400", DEF},
        {"1e-400", 0.0},
        {"0.0001e-400", 0.0},
        {"1e", DEF},
        {"--1", DEF},
        {"\t7\n", 7.0},
        {"1 000", DEF},
        {"\xC2\xA0"
         "4",
         4.0},
        {"\u2009 7\u202F", 7.0},
        {"\u3000"
         "8\u0085",
         8.0},
        {"\u2028"
         "5%\u205F",
         0.05},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_f(std::string_view(c.text), DEF), c.expected) << '"' << c.text << '"';
    }
}

TEST(Coerce, JsonValuesUseTheirTextForm) {
    EXPECT_EQ(_f(value(2.5), DEF), 2.5);
    EXPECT_EQ(_f(value(7), DEF), 7.0);
    EXPECT_EQ(_f(value("50%"), DEF), 0.5);
    EXPECT_EQ(_f(value(nullptr), DEF), DEF);
    EXPECT_EQ(_f(value(true), DEF), DEF);
    EXPECT_EQ(_f(value(boost::json::array{1}), DEF), DEF);
    EXPECT_EQ(_f(value(boost::json::object{}), DEF), DEF);
    // False gives the fallback 3, not 0.
    EXPECT_EQ(_i(value(false), 3), 3);
    EXPECT_EQ(_pct01(value(nullptr), 0.7), 0.7);
}

TEST(Coerce, IntegerTruncatesTowardZero) {
    // A percent sign is not accepted for integers, so "10%" gives the fallback -1 and not 0. 1e30
    // saturates at the largest long long.
    const struct {
        value v;
        long long expected;
    } cases[] = {
        {value(10.9), 10},  {value("2.9"), 2},    {value("-2.9"), -2},
        {value("10%"), -1}, {value("1,7"), 1},    {value(""), -1},
        {value(30), 30},    {value("1e3"), 1000}, {value(1e30), 9223372036854775807LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_i(c.v, -1), c.expected) << boost::json::serialize(c.v);
    }
}

TEST(Coerce, PercentToFraction) {
    // Numbers above 1 count as percent, so 1.5 gives 0.015, but text marked with % is scaled only
    // once: "150%" is 1.5, clamped to 1. The fallback is not clamped, or -99 would come back as 0.
    const struct {
        value v;
        double expected;
    } cases[] = {
        {value(""), DEF},     {value(0.95), 0.95},  {value(95), 0.95},     {value("95 %"), 0.95},
        {value("95%"), 0.95}, {value(1), 1.0},      {value(1.5), 0.015},   {value(150), 1.0},
        {value(-3), 0.0},     {value("0,5"), 0.5},  {value("50"), 0.5},    {value("abc"), DEF},
        {value("-5%"), 0.0},  {value("150%"), 1.0}, {value(nullptr), DEF},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(_pct01(c.v, DEF), c.expected) << boost::json::serialize(c.v);
    }
    EXPECT_EQ(_clamp01(-0.1), 0.0);
    EXPECT_EQ(_clamp01(1.1), 1.0);
    EXPECT_EQ(_clamp01(0.3), 0.3);
}

} // namespace
