#include "report_pdf/phase_report_pdf.h"
#include "reports/phase/change_list_csv.h"
#include "reports/phase/phase_plan.h"
#include "reports/phase/phase_session.h"

#include "support/pdf_reader.h"
#include "support/temp_dir.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using zal::phase::PhaseSession;
using zal::test::lines_of;
using zal::test::PdfContent;
using zal::test::TempDir;

// Baseline A and improved B: a cycle time on 10, a cycle time and an uptime on 20, a rename of
// 30, a cycle time of the unnamed 40 and an added 50.
const char* const WORKBOOK_JSON = R"({"models": {
  "A & <Base>": {"operations": [
    {"op_num": 10, "op_name": "Cut & <Saw>", "cycle_time_sec": 45, "uptime_pct": 0.9},
    {"op_num": 20, "op_name": "Weld", "cycle_time_sec": 50, "uptime_pct": 0.85},
    {"op_num": 30, "op_name": "Paint", "cycle_time_sec": 30},
    {"op_num": 40, "op_name": "", "cycle_time_sec": 40}]},
  "B": {"operations": [
    {"op_num": 10, "op_name": "Cut & <Saw>", "cycle_time_sec": 40, "uptime_pct": 0.9},
    {"op_num": 20, "op_name": "Weld", "cycle_time_sec": 36, "uptime_pct": 0.95},
    {"op_num": 30, "op_name": "Paint booth", "cycle_time_sec": 30},
    {"op_num": 40, "op_name": "", "cycle_time_sec": 30},
    {"op_num": 50, "op_name": "Pack", "cycle_time_sec": 10}]}
}})";

class PhaseReportPdf : public ::testing::Test {
protected:
    TempDir dir_;
    PhaseSession s_;

    void SetUp() override {
        zal::test::write_text(dir_.file("book.zal"), WORKBOOK_JSON);
        ASSERT_FALSE(zal::phase::load_db(s_, dir_.file("book.zal")));
        s_.baseline_selection = "A & <Base>";
        s_.improved_selection = "B";
        for (const auto& m : zal::phase::generate_changes(s_)) {
            ADD_FAILURE() << m.text;
        }
        ASSERT_EQ(s_.changes.size(), 6u);
    }

    PdfContent write(const std::string& name = "report.pdf", const QString& logo = QString()) {
        const std::string path = dir_.file(name);
        const QString error =
            zal::phase::_export_phase_report_pdf(s_, QString::fromStdString(path), logo);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(zal::test::qpdf_problems(path, dir_.file("qpdf.txt")), "");
        return zal::test::read_pdf(QString::fromStdString(path));
    }
};

void expect_in_order(const QString& text, const QStringList& needles) {
    const auto at = zal::test::positions_in_order(text, needles);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << "missing or out of order: "
                            << needles[static_cast<int>(i)].toStdString() << "\n"
                            << text.toStdString();
    }
}

