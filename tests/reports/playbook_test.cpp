/*
 * Follows a JSON model through the playbook report: operations become lines of at most one
 * operator, the quantities decide how many operator letters exist, and lines plus chosen letters
 * become assignments, shares and printed rows. Most tests run a table of cases in a loop and
 * stream the input into the message, so that a failure names its case. The assignment tests mostly
 * build their lines by hand and rely on the letter sets for who may be chosen. Model lookup, key
 * figures and header texts are checked on their own.
 */
#include "reports/playbook/playbook_assignments.h"
#include "reports/playbook/playbook_lines.h"

#include "support/model_json.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace {

using boost::json::parse;
using boost::json::value;
using namespace zal::playbook;
using zal::test::model_of;

// "ABC" -> {"A", "B", "C"}; "A..Z" spelled out is easier to read than 26 strings.
std::vector<std::string> singles(std::string_view letters) {
    std::vector<std::string> out;
    for (char c : letters) {
        // Calls the string constructor taking a count and a character, so every letter becomes a
        // one-character string. An empty view gives an empty vector, which the cases without
        // operators compare against.
        out.emplace_back(1, c);
    }
    return out;
}

// Reduces lines to their quantities in order, so one vector comparison checks the split and the
// sequence together. The comparison is exact, which works because the expected values are binary
// fractions such as 0.5 and 0.25.
std::vector<double> quantities(const std::vector<PlaybookLine>& lines) {
    std::vector<double> q;
    q.reserve(lines.size());
    for (const auto& l : lines) {
        q.push_back(l.qty);
    }
    return q;
}

// Builds a line without going through JSON. The first field stays blank, and `op` is the operator
// choice as the user sees it, for example "Operator D"; left out, no operator is chosen.
PlaybookLine line(std::string name, double qty, std::string op = {}) {
    return {"", std::move(name), qty, std::move(op)};
}

