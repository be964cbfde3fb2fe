/*
 * Drives a ThroughputChart in a real, exposed window and checks what it shows: bars, ticks, hover
 * notes, value labels and exported images. Serial line results, from the worked example or from
 * line_of, go through plot(), which also replots so that axis ranges and pixel positions are
 * current. Expected positions are then computed with the axes' coordToPixel and compared with what
 * the chart reports. Operations sit at x = 0, 1, 2 and so on, so a bar's index is also its axis
 * coordinate.
 */
#include "model_tab/chart/throughput_chart.h"

#include "support/temp_dir.h"
#include "support/worked_example.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zal;

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart_.resize(ThroughputChart::FIGURE_WIDTH, ThroughputChart::FIGURE_HEIGHT);
        chart_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart_));
    }
    // Pixel conversions and tick vectors reflect the last replot, so a test that called
    // chart_.plot() directly could read stale geometry.
    void plot(const LineResult& r) {
        chart_.plot(r);
        chart_.replot(QCustomPlot::rpImmediateRefresh);
    }
    // Looks a segment up by series index and operation number. It throws when there is none, since
    // a reference return has no empty value and the test should stop there.
    const ChartSegment& segment(int series, long long op) {
        for (const auto& s : chart_.hover_records()) {
            if (s.series == series && s.op_num == op) {
                return s;
            }
        }
        throw std::runtime_error("no such segment");
    }

    ThroughputChart chart_;
};

// Gives operations numbered 10, 20, 30 and so on cycle times from 10 to 16 seconds that repeat
// every seven, so neighbouring bars differ in height: i = 6 gives 16, i = 7 gives 10 again.
LineResult line_of(int n) {
    std::vector<OperationInput> ops(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ops[static_cast<std::size_t>(i)].op_num = (i + 1) * 10LL;
        ops[static_cast<std::size_t>(i)].cycle_time_sec = 10.0 + i % 7;
    }
    return compute_serial_line(ops, 1.0);
}

TEST_F(ChartTest, AxisTitlesOnlyBeforeTheFirstPlot) {
    EXPECT_EQ(chart_.xAxis->label(), QStringLiteral("Operation"));
    EXPECT_EQ(chart_.yAxis->label(), QStringLiteral("Pieces"));
    plot(compute_serial_line(test::worked_example_model(), 1.0));
    EXPECT_EQ(chart_.xAxis->label(), QString());
    EXPECT_EQ(chart_.yAxis->label(), QString());
}

TEST_F(ChartTest, WorkedExampleBarsTicksAndRange) {
    const auto result = compute_serial_line(test::worked_example_model(), 1.0);
    plot(result);
    EXPECT_EQ(chart_.bar_count(), 3);
    EXPECT_EQ(chart_.y_top(), 9500.0);
    EXPECT_EQ(chart_.yAxis->range().lower, 0.0);
    EXPECT_EQ(chart_.xAxis->tickVectorLabels(),
              (QVector<QString>{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}));
    EXPECT_EQ(chart_.hover_records().size(), chart_segments(result).size());
}

TEST_F(ChartTest, HoverNamesTheSegmentUnderThePointer) {
    plot(compute_serial_line(test::worked_example_model(), 1.0));
    const struct {
        int series;
        long long op;
        const char* text;
    } cases[] = {
        {2, 20, "Op 20\nrework: 68 pcs"},
        {0, 10, "Op 10\nthroughput: 1,588 pcs"},
        {4, 30, "Op 30\navailcapacity: 7,250 pcs"},
        {5, 30, "Op 30\nsetups: 450 pcs"},
    };
    for (const auto& c : cases) {
        const ChartSegment& s = segment(c.series, c.op);
        // segment_centre gives the pixel point in the middle of a segment, so a hit here must name
        // exactly that series and operation.
        ASSERT_TRUE(chart_.hover_at(chart_.segment_centre(s))) << c.text;
        EXPECT_EQ(chart_.hover_text(), QString::fromUtf8(c.text));
        // The arrow points at the segment's top centre.
        EXPECT_NEAR(chart_.hover_tip().x(), chart_.xAxis->coordToPixel(s.bar), 1e-6);
        EXPECT_NEAR(chart_.hover_tip().y(), chart_.yAxis->coordToPixel(s.top()), 1e-6);
    }
    // Real pointer motion works the same way.
    const ChartSegment& weld = segment(0, 20);
    QTest::mouseMove(&chart_, chart_.segment_centre(weld).toPoint());
    // The move arrives as an event, so the check polls while the event loop runs instead of
    // testing once.
    QTRY_VERIFY(chart_.hover_visible());
    EXPECT_EQ(chart_.hover_text(), QStringLiteral("Op 20\nthroughput: 1,300 pcs"));

    // Above the short bars, beside a bar, and outside the plot area: no note.
    const QPointF above_weld(chart_.xAxis->coordToPixel(1.0), chart_.yAxis->coordToPixel(5000.0));
    EXPECT_FALSE(chart_.hover_at(above_weld));
    // Bars reach 0.4 to each side of their index, so 0.5 falls in the gap between the first bar,
    // ending at 0.4, and the second, starting at 0.6.
    const QPointF between(chart_.xAxis->coordToPixel(0.5), chart_.yAxis->coordToPixel(500.0));
    EXPECT_FALSE(chart_.hover_at(between));
    // Brings a note up first, so the miss at the window's corner has to clear a text that is
    // really there.
    chart_.hover_at(chart_.segment_centre(weld));
    EXPECT_FALSE(chart_.hover_at(QPointF(2.0, 2.0)));
    EXPECT_EQ(chart_.hover_text(), QString());
}