TEST_F(PhaseReportPdf, PhasesInOrderWithResultsAndVariation) {
    s_.changes[0].phase = "2";
    s_.changes[1].phase = "1";
    s_.changes[2].phase = "1";
    s_.changes[2].notes = "Fixture & <jig> first";
    const auto c = write();
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(c.pages[0].size.width(), 792.0);
    EXPECT_DOUBLE_EQ(c.pages[0].size.height(), 612.0);
    expect_in_order(
        c.text(),
        {QStringLiteral("REBALANCE & THROUGHPUT SUMMARY BY PHASE"),
         QStringLiteral("Rebalance actions and expected results"),
         QStringLiteral("Baseline Model: A & <Base>"), QStringLiteral("Improved Model: B"),
         QStringLiteral("PHASE"), QStringLiteral("REQUIRED ACTIONS"), QStringLiteral("Baseline"),
         QStringLiteral("Current operation conditions"),
         // A label centred on its rows reads between their lines.
         QStringLiteral("OP 20 - Weld"),
         QStringLiteral("Reduce cycle time from 50.00 to 36.00 seconds."),
         QStringLiteral("Phase #1"), QStringLiteral("OP 20 - Weld"),
         QStringLiteral("Fixture & <jig> first"),
         QStringLiteral("Increase uptime from 85.00% to 95.00%."),
         QStringLiteral("Results after completing Phase #1"), QStringLiteral("OP 10 - Cut & <Saw>"),
         QStringLiteral("Phase #2"), QStringLiteral("Results after completing Phase #2"),
         QStringLiteral("OP 30 - Paint booth"), QStringLiteral("OP 40\n"),
         QStringLiteral("Unassigned"), QStringLiteral("OP 50 - Pack"),
         QStringLiteral("Results after completing unassigned changes"), QStringLiteral("RESULTS"),
         QStringLiteral("OVERALL"), QStringLiteral("Results after completing all phases"),
         QStringLiteral("VARIATION"), QStringLiteral("Variation vs baseline")});

    // The last line reads the four variations: pieces up, operators up by the added Pack.
    const QStringList last = c.pages[0]
                                 .text.trimmed()
                                 .split(QLatin1Char('\n'))
                                 .last()
                                 .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(last.size(), 4);
    const QStringList variations = last.mid(last.size() - 4);
    EXPECT_TRUE(variations[0].startsWith(QLatin1Char('+')))
        << variations.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(variations[0], variations[1]);
    EXPECT_EQ(variations[2], QStringLiteral("+25.0%"));
    for (const auto& v : variations) {
        EXPECT_TRUE(v.endsWith(QLatin1Char('%')));
    }
}

TEST_F(PhaseReportPdf, MergedPhaseAndNotesCellsAreCentred) {
    for (auto& ch : s_.changes) {
        ch.phase = "3";
    }
    s_.changes[0].phase = "1"; // a group of one change has no merged label
    s_.changes[4].notes = "Notes span four columns";
    const auto c = write();
    const auto& p = c.pages[0];
    std::vector<zal::test::PdfWord> label;
    for (const auto& w : p.find(QStringLiteral("#3"))) {
        if (w.box.left() < 24 + 72) {
            label.push_back(w);
        }
    }
    ASSERT_EQ(label.size(), 1u);
    // Rows of the five changes of phase 3: between the first action line and the result row.
    const auto first = p.find(QStringLiteral("Weld"));
    const auto results_rows = p.find(QStringLiteral("completing"));
    ASSERT_EQ(results_rows.size(), 3u); // Phase #1, Phase #3, all phases
    ASSERT_FALSE(first.empty());
    const double top = first.front().box.top() - 3.0 - 0.3;      // padding above the action text
    const double bottom = results_rows[1].box.top() - 3.0 - 0.3; // the result row's top edge
    EXPECT_NEAR(label[0].box.center().y(), (top + bottom) / 2.0, 1.5);
    EXPECT_NEAR(p.find(QStringLiteral("Phase"))[0].box.left(), 24 + 4, 1.0);

    const auto note = p.find(QStringLiteral("four"));
    ASSERT_EQ(note.size(), 1u);
    const auto notes_words = p.find(QStringLiteral("Notes"));
    ASSERT_EQ(notes_words.size(), 1u);
    const double centre =
        (notes_words[0].box.left() + p.find(QStringLiteral("columns"))[0].box.right()) / 2;
    EXPECT_NEAR(centre, 24 + 72 + 322 + 350 / 2.0, 1.0);
}