// The reader takes the first number in a text and ignores the unit after it. A comma joins digits
// only when three follow: "1,23" stops at 1, and "1,2345" reads 1,234 and drops the 5. A number
// has to begin with a digit, so ".5" gives 5. Booleans count as numbers, while null and text
// without digits give the fallback.
TEST(PlaybookData, NumberReader) {
    const struct {
        value v;
        std::optional<double> expected;
    } cases[] = {
        {"366 pcs", 366.0},
        {"1,234.5 pcs/hr", 1234.5},
        {"-2", -2.0},
        {"1,23", 1.0},
        {".5", 5.0},
        {"pcs", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
        {true, 1.0},
        {2.5, 2.5},
        {"+4 ops", 4.0},
        {"1,2345", 1234.0},
        {"1,234,567", 1234567.0},
        {"  45 s ", 45.0},
        {"-", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_safe_float(c.v, std::nullopt), c.expected) << boost::json::serialize(c.v);
    }
    // The second argument is what unreadable input returns, so callers can tell "no number"
    // (nullopt) from a default such as 7.
    EXPECT_EQ(_safe_float(value("pcs"), 7.0), 7.0);
}

// A quantity is split into ones and a remainder: 2.5 gives 1, 1, 0.5. Tiny deviations are
// absorbed, so 0.9999999999 is one full line and 2.0000001 leaves no third line. The required
// operators win over the equipment count, and operators per equipment do not multiply the lines. A
// numeric 0 counts as absent and the next key is tried, but the text "0" is an answer and gives no
// lines.
TEST(PlaybookData, LinesOfAModel) {
    const struct {
        const char* op;
        std::vector<double> lines;
    } cases[] = {
        {R"({"equipment_available": 2.5})", {1, 1, 0.5}},
        {R"({"equipment_available": 0.9999999999})", {1}},
        {R"({"equipment_available": 2.0000001})", {1, 1}},
        {R"({"equipment_available": "2.00", "operators_per_equipment": 2})", {1, 1}},
        {R"({"operators_required": 1.5, "equipment_available": 4})", {1, 0.5}},
        {R"({"equipment_available": 0})", {}},
        {R"({"operators_required": 0, "Operator Quantity": 3})", {1, 1, 1}},
        {R"({"operators_required": "0", "equipment_available": 3})", {}},
        {R"({"equipment_available": -2})", {}},
        {R"({"Equipment Available": "1 machine"})", {1}},
    };
    for (const auto& c : cases) {
        // Each case holds one operation only; the wrapper puts it in the "operations" array where
        // the reader looks for it.
        const auto model = parse(std::string(R"({"operations": [)") + c.op + "]}");
        EXPECT_EQ(quantities(_build_lines_from_model(model)), c.lines) << c.op;
    }

    // The number is kept as text in the form it was stored: the integer 10 gives "10", the double
    // 10.0 gives "10.0". A zero op_num falls through to the next key, here "A1". An operation
    // without number or name still yields its line, whereas the bare 7 is not an object and yields
    // none, hence four lines.
    const auto lines = _build_lines_from_model(model_of(R"([
        {"op_num": 10, "op_name": "Cut", "equipment_available": 1},
        {"num": 10.0, "operation": "Weld", "equipment_available": 1},
        {"op_num": 0, "Operation Number": "A1", "Operation": "Pack", "equipment_available": 1},
        {"op_name": "", "equipment_available": 1}, 7])"));
    // Fatal on purpose: with fewer lines the indexing below would read past the end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].op_num, "10");
    EXPECT_EQ(lines[1].op_num, "10.0");
    EXPECT_EQ(lines[1].op_name, "Weld");
    EXPECT_EQ(lines[2].op_num, "A1");
    EXPECT_EQ(lines[2].op_name, "Pack");
    EXPECT_EQ(lines[3].op_num, "");
    EXPECT_EQ(lines[3].op_name, "");

    // Operations under other keys than the workbook's.
    EXPECT_EQ(_build_lines_from_model(parse(R"({"rows": [{"equipment_available": 1}]})")).size(),
              1u);
    EXPECT_EQ(
        _build_lines_from_model(parse(R"({"data": {"operations": [{"equipment_available": 2}]}})"))
            .size(),
        2u);
    // A root that is an array has no keys to search, so the result is empty rather than an error.
    EXPECT_TRUE(_build_lines_from_model(parse("[1]")).empty());
}

// The headcount is the plain sum, 2 + 0.5 + 0.5 + 1.25 = 4.25, and the number of operators is that
// sum rounded up, 5. Full lines use up the first letters, here three (A to C); the remaining D and
// E are fractional and are the only ones offered as choices.
TEST(PlaybookData, LettersAndHeadcount) {
    const auto example = _build_lines_from_model(model_of(R"([
        {"equipment_available": 2}, {"equipment_available": 0.5},
        {"equipment_available": 0.5}, {"equipment_available": 1.25}])"));
    // The 1.25 is split after the two halves, so a full line can follow fractional ones; code
    // using the lines must not expect the full ones first.
    EXPECT_EQ(quantities(example), (std::vector<double>{1, 1, 0.5, 0.5, 1, 0.25}));
    auto sets = _operator_letter_sets(example);
    EXPECT_DOUBLE_EQ(sets.headcount, 4.25);
    EXPECT_EQ(sets.total_operators, 5);
    EXPECT_EQ(sets.letters, singles("ABCDE"));
    EXPECT_EQ(sets.full_letters, singles("ABC"));
    EXPECT_EQ(sets.fractional_letters, singles("DE"));
    EXPECT_EQ(operator_choices(sets), (std::vector<std::string>{"Operator D", "Operator E"}));

    // Two tolerances meet here. A total of 3.0000001 still rounds to 3 operators while 3.01 needs
    // a fourth, but a single line of 1.0000001 no longer counts as full, so its letter C is
    // fractional. A line of 3.0000001 is not a full line either. Two halves share one fractional
    // letter, and zero or negative quantities add nobody.
    const struct {
        std::vector<PlaybookLine> lines;
        long long total;
        const char* letters;
        const char* full;
    } cases[] = {
        {{line("a", 1.0), line("b", 1.0), line("c", 1.0000001)}, 3, "ABC", "AB"},
        {{line("a", 3.0000001)}, 3, "ABC", ""},
        {{line("a", 3.01)}, 4, "ABCD", ""},
        {{line("a", 0.5), line("b", 0.5)}, 1, "A", ""},
        {{line("a", 0.0), line("b", -1.0)}, 0, "", ""},
        {{}, 0, "", ""},
    };
    for (const auto& c : cases) {
        sets = _operator_letter_sets(c.lines);
        EXPECT_EQ(sets.total_operators, c.total) << c.letters;
        EXPECT_EQ(sets.letters, singles(c.letters));
        EXPECT_EQ(sets.full_letters, singles(c.full)) << c.letters;
    }
    // A negative count gives no letters instead of wrapping round to a huge unsigned size.
    EXPECT_TRUE(_operator_letters_n(-3).empty());
}

// Letters count in base 26 without a zero digit. One letter covers indices 0 to 25, two cover the
// next 676, so ZZ is 26 + 676 - 1 = 701 and AAA is 702. EQXD is ((5 * 26 + 17) * 26 + 24) * 26 + 4
// - 1 = 99999, the last index a playbook of 100,000 lines can reach.
TEST(PlaybookData, LettersGoOnPastZAsSpreadsheetColumns) {
    const struct {
        std::size_t index;
        const char* letter;
    } cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {27, "AB"},     {51, "AZ"},
                 {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {18277, "ZZZ"}, {99999, "EQXD"}};
    // Both directions are checked on the same pairs, so the two functions have to stay exact
    // inverses.
    for (const auto& c : cases) {
        EXPECT_EQ(operator_letter(c.index), c.letter) << c.index;
        EXPECT_EQ(operator_letter_index(c.letter), c.index) << c.letter;
    }
    // The inverse accepts bare capitals only: an empty text, lower case, digits, the full choice
    // text and an eight-letter run are refused.
    for (const char* bad : {"", "a", "A1", "Operator A", "AAAAAAAA"}) {
        EXPECT_FALSE(operator_letter_index(bad)) << bad;
    }

    // 30 full lines and a half: 31 operators, the last two full ones AC and AD, and the half
    // offered AE alone.
    std::vector<PlaybookLine> lines(30, line("job", 1.0));
    lines.push_back(line("half", 0.5));
    const auto sets = _operator_letter_sets(lines);
    EXPECT_EQ(sets.total_operators, 31);
    ASSERT_EQ(sets.full_letters.size(), 30u);
    EXPECT_EQ(sets.full_letters[25], "Z");
    EXPECT_EQ(sets.full_letters[26], "AA");
    EXPECT_EQ(sets.full_letters[29], "AD");
    EXPECT_EQ(operator_choices(sets), std::vector<std::string>{"Operator AE"});
    EXPECT_TRUE(sets.offers("Operator AE"));
    // An offer has to match exactly. AD belongs to a full line, AF lies past the last letter, and
    // case, the prefix and the single inner blank all count.
    for (const char* choice : {"Operator AD", "Operator AF", "Operator ae", "AE", "Operator  AE"}) {
        EXPECT_FALSE(sets.offers(choice)) << choice;
    }

    // A quantity typed into a file cannot ask for more letters than a playbook holds lines.
    EXPECT_EQ(_operator_letter_sets({line("typo", 1e15)}).letters.size(), 100000u);
}

TEST(PlaybookData, APlaybookHoldsAtMostOneHundredThousandLines) {
    // 1,000 operations of 1e9 equipment: refused before a single line is built.
    boost::json::array ops;
    for (int i = 0; i < 1000; ++i) {
        ops.push_back(boost::json::object{{"op_name", "Op"}, {"equipment_available", 1e9}});
    }
    try {
        // 1000 * 1e9 = 1e12 lines. The total has to be checked before the lines are allocated,
        // otherwise memory would run out first.
        _build_lines_from_model(boost::json::object{{"operations", ops}});
        // Reached only when nothing was thrown; without it the test would pass in silence.
        ADD_FAILURE() << "built a playbook of 1e12 lines";
    } catch (const PlaybookTooLarge& e) {
        // The full sentence is compared, including the commas that group the digits, because the
        // exception carries the finished Spanish text.
        EXPECT_STREQ(e.what(), "El modelo necesita 1,000,000,000,000 líneas de operador; un "
                               "playbook admite como máximo 100,000.");
    }
    // The bound counts every line, the fractional ones included: 99,999 + 1 is still fine.
    EXPECT_EQ(_build_lines_from_model(model_of(R"([{"equipment_available": 99999.5}])")).size(),
              100000u);
    // 99,999 full lines plus the half make 100,000; the second operation is the one line too many.
    EXPECT_THROW(_build_lines_from_model(
                     model_of(R"([{"equipment_available": 99999.5}, {"equipment_available": 1}])")),
                 PlaybookTooLarge);
}

// Three layouts are tried in order: a "models" object, then a "models_list" array, then the root's
// own members that are objects, which leaves out a text such as "note". Models come in file order,
// so Line B stays before Line A. List entries without a usable name, or that are not objects, are
// skipped, and a numeric 0 as name gives way to the title.
TEST(PlaybookData, ModelsOfAWorkbook) {
    const struct {
        const char* content;
        std::vector<std::string> names;
    } cases[] = {
        {R"({"models": {"Line B": {}, "Line A": {}}, "models_list": [{"name": "X"}]})",
         {"Line B", "Line A"}},
        {R"({"models_list": [{"name": "X", "v": 1}, {"title": "Y"}, {"name": ""},
             {"model_name": 0, "title": "Z"}, {"name": "X", "v": 2}, 5]})",
         {"X", "Y", "Z"}},
        {R"({"Line 1": {"operations": []}, "note": "text", "Line 2": {}})", {"Line 1", "Line 2"}},
        {R"([{"name": "X"}])", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        const auto models = _extract_models(parse(c.content));
        names.reserve(models.size());
        for (const auto& m : models) {
            names.push_back(m.name);
        }
        EXPECT_EQ(names, c.names) << c.content;
    }
    const auto replaced = _extract_models(
        parse(R"({"models_list": [{"name": "X", "v": 1}, {"name": "Y"}, {"name": "X", "v": 2}]})"));
    EXPECT_EQ(replaced[0].model.at("v"), 2); // replaced where the first one stood
    // Sorted by character code and not by alphabet: capitals come first, so "B" stands before "a".
    EXPECT_EQ(
        sorted_model_names(_extract_models(parse(R"({"models": {"b": {}, "B": {}, "a": {}}})"))),
        (std::vector<std::string>{"B", "a", "b"}));
}

