/*
 * Checks how two tabs' unsaved edits of the same stored model are merged into one list of
 * operations. Each ModelEdit carries the tab's reading of the stored rows, its rows now, and for
 * both an origin telling which stored row each came from. The merge pairs rows through those
 * origins, takes the cells that a tab changed from its own reading, and lets the front tab win
 * where both changed the same thing. Whatever the back tab loses that way is listed as a clash,
 * which describe_clashes turns into text.
 */
#include "engine/model_edits.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace {

using zal::ModelEdit;

// Throws if the text is not valid JSON or its root is not an array, so a mistyped fixture fails
// its test at once.
boost::json::array ops(const char* text) {
    return boost::json::parse(text).as_array();
}

// A tab whose sheet read back unchanged gives the stored operations themselves.
ModelEdit edit_of(const char* stored, const char* now,
                  std::vector<std::optional<std::size_t>> origins) {
    ModelEdit e;
    e.stored = ops(stored);
    for (std::size_t i = 0; i < e.stored.size(); ++i) {
        // The stored reading has one row per stored operation, so row i comes from stored row i.
        e.stored_origins.emplace_back(i);
    }
    e.operations = ops(now);
    // Must hold one entry for each row of now: the index of the stored row it came from, or
    // nullopt for a row the tab added.
    e.origins = std::move(origins);
    return e;
}

// The common starting point of the tests below, except the one where each tab has a reading of its
// own.
const char* stored = R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
                         {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"},
                         {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])";

TEST(ModelEdits, PendingEditsAreADifferenceFromTheStoredReading) {
    EXPECT_FALSE(zal::has_pending_edits(edit_of(stored, stored, {0, 1, 2})));
    // Deleting rows counts as an edit even though the row that is left is unchanged.
    EXPECT_TRUE(zal::has_pending_edits(
        edit_of(stored, R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"}])", {0})));
}

// In the second case both tabs change the cycle time of Num 10, to 11 and 12: the front's 11 stays
// and the cell is reported. The name "Saw" was changed only behind, so it is taken without a
// clash, although it sits in the same row.
TEST(ModelEdits, TheEditsOfBothTabsAreKeptCellByCell) {
    const struct {
        const char* name;
        const char* front;
        // Rows are matched by these indexes and not by position: {0, 2} says that stored row 1,
        // Num 20, was deleted and that Num 30 is still the same row.
        std::vector<std::optional<std::size_t>> front_origins;
        const char* back;
        std::vector<std::optional<std::size_t>> back_origins;
        // Passed on as the third argument of the merge. It is set in the case with an added row,
        // where Num 15 must end up between 10 and 30.
        bool sort;
        const char* merged;
        // Empty when nothing was lost. Deleting a row clashes only if the other tab edited it:
        // with 20 and 30 deleted behind and 20 edited in front, 20 stays and is reported, while
        // the untouched 30 goes silently. A row deleted in front stays deleted even when it was
        // edited behind, and is reported too.
        const char* clashes;
    } cases[] = {
        {"different rows",
         R"([{"op_num":10,"cycle_time_sec":11.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         {0, 1, 2},
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":22.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         {0, 1, 2},
         false,
         R"([{"op_num":10,"cycle_time_sec":11.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":22.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         ""},
        {"same cell: the front wins",
         R"([{"op_num":10,"cycle_time_sec":11.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         {0, 1, 2},
         R"([{"op_num":10,"cycle_time_sec":12.0,"op_name":"Saw"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         {0, 1, 2},
         false,
         R"([{"op_num":10,"cycle_time_sec":11.0,"op_name":"Saw"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         "Num 10: Cycle Time (sec/pc)"},
        {"a row added behind and one deleted in front",
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         {0, 2},
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":15,"cycle_time_sec":5.0,"op_name":"New"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         {0, std::nullopt, 1, 2},
         true,
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":15,"cycle_time_sec":5.0,"op_name":"New"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         ""},
        {"deleted behind, edited in front",
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":21.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":30.0,"op_name":"Paint"}])",
         {0, 1, 2},
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"}])",
         {0},
         false,
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":21.0,"op_name":"Weld"}])",
         "Num 20: the whole row"},
        {"deleted in front, edited behind",
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"}])",
         {0, 1},
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"},
             {"op_num":30,"cycle_time_sec":33.0,"op_name":"Paint"}])",
         {0, 1, 2},
         false,
         R"([{"op_num":10,"cycle_time_sec":10.0,"op_name":"Cut"},
             {"op_num":20,"cycle_time_sec":20.0,"op_name":"Weld"}])",
         "Num 30: the whole row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The front comes first in the argument list, and that position alone gives it precedence.
        const auto merged = zal::merge_model_edits(edit_of(stored, c.front, c.front_origins),
                                                   edit_of(stored, c.back, c.back_origins), c.sort);
        EXPECT_EQ(merged.operations, ops(c.merged));
        EXPECT_EQ(zal::describe_clashes(merged.clashes), c.clashes);
    }
}

// Each tab reads the stored model in its own form (text cells in one, numbers in the other):
// a change is judged against that tab's own reading, never against the other's.
TEST(ModelEdits, EachTabIsJudgedAgainstItsOwnReading) {
    // This tab holds cycle times as text and changes only Num 20, from "20.00" to "25.00".
    ModelEdit db = edit_of(R"([{"op_num":10,"cycle_time_sec":"10.00"},
                               {"op_num":20,"cycle_time_sec":"20.00"}])",
                           R"([{"op_num":10,"cycle_time_sec":"10.00"},
                               {"op_num":20,"cycle_time_sec":"25.00"}])",
                           {0, 1});
    // The same stored rows read as numbers; here only Num 10 changes, from 10.0 to 12.0.
    ModelEdit model = edit_of(R"([{"op_num":10,"cycle_time_sec":10.0},
                                  {"op_num":20,"cycle_time_sec":20.0}])",
                              R"([{"op_num":10,"cycle_time_sec":12.0},
                                  {"op_num":20,"cycle_time_sec":20.0}])",
                              {0, 1});
    const auto merged = zal::merge_model_edits(model, db, true);
    // Each changed cell keeps the form of the tab it came from, so the result mixes the number
    // 12.0 with the text "25.00".
    EXPECT_EQ(merged.operations, ops(R"([{"op_num":10,"cycle_time_sec":12.0},
                                         {"op_num":20,"cycle_time_sec":"25.00"}])"));
    // Compared with the other tab's numbers, the untouched "10.00" would look like a change and
    // clash with 12.0 at Num 10.
    EXPECT_TRUE(merged.clashes.empty());
}

} // namespace
