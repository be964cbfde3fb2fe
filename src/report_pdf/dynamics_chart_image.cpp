/*
 * Paints the share of time each operation spends in four states as stacked horizontal bars, with a
 * percentage axis and a legend below. The caller asks for a height first, which grows with the
 * number of operations up to a limit, and passes it back to the painting function. That function
 * divides whatever height it gets evenly among the operations, so a long line has thinner bars and
 * fewer labels. Coordinates are in points, and the painter's scale sets the fineness.
 */
#include "report_pdf/dynamics_chart_image.h"

#include "pdf/document.h"
#include "reports/palette.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace zal::dynamics {

namespace {

// The colours of the window's chart, so the two read alike.
const QColor WORKING_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_WORKING));
const QColor BLOCKED_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_BLOCKED));
const QColor STARVED_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_STARVED));
const QColor DOWN_COLOUR = QColor::fromString(QLatin1StringView(palette::STATE_DOWN));
const QColor AXIS_COLOUR(0x6B, 0x72, 0x80);
const QColor GRID_COLOUR(0xE5, 0xE7, 0xEB);

constexpr double BAR_PITCH = 16.0; // points per operation
constexpr double TOP = 8.0;
// Strip under the bars that holds both the percentage labels and the legend below them.
constexpr double LEGEND_ROOM = 34.0;
// What a landscape page holds below the chart's title.
constexpr double MAX_HEIGHT = 460.0;
// Room a label needs across the bars; a tighter pitch labels every few operations.
constexpr double LABEL_PITCH = 10.0;

QString label_of(const OperationDynamics& op, bool bottleneck) {
    QString t = QString::number(op.op_num);
    // An unnamed operation is labelled by its number alone, without a trailing space.
    if (!op.op_name.empty()) {
        t += QLatin1Char(' ') + QString::fromStdString(op.op_name);
    }
    return bottleneck ? QStringLiteral("▶ ") + t : t;
}

} // namespace

int states_chart_height(const SimulationResult& r) {
    // Ten operations ask for 8 + 34 + 14 + 160 = 216 points. The limit takes effect from 26
    // operations, which would need 472.
    const double wanted =
        TOP + LEGEND_ROOM + 14.0 + BAR_PITCH * static_cast<double>(r.operations.size());
    // A long line's bars get thinner rather than the picture leaving the page.
    return static_cast<int>(std::min(wanted, MAX_HEIGHT));
}

QImage states_chart_image(const SimulationResult& r, int width, int height, double scale) {
    // Also protects the division by the number of operations further down.
    if (r.operations.empty() || width <= 0 || height <= 0) {
        return {};
    }
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QFont font(pdf::sans_family());
    font.setPixelSize(8);
    p.setFont(font);
    const QFontMetricsF fm(font);

    const auto n = r.operations.size();
    double label_width = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        label_width = std::max(label_width,
                               fm.horizontalAdvance(label_of(r.operations[j], r.bottleneck == j)));
    }
    // Long names may take at most 35 % of the width, so the bars keep the larger part; longer
    // labels are shortened when drawn.
    label_width = std::min(label_width + 6.0, width * 0.35);
    const double left = label_width;
    const double right = width - 12.0;
    const double bottom = height - LEGEND_ROOM;
    const double pitch = (bottom - TOP) / static_cast<double>(n);
    const double bar = pitch * 0.72;
    // With 60 operations at the full height the pitch is about 7 points, so every second one is
    // labelled; at a pitch of 10 or more each one is.
    const auto label_every =
        static_cast<std::size_t>(std::max(1.0, std::ceil(LABEL_PITCH / pitch)));
    auto x_of = [left, right](double share) {
        return left + (right - left) * share;
    };

    // Grid lines and the share axis every 20 %.
    p.setPen(QPen(GRID_COLOUR, 0.5));
    // The divisor is 5.0 because whole-number division would put the first five lines all at zero.
    for (int k = 0; k <= 5; ++k) {
        const double x = x_of(k / 5.0);
        p.drawLine(QPointF(x, TOP), QPointF(x, bottom));
    }
    p.setPen(AXIS_COLOUR);
    for (int k = 0; k <= 5; ++k) {
        const double x = x_of(k / 5.0);
        p.drawText(QRectF(x - 20, bottom + 1, 40, 10), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("%1 %").arg(k * 20));
    }

    // Same order as the shares and the legend names below; the three lists are matched by index.
    const std::array<QColor, 4> colours = {WORKING_COLOUR, BLOCKED_COLOUR, STARVED_COLOUR,
                                           DOWN_COLOUR};
    for (std::size_t j = 0; j < n; ++j) {
        const auto& op = r.operations[j];
        const double y = TOP + pitch * static_cast<double>(j) + (pitch - bar) / 2.0;
        const std::array<double, 4> shares = {op.working, op.blocked, op.starved, op.down};
        double at = 0.0;
        for (std::size_t k = 0; k < shares.size(); ++k) {
            // Each part is cut to the room left in the bar, so shares adding up to more than 1
            // cannot run past 100 %. After 0.5 and 0.3, a share of 0.3 is drawn as 0.2. A sum
            // below 1 leaves the rest white.
            const double w = std::clamp(shares[k], 0.0, 1.0 - at);
            p.fillRect(QRectF(x_of(at), y, x_of(at + w) - x_of(at), bar), colours[k]);
            at += w;
        }
        const bool marked = r.bottleneck == j;
        if (j % label_every != 0 && !marked) {
            continue; // the bottleneck is always named
        }
        // The marked label is bold and so wider than the font measured above; it is therefore
        // shortened with the metrics of its own font.
        QFont f = font;
        f.setBold(marked);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - 2, left - 4, bar + 4), Qt::AlignRight | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(label_of(op, marked), Qt::ElideRight, left - 4));
    }
    // The last label drawn may have been bold, and the legend's spacing is measured with the
    // normal font.
    p.setFont(font);

    // Legend under the axis.
    const std::array<const char*, 4> names = {"Working", "Blocked", "Starved", "Down"};
    double x = left;
    const double y = bottom + 16.0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        p.fillRect(QRectF(x, y + 1, 9, 7), colours[k]);
        const QString t = QString::fromLatin1(names[k]);
        p.setPen(Qt::black);
        p.drawText(QPointF(x + 12, y + 8), t);
        // Each entry moves on by the swatch, its own text width and a gap, so names of different
        // length stay evenly spaced.
        x += 12 + fm.horizontalAdvance(t) + 16;
    }
    return image;
}

} // namespace zal::dynamics