// Stored figures are used first, at the top level and then in nested objects; only what is missing
// is computed from the operations. An unreadable "n/a" counts as missing, so the search goes on to
// the nested 50.
TEST(PlaybookData, ModelKpis) {
    auto k = _compute_model_kpis(parse(R"({"throughput_hr": "120 pcs", "productivity": 4,
                                           "operations": [{"cycle_time_sec": 1}]})"));
    EXPECT_EQ(k.throughput_per_hour, 120.0);
    EXPECT_EQ(k.productivity, 4.0);

    k = _compute_model_kpis(parse(R"({"Throughput": "n/a", "metrics": {"throughput": 50},
                                      "kpis": {"pcs_hr_per_op": 5}, "results": {"productivity": 9}})"));
    EXPECT_EQ(k.throughput_per_hour, 50.0);
    EXPECT_EQ(k.productivity, 5.0);

    // A workbook model: the line's pieces per scheduled hour, and that per operator required.
    const auto model = model_of(R"([
        {"op_num": 10, "equipment_available": 2, "operators_per_equipment": 2, "cycle_time_sec": 36},
        {"op_num": 20, "equipment_available": 1, "cycle_time_sec": 45}])");
    // The slowest operation sets the pace: 2 * 3600 / 36 = 200 pieces an hour against 3600 / 45 =
    // 80. Operators are 2 * 2 + 1 = 5, since one per equipment is assumed where none is given, so
    // productivity is 16.
    k = _compute_model_kpis(model);
    // Both optionals are dereferenced below, which is undefined when they are empty.
    ASSERT_TRUE(k.throughput_per_hour && k.productivity);
    EXPECT_DOUBLE_EQ(*k.throughput_per_hour, 80.0);
    EXPECT_DOUBLE_EQ(*k.productivity, 80.0 / 5.0);

    // A stored throughput is kept while the productivity is computed.
    k = _compute_model_kpis(parse(R"({"throughput": 70, "operations": [
        {"equipment_available": 1, "cycle_time_sec": 36}]})"));
    EXPECT_EQ(k.throughput_per_hour, 70.0);
    EXPECT_EQ(k.productivity, 100.0); // the computed line's 100 pieces an hour, one operator

    // Without operators the estimate from cycle times replaces everything.
    k = _compute_model_kpis(parse(R"({"throughput": 70, "ops": [
        {"equipment_available": 2, "cycle_time_sec": 36}, {"CT": "45 s"}, {"ct": 0}]})"));
    // The longest cycle, 45 s read from text, gives 3600 / 45 = 80, and the stored 70 is dropped.
    // The zero cycle time has to be left out, as it allows no division.
    EXPECT_EQ(k.throughput_per_hour, 80.0);
    EXPECT_EQ(k.productivity, 40.0);

    // Nothing to compute from leaves both figures empty, not zero; turning that into a printed 0
    // is left to the header lines.
    k = _compute_model_kpis(parse(R"({"operations": []})"));
    EXPECT_FALSE(k.throughput_per_hour);
    EXPECT_FALSE(k.productivity);
    k = _compute_model_kpis(parse(R"({"operations": [5]})")); // unreadable for the computation
    EXPECT_FALSE(k.throughput_per_hour);
}