TEST_F(PhaseReportPdf, LongPlanContinuesUnderTheHeaderOnEveryPage) {
    int pages = 1;
    const auto base = s_.changes;
    for (int copies : {10, 40}) {
        SCOPED_TRACE(copies);
        s_.changes.clear();
        for (int k = 0; k < copies; ++k) {
            for (auto ch : base) {
                ch.phase = std::to_string(k % 3 + 1);
                s_.changes.push_back(ch);
            }
        }
        zal::phase::renumber(s_.changes);
        const auto c = write("long" + std::to_string(copies) + ".pdf");
        EXPECT_GT(static_cast<int>(c.pages.size()), pages);
        pages = static_cast<int>(c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            const auto& p = c.pages[i];
            const auto head = p.find(QStringLiteral("PRODUCTIVITY"));
            ASSERT_EQ(head.size(), 1u) << "page " << i;
            if (i > 0) {
                EXPECT_LT(head[0].box.top(), 24 + 10) << "page " << i;
            }
            for (const auto& w : p.words) {
                EXPECT_GE(w.box.top(), i == 0 ? 24.0 - 1 : head[0].box.top() - 8)
                    << w.text.toStdString();
                EXPECT_LE(w.box.bottom(), 612 - 24.0) << w.text.toStdString();
            }
        }
        expect_in_order(c.text(), {QStringLiteral("Phase #1"), QStringLiteral("Phase #2"),
                                   QStringLiteral("Phase #3"), QStringLiteral("OVERALL")});
    }
}

// A 60-change plan of five phases: every page is filled to its foot, and a phase that runs on
// to the next page has its label there again, beside its rows.
TEST_F(PhaseReportPdf, PhasesBreakWhereThePageEndsWithTheirLabelRepeated) {
    const auto base = s_.changes;
    s_.changes.clear();
    for (int k = 0; k < 60; ++k) {
        auto ch = base[static_cast<std::size_t>(k) % base.size()];
        ch.phase = std::to_string(k / 12 + 1);
        s_.changes.push_back(ch);
    }
    zal::phase::renumber(s_.changes);
    const auto c = write("sixty.pdf");
    ASSERT_GE(c.pages.size(), 3u);
    int labels = 0;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& p = c.pages[i];
        double lowest = 0.0;
        double first_action = 612.0;
        double first_result = 612.0;
        std::vector<double> label_centres;
        for (const auto& w : p.words) {
            lowest = std::max(lowest, w.box.bottom());
            if (w.text == QStringLiteral("OP")) {
                first_action = std::min(first_action, w.box.top());
            }
            if (w.text == QStringLiteral("completing")) {
                first_result = std::min(first_result, w.box.top());
            }
            if (w.text.startsWith(QLatin1Char('#')) && w.box.left() < 24 + 72) {
                label_centres.push_back(w.box.center().y());
            }
        }
        labels += static_cast<int>(label_centres.size());
        if (i + 1 < c.pages.size()) {
            // At most one two-line change row of room is left at the foot.
            EXPECT_GT(lowest, 612 - 24 - 30.0) << "page ends at " << lowest;
        }
        // A result row never opens a page: the group's last change stands above it.
        if (i > 0) {
            EXPECT_LT(first_action, first_result) << p.text.toStdString();
        }
        // The rows at the top of the page stand beside a label of their own.
        ASSERT_LT(first_action, 612.0);
        EXPECT_TRUE(std::any_of(label_centres.begin(), label_centres.end(), [&](double y) {
            return y > first_action - 2 && y < first_result;
        })) << p.text.toStdString();
    }
    EXPECT_GT(labels, 5) << "a phase continued on a second page is labelled there too";
}

