#include "reports/csv.h"
#include "reports/text_format.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using zal::reports::CsvRecord;
using zal::reports::parse_csv;

TEST(Csv, WriterQuotesOnlyWhatNeedsIt) {
    std::string out;
    zal::reports::append_csv_record(out, {"plain", "a,b", "say \"hi\"", "two\nlines", "", "é"});
    EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",,é\r\n");
    out.clear();
    zal::reports::append_csv_record(out, {""});
    EXPECT_EQ(out, "\"\"\r\n");
}

TEST(Csv, ReaderDialect) {
    const struct {
        const char* text;
        bool keepEmpty;
        std::vector<CsvRecord> records;
    } cases[] = {
        {"a,b\r\nc,d\r\n", false, {{"a", "b"}, {"c", "d"}}},
        {"\xEF\xBB\xBF"
         "a,b\nc\rd",
         false,
         {{"a", "b"}, {"c"}, {"d"}}},
        {"a\r\n\r\n\nb\r\n", false, {{"a"}, {"b"}}},
        {"a\r\n\r\nb\r\n", true, {{"a"}, {}, {"b"}}},
        {"\"x,\"\"y\"\"\r\nz\",2\r\n", false, {{"x,\"y\"\r\nz", "2"}}},
        {"a,,\r\n", false, {{"a", "", ""}}},
        {"\"\"\r\n", false, {{""}}},
        {"\"ab\"c,d", false, {{"abc", "d"}}},
        {"\"open", false, {{"open"}}},
        {"x\"y,z", false, {{"x\"y", "z"}}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_csv(c.text, c.keepEmpty), c.records) << c.text;
    }
    EXPECT_THROW(parse_csv("caf\xE9,1\r\n", false), zal::reports::CsvError);
    EXPECT_THROW(parse_csv("\xC0\xAF", false), zal::reports::CsvError);
}

TEST(Csv, FormulasAreWrittenBehindAnApostropheAndEveryTextReadsBack) {
    // Each text, the field a spreadsheet sees, and the same text again after reading.
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"-2+3", "'-2+3"},
        {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
        {"-5.00 s", "'-5.00 s"},
        {"-", "-"},
        {"-4", "-4"},
        {"-1,234.50", "\"-1,234.50\""},
        {"-.5", "-.5"},
        {"-2.5e-07", "-2.5e-07"},
        {"-1e", "'-1e"},
        {"Op 20 - =HYPERLINK(1)", "Op 20 - =HYPERLINK(1)"},
        {"'plain", "'plain"},
        {"'", "'"},
        {"'=1", "''=1"},
        {"''", "'''"},
        {"''x", "'''x"},
        {"'-4", "'-4"},
        {"'-x", "''-x"},
        {"=", "'="},
        {"", ""},
        {"plain", "plain"},
        {"85.00%", "85.00%"},
    };
    for (const auto& c : cases) {
        std::string out;
        zal::reports::append_csv_record(out, {c.text, "end"});
        EXPECT_EQ(out, std::string(c.field) + ",end\r\n") << c.text;
        const auto back = parse_csv(out, false);
        ASSERT_EQ(back.size(), 1u) << c.text;
        EXPECT_EQ(back[0], (CsvRecord{c.text, "end"})) << c.text;
        EXPECT_EQ(zal::reports::unguard_csv_cell(zal::reports::guard_csv_cell(c.text)), c.text);
    }
}

// A locale whose decimal point is a comma, built into a private folder when the machine has
// the locale sources; nullopt otherwise.
std::optional<std::string> comma_locale(const zal::test::TempDir& dir) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        return "de_DE.UTF-8";
    }
    const std::string out = dir.file("de_DE.UTF-8");
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + out + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(out)) {
        return std::nullopt;
    }
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        return std::nullopt;
    }
    return "de_DE.UTF-8";
}

TEST(TextFormat, NumbersIgnoreTheProcessLocale) {
    // A Qt program runs in the user's locale; report texts must not follow it.
    zal::test::TempDir dir;
    const auto name = comma_locale(dir);
    if (!name) {
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    EXPECT_EQ(zal::reports::format_fixed(1234.5, 2), "1234.50");
    EXPECT_EQ(zal::reports::format_grouped(1234567.891, 2), "1,234,567.89");
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
}

TEST(TextFormat, FixedAndGroupedNumbers) {
    const struct {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {12345.6, 0, "12,346"},
        {999.95, 1, "1,000.0"},
        {-1234.5, 2, "-1,234.50"},
        {100.0, 1, "100.0"},
        {0.125, 2, "0.12"},
        {12.5, 0, "12"},
        {1e21, 0, "1,000,000,000,000,000,000,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zal::reports::format_grouped(c.v, c.decimals), c.text) << c.v;
    }
}

} // namespace