TEST_F(ChartTest, EmptyResultLeavesAnEmptyPlot) {
    // A filled plot comes first, so the empty result has to remove old bars and hover records, not
    // just add none.
    plot(compute_serial_line(test::worked_example_model(), 1.0));
    plot(LineResult{});
    EXPECT_EQ(chart_.bar_count(), 0);
    EXPECT_TRUE(chart_.hover_records().empty());
    EXPECT_FALSE(chart_.hover_at(QPointF(chart_.width() / 2.0, chart_.height() / 2.0)));
    EXPECT_EQ(chart_.y_top(), 1.0);
}

TEST_F(ChartTest, TickLabelsOfALongLineDoNotOverlap) {
    plot(line_of(600));
    const auto ticks = chart_.xAxis->tickVector();
    const auto labels = chart_.xAxis->tickVectorLabels();
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_LT(ticks.size(), 600);
    const QFontMetricsF fm(chart_.xAxis->tickLabelFont());
    for (qsizetype i = 1; i < ticks.size(); ++i) {
        const double gap =
            chart_.xAxis->coordToPixel(ticks[i]) - chart_.xAxis->coordToPixel(ticks[i - 1]);
        // Labels are centred on their ticks, so two neighbours stay apart when the ticks are at
        // least half of both widths apart: widths of 30 and 24 pixels need 27.
        EXPECT_GE(gap,
                  (fm.horizontalAdvance(labels[i]) + fm.horizontalAdvance(labels[i - 1])) / 2.0);
    }
}

// The last operation's throughput is the line's output: always labelled, above its bar where
// the bar is too narrow for it, inside the plot and clear of every other label.
TEST_F(ChartTest, TheLastOperationsThroughputIsAlwaysLabelled) {
    // The counts run from bars wide enough to hold a label to bars only a pixel or so across.
    for (const int n : {3, 12, 120, 600}) {
        SCOPED_TRACE(n);
        const LineResult r = line_of(n);
        plot(r);
        const auto boxes = chart_.label_boxes();
        ASSERT_FALSE(boxes.empty());
        // Relies on the last operation's box being the final entry of label_boxes().
        const auto& [bar, box] = boxes.back();
        EXPECT_EQ(bar, n - 1);
        const QRectF area = chart_.axisRect()->rect();
        EXPECT_GE(box.left(), area.left());
        EXPECT_LE(box.right(), area.right() + 1);
        EXPECT_GE(box.top(), 0.0);
        // Inside the throughput segment, or clear of the whole bar.
        const double x0 = chart_.xAxis->coordToPixel(n - 1 - 0.4);
        const double x1 = chart_.xAxis->coordToPixel(n - 1 + 0.4);
        const double top = chart_.yAxis->coordToPixel(bar_totals(r).back());
        const double base = chart_.yAxis->coordToPixel(0.0);
        const double throughput_top = chart_.yAxis->coordToPixel(r.op_rows.back().throughput);
        // Pixel y grows downwards, so being below the segment's top means a larger y, and the base
        // is the largest.
        const bool inside = box.left() >= x0 && box.right() <= x1 && box.top() >= throughput_top &&
                            box.bottom() <= base;
        const bool clear = box.bottom() <= top || box.left() >= x1 || box.right() <= x0;
        EXPECT_TRUE(inside || clear)
            << box.x() << "," << box.y() << " bar " << x0 << "-" << x1 << " from " << top;
        for (std::size_t k = 0; k + 1 < boxes.size(); ++k) {
            EXPECT_FALSE(boxes[k].second.intersects(box)) << "bar " << boxes[k].first;
        }
    }
}

TEST_F(ChartTest, RendersToACroppedImageAtAnyResolution) {
    plot(compute_serial_line(test::worked_example_model(), 1.0));
    // The note is up while the image is rendered, so the later visibility check shows that
    // rendering left it alone.
    chart_.hover_at(chart_.segment_centre(segment(2, 20)));
    const QImage image = chart_.render_image(180.0);
    ASSERT_FALSE(image.isNull());
    // 1.8 times the figure, less the white border that was cropped away.
    EXPECT_LE(image.width(), 2160);
    EXPECT_GT(image.width(), 1900);
    EXPECT_LE(image.height(), 558);
    EXPECT_GT(image.height(), 400);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    bool saw_throughput = false;
    for (int y = 0; y < image.height() && !saw_throughput; y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            // Compares the exact fill colour; a sample at every second pixel in both directions is
            // enough to hit an area as large as a bar segment.
            if (image.pixel(x, y) == qRgb(0xd7, 0xb5, 0xff)) {
                saw_throughput = true;
                break;
            }
        }
    }
    EXPECT_TRUE(saw_throughput);
    EXPECT_TRUE(chart_.hover_visible()); // the note stays on screen, not in the image

    test::TempDir dir;
    const QString path = QString::fromStdString(dir.file("chart.png"));
    QString error;
    ASSERT_TRUE(chart_.save_png(path, 180.0, &error)) << error.toStdString();
    const QImage back(path);
    EXPECT_EQ(back.size(), image.size());
    // PNG stores whole pixels per metre: 180 dpi becomes 7087, which reads back as 180.01, hence
    // the tolerance.
    EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 180.0, 0.5);
    // The folder "missing" was not created, so the save must fail and say why.
    EXPECT_FALSE(
        chart_.save_png(QString::fromStdString(dir.file("missing/chart.png")), 180.0, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