// Plans of every length over a page and a bit: wherever the page ends, the RESULTS label
// stands on the page that shows OVERALL and VARIATION.
TEST_F(PhaseReportPdf, ResultsLabelStaysWithOverallAndVariation) {
    const auto base = s_.changes;
    std::vector<zal::phase::DeltaChange> all;
    for (int k = 0; k < 10; ++k) {
        for (auto ch : base) {
            ch.phase = std::to_string(k % 3 + 1);
            all.push_back(ch);
        }
    }
    for (std::size_t n = 20; n <= 56; ++n) {
        SCOPED_TRACE(n);
        s_.changes.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        zal::phase::renumber(s_.changes);
        const std::string path = dir_.file("plan.pdf");
        ASSERT_EQ(zal::phase::_export_phase_report_pdf(s_, QString::fromStdString(path), {}),
                  QString());
        const auto c = zal::test::read_pdf(QString::fromStdString(path));
        int results_page = -1;
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            if (!c.pages[i].find(QStringLiteral("RESULTS")).empty()) {
                results_page = static_cast<int>(i);
            }
        }
        ASSERT_GE(results_page, 0);
        const auto& p = c.pages[static_cast<std::size_t>(results_page)];
        ASSERT_EQ(p.find(QStringLiteral("OVERALL")).size(), 1u) << "page " << results_page;
        ASSERT_EQ(p.find(QStringLiteral("VARIATION")).size(), 1u) << "page " << results_page;
        EXPECT_LT(p.find(QStringLiteral("RESULTS"))[0].box.top(),
                  p.find(QStringLiteral("OVERALL"))[0].box.top());
    }
}

TEST_F(PhaseReportPdf, ListReadFromCsvHasNoBaselineAndNoVariation) {
    ASSERT_NO_THROW(zal::phase::write_changes_csv(dir_.file("changes.csv"), s_.changes));
    ASSERT_FALSE(zal::phase::open_csv(s_, dir_.file("changes.csv")));
    ASSERT_FALSE(s_.snapshot());
    const auto c = write();
    const QStringList lines = c.pages[0].text.split(QLatin1Char('\n'));
    const auto baseline = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains(QStringLiteral("Current operation conditions"));
    });
    ASSERT_NE(baseline, lines.end());
    // The file does not carry the baseline: its cells stay empty rather than read 0.0.
    EXPECT_TRUE(baseline->simplified().endsWith(QStringLiteral("Current operation conditions")))
        << baseline->toStdString();
    const auto variation = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains(QStringLiteral("Variation vs baseline"));
    });
    ASSERT_NE(variation, lines.end());
    EXPECT_FALSE(variation->contains(QLatin1Char('%'))) << variation->toStdString();
    // Pieces per day, operators and productivity come back from the file; pieces per hour do
    // not. The last change carries the improved line: Pack at the end makes 5 operators.
    const auto overall = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains(QStringLiteral("completing all phases"));
    });
    ASSERT_NE(overall, lines.end());
    EXPECT_EQ(overall->simplified(),
              QStringLiteral("OVERALL Results after completing all phases 648.0 5.0 16.2000"));
}

TEST_F(PhaseReportPdf, AListWithoutKpisGivesNoResultsBlock) {
    // An added operation alone counts like any change: the line with it.
    std::vector<zal::phase::DeltaChange> added;
    for (const auto& ch : s_.changes) {
        if (ch.field == "__added__") {
            added.push_back(ch);
        }
    }
    ASSERT_EQ(added.size(), 1u);
    s_.changes = added;
    s_.baseline_selection.clear();
    s_.improved_selection.clear();
    EXPECT_TRUE(lines_of(write("added.pdf").text())
                    .contains(QStringLiteral(
                        "OVERALL Results after completing all phases 489.6 61.2 5.0 12.2400")))
        << write("added.pdf").text().toStdString();

    // A file's list whose rows carry no figures has nothing to sum up.
    s_.baseline_snapshot.reset();
    zal::phase::clear_kpis(s_.changes[0]);
    const auto c = write();
    const QString text = c.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Results after completing unassigned changes")));
    EXPECT_FALSE(text.contains(QStringLiteral("RESULTS")));
    EXPECT_FALSE(text.contains(QStringLiteral("OVERALL")));
    EXPECT_FALSE(text.contains(QStringLiteral("VARIATION")));
    EXPECT_FALSE(text.contains(QStringLiteral("Baseline Model")));
}

// Pixels of a rendered page at 4 px per point.
QImage render(const std::string& file) {
    return zal::test::render_pdf_page(QString::fromStdString(file), 0, 288);
}

