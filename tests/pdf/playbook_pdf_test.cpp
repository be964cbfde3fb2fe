/*
 * Exports playbooks to PDF in a temporary folder, reads each file back as words and positions, and
 * checks what a reader of the page would see. The fixture's write() does the round trip, and most
 * tests feed it lines built from a JSON model or made by hand, then compare text lines, page
 * counts and word boxes in points, with y growing downwards. Two things shape the expected tables:
 * how lines are grouped under operator letters, and where rows break across pages. The last test
 * bypasses write() because it expects the export to return an error.
 */
#include "report_pdf/playbook_pdf.h"
#include "reports/playbook/playbook_lines.h"

#include "support/pdf_reader.h"
#include "support/temp_dir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using zal::playbook::PlaybookLine;
using zal::test::lines_of;
using zal::test::PdfContent;
using zal::test::TempDir;

// Too long for its activity cell, so it exercises the shortening: 33 characters are kept and three
// dots added.
const char* const LONG_NAME = "Assemble front door hinge and check gaps"; // 40 characters

// The quantities sum to 3 + 0.5 + 0.5 + 0.125 + 0.25 + 0.125 + 0.25 = 4.75, the headcount the test
// expects. They are binary fractions, so the sums are exact and the 12.5% and 137.5% shares are
// true halves for the rounding.
boost::json::value sample_model() {
    const std::pair<const char*, double> ops[] = {
        {"Weld", 3},       {"Paint & <Dry>", 0.5}, {"Pack", 0.5},   {"Inspect", 0.125},
        {LONG_NAME, 0.25}, {"Deburr", 0.125},      {"Sweep", 0.25},
    };
    boost::json::array list;
    int num = 10;
    for (const auto& [name, qty] : ops) {
        list.push_back(boost::json::object{{"op_num", num},
                                           {"op_name", name},
                                           {"equipment_available", qty},
                                           {"cycle_time_sec", 30}});
        num += 10;
    }
    return boost::json::object{{"operations", std::move(list)}};
}

class PlaybookPdf : public ::testing::Test {
protected:
    TempDir dir_;

    // An empty error string means success. The checks are EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value. A test that exports twice passes its own
    // file name, since the default one would be overwritten.
    PdfContent write(const std::string& model_name, const boost::json::value& model,
                     const std::vector<PlaybookLine>& lines, const std::string& name = "pb.pdf") {
        const std::string path = dir_.file(name);
        const QString error =
            zal::playbook::_export_pdf(QString::fromStdString(path), model_name, model, lines);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(zal::test::qpdf_problems(path, dir_.file("qpdf.txt")), "");
        return zal::test::read_pdf(QString::fromStdString(path));
    }
};

