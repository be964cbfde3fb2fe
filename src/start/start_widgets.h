#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QWidget>

// The start page's building blocks: flat rounded surfaces, some of which act as one button.

namespace zal {

// Fills its rectangle with rounded corners and an optional 1-pixel border.
class Surface : public QWidget {
    Q_OBJECT

public:
    Surface(QWidget* parent, QColor fill, QColor border, int radius);

    QColor fill() const { return fill_; }
    void set_fill(QColor fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor border_;
    int radius_;
};

// A surface that is one button: its children let the mouse through, so entering, leaving or
// clicking any part of it counts for the whole. It takes a different fill under the mouse.
class ClickSurface : public QAbstractButton {
    Q_OBJECT

public:
    ClickSurface(QWidget* parent, QColor fill, QColor hover_fill, QColor border, int radius);

    QColor fill() const;
    bool is_hovered() const { return hovered_; }
    // Children added after construction must be passed through this to let the mouse reach
    // the surface.
    void pass_mouse_through();

Q_SIGNALS:
    void hover_changed(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor fill_;
    QColor hover_fill_;
    QColor border_;
    int radius_;
    bool hovered_ = false;
};

// One entry of the sidebar: an indicator bar at its left edge and a frame holding the icon
// (or its glyph) above the label, between two thin lines.
class NavItem : public QAbstractButton {
    Q_OBJECT

public:
    NavItem(QWidget* parent, const QString& text, const QPixmap& icon);

    void set_active(bool active);
    bool is_active() const { return active_; }
    bool is_hovered() const { return hovered_; }

    // What is painted now; transparent where nothing is.
    QColor frame_color() const;
    QColor indicator_color() const;
    QColor line_color() const;
    QColor label_color() const;
    QLabel* icon_label() const { return icon_; }
    QLabel* text_label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    bool active_ = false;
    bool hovered_ = false;
};

// One line of text that never widens its row: where the whole text does not fit, it shows as
// much as fits with "…" in the middle (the start and the end of a path say the most). It asks
// for the whole text's width but takes any width it is given.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, QWidget* parent);

    const QString& full_text() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
};

} // namespace zal
