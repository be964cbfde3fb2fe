#include "model_tab/parts/kpi_strip.h"
#include "widgets/theme.h"
#include "widgets/ui_scale.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace zal {

namespace {

constexpr int TITLE_PT = 11;
// The size of every value that fits its card: a value that does not fit breaks over two lines
// at a blank, or else is drawn smaller; the cards always keep room for two lines, so nothing
// below the strip moves when the figures change.
constexpr int VALUE_PT = 20;
constexpr int MARK_WIDTH = 22;
constexpr int ENTRY_HEIGHT = 30;

const char* const TITLES[KpiStrip::CARD_COUNT] = {
    "NUMBER OF DAYS:",
    "SCHEDULED HOURS\nPER DAY:",
    "TOTAL THROUGHPUT:",
    "THROUGHPUT PER\nHOUR:",
    "OPERATORS\nREQUIRED:",
    "INDIRECT LABOR:",
    "PRODUCTIVITY\n(PCS/HR/OP):",
    "BOTTLENECK:",
};

// Names a screen reader gives the values.
const char* const NAMES[KpiStrip::CARD_COUNT] = {
    "Number of days",
    "Scheduled hours per day",
    "Total throughput",
    "Throughput per hour",
    "Operators required",
    "Indirect labor",
    "Productivity (pieces per hour per operator)",
    "Bottleneck",
};

const char* const INITIAL[KpiStrip::CARD_COUNT] = {"1.00", "0.00", "0", "0", "0", "0.00", "0", "-"};

} // namespace

QString KpiStrip::card_title(Card card) {
    return QString::fromLatin1(TITLES[card]);
}

KpiStrip::KpiStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("kpiStrip"));
    setAccessibleName(QStringLiteral("Key figures"));
    setStyleSheet(
        ui_css(css("QFrame#kpiStrip { background: %1; border: 1px solid %2; border-radius: 12px; }"
                   "QFrame#kpiCard { background: %3; border: 1px solid %2; border-radius: 12px; }"
                   "QLabel { background: transparent; border: none; }"
                   "QLineEdit { background: %3; border: 1px solid %4; border-radius: 6px;"
                   " color: %5; padding: 0 4px; }"
                   "QLineEdit:focus { border: 1px solid %6; }",
                   {palette::FIELD_WHITE, palette::NEUTRAL_FACE, palette::PANEL_WHITE,
                    palette::NEUTRAL_HOVER, palette::INK, palette::MODEL_BLUE})));
    auto* grid = new QGridLayout(this);
    // 6 px of space around each card.
    grid->setContentsMargins(ui_px(6), ui_px(6), ui_px(6), ui_px(6));
    grid->setHorizontalSpacing(ui_px(12));
    for (int i = 0; i < CARD_COUNT; ++i) {
        const auto card = static_cast<Card>(i);
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("kpiCard"));
        auto* box = new QVBoxLayout(frame);
        box->setContentsMargins(ui_px(10), ui_px(6), ui_px(10), ui_px(8));
        box->setSpacing(ui_px(2));
        auto* title = new QLabel(card_title(card), frame);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true); // a narrow window breaks long titles instead of cutting them
        title->setFont(point_font(TITLE_PT, true, CLASSIC_FACE));
        title->setStyleSheet(css("color: %1;", {palette::KPI_TITLE_GREY}));
        box->addWidget(title);
        box->addStretch(1);
        const QString name = QString::fromLatin1(NAMES[i]);
        if (card == DAYS || card == INDIRECT_LABOR) {
            auto* field = new QLineEdit(QString::fromLatin1(INITIAL[i]), frame);
            field->setAlignment(Qt::AlignCenter);
            field->setFixedHeight(ui_px(ENTRY_HEIGHT));
            field->setAccessibleName(name);
            title->setBuddy(field);
            box->addWidget(field);
            connect(field, &QLineEdit::textChanged, this, &KpiStrip::entry_edited);
            (card == DAYS ? days_field_ : indirect_field_) = field;
        } else {
            auto* row = new QHBoxLayout();
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            auto* value = new QLabel(QString::fromLatin1(INITIAL[i]), frame);
            value->setFont(point_font(VALUE_PT, true, CLASSIC_FACE));
            value->setAlignment(Qt::AlignCenter);
            value->setStyleSheet(css("color: %1;", {palette::INK}));
            // The card, not the text, decides the width; fit_values wraps the text.
            value->setMinimumWidth(1);
            value->setMinimumHeight(
                QFontMetrics(value->font())
                    .boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, QStringLiteral("0\n0"))
                    .height());
            values_[i] = value;
            texts_[i] = value->text();
            // The value and its mark are centred together, so a long value gets the room.
            row->addStretch(1);
            row->addWidget(value);
            const auto trend = std::find(TREND_CARDS.begin(), TREND_CARDS.end(), card);
            if (trend != TREND_CARDS.end()) {
                auto* mark = new QLabel(frame);
                mark->setFont(point_font(VALUE_PT, true, CLASSIC_FACE));
                mark->setFixedWidth(ui_px(MARK_WIDTH));
                mark->setAlignment(Qt::AlignCenter);
                const auto index = static_cast<std::size_t>(trend - TREND_CARDS.begin());
                marks_[index] = mark;
                row->addWidget(mark);
            }
            row->addStretch(1);
            names_[i] = name;
            cards_[i] = frame;
            box->addLayout(row);
        }
        grid->addWidget(frame, 0, i);
        grid->setColumnStretch(i, 1);
    }
    clear_trends();
    fit_values();
}

