#pragma once

#include "reports/comparison/comparison_session.h"

#include "widgets/qcustomplot_include.h"

#include <QStringList>

#include <optional>
#include <vector>

// Every model's throughput over the horizon as bars in the table's order, the base's in its own
// colour, with the demand over the horizon as a dashed line.

namespace zal::comparison {

class ComparisonChart : public QCustomPlot {
    Q_OBJECT

public:
    explicit ComparisonChart(QWidget* parent = nullptr);

    void plot(const ComparisonSession& s);

    int bar_count() const { return bar_count_; } // models with figures
    QStringList axis_labels() const { return labels_; }
    std::optional<double> demand_line() const { return demand_; }
    int note_count() const { return static_cast<int>(notes_.size()); }

    QSize sizeHint() const override;

private:
    QCPBars* bars_ = nullptr;
    QCPBars* base_bar_ = nullptr;
    QCPItemStraightLine* demand_line_ = nullptr;
    QCPItemText* demand_label_ = nullptr;
    int bar_count_ = 0;
    QStringList labels_;
    std::vector<QCPItemText*> notes_; // "no figures" over models that cannot be computed
    std::optional<double> demand_;
};

} // namespace zal::comparison