// Text is trimmed, and when it is longer than the limit it is cut to the limit less three, trimmed
// again and given "...". With 36, the cut falls after 33 characters, just behind "trim ", so the
// result has 35.
TEST(PlaybookPdfData, ActivityCellText) {
    const std::string forty = "Assemble the left rear door trim panels!"; // 40 characters
    ASSERT_EQ(forty.size(), 40u);
    EXPECT_EQ(_activity_cell_text(forty, 36), "Assemble the left rear door trim...");
    EXPECT_EQ(_activity_cell_text("Assemble the left rear door trim panel", 36),
              "Assemble the left rear door trim...");
    const std::string blank_at_cut = "Assemble the left rear door tri  m panels";
    // Both blanks before the cut go, so the dots always touch the last word.
    EXPECT_EQ(_activity_cell_text(blank_at_cut, 36), "Assemble the left rear door tri...");
    EXPECT_EQ(_activity_cell_text("  exactly thirty-six characters long!  ", 36),
              "exactly thirty-six characters long!");
    // A limit this small leaves the cell blank even though the word has just four characters.
    EXPECT_EQ(_activity_cell_text("Weld", 4), "");
    EXPECT_EQ(_activity_cell_text("   ", 36), "");
    // Lengths are characters, not UTF-8 bytes: seven remain, and the two-byte ß is kept whole.
    EXPECT_EQ(_activity_cell_text("Schweißen und Prüfen", 10), "Schweiß...");
    EXPECT_EQ(activity_max_chars(150.48, PLAYBOOK_PDF_BODY_FONT_SIZE), 36);
    // In proportion to the line above, a width of 20 would hold about 5 characters; the result of
    // 18 shows a lower bound for narrow columns.
    EXPECT_EQ(activity_max_chars(20.0, PLAYBOOK_PDF_BODY_FONT_SIZE), 18);
}