QString KpiStrip::days_text() const {
    return days_field_->text();
}

QString KpiStrip::indirect_text() const {
    return indirect_field_->text();
}

void KpiStrip::set_values(const KpiTexts& t) {
    texts_[SCHEDULED_HOURS] = t.scheduled_hours;
    texts_[TOTAL_THROUGHPUT] = t.throughput;
    texts_[THROUGHPUT_PER_HOUR] = t.per_hour;
    texts_[OPERATORS] = t.operators;
    texts_[PRODUCTIVITY] = t.productivity;
    texts_[BOTTLENECK] = t.bottleneck;
    fit_values();
}

QString KpiStrip::value_text(Card card) const {
    if (card == DAYS) {
        return days_field_->text();
    }
    if (card == INDIRECT_LABOR) {
        return indirect_field_->text();
    }
    return texts_[card];
}

void KpiStrip::set_trends(const std::array<Trend, 4>& trends) {
    for (std::size_t i = 0; i < trends.size(); ++i) {
        marks_[i]->setText(trend_mark(trends[i]));
        mark_colours_[i] = trend_colour(trends[i]);
        marks_[i]->setStyleSheet(QStringLiteral("color: %1;").arg(mark_colours_[i]));
        const char* words = trends[i] == Trend::up     ? "above the first run"
                            : trends[i] == Trend::down ? "below the first run"
                                                       : "";
        marks_[i]->setAccessibleDescription(QString::fromLatin1(words));
        name_mark(i, trends[i] == Trend::none ? "as the first run" : words);
    }
}

void KpiStrip::name_mark(std::size_t index, const char* state) {
    // The mark is a glyph; a screen reader hears what it is and what it says.
    marks_[index]->setAccessibleName(names_[TREND_CARDS[index]] + QStringLiteral(" trend, ") +
                                     QString::fromLatin1(state));
}

void KpiStrip::clear_trends() {
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        marks_[i]->clear();
        mark_colours_[i] = QString::fromLatin1(palette::TREND_NEUTRAL);
        marks_[i]->setStyleSheet(QStringLiteral("color: %1;").arg(mark_colours_[i]));
        marks_[i]->setAccessibleDescription(QString());
        name_mark(i, "none");
    }
}

QString KpiStrip::trend_text(int index) const {
    return marks_[static_cast<std::size_t>(index)]->text();
}

QString KpiStrip::trend_colour_name(int index) const {
    return mark_colours_[static_cast<std::size_t>(index)];
}

void KpiStrip::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fit_values();
}

namespace {

constexpr int SMALLEST_VALUE_PT = 5;

// `text` in at most two lines no wider than `room`, broken only at blanks; empty when a word
// alone is wider than `room` or more than two lines are needed.
QString at_blanks(const QString& text, const QFontMetrics& fm, int room) {
    if (fm.horizontalAdvance(text) <= room) {
        return text;
    }
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (fm.horizontalAdvance(longer) <= room) {
            line = longer;
            continue;
        }
        if (fm.horizontalAdvance(word) > room) {
            return {};
        }
        lines << line;
        line = word;
    }
    lines << line;
    lines.removeAll(QString());
    return lines.size() <= 2 ? lines.join(u'\n') : QString();
}

} // namespace

void KpiStrip::fit_values() {
    std::array<int, CARD_COUNT> rooms{};
    for (int i = 0; i < CARD_COUNT; ++i) {
        if (!values_[i] || !cards_[i]) {
            continue;
        }
        const bool marked = std::find(TREND_CARDS.begin(), TREND_CARDS.end(),
                                      static_cast<Card>(i)) != TREND_CARDS.end();
        rooms[i] = cards_[i]->contentsRect().width() - ui_px(20) - (marked ? ui_px(MARK_WIDTH) : 0);
    }
    for (int i = 0; i < CARD_COUNT; ++i) {
        if (!values_[i]) {
            continue;
        }
        // The value at its own size, on two lines at a blank if need be; where it still does
        // not fit, a smaller size: a word or a number is never broken.
        QFont font = point_font(VALUE_PT, true, CLASSIC_FACE);
        QString shown = texts_[i];
        if (rooms[i] > 0) {
            for (int pt = VALUE_PT; pt >= SMALLEST_VALUE_PT; --pt) {
                font.setPointSize(pt);
                shown = at_blanks(texts_[i], QFontMetrics(font), rooms[i]);
                if (!shown.isEmpty()) {
                    break;
                }
            }
            if (shown.isEmpty()) {
                shown = texts_[i];
            }
        }
        if (values_[i]->font() != font) {
            values_[i]->setFont(font);
        }
        values_[i]->setText(shown);
        // The caption names the value, and the value stays part of what is read.
        values_[i]->setAccessibleName(names_[i] + QStringLiteral(", ") + texts_[i]);
    }
    // The strip claims the height its wrapped texts need, so a squeezed tab takes it from
    // elsewhere rather than from the cards.
    if (layout() && width() > 0) {
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > 0 && needed != minimumHeight()) {
            setMinimumHeight(needed);
        }
    }
}

} // namespace zal
