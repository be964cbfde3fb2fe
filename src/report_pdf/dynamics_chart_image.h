#pragma once

#include "engine/line_dynamics.h"

#include <QImage>

// The operation states as the PDF shows them: one horizontal bar per operation, first at the
// top, split into working, blocked, starved and down, with a legend and the dynamic bottleneck
// marked. Painted without widgets, so the window and the command line print the same picture.

namespace zal::dynamics {

// `width` x `height` in points, drawn `scale` times as fine. A null image for a line without
// operations.
QImage states_chart_image(const SimulationResult& r, int width, int height, double scale);

// The height in points that gives every operation a readable bar at `width`.
int states_chart_height(const SimulationResult& r);

} // namespace zal::dynamics
