/*
 * A dialog whose constructor builds its whole content, with accessors to the widgets in it.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zal {

// Help > About: who makes Zalvenn and what it is for.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // Starting size in unscaled pixels; the user can still resize the dialog.
    static constexpr int WIDTH = 720;
    static constexpr int HEIGHT = 520;
    static constexpr int TEXT_WRAP = 660;

    explicit AboutDialog(QWidget* parent);

    QLabel* maker_heading() const { return maker_; }
    QLabel* maker_text() const { return maker_text_; }
    QLabel* product_text() const { return product_text_; }
    QLabel* product_heading() const { return product_; }
    QPushButton* close_button() const { return close_; }

private:
    // Set in the constructor and deleted by Qt as children, so callers of the accessors must not
    // delete them.
    QLabel* maker_ = nullptr;
    QLabel* maker_text_ = nullptr;
    QLabel* product_text_ = nullptr;
    QLabel* product_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace zal
