#pragma once

#include "model_tab/logic/kpi_cards.h"

#include <QFrame>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;

namespace zal {

// The eight KPI cards of the model tab, side by side in one rounded frame: two entry fields
// (NUMBER OF DAYS, INDIRECT LABOR) and six values, four of them with a trend mark.
class KpiStrip : public QFrame {
    Q_OBJECT

public:
    enum Card {
        DAYS,
        SCHEDULED_HOURS,
        TOTAL_THROUGHPUT,
        THROUGHPUT_PER_HOUR,
        OPERATORS,
        INDIRECT_LABOR,
        PRODUCTIVITY,
        BOTTLENECK,
        CARD_COUNT
    };
    // The cards with a trend mark, in the order KpiTrends reports them.
    static constexpr std::array<Card, 4> TREND_CARDS = {TOTAL_THROUGHPUT, THROUGHPUT_PER_HOUR,
                                                        OPERATORS, PRODUCTIVITY};

    explicit KpiStrip(QWidget* parent = nullptr);

    static QString card_title(Card card);

    QLineEdit* days_field() const { return days_field_; }
    QLineEdit* indirect_field() const { return indirect_field_; }
    QString days_text() const;
    QString indirect_text() const;

    void set_values(const KpiTexts& texts);
    // The value of a card as set (a narrow card may show it over two lines); an entry card
    // gives its field's text.
    QString value_text(Card card) const;
    QLabel* value_label(Card card) const { return values_[card]; }

    void set_trends(const std::array<Trend, 4>& trends);
    void clear_trends();
    QString trend_text(int index) const;
    QString trend_colour_name(int index) const;

Q_SIGNALS:
    // Every change of either entry field's text.
    void entry_edited();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_values();
    void name_mark(std::size_t index, const char* state);

    QLineEdit* days_field_ = nullptr;
    QLineEdit* indirect_field_ = nullptr;
    std::array<QFrame*, CARD_COUNT> cards_{};
    std::array<QLabel*, CARD_COUNT> values_{};
    std::array<QString, CARD_COUNT> texts_; // as set; a label may show it over two lines
    std::array<QString, CARD_COUNT> names_; // what a screen reader calls each value
    std::array<QLabel*, 4> marks_{};
    std::array<QString, 4> mark_colours_{};
};

} // namespace zal