TEST_F(PlaybookPdf, OperatorsWithTheirActivities) {
    const auto model = sample_model();
    auto lines = zal::playbook::_build_lines_from_model(model);
    // Weld with quantity 3 becomes three full lines, and each of the six fractional operations
    // gives one: 3 + 6 = 9.
    ASSERT_EQ(lines.size(), 9u);
    // Paint, Pack, the long one and Deburr share Operator D; Inspect is E; Sweep stays unchosen.
    for (auto& l : lines) {
        // Inspect has to be tested first: it is a fractional line too and would otherwise fall to
        // Operator D.
        if (l.op_name == "Inspect") {
            l.operator_name = "Operator E";
        } else if (!zal::playbook::is_full_line(l) && l.op_name != "Sweep") {
            l.operator_name = "Operator D";
        }
    }
    const auto c = write("Line & <A>", model, lines);
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(c.pages[0].size.width(), 792.0);
    EXPECT_DOUBLE_EQ(c.pages[0].size.height(), 612.0);
    const QStringList got = lines_of(c.pages[0].text);

    // left(33) ends inside "check", giving "Assemble front door hinge and che...".
    const QString cut = QString::fromLatin1(LONG_NAME).left(33).trimmed() + QStringLiteral("...");
    // Operator D has four activities and a row holds three, so Deburr goes to a second row. D's
    // total stands on the first row: 50 + 50 + 25 + 12.5 = 137.5, printed as 138%, while a lone
    // 12.5 prints as 12%.
    const QStringList expected = {
        QStringLiteral("PLAYBOOK"),
        QStringLiteral("SIMULATION: Line & <A>"),
        QStringLiteral("HEADCOUNT: 4.75"),
        QStringLiteral("OPERATOR ACTIVITY %TIME ACTIVITY %TIME ACTIVITY %TIME"),
        QStringLiteral("OP A Weld 100% 100%"),
        QStringLiteral("OP B Weld 100% 100%"),
        QStringLiteral("OP C Weld 100% 100%"),
        QStringLiteral("OP D Paint & <Dry> 50% Pack 50% ") + cut + QStringLiteral(" 25% 138%"),
        QStringLiteral("Deburr 12%"),
        QStringLiteral("OP E Inspect 12% 12%"),
    };
    const auto at = zal::test::positions_in_order(got.join(QLatin1Char('\n')), expected);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << expected[int(i)].toStdString() << "\n"
                            << got.join(QLatin1Char('\n')).toStdString();
    }
    // The ordered search above accepts a match inside a longer line. QStringList::contains
    // compares whole lines, so these two rows must hold nothing else.
    EXPECT_TRUE(got.contains(QStringLiteral("Deburr 12%")));
    EXPECT_TRUE(got.contains(QStringLiteral("OP E Inspect 12% 12%")));
    // Nobody is chosen for Sweep, so it has no row, yet its 0.25 is still part of the 4.75
    // headcount.
    EXPECT_FALSE(c.pages[0].text.contains(QStringLiteral("Sweep")));
    // Only the number formats are fixed here, not the values. The dot does not match a newline, so
    // exactly one line must stand between throughput and productivity.
    const QRegularExpression kpis(
        QStringLiteral("THROUGHPUT: \\d+ pcs\\n.*\\nPRODUCTIVITY: \\d+\\.\\d\\d pcs/hr/operador"));
    EXPECT_TRUE(kpis.match(got.join(QLatin1Char('\n'))).hasMatch())
        << got.join(QLatin1Char('\n')).toStdString();

    // The header row and every body cell stay inside their columns.
    const double left = 396.0 - 721.44 / 2; // the table is centred on the page
    const auto head = c.pages[0].find(QStringLiteral("OPERATOR"));
    ASSERT_EQ(head.size(), 1u);
    EXPECT_GT(head[0].box.left(), left);
    for (const auto& w : c.pages[0].words) {
        EXPECT_LE(w.box.right(), left + 721.44) << w.text.toStdString();
    }
    // Names start at the left of their column; the total is centred in the last one.
    const auto total = c.pages[0].find(QStringLiteral("138%"));
    ASSERT_EQ(total.size(), 1u);
    // The total column starts after the operator column and three activity and time pairs: 56.16 +
    // 3 * (150.48 + 50.4) = 658.8. Its width of 62.64 completes the table's 721.44.
    EXPECT_NEAR(total[0].box.center().x(), left + 658.8 + 62.64 / 2, 0.6);
    const auto pack = c.pages[0].find(QStringLiteral("Pack"));
    ASSERT_EQ(pack.size(), 1u);
    // Pack is the second activity of its row, so its column starts after the operator column and
    // one activity and time pair; the 3 is the cell's left padding.
    EXPECT_NEAR(pack[0].box.left(), left + 56.16 + 150.48 + 50.4 + 3, 0.6);
}

TEST_F(PlaybookPdf, NoModelGivesPlaceholders) {
    // With no operations in the model the headcount still comes from the lines, 1.0 + 0.5 = 1.50.
    // Cut is a full line and gets letter A unasked; Sand is a part line without an operator and is
    // left out of the table.
    const std::vector<PlaybookLine> lines = {{"1", "Cut", 1.0, ""}, {"2", "Sand", 0.5, ""}};
    const auto c = write("", boost::json::object{}, lines);
    const QStringList got = lines_of(c.pages[0].text);
    EXPECT_TRUE(got.contains(QStringLiteral("SIMULATION: (Model)")));
    EXPECT_TRUE(got.contains(QStringLiteral("THROUGHPUT: 0 pcs")));
    EXPECT_TRUE(got.contains(QStringLiteral("HEADCOUNT: 1.50")));
    EXPECT_TRUE(got.contains(QStringLiteral("PRODUCTIVITY: 0.00 pcs/hr/operador")));
    EXPECT_TRUE(got.contains(QStringLiteral("OP A Cut 100% 100%")));
    EXPECT_FALSE(c.pages[0].text.contains(QStringLiteral("Sand")));
}

TEST_F(PlaybookPdf, ManyActivitiesContinueUnderTheHeader) {
    // Carried over between the two sizes, so the 300-line plan must take more pages than the
    // 30-line one.
    int pages = 0;
    for (int n : {30, 300}) {
        SCOPED_TRACE(n);
        boost::json::array ops;
        for (int i = 0; i < n; ++i) {
            ops.push_back(boost::json::object{{"op_num", i + 1},
                                              {"op_name", "Station " + std::to_string(i + 1)},
                                              {"equipment_available", 1}});
        }
        const boost::json::value model = boost::json::object{{"operations", std::move(ops)}};
        const auto c = write("Long", model, zal::playbook::_build_lines_from_model(model),
                             "many" + std::to_string(n) + ".pdf");
        EXPECT_GT(static_cast<int>(c.pages.size()), pages);
        pages = static_cast<int>(c.pages.size());
        int stations = 0;
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            const auto& p = c.pages[i];
            const auto head = p.find(QStringLiteral("OPERATOR"));
            ASSERT_EQ(head.size(), 1u) << "page " << i;
            if (i > 0) {
                // On later pages the table header must open the page, right below the 28.8 pt
                // margin.
                EXPECT_LT(head[0].box.top(), 28.8 + 12);
            }
            for (const auto& w : p.words) {
                EXPECT_LE(w.box.bottom(), 612 - 28.8);
                // Adds one for each matching word. Every operation has quantity 1 and so one line,
                // and the sum over the pages must be n: no row lost or repeated at a page break.
                stations += w.text == QStringLiteral("Station");
            }
        }
        EXPECT_EQ(stations, n);
    }
}

