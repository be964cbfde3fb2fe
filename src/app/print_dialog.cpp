/*
 * Turns one picture into a PNG or PDF file and builds the dialog that offers both. The dialog
 * keeps the full picture and displays a reduced copy; an export asks the dialog service for a
 * path, passes the full picture to a write function and shows the text that comes back if it is
 * not empty. Both write functions encode the whole file in memory before touching the target, so a
 * failed encoding leaves an existing file as it was.
 */
#include "app/print_dialog.h"
#include "widgets/qt_text.h"
#include "widgets/ui_scale.h"

#include "engine/atomic_file.h"
#include "widgets/theme.h"

#include <QBuffer>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace zal {

namespace {

const char STYLE[] = R"(
QFrame#previewFrame { background: %1; border: 1px solid %2; border-radius: 12px; }
)";

// The save dialogs start in the user's documents, not wherever the program was started.
QString export_path(const QString& name) {
    // writableLocation names a folder without promising that it exists, hence the check and the
    // home folder as fallback.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(QDir(docs).exists() ? docs : QDir::homePath()).filePath(name);
}

QString size_text(const QSize& s) {
    return QStringLiteral("%1 \u00d7 %2 pixels").arg(s.width()).arg(s.height());
}

// The picture is made in memory and handed to the one file writer every export uses: it
// replaces a regular file in one step, writes into a pipe or a device, and "-" is standard
// output.
QString write_bytes(const QByteArray& bytes, const QString& path) {
    // The file writer reports by exception and the callers here by text, so the exception is
    // turned into its message at this point.
    try {
        // The length is passed explicitly because PNG and PDF data contain zero bytes, which would
        // end a plain C string early. The view owns nothing; `bytes` lives through the call.
        write_file_atomic(
            path.toStdString(),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& e) {
        return what_of(e);
    }
    return {};
}

} // namespace

QString write_picture_png(const QImage& picture, const QString& path) {
    if (picture.isNull()) {
        return QStringLiteral("There is no picture to write.");
    }
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) {
        return writer.errorString();
    }
    file.close();
    return write_bytes(bytes, path);
}

QString write_picture_pdf(const QImage& picture, const QString& path) {
    if (picture.isNull()) {
        return QStringLiteral("There is no picture to write.");
    }
    // This format has no alpha channel, so what is drawn on the page is fully opaque.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    {
        // The inner block ends the PDF writer's life before the buffer is closed and its bytes are
        // used; the early returns inside it leave the target untouched.
        QPdfWriter pdf(&file);
        pdf.setResolution(PrintDialog::PDF_PIXELS_PER_INCH);
        // A point is 1/72 inch: 1500 x 750 pixels at 150 per inch make 720 x 360 points.
        const QSizeF points(rgb.width() * 72.0 / PrintDialog::PDF_PIXELS_PER_INCH,
                            rgb.height() * 72.0 / PrintDialog::PDF_PIXELS_PER_INCH);
        // Without ExactMatch a size close to a standard paper could be replaced by that paper.
        const QPageSize page(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
        if (!pdf.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                           QPageLayout::Point))) {
            return QStringLiteral("The page size %1 \u00d7 %2 pt is not possible.")
                .arg(points.width())
                .arg(points.height());
        }
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return QStringLiteral("The PDF could not be started.");
        }
        // A picture of the screen keeps its sharp edges: no JPEG compression.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        // The page is the picture's size to the nearest point; the picture fills it.
        painter.drawImage(QRect(0, 0, pdf.width(), pdf.height()), rgb);
        // Ending the painter completes the document, which must happen while its device still
        // exists.
        painter.end();
    }
    file.close();
    return write_bytes(bytes, path);
}

// A picture within both limits keeps its size. A larger one is scaled by the tighter limit: 1680 x
// 520 is too wide by a factor of two and becomes 840 x 260.
QSize PrintDialog::preview_size(const QSize& size) {
    if (size.isEmpty()) {
        return {};
    }
    if (size.width() <= PREVIEW_MAX_W && size.height() <= PREVIEW_MAX_H) {
        return size;
    }
    return size.scaled(PREVIEW_MAX_W, PREVIEW_MAX_H, Qt::KeepAspectRatio);
}