bool has_colour_near(const QImage& img, const QRectF& box, QColor want) {
    for (int y = int(box.top() * 4); y < int(box.bottom() * 4); ++y) {
        for (int x = int(box.left() * 4); x < int(box.right() * 4); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                    std::abs(c.blue() - want.blue()) <
                24) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(PhaseReportPdf, LogoColoursAndBackgrounds) {
    // Without the added operation the operators stay as they were: a grey +0.0%.
    std::erase_if(s_.changes, [](const auto& ch) { return ch.field == "__added__"; });
    QImage logo(64, 64, QImage::Format_RGB32);
    logo.fill(QColor(0x1E, 0x73, 0xC9));
    ASSERT_TRUE(logo.save(QString::fromStdString(dir_.file("logo.png"))));
    const auto c = write("coloured.pdf", QString::fromStdString(dir_.file("logo.png")));
    const QImage img = render(dir_.file("coloured.pdf"));
    ASSERT_FALSE(img.isNull());
    // The logo: 36 pt square at the top right corner of the text area.
    EXPECT_TRUE(
        has_colour_near(img, QRectF(792 - 24 - 30, 24 + 6, 24, 24), QColor(0x1E, 0x73, 0xC9)));
    EXPECT_FALSE(
        has_colour_near(img, QRectF(792 - 24 - 80, 24 + 6, 30, 24), QColor(0x1E, 0x73, 0xC9)));

    const auto& p = c.pages[0];
    const auto up = std::find_if(p.words.begin(), p.words.end(), [](const auto& w) {
        return w.text.startsWith(QLatin1Char('+')) && w.text != QStringLiteral("+0.0%");
    });
    ASSERT_NE(up, p.words.end());
    EXPECT_TRUE(has_colour_near(img, up->box, QColor(0x15, 0x80, 0x3D))) << up->text.toStdString();
    const auto same = p.find(QStringLiteral("+0.0%"));
    ASSERT_FALSE(same.empty());
    EXPECT_TRUE(has_colour_near(img, same[0].box, QColor(0x4B, 0x55, 0x63)));
    EXPECT_FALSE(has_colour_near(img, same[0].box, QColor(0x15, 0x80, 0x3D)));

    // Backgrounds: header row, baseline row, the overall and variation rows.
    const auto bg = [&](const QString& word) {
        const auto w = p.find(word);
        // The last match: the title and the model line hold "PHASE" and "Baseline" too.
        return w.empty() ? QColor()
                         : img.pixelColor(int((w.back().box.right() + 3) * 4),
                                          int(w.back().box.center().y() * 4));
    };
    EXPECT_EQ(bg(QStringLiteral("PHASE")), QColor(0xD9, 0xD9, 0xD9));
    EXPECT_EQ(bg(QStringLiteral("Baseline")), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(bg(QStringLiteral("OVERALL")), QColor(0xED, 0xED, 0xED));
    EXPECT_EQ(bg(QStringLiteral("VARIATION")), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(bg(QStringLiteral("RESULTS")), QColor(Qt::white));

    // Without a logo file the cell stays empty and the export still succeeds.
    write("no_logo.pdf", QString::fromStdString(dir_.file("missing.png")));
    EXPECT_FALSE(has_colour_near(render(dir_.file("no_logo.pdf")),
                                 QRectF(792 - 24 - 30, 24 + 6, 24, 24), QColor(0x1E, 0x73, 0xC9)));
}

TEST_F(PhaseReportPdf, FailureIsReturnedAndLeavesTheTarget) {
    zal::test::write_text(dir_.file("plain"), "not a folder");
    const QString error = zal::phase::_export_phase_report_pdf(
        s_, QString::fromStdString(dir_.file("plain") + "/report.pdf"), QString());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(zal::test::read_text(dir_.file("plain")), "not a folder");
}

} // namespace
