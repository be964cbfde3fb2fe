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

// Every value is shown whole: smaller in a narrow window, over two lines in a very narrow one,
// never cut.
TEST(KpiStrip, ValuesFitTheirCards) {
    for (const int width : {1500, 1170, 900}) {
        KpiStrip strip;
        strip.resize(width, 120);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
        strip.set_values(worked_texts());
        QCoreApplication::processEvents();
        EXPECT_EQ(strip.value_text(KpiStrip::THROUGHPUT_PER_HOUR), QStringLiteral("161 pcs/hour"));
        for (const auto card : {KpiStrip::TOTAL_THROUGHPUT, KpiStrip::THROUGHPUT_PER_HOUR,
                                KpiStrip::BOTTLENECK, KpiStrip::PRODUCTIVITY}) {
            QLabel* label = strip.value_label(card);
            const QFontMetrics fm(label->font());
            for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                EXPECT_LE(fm.horizontalAdvance(line), label->width())
                    << width << " px: " << line.toStdString();
            }
        }
    }
}

TEST(KpiStrip, EntryFieldsReportEveryKeystroke) {
    KpiStrip strip;
    EXPECT_EQ(strip.days_text(), QStringLiteral("1.00"));
    EXPECT_EQ(strip.indirect_text(), QStringLiteral("0.00"));
    QSignalSpy edited(&strip, &KpiStrip::entryEdited);
    strip.days_field()->clear();
    QTest::keyClicks(strip.days_field(), QStringLiteral("12"));
    QTest::keyClicks(strip.indirect_field(), QStringLiteral("3"));
    EXPECT_EQ(edited.count(), 4);
    EXPECT_EQ(strip.value_text(KpiStrip::DAYS), QStringLiteral("12"));
}

} // namespace
