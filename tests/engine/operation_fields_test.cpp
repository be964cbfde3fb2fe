// Every field of an operation record through every reader: a number stored as an integer, as a
// decimal and as text must read alike, whether the record comes from a JSON tree, field by field
// or through the typed workbook reader.

#include "engine/operation_fields.h"
#include "engine/workbook_lines.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using boost::json::value;

// Looks a member up by its JSON key, so one table can drive the checks on twelve fields. op_num is
// widened to double to share the comparison, and the three keys ending in _pct map to members
// whose names lack that suffix.
double field_value(const zal::OperationInput& op, std::string_view key) {
    const std::pair<std::string_view, double> fields[] = {
        {"op_num", static_cast<double>(op.op_num)},
        {"equipment_available", op.equipment_available},
        {"operators_per_equipment", op.operators_per_equipment},
        {"pieces_per_cycle", op.pieces_per_cycle},
        {"cycle_time_sec", op.cycle_time_sec},
        {"availability_hours_per_day", op.availability_hours_per_day},
        {"shifts_per_day", op.shifts_per_day},
        {"setups_per_day", op.setups_per_day},
        {"minutes_per_setup", op.minutes_per_setup},
        {"uptime_pct", op.uptime},
        {"scrap_pct", op.scrap},
        {"rework_pct", op.rework},
    };
    for (const auto& [k, v] : fields) {
        if (k == key) {
            return v;
        }
    }
    // A key missing from the table fails the test here, and the NaN returned equals no expected
    // value, so the caller's comparison fails as well instead of passing on a made-up number.
    ADD_FAILURE() << "no numeric field " << key;
    return std::nan("");
}

// The stored forms of `literal`: an integer when it is a whole number that JSON writes as one,
// a decimal when it is a number at all, and always the text itself.
std::vector<value> stored_forms(const std::string& literal) {
    std::vector<value> forms;
    boost::system::error_code ec;
    // The overload with an error code reports bad JSON without throwing. "1,7", "10%", "abc" and
    // the empty text fail to parse and so are tested as text only.
    const value parsed = boost::json::parse(literal, ec);
    if (!ec && parsed.is_number()) {
        const double d = parsed.to_number<double>();
        // Whole decimals also get an integer form: "1.0" gives integer 1, decimal 1.0 and the text
        // "1.0", while "10.9" skips the integer. The bound keeps the cast inside the range of
        // int64_t.
        if (std::trunc(d) == d && std::fabs(d) < 1e15) {
            forms.emplace_back(static_cast<std::int64_t>(d));
        }
        forms.emplace_back(d);
    }
    forms.emplace_back(literal);
    return forms;
}

// The operation as each reader reads it from a record holding only `key: v`.
std::vector<std::pair<std::string, zal::OperationInput>> read_everywhere(const std::string& key,
                                                                         const value& v) {
    // Each result carries its reader's label for the failure message. A number gives three results
    // and a text four, since the overload for plain text applies to strings alone.
    std::vector<std::pair<std::string, zal::OperationInput>> out;
    const boost::json::object record{{key, v}};
    out.emplace_back("tree", zal::read_operation(record));

    // Both field-by-field calls start from a fresh default record, so nothing carries over between
    // them: cycle_time_sec "x" must come out as 10 from either.
    zal::OperationInput by_value;
    zal::assign_operation_field(by_value, key, v);
    out.emplace_back("field from a value", by_value);

    if (v.is_string()) {
        zal::OperationInput by_text;
        zal::assign_operation_field(by_text, key, std::string_view(v.get_string()));
        out.emplace_back("field from text", by_text);
    }

    // The typed reader takes the text of a whole workbook, so the record is wrapped in a single
    // model and serialized first. The value therefore also passes through JSON text on this route.
    const boost::json::object workbook{
        {"models", {{"M", {{"operations", boost::json::array{record}}}}}}};
    const auto lines = zal::read_workbook_lines(boost::json::serialize(workbook));
    // The sizes are checked before indexing. If the record was dropped, a failure is added and the
    // results of the other readers are still returned and compared.
    if (lines.models.size() == 1 && lines.models[0].operations.size() == 1) {
        out.emplace_back("typed workbook reader", lines.models[0].operations[0]);
    } else {
        ADD_FAILURE() << "the typed reader lost the record " << boost::json::serialize(record);
    }
    return out;
}

