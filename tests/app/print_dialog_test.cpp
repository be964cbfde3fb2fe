/*
 * Drives the print and export dialog on its own, built around plain filled pictures, and then as a
 * workbook window opens it; the About dialog is tested through such a window too. The fixture's
 * scripted dialog service plays the user: a test queues an answer, triggers the action, then reads
 * the records of what was asked and shown. An answer has to be queued before the click or command
 * that needs it. Exported files are read back from the fixture's temporary folder, so the checks
 * cover the written content as well as the dialog's state.
 */
#include "app/shell_fixture.h"

#include "app/about_dialog.h"
#include "app/print_dialog.h"
#include "database_tab/db_app.h"
#include "model_tab/model_app.h"
#include "support/pdf_reader.h"

#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zal;

// The pixels of a new QImage are uninitialised; the fill is what gives the picture a defined
// content.
QImage filled(int w, int h, const QColor& colour) {
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Compares red, green and blue only, since the conversion drops the alpha channel; the colour
// asked for must therefore be opaque. A null picture has no rows and gives false.
bool holds_colour(const QImage& picture, const QColor& colour) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (QColor(rgb.pixel(x, y)) == colour) {
                return true;
            }
        }
    }
    return false;
}

TEST(PrintPreview, ReducedToFitNeverEnlarged) {
    struct Case {
        QSize picture;
        QSize shown;
    };
    // Each expected size fits 840 by 520 with the proportions kept, using the smaller of the two
    // ratios and at most 1. For 1000x2000 that is min(0.84, 0.26) = 0.26, so 260x520; for 3000x500
    // it is min(0.28, 1.04) = 0.28, so 840x140. The empty picture expects a default QSize, which
    // is -1 by -1 and not 0 by 0.
    const Case cases[] = {
        {{1680, 1040}, {840, 520}}, {{400, 300}, {400, 300}},  {{840, 520}, {840, 520}},
        {{1000, 2000}, {260, 520}}, {{3000, 500}, {840, 140}}, {{0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        EXPECT_EQ(PrintDialog::preview_size(c.picture), c.shown);
    }
}

class PrintDialogTest : public test::ShellTest {};

TEST_F(PrintDialogTest, ShowsThePreviewAndItsButtons) {
    PrintDialog dialog(filled(1680, 1040, Qt::blue), dialogs_, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print / Export"));
    EXPECT_EQ(dialog.size(), QSize(900, 650));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_NE(dialog.minimumSize(), dialog.maximumSize()); // resizable
    // The label holds the picture halved to fit, while picture() still has the full size.
    EXPECT_EQ(dialog.preview()->pixmap().size(), QSize(840, 520));
    EXPECT_EQ(dialog.picture().size(), QSize(1680, 1040));
    EXPECT_EQ(dialog.preview()->accessibleName(), QStringLiteral("Preview"));
    EXPECT_EQ(dialog.preview()->accessibleDescription(),
              QStringLiteral("Picture of 1680 \u00d7 1040 pixels, shown at 840 \u00d7 520 pixels"));
    for (const char* text : {"Export PNG", "Export PDF", "Close"}) {
        EXPECT_NE(dialog.button(QString::fromLatin1(text)), nullptr) << text;
    }

    // A null picture must give a text in place of a pixmap, so the dialog still opens with
    // something to read.
    PrintDialog empty(QImage(), dialogs_, nullptr);
    EXPECT_EQ(empty.preview()->text(), QStringLiteral("Preview not available"));
    EXPECT_TRUE(empty.preview()->pixmap().isNull());
}

TEST_F(PrintDialogTest, ExportsWriteTheFullPicture) {
    // Larger than the preview, which would be 840x504 here (factor 0.56), so a file of 1500x900
    // can only come from the full picture.
    PrintDialog dialog(filled(1500, 900, QColor(10, 200, 30)), dialogs_, nullptr);
    const QString png = file("out/tab.png");
    const QString pdf = file("tab.pdf");
    // The PNG gets a folder of its own, so that the listing at the end can demand exactly one
    // entry; the PDF goes beside that folder.
    std::filesystem::create_directories(dir_.path() / "out");
    dialogs_.queue_path(png);
    dialog.button(QStringLiteral("Export PNG"))->click();
    dialogs_.queue_path(pdf);
    dialog.button(QStringLiteral("Export PDF"))->click();

    const auto asked = dialogs_.records_of(QStringLiteral("save_file"));
    // Fatal on a wrong count, because the lines below index both records.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Export PNG"));
    EXPECT_EQ(QFileInfo(asked[0].text).fileName(), QStringLiteral("export.png"));
    EXPECT_EQ(asked[0].detail, QStringLiteral("PNG (*.png)"));
    EXPECT_EQ(asked[1].title, QStringLiteral("Export PDF"));
    EXPECT_EQ(QFileInfo(asked[1].text).fileName(), QStringLiteral("export.pdf"));
    EXPECT_EQ(asked[1].detail, QStringLiteral("PDF (*.pdf)"));
    EXPECT_TRUE(dialogs_.messages().empty());

    const QImage written(png);
    EXPECT_EQ(written.size(), QSize(1500, 900));
    EXPECT_EQ(QColor(written.pixel(750, 450)), QColor(10, 200, 30));

    const test::PdfContent content = test::read_pdf(pdf);
    ASSERT_TRUE(content.loaded);
    ASSERT_EQ(content.pages.size(), 1u);
    // Page sizes are in points, 72 to the inch: at 150 pixels per inch, 1500 pixels are 10 inches
    // or 720 points, and 900 pixels are 6 inches or 432 points.
    EXPECT_NEAR(content.pages[0].size.width(), 720.0, 0.01);
    EXPECT_NEAR(content.pages[0].size.height(), 432.0, 0.01);
    // The picture fills the page: 150 pixels per inch gives the picture's own pixels back.
    const QImage page = test::render_pdf_page(pdf, 0, 150);
    EXPECT_EQ(page.size(), QSize(1500, 900));
    // Two points lie 2 to 3 pixels from opposite corners, where a page margin or a shifted picture
    // would show another colour. The tolerance of 3 leaves room for small colour differences from
    // writing and rendering the PDF.
    for (const QPoint at : {QPoint(2, 2), QPoint(750, 450), QPoint(1497, 897)}) {
        const QColor c(page.pixel(at));
        EXPECT_NEAR(c.green(), 200, 3) << at.x() << "," << at.y();
        EXPECT_NEAR(c.red(), 10, 3);
    }
    // Nothing is left beside the written files.
    EXPECT_EQ(QDir(file("out")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("tab.png")});
}

TEST_F(PrintDialogTest, CancelledOrFailedExportsKeepTheDialogOpen) {
    PrintDialog dialog(filled(40, 30, Qt::red), dialogs_, nullptr);
    dialog.show();
    // An empty path is how the script cancels a file dialog; a cancelled export must not count as
    // a failure, so no message may follow.
    dialogs_.queue_path(QString());
    dialog.export_pdf();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialogs_.messages().empty());

    // A folder under a plain file: nobody can write there (missing folders are created).
    test::write(file("plain.txt"), "text");
    const QString nowhere = file("plain.txt/x.png");
    for (const char* button : {"Export PNG", "Export PDF"}) {
        SCOPED_TRACE(button);
        // Drops the records of the previous pass, so that the count of one message below belongs
        // to this button alone.
        dialogs_.clear();
        dialogs_.queue_path(nowhere);
        dialog.button(QString::fromLatin1(button))->click();
        const auto shown = dialogs_.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, QStringLiteral("error"));
        EXPECT_EQ(shown[0].title, QString::fromLatin1(button));
        EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Could not export:\n")));
        // Longer than the fixed opening, so some reason must follow it.
        EXPECT_GT(shown[0].text.size(), QStringLiteral("Could not export:\n").size());
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_FALSE(QFile::exists(nowhere));

    dialog.button(QStringLiteral("Close"))->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PrintDialogTest, ExportReplacesAnExistingFile) {
    const QString path = file("keep.png");
    test::write(path, "old");
    // An empty return value means success; otherwise it would carry the error. Reading the file
    // back as a 4x3 picture proves that none of the old text is left in front of the new content.
    EXPECT_TRUE(write_picture_png(filled(4, 3, Qt::black), path).isEmpty());
    EXPECT_EQ(QImage(path).size(), QSize(4, 3));
}

TEST_F(PrintDialogTest, ExportIntoAPipeKeepsThePipe) {
    const QString fifo = file("picture.png");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Held open for reading, so the export neither waits for a reader nor loses its bytes.
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_picture_png(filled(4, 3, Qt::black), fifo).isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
    // Still a pipe: an export that wrote a new file and renamed it over the path would have left a
    // regular file here.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    QByteArray bytes(65536, '\0');
    // The export has returned, so its bytes are already waiting in the pipe, and a picture this
    // small fits the buffer in one read. With O_NONBLOCK an empty pipe gives -1 at once instead of
    // hanging the test.
    const ssize_t n = ::read(reader, bytes.data(), bytes.size());
    ::close(reader);
    ASSERT_GT(n, 0);
    // Cuts off the unused zero bytes, leaving only what the export wrote.
    bytes.resize(static_cast<qsizetype>(n));
    EXPECT_EQ(QImage::fromData(bytes, "png").size(), QSize(4, 3));
}

// File > Print pictures the active tab alone, as the tab draws itself: neither the menu and tab
// bars nor a window lying over it at that moment.
TEST_F(PrintDialogTest, PrintPicturesTheActiveTabOnly) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    w->tabs()->setCurrentWidget(w->model_app());
    QCoreApplication::processEvents();

    // Pure red serves as a marker: a picture copied from the screen would contain it, one drawn by
    // the tab itself does not.
    QWidget cover;
    // Staying on top matters because the workbook window is activated afterwards and could
    // otherwise rise above the cover.
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setAutoFillBackground(true);
    QPalette red = cover.palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    cover.setPalette(red);
    cover.setGeometry(QRect(w->model_app()->mapToGlobal(QPoint(0, 0)), w->model_app()->size()));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, zal::test::WAIT_MS));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, zal::test::WAIT_MS));

    QImage printed;
    // Runs while the key click below is being handled, so everything captured by reference is
    // still alive. The cast to a reference throws if another kind of dialog opens. The path for
    // the nested export is queued in here, just before export_png() asks for it.
    dialogs_.queue_dialog([&](QDialog& dialog) {
        auto& print = dynamic_cast<PrintDialog&>(dialog);
        EXPECT_EQ(print.parentWidget(), w);
        printed = print.picture();
        const QString png = file("model.png");
        dialogs_.queue_path(png);
        print.export_png();
        EXPECT_EQ(QImage(png).size(), printed.size());
        return int(QDialog::Accepted);
    });
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(dialogs_.records_of(QStringLiteral("dialog")).size(), 1u);
    // The picture is in device pixels: at a ratio of 2, a tab of 1000x600 gives 2000x1200.
    EXPECT_EQ(printed.size(), w->model_app()->size() * w->devicePixelRatio());
    EXPECT_EQ(printed, w->model_app()->grab().toImage());
    EXPECT_FALSE(holds_colour(printed, QColor(255, 0, 0)));
    EXPECT_TRUE(dialogs_.messages().empty());

    // With the DATABASE tab shown, that tab is pictured.
    w->tabs()->setCurrentWidget(w->db_app());
    dialogs_.queue_dialog([&](QDialog& dialog) {
        printed = dynamic_cast<PrintDialog&>(dialog).picture();
        return int(QDialog::Rejected);
    });
    w->_file_print();
    EXPECT_EQ(printed, w->db_app()->grab().toImage());
    // The new workbook was never saved, so closing it asks the unsaved question, which needs its
    // answer queued first.
    dialogs_.queue_unsaved(UnsavedChoice::discard);
    w->_file_exit();
    settle();
}

