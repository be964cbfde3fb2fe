#pragma once

#include "engine/line_dynamics.h"

#include "widgets/qcustomplot_include.h"

#include <QStringList>

// One horizontal bar per operation, split into the shares of its working time spent working,
// blocked, starved and down, first operation at the top; the dynamic bottleneck's label is
// marked and the criterion that picks it is written above the bars.

namespace zal::dynamics {

class StatesChart : public QCustomPlot {
    Q_OBJECT

public:
    explicit StatesChart(QWidget* parent = nullptr);

    // An empty plot without a result.
    void plot(const SimulationResult* r);

    int bar_count() const { return bar_count_; }
    // The operation labels down the axis, top first.
    QStringList axis_labels() const;
    QString title_text() const;

    QSize sizeHint() const override;

protected:
    // After each layout the axis keeps as many operation labels as fit its height; the
    // bottleneck's is always among them.
    void updateLayout() override;

private:
    bool fit_axis_labels();

    QCPBars* working_ = nullptr;
    QCPBars* blocked_ = nullptr;
    QCPBars* starved_ = nullptr;
    QCPBars* down_ = nullptr;
    QCPTextElement* title_ = nullptr;
    int bar_count_ = 0;
    QStringList labels_; // every operation's label, in line order
    int marked_ = -1;    // the bottleneck's place
    int label_every_ = 0;
};

} // namespace zal::dynamics
