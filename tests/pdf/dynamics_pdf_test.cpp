#include "report_pdf/dynamics_chart_image.h"
#include "report_pdf/dynamics_pdf.h"

#include "support/pdf_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

using zal::dynamics::OperationDynamics;
using zal::dynamics::SimulationResult;

// A line of `n` operations, every one working 70 %, blocked 10 %, starved 10 % and down 10 %
// of its time; the bottleneck is the one at `bottleneck`.
SimulationResult line_of(int n, std::size_t bottleneck) {
    SimulationResult r;
    r.static_throughput_per_day = 1000;
    r.throughput_per_day = {900.0, 10.0};
    r.loss_pct = 10.0;
    r.bottleneck = bottleneck;
    for (int j = 0; j < n; ++j) {
        r.operations.push_back(
            OperationDynamics{10LL * (j + 1), "Op", 0.7, 0.1, 0.1, 0.1, 900.0, 1, 8.0});
    }
    return r;
}

TEST(DynamicsPdf, ALongLinesChartStaysOnOnePageWithItsTitle) {
    EXPECT_EQ(zal::dynamics::states_chart_height(line_of(3, 0)), 104);
    const auto r = line_of(200, 150);
    EXPECT_EQ(zal::dynamics::states_chart_height(r), 460);
    zal::test::TempDir dir;
    const QString path = QString::fromStdString(dir.file("long.pdf"));
    ASSERT_EQ(zal::dynamics::export_dynamics_pdf(path, "Long", r, zal::dynamics::RunOptions{}),
              QString());
    const auto content = zal::test::read_pdf(path);
    ASSERT_TRUE(content.loaded);
    ASSERT_GE(content.pages.size(), 3u);
    // The title and its picture on the same page, and the picture no taller than that page.
    int title_page = -1;
    for (std::size_t p = 0; p < content.pages.size(); ++p) {
        if (content.pages[p].text.contains(
                QStringLiteral("Where each operation spends its working time"))) {
            title_page = static_cast<int>(p);
        }
    }
    EXPECT_EQ(title_page, 1);
    EXPECT_TRUE(content.pages[2].text.contains(QStringLiteral("Operation states")));
}

TEST(DynamicsPdf, TheChartPaintsEachStateInItsShare) {
    const auto r = line_of(1, 0);
    const QImage image = zal::dynamics::states_chart_image(r, 400, 120, 1.0);
    ASSERT_FALSE(image.isNull());
    // Along the bar's middle: working first, down last, in the chart's colours.
    const int y = 8 + (120 - 34 - 8) / 2;
    const QColor first = image.pixelColor(image.width() / 2 - 60, y);
    const QColor last = image.pixelColor(image.width() - 16, y);
    EXPECT_EQ(first, QColor(0x3C, 0x9A, 0x5F));
    EXPECT_EQ(last, QColor(0xC8, 0x3B, 0x3B));
    EXPECT_TRUE(zal::dynamics::states_chart_image(SimulationResult{}, 400, 120, 1.0).isNull());
}

} // namespace