TEST_F(PrintDialogTest, AboutShowsTheMakerAndTheProduct) {
    WorkbookWindow* w = new_window();
    ASSERT_NE(w, nullptr);
    dialogs_.queue_dialog([&](QDialog& dialog) {
        auto& about = dynamic_cast<AboutDialog&>(dialog);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(about.size(), QSize(720, 520));
        EXPECT_TRUE(about.isModal());
        EXPECT_EQ(about.parentWidget(), w);
        EXPECT_EQ(about.maker_heading()->text(), QStringLiteral("Brevant"));
        EXPECT_TRUE(about.maker_heading()->font().bold());
        EXPECT_EQ(about.maker_heading()->font().pointSize(), 20);
        EXPECT_EQ(about.product_heading()->text(), QStringLiteral("Zalvenn"));
        EXPECT_EQ(about.product_heading()->font().pointSize(), 16);
        EXPECT_EQ(
            about.product_text()->text(),
            QStringLiteral("It is useful for determining the plant\u2019s current production level "
                           "and for simulating the conditions that must be met to increase that "
                           "production to the desired level.\n\nIt provides specific information "
                           "about where and when management efforts should be applied to break "
                           "process constraints, improve efficiencies, add equipment, and reduce "
                           "waste."));
        // Two blank lines between paragraphs, that is three paragraphs.
        EXPECT_EQ(about.maker_text()->text().count(QStringLiteral("\n\n")), 2);
        EXPECT_NE(about.findChild<QScrollArea*>(), nullptr);
        // Shown by the handler itself, so that the check after the click proves that the button
        // closed the dialog; a dialog never shown would pass it too.
        about.show();
        about.close_button()->click();
        EXPECT_FALSE(about.isVisible());
        return about.result();
    });
    w->action(QStringLiteral("_help_about"))->trigger();
    EXPECT_EQ(dialogs_.records_of(QStringLiteral("dialog")).size(), 1u);
    dialogs_.queue_unsaved(UnsavedChoice::discard);
    w->_file_exit();
    settle();
}

} // namespace