// The dialog service is held by reference and must outlive the dialog; the picture is held by
// value.
PrintDialog::PrintDialog(const QImage& picture, DialogService& dialogs, QWidget* parent)
    : QDialog(parent), picture_(picture), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Print / Export"));
    resize(ui_px(QSize(WIDTH, HEIGHT)));
    setModal(true);
    setStyleSheet(ui_css(css(STYLE, {palette::PANEL_WHITE, palette::FRAME_BORDER})));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ui_px(QMargins(16, 16, 16, 16)));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("previewFrame"));
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(ui_px(QMargins(16, 16, 16, 16)));
    preview_ = new QLabel(frame);
    preview_->setAlignment(Qt::AlignCenter);
    frame_layout->addWidget(preview_, 1);
    layout->addWidget(frame, 1);

    // Below 100 % the preview shrinks with the dialog around it.
    const QSize shown = ui_px(preview_size(picture_.size()));
    // Stays null for an empty picture and also when scaling fails; both cases end in the text
    // shown below.
    QImage reduced;
    if (!shown.isEmpty()) {
        // At the right size already, the picture is used as it is, without resampling.
        reduced = shown == picture_.size()
                      ? picture_
                      : picture_.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (reduced.isNull()) {
        preview_->setText(QStringLiteral("Preview not available"));
    } else {
        // The preview is shown at its own pixel size whatever the zoom.
        reduced.setDevicePixelRatio(1.0);
        preview_->setPixmap(QPixmap::fromImage(reduced));
        preview_->setAccessibleName(QStringLiteral("Preview"));
        preview_->setAccessibleDescription(
            QStringLiteral("Picture of %1, shown at %2")
                .arg(size_text(picture_.size()), size_text(reduced.size())));
    }

    auto* buttons = new QHBoxLayout;
    png_ = new QPushButton(QStringLiteral("Export PNG"), this);
    pdf_ = new QPushButton(QStringLiteral("Export PDF"), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then start
    // an export.
    for (QPushButton* b : {png_, pdf_, close_}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(ui_px(36));
        buttons->addWidget(b, 1);
    }
    layout->addLayout(buttons);

    connect(png_, &QPushButton::clicked, this, &PrintDialog::export_png);
    connect(pdf_, &QPushButton::clicked, this, &PrintDialog::export_pdf);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}

// Finds a button by its exact label, case included; null when no label matches.
QPushButton* PrintDialog::button(const QString& text) const {
    for (QPushButton* b : {png_, pdf_, close_}) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// Exports the full picture, not the preview. The dialog stays open afterwards, whatever the
// outcome.
void PrintDialog::export_png() {
    const QString path = dialogs_.save_file_name(this, {QStringLiteral("Export PNG"),
                                                        export_path(QStringLiteral("export.png")),
                                                        {QStringLiteral("PNG (*.png)")},
                                                        QStringLiteral("png")});
    // No path chosen: nothing is written and nothing is said.
    if (path.isEmpty()) {
        return;
    }
    if (const QString failed = write_picture_png(picture_, path); !failed.isEmpty()) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Export PNG"),
                         QStringLiteral("Could not export:\n") + failed);
    }
}

// Same course as the PNG export; a page size the PDF writer refuses also arrives here as a text.
void PrintDialog::export_pdf() {
    const QString path = dialogs_.save_file_name(this, {QStringLiteral("Export PDF"),
                                                        export_path(QStringLiteral("export.pdf")),
                                                        {QStringLiteral("PDF (*.pdf)")},
                                                        QStringLiteral("pdf")});
    if (path.isEmpty()) {
        return;
    }
    if (const QString failed = write_picture_pdf(picture_, path); !failed.isEmpty()) {
        dialogs_.message(this, MessageKind::error, QStringLiteral("Export PDF"),
                         QStringLiteral("Could not export:\n") + failed);
    }
}

} // namespace zal
