/*
 * Checks the strip of KPI cards as a widget: the size and line breaks of its values, the names it
 * gives to screen readers and the signal of its entry fields. Texts and trends are handed in ready
 * made, so no line is computed here. The layout test needs an exposed window and processed events
 * before it measures, while the other two work on a strip that is not shown.
 */
#include "model_tab/parts/kpi_strip.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zal;

KpiTexts worked_texts() {
    return {QStringLiteral("8.00"), QStringLiteral("1,287 pcs"), QStringLiteral("161 pcs/hour"),
            QStringLiteral("6.00"), QStringLiteral("20.1032"),   QStringLiteral("Operation # 20")};
}

// A value is shown whole, Helvetica 20 bold where the card has room, broken only at a blank;
// where a word or a number does not fit, the value is drawn smaller rather than broken inside
// it ("Operatio" / "n # 20", "26.804" / "2").
TEST(KpiStrip, ValuesShrinkRatherThanBreakInsideAWord) {
    // These figures differ in length from the worked ones, 16.00 against 8.00 for example, so the
    // strip has to fit its values anew.
    const KpiTexts other = {QStringLiteral("16.00"),        QStringLiteral("2,574 pcs"),
                            QStringLiteral("322 pcs/hour"), QStringLiteral("12.00"),
                            QStringLiteral("26.8042"),      QStringLiteral("Operation # 30")};
    struct Case {
        int width;
        bool full_size;
    };
    // Only the widest strip has to reach the full 20 points. For the narrower ones 20 is just an
    // upper limit, because the size that fits depends on the font the machine really provides.
    for (const Case c : {Case{1500, true}, Case{1152, false}, Case{800, false}, Case{560, false}}) {
        SCOPED_TRACE(c.width);
        KpiStrip strip;
        strip.resize(c.width, 120);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
        strip.set_values(worked_texts());
        // Pending layout events must run first, otherwise the height and the label widths read
        // below could be those from before the new texts.
        QCoreApplication::processEvents();
        const int height = strip.minimumHeight();
        EXPECT_EQ(strip.value_text(KpiStrip::THROUGHPUT_PER_HOUR), QStringLiteral("161 pcs/hour"));
        for (const KpiTexts& texts : {worked_texts(), other}) {
            strip.set_values(texts);
            QCoreApplication::processEvents();
            for (const auto card : {KpiStrip::SCHEDULED_HOURS, KpiStrip::TOTAL_THROUGHPUT,
                                    KpiStrip::THROUGHPUT_PER_HOUR, KpiStrip::OPERATORS,
                                    KpiStrip::PRODUCTIVITY, KpiStrip::BOTTLENECK}) {
                QLabel* label = strip.value_label(card);
                SCOPED_TRACE(strip.value_text(card).toStdString());
                EXPECT_EQ(label->font().family(), QStringLiteral("Helvetica"));
                EXPECT_TRUE(label->font().bold());
                if (c.full_size) {
                    EXPECT_EQ(label->font().pointSize(), 20);
                } else {
                    EXPECT_LE(label->font().pointSize(), 20);
                }
                // The label's own text carries the line breaks, while value_text gives the value
                // without them. Joining the lines with blanks must therefore give value_text back,
                // which a break inside a word would not.
                const QStringList lines = label->text().split(QLatin1Char('\n'));
                EXPECT_LE(lines.size(), 2);
                // Lines end only where the value has a blank.
                EXPECT_EQ(lines.join(QLatin1Char(' ')), strip.value_text(card));
                const QFontMetrics fm(label->font());
                for (const QString& line : lines) {
                    EXPECT_LE(fm.horizontalAdvance(line), label->width()) << line.toStdString();
                }
            }
        }
        // Every value fits in two lines, so other figures leave the strip as high as it was.
        EXPECT_EQ(strip.minimumHeight(), height);
    }
}

// What a screen reader hears: the caption and the value, and the trend in words.
TEST(KpiStrip, ValuesAndTrendsReadWithTheirCaptions) {
    KpiStrip strip;
    // Before any values are set, the bottleneck card already reads as a dash.
    EXPECT_EQ(strip.value_label(KpiStrip::BOTTLENECK)->accessibleName(),
              QStringLiteral("Bottleneck, -"));
    strip.set_values(worked_texts());
    EXPECT_EQ(strip.value_label(KpiStrip::TOTAL_THROUGHPUT)->accessibleName(),
              QStringLiteral("Total throughput, 1,287 pcs"));
    EXPECT_EQ(strip.value_label(KpiStrip::BOTTLENECK)->accessibleName(),
              QStringLiteral("Bottleneck, Operation # 20"));
    QStringList names;
    strip.set_trends({Trend::up, Trend::down, Trend::none, Trend::up});
    // The trend labels are found by the wording of their accessible names, and the list is
    // compared in child order, so the order in which the strip creates them counts.
    for (QLabel* l : strip.findChildren<QLabel*>()) {
        if (l->accessibleName().contains(QLatin1StringView(" trend, "))) {
            names << l->accessibleName();
        }
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Total throughput trend, above the first run"),
                                  QStringLiteral("Throughput per hour trend, below the first run"),
                                  QStringLiteral("Operators required trend, as the first run"),
                                  QStringLiteral("Productivity (pieces per hour per operator) "
                                                 "trend, above the first run")}));
}

TEST(KpiStrip, EntryFieldsReportEveryKeystroke) {
    KpiStrip strip;
    EXPECT_EQ(strip.days_text(), QStringLiteral("1.00"));
    EXPECT_EQ(strip.indirect_text(), QStringLiteral("0.00"));
    QSignalSpy edited(&strip, &KpiStrip::entry_edited);
    strip.days_field()->clear();
    QTest::keyClicks(strip.days_field(), QStringLiteral("12"));
    QTest::keyClicks(strip.indirect_field(), QStringLiteral("3"));
    // Clearing the days field counts as one edit, the two digits of 12 as two more and the 3 as
    // the fourth. A signal for typed keys alone would give three.
    EXPECT_EQ(edited.count(), 4);
    EXPECT_EQ(strip.value_text(KpiStrip::DAYS), QStringLiteral("12"));
}

} // namespace
