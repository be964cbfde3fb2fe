/*
 * Pins down how the differences between a baseline model and an improved one turn into an ordered
 * list of DeltaChange records. The first tests call the helpers alone, for sentences, numbers,
 * units, keys and the search for operations, while the later ones run _detect_changes on whole
 * models that depend on those helpers. When a later test fails, the helper tables are the first
 * place to look. Tests share no state: each builds its own JSON, and most walk a table of cases in
 * one loop.
 */
#include "reports/phase/delta_change.h"

#include "support/model_json.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using boost::json::parse;
using boost::json::value;
using namespace zal::phase;
using zal::test::model_of;

// The verb depends on both sides being numbers: 45 to 40 gives Reduce, 8 to 10 gives Increase, and
// a null or a text on either side gives the neutral Change. With the unit "%" a number is taken as
// a fraction, so 0.85 prints as 85.00% with no space before the sign, while other units follow
// after a space. A null prints as nothing, which leaves the two spaces in "from  to 2.00". The
// text "2%" is not read as a number and stays as written.
TEST(ChangeSummary, ExampleSentences) {
    const struct {
        const char* label;
        value before;
        value after;
        const char* unit;
        const char* expected;
    } cases[] = {
        {"cycle time", 45.0, 40.0, "seconds", "Reduce cycle time from 45.00 to 40.00 seconds."},
        {"available hours per day", 8.0, 10.0, "hrs",
         "Increase available hours per day from 8.00 to 10.00 hrs."},
        {"minutes per setup", 30.0, 15.0, "min",
         "Reduce minutes per setup from 30.00 to 15.00 min."},
        {"uptime", 0.85, 0.9, "%", "Increase uptime from 85.00% to 90.00%."},
        {"available equipment", 2.0, 3.0, "", "Increase available equipment from 2.00 to 3.00."},
        {"setups per day", nullptr, 2.0, "", "Change setups per day from  to 2.00."},
        {"cycle time", "fast", 30, "seconds", "Change cycle time from fast to 30.00 seconds."},
        {"scrap", "2%", nullptr, "%", "Change scrap from 2% to ."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_build_summary(c.label, c.before, c.after, c.unit), c.expected);
    }
}

// Three readers are checked in turn: _safe_float turns a stored value into a number or nothing,
// _fmt_num turns one into display text, and _abbr_unit shortens a unit.
TEST(ChangeDetection, ValueReaders) {
    const struct {
        value v;
        std::optional<double> expected;
    } floats[] = {
        {nullptr, std::nullopt},
        {true, 1.0},
        {false, 0.0},
        {45, 45.0},
        {"45", 45.0},
        {" 45.5 ", 45.5},
        {"1e3", 1000.0},
        {"45 s", std::nullopt},
        {"85%", std::nullopt},
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"inf", std::nullopt},
        {parse("[1]"), std::nullopt},
    };
    // Text has to be a number as a whole once the outer spaces are gone: " 45.5 " reads as 45.5,
    // but "45 s" and "1,5" give nothing instead of their leading digits. "inf" gives nothing too,
    // so it cannot enter later arithmetic. Each failure prints the JSON value of its case.
    for (const auto& c : floats) {
        EXPECT_EQ(_safe_float(c.v), c.expected) << boost::json::serialize(c.v);
    }

    EXPECT_EQ(_fmt_num(value(2.675)), "2.67"); // the stored binary value is below the half
    EXPECT_EQ(_fmt_num(value(0.125)), "0.12"); // an exact half goes to the even digit
    // The second argument sets the number of decimals, two when it is left out. No thousands
    // separators are added.
    EXPECT_EQ(_fmt_num(value(1234567.0), 1), "1234567.0");
    EXPECT_EQ(_fmt_num(value("abc")), "abc");
    EXPECT_EQ(_fmt_num(value(nullptr)), "");

    // Known units match without regard to case or outer spaces, so " Secs " becomes "s". An
    // unknown unit comes back untouched, spaces included, as " Kg " shows, while one made of
    // spaces alone becomes empty.
    const struct {
        const char* stored;
        const char* shown;
    } units[] = {
        {"seconds", "s"}, {" Secs ", "s"},    {"S", "s"},       {"hrs", "h"}, {"Hours", "h"},
        {"min", "min"},   {"minutes", "min"}, {"%", "%"},       {"PCT", "%"}, {"", ""},
        {"   ", ""},      {"pcs", "pcs"},     {" Kg ", " Kg "},
    };
    for (const auto& u : units) {
        EXPECT_EQ(_abbr_unit(u.stored), u.shown) << '"' << u.stored << '"';
    }
}

