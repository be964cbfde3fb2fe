/*
 * Runs the commands that compute, list, copy, rename and delete models, each as its own process on
 * a workbook file. The tests check what is printed and the exit status, then read the file back to
 * see what was saved. Bad arguments, a read-only file and unusable content must all end with
 * status 2, and the tests that compare the file afterwards expect it unchanged. Commands within
 * one test act on the same file, so later steps see the result of earlier ones.
 */
#include "cli/cli_fixture.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using zal::test::read_text;
using zal::test::write_text;

const char* const WORKBOOK_JSON = R"({"models": {
  "Line B": {"operations": [
    {"op_num": 10, "op_name": "Cut", "equipment_available": 2, "cycle_time_sec": 30,
     "setups_per_day": 1, "minutes_per_setup": 30, "uptime_pct": 0.9, "scrap_pct": 0.02},
    {"op_num": 20, "op_name": "Weld", "operators_per_equipment": 2, "cycle_time_sec": "20",
     "uptime_pct": "95%", "rework_pct": 0.05},
    {"op_num": 30, "op_name": "Pack", "pieces_per_cycle": 2, "cycle_time_sec": 8,
     "availability_hours_per_day": "10", "shifts_per_day": 2, "setups_per_day": 2,
     "minutes_per_setup": 15, "uptime_pct": 80, "scrap_pct": 0.01}]},
  "A": {"line_name": "A", "operations": [], "note": "kept"}
}, "other": true})";

class Cli : public zal::test::CliTest {
protected:
    Cli() : CliTest(WORKBOOK_JSON) {}
};