// Crosses each case with its stored forms and the readers. The row uptime_pct "95" gives integer
// 95, decimal 95.0 and text "95", read in three, three and four ways, so ten results must equal
// 0.95.
TEST(OperationFields, EveryFieldReadsIntegerDecimalAndTextAlike) {
    const struct {
        const char* key;
        const char* literal;
        double expected;
    } cases[] = {
        // Whole numbers truncated toward zero; what is not a number is 0.
        {"op_num", "10", 10},
        {"op_num", "10.9", 10},
        {"op_num", "-2.9", -2},
        {"op_num", "1,7", 1},
        {"op_num", "10%", 0},
        {"op_num", "", 0},
        // Plain numbers: kept as they are, negative included; "%" divides by 100.
        {"equipment_available", "2", 2},
        {"equipment_available", "0.5", 0.5},
        {"equipment_available", "-1", -1},
        {"equipment_available", "50%", 0.5},
        {"equipment_available", "1,5", 1.5},
        {"equipment_available", "1,000", 1.0},
        {"equipment_available", "1,000.5", 1.0},
        {"equipment_available", "", 1.0},
        {"equipment_available", "abc", 1.0},
        {"operators_per_equipment", "3", 3},
        {"operators_per_equipment", "1.5", 1.5},
        {"operators_per_equipment", "", 1.0},
        {"pieces_per_cycle", "4", 4},
        {"pieces_per_cycle", "0", 0},
        {"pieces_per_cycle", "", 1.0},
        {"cycle_time_sec", "30", 30},
        {"cycle_time_sec", "0", 0},
        {"cycle_time_sec", "12.5", 12.5},
        {"cycle_time_sec", "x", 10.0},
        {"availability_hours_per_day", "7.999", 7.999},
        {"availability_hours_per_day", "-2", -2},
        {"availability_hours_per_day", "", 8.0},
        {"shifts_per_day", "1.5", 1.5},
        {"shifts_per_day", "", 1.0},
        // Floored at 0.
        {"setups_per_day", "2", 2},
        {"setups_per_day", "0.25", 0.25},
        {"setups_per_day", "-1", 0},
        {"setups_per_day", "-0.5", 0},
        {"setups_per_day", "", 0},
        {"minutes_per_setup", "15", 15},
        {"minutes_per_setup", "-3", 0},
        {"minutes_per_setup", "", 0},
        // Fractions: above 1 is a percentage, then clamped to 0-1; 1 itself is 100 %.
        {"uptime_pct", "1", 1.0},
        {"uptime_pct", "1.0", 1.0},
        {"uptime_pct", "1.0000001", 0.010000001},
        {"uptime_pct", "0.9999999", 0.9999999},
        {"uptime_pct", "0.95", 0.95},
        {"uptime_pct", "95", 0.95},
        {"uptime_pct", "100", 1.0},
        {"uptime_pct", "100.5", 1.0},
        {"uptime_pct", "150", 1.0},
        {"uptime_pct", "1.5", 0.015},
        {"uptime_pct", "0", 0.0},
        {"uptime_pct", "-3", 0.0},
        {"uptime_pct", "-0.5", 0.0},
        {"uptime_pct", "95%", 0.95},
        {"uptime_pct", "150%", 1.0},
        {"uptime_pct", "0,5", 0.5},
        {"uptime_pct", "", 1.0},
        {"uptime_pct", "abc", 1.0},
        {"scrap_pct", "1", 1.0},
        {"scrap_pct", "0.02", 0.02},
        {"scrap_pct", "2", 0.02},
        {"scrap_pct", "100.5", 1.0},
        {"scrap_pct", "-0.1", 0.0},
        {"scrap_pct", "", 0.0},
        {"rework_pct", "1", 1.0},
        {"rework_pct", "1.0000001", 0.010000001},
        {"rework_pct", "0.05", 0.05},
        {"rework_pct", "5", 0.05},
        {"rework_pct", "100.5", 1.0},
        {"rework_pct", "-1", 0.0},
        {"rework_pct", "", 0.0},
    };
    for (const auto& c : cases) {
        for (const value& v : stored_forms(c.literal)) {
            for (const auto& [reader, op] : read_everywhere(c.key, v)) {
                // Equality within a few units in the last place is needed because fractions are
                // computed: dividing 1.0000001 by 100 need not give the same bits as the literal
                // 0.010000001.
                EXPECT_DOUBLE_EQ(field_value(op, c.key), c.expected)
                    << c.key << " = " << boost::json::serialize(v) << " through the " << reader;
            }
        }
    }
}