TEST(ChangeDetection, KeyLookupAndOperationNumbers) {
    // The record holds competing spellings on purpose: "CT" beside "ct", and "Machines" beside
    // "MACHINES". A lookup returns the key as the record spells it, so the caller can use the
    // result to index the same object.
    const auto op = parse(R"({"CT": 40, "ct": 41, "Machines": 2, "MACHINES": 3, "num": " 10 ",
                              "Operation": "Weld", "custom": 1})")
                        .as_object();
    EXPECT_EQ(_canonical_field(op, "cycle_time_sec"), "ct");            // exact beats other case
    EXPECT_EQ(_canonical_field(op, "equipment_available"), "MACHINES"); // last of the case variants
    EXPECT_EQ(_canonical_field(op, "op_name"), "Operation");
    EXPECT_EQ(_canonical_field(op, "custom"), "custom");
    EXPECT_EQ(_canonical_field(op, "rework_pct"), std::nullopt);
    // The number is found under the alias "num" and read from text with spaces around it.
    EXPECT_EQ(_get_op_num(op), 10);
    EXPECT_EQ(_get_op_name(op), "Weld");

    // A JSON number is cut toward zero, so 10.9 gives 10 and -3.5 gives -3. Text must be a whole
    // integer: "+7" is read but "10.0" is not. A boolean gives no number here, although
    // _safe_float reads true as 1.0.
    const struct {
        const char* record;
        std::optional<long long> num;
    } nums[] = {
        {R"({"op_num": 10})", 10},
        {R"({"op_num": 10.9})", 10},
        {R"({"op_num": -3.5})", -3},
        {R"({"op_num": "+7"})", 7},
        {R"({"op_num": "10.0"})", std::nullopt},
        {R"({"op_num": "OP10"})", std::nullopt},
        {R"({"op_num": null})", std::nullopt},
        {R"({"op_num": true})", std::nullopt},
        {R"({"OPERATION_NUM": 5})", 5},
        {R"({})", std::nullopt},
    };
    for (const auto& n : nums) {
        EXPECT_EQ(_get_op_num(parse(n.record).as_object()), n.num) << n.record;
    }
    // A name that is a number becomes its text, a null becomes the empty string, and spaces around
    // a name are kept.
    EXPECT_EQ(_get_op_name(parse(R"({"name": 12})").as_object()), "12");
    EXPECT_EQ(_get_op_name(parse(R"({"op_name": null})").as_object()), "");
    EXPECT_EQ(_get_op_name(parse(R"({"op_name": " Weld "})").as_object()), " Weld ");
}

// Array elements that are not objects are skipped, so the first case counts 2 of its 4 elements.
// An "operations" member that is not an array does not end the search: the second case goes on to
// "ops" and finds one. A model with no usable list gives an empty result, not an error.
TEST(ChangeDetection, OperationsAreFoundUnderEachPath) {
    const struct {
        const char* model;
        std::size_t count;
    } cases[] = {
        {R"({"operations": [{"op_num": 1}, 5, "x", {"op_num": 2}]})", 2},
        {R"({"operations": {"op_num": 1}, "ops": [{"op_num": 1}]})", 1},
        {R"({"data": {"operations": [{}, {}]}})", 2},
        {R"({"model": {"operations": [{}]}})", 1},
        {R"({"operations": null})", 0},
        {R"([1, 2])", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_extract_operations(parse(c.model)).size(), c.count) << c.model;
    }
}

// Field, summary and values of each change, in list order.
struct Expected {
    // Also stands for the operation when it was added or removed, in which case it exists in one
    // model only.
    long long op_num;
    // The improved name when there is one, otherwise the baseline's.
    std::string op_name;
    // The canonical key even if the record used an alias such as "ct", or one of the markers
    // "__added__" and "__removed__".
    std::string field;
    std::string summary;
};

