#pragma once

#include "widgets/dialog_service.h"

#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;

namespace zal {

// The full picture written as PNG, through a temporary file renamed into place. Returns the
// failure's text, or an empty text on success.
QString write_picture_png(const QImage& picture, const QString& path);
// The full picture, without transparency, as a one-page PDF at 150 pixels per inch: the page is
// the picture's size (pixels x 72 / 150 points). Written like the PNG.
QString write_picture_pdf(const QImage& picture, const QString& path);

// File > Print: a preview of the captured tab with its export to PNG or PDF. It keeps the full
// picture for its whole life; the preview is a reduced copy.
class PrintDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int WIDTH = 900;
    static constexpr int HEIGHT = 650;
    static constexpr int PREVIEW_MAX_W = 840;
    static constexpr int PREVIEW_MAX_H = 520;
    static constexpr int PDF_PIXELS_PER_INCH = 150;

    PrintDialog(const QImage& picture, DialogService& dialogs, QWidget* parent);

    // The size a picture of `size` is previewed at: reduced to fit the preview area keeping its
    // proportions, never enlarged. Empty for an empty picture.
    static QSize preview_size(const QSize& size);

    const QImage& picture() const { return picture_; }
    // The preview label: the reduced picture, or the text "Preview not available".
    QLabel* preview() const { return preview_; }
    QPushButton* button(const QString& text) const;

    void export_png();
    void export_pdf();

private:
    QImage picture_;
    DialogService& dialogs_;
    QLabel* preview_ = nullptr;
    QPushButton* png_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace zal