TEST(PlaybookPdfData, AssignmentsAndTableRows) {
    auto lines =
        _build_lines_from_model(model_of(R"([{"op_name": "Weld", "equipment_available": 3}])"));
    // A row holds the operator, three pairs of activity and percentage, and the total. Full lines
    // need no choice and take their letters in line order.
    auto rows = playbook_table_rows(build_assignments(lines), 36);
    EXPECT_EQ(rows,
              (std::vector<PlaybookTableRow>{{"OP A", "Weld", "100%", "", "", "", "", "100%"},
                                             {"OP B", "Weld", "100%", "", "", "", "", "100%"},
                                             {"OP C", "Weld", "100%", "", "", "", "", "100%"}}));

    // Three full lines, then two halves sharing Operator D, one left at "Select...", one for a
    // letter that is not offered, and a line without a name that still takes its letter.
    lines = {line("Cut", 1.0),
             line("", 1.0),
             line("Drill", 1.0),
             line("Paint", 0.5, "Operator D"),
             line("Pack", 0.5, " Operator D "),
             line("Test", 0.5, "Select..."),
             line("Ship", 0.125, "Operator E"),
             line("Ghost", 0.25, "Operator A"),
             line("Zero", 0.0, "Operator D")};
    // The quantities add up to 4.875, so there are five operators, with D and E on offer. A choice
    // is trimmed before it is compared, and the zero line adds nothing to D.
    const auto ops = build_assignments(lines);
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[1].key, "OP B");
    // The nameless line keeps B's place but gives it no activity, and operators without activities
    // get no row, so the table goes from OP A to OP C.
    EXPECT_TRUE(ops[1].activities.empty());
    EXPECT_EQ(ops[3].activities, (std::vector<Activity>{{"Paint", 50.0}, {"Pack", 50.0}}));
    rows = playbook_table_rows(ops, 36);
    EXPECT_EQ(rows, (std::vector<PlaybookTableRow>{
                        {"OP A", "Cut", "100%", "", "", "", "", "100%"},
                        {"OP C", "Drill", "100%", "", "", "", "", "100%"},
                        {"OP D", "Paint", "50%", "Pack", "50%", "", "", "100%"},
                        {"OP E", "Ship", "12%", "", "", "", "", "12%"}}));

    // Four activities take two rows; the second has no key and no total.
    lines = {line("a", 1.0),
             line("b", 1.0),
             line("c", 1.0),
             line("d", 1.0),
             line("w", 0.4, "Operator E"),
             line("x", 0.3, "Operator E"),
             line("y", 0.2, "Operator E"),
             line("z", 0.6, "Operator E")};
    rows = playbook_table_rows(build_assignments(lines), 36);
    ASSERT_EQ(rows.size(), 6u);
    // The total covers both rows, 40 + 30 + 20 + 60 = 150, and is not capped at 100. The
    // quantities sum to 5.5, so a letter F exists too, but nobody chose it and it has no row.
    EXPECT_EQ(rows[4], (PlaybookTableRow{"OP E", "w", "40%", "x", "30%", "y", "20%", "150%"}));
    EXPECT_EQ(rows[5], (PlaybookTableRow{"", "z", "60%", "", "", "", "", ""}));

    // 30 full lines: one operator each, in letter order with Z before AA; a half chosen for
    // the one fractional letter AE.
    lines.assign(30, line("job", 1.0));
    lines.push_back(line("half", 0.5, "Operator AE"));
    const auto many = build_assignments(lines);
    ASSERT_EQ(many.size(), 31u);
    EXPECT_EQ(many[25].key, "OP Z");
    // Sorting the keys as plain text would put AA straight after A.
    EXPECT_EQ(many[26].key, "OP AA");
    EXPECT_EQ(many[30].key, "OP AE");
    EXPECT_EQ(many[30].activities, (std::vector<Activity>{{"half", 50.0}}));
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(many[i].activities, (std::vector<Activity>{{"job", 100.0}})) << many[i].key;
    }
}