// The sizes are compared first because the loop uses one index for both lists. An ASSERT in a
// helper returns from the helper alone, so the calling test carries on after a mismatch.
void expect_changes(const std::vector<DeltaChange>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Sequence numbers start at 1 and have no gaps, so Expected needs no member for them.
        EXPECT_EQ(got[i].seq, static_cast<long long>(i + 1));
        EXPECT_EQ(got[i].op_num, want[i].op_num) << i;
        EXPECT_EQ(got[i].op_name, want[i].op_name) << i;
        EXPECT_EQ(got[i].field, want[i].field) << i;
        EXPECT_EQ(got[i].summary, want[i].summary) << i;
    }
}

// The expected list runs by ascending operation number, although the baseline lists 30 first.
// Within operation 10 the rename comes before the field changes. Operation 30 moved within the
// list but kept its values, so it yields nothing, and the empty improved name of operation 20 is
// not a rename.
TEST(ChangeDetection, ListOrderRenamesAddedAndRemoved) {
    const auto base = model_of(R"([
        {"op_num": 30, "op_name": "Pack", "cycle_time_sec": 10},
        {"op_num": 10, "op_name": "Cut", "cycle_time_sec": 45, "uptime_pct": 0.85},
        {"op_num": 20, "op_name": "Weld", "cycle_time_sec": 30},
        {"op_num": 40, "op_name": "Paint"}])");
    const auto impr = model_of(R"([
        {"op_num": 10, "op_name": "Cutting", "cycle_time_sec": 40, "uptime_pct": 0.9},
        {"op_num": 20, "op_name": "", "cycle_time_sec": 25},
        {"op_num": 30, "op_name": "Pack", "cycle_time_sec": 10},
        {"op_num": 50, "op_name": "Test", "cycle_time_sec": 99, "uptime_pct": 0.5}])");
    const auto changes = _detect_changes(base, impr);
    expect_changes(
        changes,
        {{10, "Cutting", "op_name", "Change name from 'Cut' to 'Cutting'."},
         {10, "Cutting", "cycle_time_sec", "Reduce cycle time from 45.00 to 40.00 seconds."},
         {10, "Cutting", "uptime_pct", "Increase uptime from 85.00% to 90.00%."},
         {20, "Weld", "cycle_time_sec", "Reduce cycle time from 30.00 to 25.00 seconds."},
         {40, "Paint", "__removed__", "Operation removed."},
         {50, "Test", "__added__", "Operation added."}});
    // The rename and the cycle time take positions 0 and 1, which puts the uptime at 2.
    const auto& uptime = changes[2];
    // The record keeps the fractions; only the summary shows them as 85.00% and 90.00%.
    EXPECT_EQ(uptime.before, value(0.85));
    EXPECT_EQ(uptime.after, value(0.9));
    ASSERT_TRUE(uptime.delta);
    // In binary, 0.9 minus 0.85 is not exactly 0.05, hence the tolerance.
    EXPECT_NEAR(*uptime.delta, 0.05, 1e-12);
    EXPECT_EQ(uptime.variable, "Uptime");
    EXPECT_EQ(uptime.unit, "%");
    EXPECT_EQ(changes[0].before, value("Cut"));
    EXPECT_EQ(changes[0].after, value("Cutting"));
    EXPECT_EQ(changes[0].variable, "Operation Name");
    // A rename has no numeric difference.
    EXPECT_FALSE(changes[0].delta);
    EXPECT_TRUE(changes[5].before.is_null());
    EXPECT_EQ(changes[5].variable, "Added Operation");
    EXPECT_EQ(changes[4].variable, "Removed Operation");
    // Detection leaves the KPIs and the phase unset. They are filled by later steps, the KPIs by
    // recompute_cumulative_kpis.
    for (const auto& c : changes) {
        EXPECT_FALSE(c.throughput_hr);
        EXPECT_TRUE(c.phase.empty());
    }
}