// Text is trimmed at both ends, including the no-break space C2 A0, numbers turn into their text,
// and null and booleans give an empty name. The C2 A0 literal is split from "Cut" because a hex
// escape takes as many hex digits as follow it, and C is one.
TEST(OperationFields, NameIsTheTrimmedTextOfAnyValue) {
    const struct {
        value stored;
        const char* expected;
    } cases[] = {
        {value("  Weld\t"), "Weld"},
        {value("\xC2\xA0"
               "Cut"),
         "Cut"},
        {value(10), "10"},
        {value(2.5), "2.5"},
        {value(nullptr), ""},
        {value(true), ""},
    };
    for (const auto& c : cases) {
        for (const auto& [reader, op] : read_everywhere("op_name", c.stored)) {
            EXPECT_EQ(op.op_name, c.expected)
                << boost::json::serialize(c.stored) << " through the " << reader;
        }
    }
}

TEST(OperationFields, AbsentFieldsAndUnknownKeysLeaveTheDefaults) {
    // The number 5 under an unknown key goes through three readers. It must neither raise an error
    // nor touch a field, so all thirteen members are compared with their defaults.
    for (const auto& [reader, op] : read_everywhere("not_a_field", value(5))) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(op.op_num, 0);
        EXPECT_EQ(op.op_name, "");
        EXPECT_EQ(op.equipment_available, 1.0);
        EXPECT_EQ(op.operators_per_equipment, 1.0);
        EXPECT_EQ(op.pieces_per_cycle, 1.0);
        EXPECT_EQ(op.cycle_time_sec, 10.0);
        EXPECT_EQ(op.availability_hours_per_day, 8.0);
        EXPECT_EQ(op.shifts_per_day, 1.0);
        EXPECT_EQ(op.setups_per_day, 0.0);
        EXPECT_EQ(op.minutes_per_setup, 0.0);
        EXPECT_EQ(op.uptime, 1.0);
        EXPECT_EQ(op.scrap, 0.0);
        EXPECT_EQ(op.rework, 0.0);
    }
    // A held record read again takes every default back, not what the last record had.
    zal::OperationInput held = zal::read_operation(boost::json::parse(
        R"({"op_num": 7, "op_name": "Cut", "equipment_available": 3, "cycle_time_sec": 4,
            "uptime_pct": 0.5, "setups_per_day": 2, "rework_pct": 0.1})"));
    // The seven fields set above differ from their defaults, so a reader that overwrote only the
    // keys present in the new record would leave 7, "Cut" or 0.5 behind and fail below.
    zal::read_operation_into(boost::json::parse("{}"), held);
    EXPECT_EQ(held.op_num, 0);
    EXPECT_EQ(held.op_name, "");
    EXPECT_EQ(held.equipment_available, 1.0);
    EXPECT_EQ(held.cycle_time_sec, 10.0);
    EXPECT_EQ(held.uptime, 1.0);
    EXPECT_EQ(held.setups_per_day, 0.0);
    EXPECT_EQ(held.rework, 0.0);
    // A record that is not an object is refused with an exception, whereas an empty object is a
    // valid record made of defaults.
    EXPECT_THROW(zal::read_operation(value(3)), std::invalid_argument);
}

} // namespace