TEST_F(Cli, ComputeOneModelAndAll) {
    auto r = cli({"compute", book_, "--model", "Line B", "--days", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = boost::json::parse(r.out);
    // as_double throws on an integer, so the figure must be printed as a double. It is five days
    // at 1286.604, and the hourly figure is that over 5 x 8 = 40 hours.
    EXPECT_NEAR(v.at("line_throughput_horizon").as_double(), 6433.02, 1e-9);
    EXPECT_NEAR(v.at("line_throughput_phour").as_double(), 160.8255, 1e-9);
    EXPECT_EQ(v.at("bottleneck"), boost::json::parse(R"([20, "Weld"])"));
    EXPECT_EQ(v.at("op_rows").as_array().size(), 3u);
    // Matches only at the start of the output, which fixes the order of the first keys, the indent
    // and the trailing .0 on whole doubles.
    EXPECT_EQ(r.out.rfind("{\n  \"hours_per_day\": 8.0,\n  \"days\": 5.0,", 0), 0u);

    // Without --model the result is an object keyed by model name. It follows the order of the
    // workbook, with Line B first, unlike the sorted list that models prints.
    r = cli({"compute", book_});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto all = boost::json::parse(r.out).as_object();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.begin()->key(), "Line B");
    // A model without operations still gets a result, only with no bottleneck.
    EXPECT_TRUE(all.at("A").at("bottleneck").is_null());
}

TEST_F(Cli, ModelsAreSorted) {
    const auto r = cli({"models", book_});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A\nLine B\n");
}

TEST_F(Cli, CopyRenameDelete) {
    // The spaces around both names are dropped: A is found and the copy is stored as A2. Its
    // line_name follows the new name, while fields the program does not compute with, such as
    // note, must survive.
    ASSERT_EQ(cli({"copy", book_, " A ", " A2 "}).status, 0);
    auto wb = boost::json::parse(read_text(book_));
    EXPECT_EQ(wb.at("models").at("A2").at("line_name"), "A2");
    EXPECT_EQ(wb.at("models").at("A2").at("note"), "kept");
    EXPECT_EQ(wb.at("other"), true);

    ASSERT_EQ(cli({"rename", book_, "A", "Z"}).status, 0);
    ASSERT_EQ(cli({"delete", book_, "Line B"}).status, 0);
    wb = boost::json::parse(read_text(book_));
    std::vector<std::string> order;
    // Boost.JSON keeps keys in the order they were parsed, so this loop sees the order in the
    // file, which comparing objects would ignore.
    for (const auto& kv : wb.at("models").as_object()) {
        order.emplace_back(kv.key());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A2", "Z"}));
}

TEST_F(Cli, AReadOnlyWorkbookIsNeverReplaced) {
    const std::string before = read_text(book_);
    // Sets exactly these bits, which takes away every write permission. On POSIX a file can still
    // be replaced by renaming another over it if the folder is writable, so the command has to
    // refuse by itself.
    std::filesystem::permissions(book_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    const std::vector<std::string> commands[] = {
        {"copy", book_, "A", "A2"}, {"rename", book_, "A", "Z"}, {"delete", book_, "A"}};
    for (const auto& args : commands) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err,
                  "zalvenn-cli: The file '" + book_ + "' is read-only; it was left unchanged.\n");
    }
    EXPECT_EQ(read_text(book_), before);
    // Reading needs no write permission, so listing still works.
    EXPECT_EQ(cli({"models", book_}).status, 0);
}

TEST_F(Cli, BadInputExitsTwoWithoutWriting) {
    const std::string before = read_text(book_);
    // Covers names that are missing or already taken, options that cannot be parsed, an unknown
    // command and no command at all. The byte FF never occurs in UTF-8, and C3 alone is a lead
    // byte without its continuation.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"copy", book_, "nope", "X"}, "The model 'nope' does not exist in the database."},
        {{"copy", book_, "A", "Line B"}, "A model with that name already exists."},
        {{"rename", book_, "A", "Line B"}, "Ya existe un modelo con ese nombre"},
        {{"rename", book_, "nope", "X"}, "Model 'nope' not found"},
        {{"delete", book_, "nope"}, "That model does not exist in the database."},
        {{"compute", book_, "--model", "nope"}, "Model 'nope' not found"},
        {{"compute", book_, "--days", "abc"}, "usage:"},
        {{"compute", book_, "--color", "red"}, "usage:"},
        {{"frobnicate"}, "usage:"},
        {{}, "usage:"},
        {{"models", dir_.file("missing.zal")}, "does not exist"},
        // A name that is not UTF-8 would leave a file that no JSON reader accepts.
        {{"copy", book_, "A", "A\xFF"}, "not UTF-8"},
        {{"rename", book_, "A", "\xC3"}, "not UTF-8"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_text(book_), before);

    // Text that cannot be parsed must be left as it is, not replaced by an empty workbook, even by
    // a command that writes.
    const std::string garbage = "{ not a workbook";
    write_text(book_, garbage);
    EXPECT_EQ(cli({"delete", book_, "A"}).status, 2);
    EXPECT_EQ(cli({"compute", book_}).status, 2);
    EXPECT_EQ(read_text(book_), garbage);
    // The earlier attempt to list a missing workbook must not have created it.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing.zal")));
}

TEST_F(Cli, UnusableContentGivesAClearError) {
    // The 5000 nested brackets are balanced, so only their depth is wrong. The last entry is an
    // ordinary literal because a raw one would keep the backslash escape as plain text.
    const struct {
        std::string content;
        const char* error;
    } cases[] = {
        {R"({"models": {"M": [1]}})", "Model 'M': a model record is not an object"},
        {R"({"models": {"M": {"operations": [1]}}})", "an operation record is not an object"},
        {R"({"models": {"M": {"operations": "x"}}})", "operations are not a list"},
        // A good model before a bad one: nothing of the good one is printed.
        {R"({"models": {"A": {"operations": [{}]}, "M": {"operations": [1]}}})",
         "Model 'M': an operation record is not an object"},
        {std::string(5000, '[') + std::string(5000, ']'), "too deep"},
        {"{\"models\": {\"\xFF\": {}}}", "is not valid JSON"},
    };
    for (const auto& c : cases) {
        write_text(book_, c.content);
        const auto r = cli({"compute", book_});
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // Results may be printed only once every model has been computed, or model A would show up
        // here ahead of the error about M.
        EXPECT_EQ(r.out, "") << c.error;
    }
}

} // namespace