// Values are compared after reading, not as stored, so the text "45" equals 45.0 and a null equals
// a missing key. Numbers have a small tolerance: a difference of 5e-10 is ignored, one of 2e-9 is
// a change. Different pieces_per_cycle and shifts_per_day values produce no entry at all. The last
// two cases show that a field is matched between the models even if each spells its key
// differently.
TEST(ChangeDetection, WhatCountsAsNoChange) {
    const struct {
        const char* base;
        const char* impr;
        std::size_t count;
    } cases[] = {
        {R"([{"op_num": 10, "cycle_time_sec": 45.00}])",
         R"([{"op_num": 10, "cycle_time_sec": 45}])", 0},
        {R"([{"op_num": 10, "cycle_time_sec": "45"}])",
         R"([{"op_num": 10, "cycle_time_sec": 45.0}])", 0},
        {R"([{"op_num": 10, "uptime_pct": 0.5}])",
         R"([{"op_num": 10, "uptime_pct": 0.5000000005}])", 0},
        {R"([{"op_num": 10, "uptime_pct": 0.5}])", R"([{"op_num": 10, "uptime_pct": 0.500000002}])",
         1},
        {R"([{"op_num": 10, "pieces_per_cycle": 1, "shifts_per_day": 1}])",
         R"([{"op_num": 10, "pieces_per_cycle": 4, "shifts_per_day": 3}])", 0},
        {R"([{"op_num": 10, "cycle_time_sec": "fast"}])",
         R"([{"op_num": 10, "cycle_time_sec": "fast"}])", 0},
        {R"([{"op_num": 10, "cycle_time_sec": null}])", R"([{"op_num": 10}])", 0},
        {R"([{"op_num": 10, "cycle_time_sec": "fast"}])",
         R"([{"op_num": 10, "cycle_time_sec": "slow"}])", 1},
        {R"([{"op_num": 10, "Cycle_Time_Sec": 45}])", R"([{"op_num": 10, "cycle_time_sec": 45}])",
         0},
        {R"([{"op_num": 10, "ct": 45}])", R"([{"op_num": 10, "cycle_time_sec": 40}])", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_detect_changes(model_of(c.base), model_of(c.impr)).size(), c.count)
            << c.base << " vs " << c.impr;
    }
    const auto same = model_of(R"([{"op_num": 10, "op_name": "Cut", "cycle_time_sec": 45}])");
    EXPECT_TRUE(_detect_changes(same, same).empty());
    // Neither input holds operations, and the second is not even an object; both count as models
    // without operations.
    EXPECT_TRUE(_detect_changes(parse("{}"), parse("[]")).empty());
}

TEST(ChangeDetection, NamesNumbersAndRawValues) {
    // An empty improved name gives no rename, and the field change keeps the old name.
    auto changes = _detect_changes(model_of(R"([{"op_num": 10, "op_name": "Weld", "ct": 45}])"),
                                   model_of(R"([{"op_num": 10, "op_name": "", "ct": 40}])"));
    // The alias "ct" on both sides is reported under its canonical field.
    expect_changes(changes, {{10, "Weld", "cycle_time_sec",
                              "Reduce cycle time from 45.00 to 40.00 seconds."}});

    // Unreadable numbers drop the operation on that side; a later duplicate number wins.
    changes = _detect_changes(
        model_of(R"([{"op_num": "10.0", "op_name": "A"}, {"op_num": 20, "op_name": "B"},
                     {"op_num": 20, "op_name": "B", "setups_per_day": 1}])"),
        model_of(R"([{"op_num": 10, "op_name": "A"}, {"op_name": "nameless"},
                     {"op_num": 20, "op_name": "B", "setups_per_day": 1}])"));
    // Operation 10 counts as added because "10.0" gave its baseline twin no number. Had the first
    // record of operation 20 won, setups_per_day would have gone from missing to 1 and added a
    // second change.
    expect_changes(changes, {{10, "A", "__added__", "Operation added."}});

    // A field only the improved model holds; raw values that are not numbers.
    changes = _detect_changes(
        model_of(R"([{"op_num": 5, "minutes_per_setup": "quick", "rework_pct": 0.1}])"),
        model_of(
            R"([{"op_num": 5, "setups_per_day": 2, "minutes_per_setup": 15, "rework_pct": 0.1}])"));
    // The equal rework_pct yields nothing, and an operation without a name keeps an empty one.
    expect_changes(changes, {{5, "", "setups_per_day", "Change setups per day from  to 2.00."},
                             {5, "", "minutes_per_setup",
                              "Change minutes per setup from quick to 15.00 min."}});
    EXPECT_TRUE(changes[0].before.is_null());
    EXPECT_EQ(changes[0].after, value(2));
    EXPECT_EQ(changes[1].before, value("quick"));
    // The improved side is the number 15, but a difference needs a number on both sides.
    EXPECT_FALSE(changes[1].delta);
}