// Who is on each line and each letter's total share, as the window shows them and the PDF
// prints them.
TEST(PlaybookPdfData, LettersOfTheLinesAndTheirShares) {
    const std::vector<PlaybookLine> lines = {line("Cut", 1.0),
                                             line("Weld", 1.0),
                                             line("Paint", 0.5, "Operator D"),
                                             line("Pack", 0.75, "Operator D"),
                                             line("Test", 0.5, "Select..."),
                                             line("Ship", 0.25, "Operator E"),
                                             line("Ghost", 0.25, "Operator A"),
                                             line("Zero", 0.0, "Operator D"),
                                             line("Drill", 1.0)};
    const auto sets = _operator_letter_sets(lines);
    ASSERT_EQ(sets.letters, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    // Gives one entry per line, an index into sets.letters or nothing. Full lines take A, B, C in
    // turn whatever stands between them, so Drill, the last line, gets C. Test has no choice,
    // Ghost chose a letter that is not offered and Zero has no quantity, so these three stay
    // empty.
    const auto letters = line_letters(lines, sets);
    std::vector<std::string> shown;
    shown.reserve(letters.size());
    for (const auto& l : letters) {
        shown.push_back(l ? sets.letters[*l] : "");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "D", "D", "", "E", "", "", "C"}));
    // Every letter is listed, even F, which nobody took. D carries 50 + 75 = 125.
    const auto shares = letter_shares(lines, sets);
    EXPECT_EQ(
        shares,
        (std::vector<LetterShare>{
            {"A", 100.0}, {"B", 100.0}, {"C", 100.0}, {"D", 125.0}, {"E", 25.0}, {"F", 0.0}}));
    // A share is over only beyond a small tolerance, so rounding noise at 100.0000001 raises no
    // warning. A real excess of 0.3 prints its decimal, as a plain "100%" flagged as over would
    // puzzle the reader.
    const struct {
        double percent;
        bool over;
        const char* text;
    } cases[] = {{125.0, true, "125%"},   {100.0, false, "100%"}, {100.0000001, false, "100%"},
                 {100.3, true, "100.3%"}, {12.5, false, "12%"},   {0.0, false, "0%"}};
    for (const auto& c : cases) {
        const LetterShare share{"D", c.percent};
        EXPECT_EQ(share.over(), c.over) << c.percent;
        EXPECT_EQ(share.percent_text(), c.text) << c.percent;
    }
}

TEST(PlaybookPdfData, HeaderLines) {
    // Missing values have their own texts: a placeholder for the name, zeros for the figures and a
    // blank for a headcount of zero.
    auto h = playbook_header_lines("", ModelKpis{}, 0.0);
    EXPECT_EQ(h[0].label, "SIMULATION:");
    EXPECT_EQ(h[0].value, "(Model)");
    EXPECT_EQ(h[1].value, "0 pcs");
    EXPECT_EQ(h[2].value, "");
    EXPECT_EQ(h[3].value, "0.00 pcs/hr/operador");
    h = playbook_header_lines("Line <A> & B", ModelKpis{44.6, 5.625}, 4.25);
    // The name passes through unchanged; these lines do no markup escaping.
    EXPECT_EQ(h[0].value, "Line <A> & B");
    EXPECT_EQ(h[1].value, "45 pcs");
    EXPECT_EQ(h[2].value, "4.25");
    EXPECT_EQ(h[3].value, "5.62 pcs/hr/operador"); // 5.625 is exact: half to even
    EXPECT_EQ(percent_text(12.5), "12%");
    EXPECT_EQ(percent_text(13.5), "14%");
}

} // namespace