// `operators` letters, each chosen on `activities` lines of an equal share.
std::vector<PlaybookLine> shared_lines(int operators, int activities) {
    // The shares of one operator add up to 1, so its total reads 100%. The space in "Task 1.1"
    // lets the tests find "Task" as a word of its own.
    std::vector<PlaybookLine> lines;
    for (int o = 0; o < operators; ++o) {
        for (int a = 0; a < activities; ++a) {
            lines.push_back({std::to_string(lines.size() + 1),
                             "Task " + std::to_string(o + 1) + "." + std::to_string(a + 1),
                             1.0 / activities, "Operator " + zal::playbook::operator_letter(o)});
        }
    }
    return lines;
}

TEST_F(PlaybookPdf, AnOperatorsRowsStayTogetherOrNameItOnTheNextPage) {
    // 40 operators of two rows each: no page starts with the second row of one.
    const auto c = write("Shared", boost::json::object{}, shared_lines(40, 6), "pairs.pdf");
    ASSERT_GE(c.pages.size(), 2u);
    int keys = 0;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        const auto& p = c.pages[i];
        // Words above this height belong to the title or the table header and must not count as
        // body rows.
        const double header_bottom = p.find(QStringLiteral("OPERATOR"))[0].box.bottom() + 8;
        double first_task = 1e9;
        double first_key = 1e9;
        for (const auto& w : p.words) {
            if (w.box.top() > header_bottom && w.text == QStringLiteral("Task")) {
                first_task = std::min(first_task, w.box.top());
            }
            if (w.box.top() > header_bottom && w.text == QStringLiteral("OP")) {
                first_key = std::min(first_key, w.box.top());
                ++keys;
            }
        }
        // An operator's key stands on its first row. If a page opened with a second row, its first
        // task would lie a whole row above the first key.
        EXPECT_NEAR(first_key, first_task, 1.0) << "page " << i + 1;
    }
    // Six activities make two rows, and no operator is split, so each key is printed exactly once.
    EXPECT_EQ(keys, 40);

    // One operator of 80 rows, more than a page holds: every page it reaches names it.
    const auto big = write("Shared", boost::json::object{}, shared_lines(1, 240), "big.pdf");
    ASSERT_GE(big.pages.size(), 2u);
    for (std::size_t i = 0; i < big.pages.size(); ++i) {
        EXPECT_TRUE(
            lines_of(big.pages[i].text).join(QLatin1Char('\n')).contains(QStringLiteral("OP A")))
            << "page " << i + 1;
    }
    // Each activity is 1/240 of the time, far below 100%, so the text can only come from the
    // total, which is repeated with the key on each page.
    EXPECT_EQ(lines_of(big.text()).join(QLatin1Char('\n')).count(QStringLiteral("100%")),
              static_cast<qsizetype>(big.pages.size()));
}

TEST_F(PlaybookPdf, OperatorsPastZKeepOneActivityEachInLetterOrder) {
    boost::json::array ops;
    for (int i = 1; i <= 30; ++i) {
        ops.push_back(boost::json::object{{"op_num", i},
                                          {"op_name", "Station " + std::to_string(i)},
                                          {"equipment_available", 1}});
    }
    ops.push_back(boost::json::object{{"op_name", "Half"}, {"equipment_available", 0.5}});
    const boost::json::value model = boost::json::object{{"operations", std::move(ops)}};
    auto lines = zal::playbook::_build_lines_from_model(model);
    // The half line is the last operation of the model, and letters A to AD belong to the 30 full
    // lines, so AE is the next free one.
    lines.back().operator_name = "Operator AE";
    const auto c = write("Long", model, lines);
    const QString text = lines_of(c.text()).join(QLatin1Char('\n'));
    // Letters run on after Z as AA, AB and so on: station 27 is AA and station 30 is AD. AA has to
    // follow Z, where plain text order would put it before B.
    const QStringList expected = {
        QStringLiteral("OP Y Station 25 100% 100%"),  QStringLiteral("OP Z Station 26 100% 100%"),
        QStringLiteral("OP AA Station 27 100% 100%"), QStringLiteral("OP AD Station 30 100% 100%"),
        QStringLiteral("OP AE Half 50% 50%"),
    };
    for (const auto at : zal::test::positions_in_order(text, expected)) {
        EXPECT_GE(at, 0) << text.toStdString();
    }
    // Stations 27 to 30 sharing a single letter would add up to 4 * 100%.
    EXPECT_FALSE(text.contains(QStringLiteral("400%"))) << "one operator doing several full lines";
}

TEST_F(PlaybookPdf, FailureIsReturned) {
    zal::test::write_text(dir_.file("plain"), "x");
    // The parent of the target path is a regular file, so the PDF cannot be created there, and the
    // export must report that through its return value.
    const QString error = zal::playbook::_export_pdf(
        QString::fromStdString(dir_.file("plain") + "/pb.pdf"), "M", sample_model(), {});
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