// The three figures of the new operation get no entries of their own, so it takes a single row.
TEST(ChangeDetection, AnAddedOperationIsOneChangeWhateverItHolds) {
    const auto changes = _detect_changes(
        model_of("[]"), model_of(R"([{"op_num": 7, "op_name": "New", "cycle_time_sec": 5,
                                      "uptime_pct": 0.5, "equipment_available": 9}])"));
    expect_changes(changes, {{7, "New", "__added__", "Operation added."}});
}

TEST(ChangeDetection, PercentFieldsAreReadAsTheComputationReadsThem) {
    // Above 1 a stored percentage is written in percent; it is clamped to 0-100 %.
    const struct {
        // A stored 250 is clamped to 1.0, and a stored 1 is already the fraction 1.0, not one
        // percent, so that pair shows no change. A stored "5" is text but reads as 0.05, and -3 is
        // raised to 0.
        const char* base;
        const char* impr;
        const char* summary; // empty: no change
        double before;
        double after;
    } cases[] = {
        {R"([{"op_num": 10, "uptime_pct": 90}])", R"([{"op_num": 10, "uptime_pct": 0.95}])",
         "Increase uptime from 90.00% to 95.00%.", 0.9, 0.95},
        {R"([{"op_num": 10, "uptime_pct": 90}])", R"([{"op_num": 10, "uptime_pct": 0.9}])", "", 0,
         0},
        {R"([{"op_num": 10, "scrap_pct": "5"}])", R"([{"op_num": 10, "scrap_pct": 0.02}])",
         "Reduce scrap from 5.00% to 2.00%.", 0.05, 0.02},
        {R"([{"op_num": 10, "rework_pct": 250}])", R"([{"op_num": 10, "rework_pct": 1}])", "", 0,
         0},
        {R"([{"op_num": 10, "uptime_pct": -3}])", R"([{"op_num": 10, "uptime_pct": 0.5}])",
         "Increase uptime from 0.00% to 50.00%.", 0.0, 0.5},
        // Other fields keep their plain numbers.
        {R"([{"op_num": 10, "cycle_time_sec": 90}])", R"([{"op_num": 10, "cycle_time_sec": 0.95}])",
         "Reduce cycle time from 90.00 to 0.95 seconds.", 90.0, 0.95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const auto changes = _detect_changes(model_of(c.base), model_of(c.impr));
        // Cases without a change leave before and after at 0, so they must skip the checks below.
        if (std::string_view(c.summary).empty()) {
            EXPECT_TRUE(changes.empty());
            continue;
        }
        // An ASSERT, because the following lines index the first change.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].summary, c.summary);
        EXPECT_EQ(changes[0].before, value(c.before));
        EXPECT_EQ(changes[0].after, value(c.after));
        ASSERT_TRUE(changes[0].delta);
        EXPECT_NEAR(*changes[0].delta, c.after - c.before, 1e-12);
    }

    // A text that is not a number stays as it was; the number beside it is read as a fraction.
    const auto mixed = _detect_changes(model_of(R"([{"op_num": 10, "uptime_pct": "high"}])"),
                                       model_of(R"([{"op_num": 10, "uptime_pct": 90}])"));
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].before, value("high"));
    EXPECT_EQ(mixed[0].after, value(0.9));
    EXPECT_EQ(mixed[0].summary, "Change uptime from high to 90.00%.");
    EXPECT_FALSE(mixed[0].delta);
}

} // namespace
