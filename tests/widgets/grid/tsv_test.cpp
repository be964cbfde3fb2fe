/*
 * Checks to_tsv() and from_tsv(), which turn rows of cells into tab-separated text and back. The
 * pair is first run against itself, then each function alone against fixed text. Rows may differ
 * in length, so a block need not be a rectangle.
 */
#include "widgets/grid/tsv.h"

#include <gtest/gtest.h>

namespace {

using zal::from_tsv;
using zal::to_tsv;

using Block = QList<QStringList>;

TEST(Tsv, BlocksSurviveARoundTrip) {
    // Empty cells are the easy ones to lose: a lone one, and one at the end of a row.
    const Block cases[] = {
        {{QStringLiteral("10"), QStringLiteral("Cut"), QStringLiteral("1.00")}},
        {{QStringLiteral("a"), QString()}, {QString(), QStringLiteral("b")}},
        {{QString()}},
        {{QStringLiteral("tab\there"), QStringLiteral("two\nlines")}},
        {{QStringLiteral("say \"hi\""), QStringLiteral("\"")}, {QStringLiteral("cr\r\nlf")}},
        {{QStringLiteral("trailing"), QString()}},
    };
    for (const Block& block : cases) {
        EXPECT_EQ(from_tsv(to_tsv(block)), block) << to_tsv(block).toStdString();
    }
}

TEST(Tsv, WritesOneLinePerRowAndQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(to_tsv({{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}}),
              QStringLiteral("a\tb\nc\n"));
    EXPECT_EQ(to_tsv({{QStringLiteral("5\" pipe"), QStringLiteral("x\ny")}}),
              QStringLiteral("\"5\"\" pipe\"\t\"x\ny\"\n"));
    // No rows give no text, not even a line end; a lone empty cell must give some, or it could not
    // be read back.
    EXPECT_EQ(to_tsv({}), QString());
}

TEST(Tsv, ReadsTextFromOtherPrograms) {
    // A final line end closes its row without opening another, and an unclosed quote runs to the
    // end of the text.
    const struct {
        QString text;
        Block expected;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("\n"), {{QString()}}},
        {QStringLiteral("a\tb\r\nc\td\r\n"),
         {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}}},
        {QStringLiteral("no line end"), {{QStringLiteral("no line end")}}},
        {QStringLiteral("a\t\tb"), {{QStringLiteral("a"), QString(), QStringLiteral("b")}}},
        {QStringLiteral("a\t\n"), {{QStringLiteral("a"), QString()}}},
        {QStringLiteral("old\rmac\r"), {{QStringLiteral("old")}, {QStringLiteral("mac")}}},
        // A quote inside a cell is an ordinary character.
        {QStringLiteral("5\" pipe\t2"), {{QStringLiteral("5\" pipe"), QStringLiteral("2")}}},
        {QStringLiteral("\"open\tquote"), {{QStringLiteral("open\tquote")}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_tsv(c.text), c.expected) << c.text.toStdString();
    }
}

} // namespace
