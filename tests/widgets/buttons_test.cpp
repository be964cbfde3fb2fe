/*
 * Checks how the icon and pill buttons find their images, what they show when an image is missing,
 * and which sizes and colours they take. The fixture points the resource folder at an empty
 * temporary folder, so each test decides which images exist by writing them before it builds a
 * button. Buttons are children of the fixture's parent widget, which is never shown; the tests
 * read properties and size hints and call click() directly.
 */
#include "widgets/app_icon.h"
#include "widgets/app_paths.h"
#include "widgets/icon_buttons.h"
#include "widgets/pill_button.h"
#include "widgets/tooltip.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace zal;

// An empty resource folder; tests put the images they need into it.
class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { set_resource_dir(root()); }
    // The resource folder is set through a free function and outlives the fixture, so it is reset
    // before dir_ removes the folder it points to.
    void TearDown() override { set_resource_dir({}); }

    QString root() const { return QString::fromStdString(dir_.path().string()); }
    // Writes a square, opaque test image at a path relative to the resource folder. An ASSERT in a
    // helper ends only the helper; the calling test goes on with the failure recorded.
    void image(const QString& relative, int size = 64) {
        const QString path = QDir(root()).filePath(relative);
        // QImage::save does not create folders, so "assets/a.png" needs its assets folder made
        // first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage img(size, size, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels until it is filled.
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(path));
    }

    test::TempDir dir_;
    QWidget parent_;
};

TEST_F(ButtonsTest, DatabaseIconButtonFallsBackToText) {
    auto* add =
        db_ui::_icon_button(&parent_, QStringLiteral("Add model button.png"),
                            QStringLiteral("Add Model"), QStringLiteral("Add Model"), 100, {});
    // The cast yields null when the button is not a PillButton, so it tells the pill from the
    // plain button as well as giving access to the pill's members.
    auto* pill = qobject_cast<PillButton*>(add);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(), QStringLiteral("Add Model"));
    EXPECT_TRUE(pill->icon().isNull());
    // Only a lower bound is checked, since the hint may grow with the text.
    EXPECT_GE(pill->sizeHint().width(), 100);
    EXPECT_EQ(add->findChild<db_ui::ToolTip*>()->text(), QStringLiteral("Add Model"));

    // Rename has no pill fallback: a plain button.
    auto* rename =
        db_ui::_icon_button(&parent_, QStringLiteral("Rename model button.png"),
                            QStringLiteral("Rename Model"), QStringLiteral("Rename"), 0, {}, 42);
    EXPECT_EQ(qobject_cast<PillButton*>(rename), nullptr);
    EXPECT_EQ(rename->text(), QStringLiteral("Rename"));
    EXPECT_EQ(rename->accessibleName(), QStringLiteral("Rename Model"));
}

TEST_F(ButtonsTest, DatabaseIconButtonFindsItsImageInAssetsThenBesideTheProgram) {
    image(QStringLiteral("assets/Copy Model.png"));
    image(QStringLiteral("Delete Model button.png"));
    // Both buttons share this counter, so one click on each must end at 2.
    int clicks = 0;
    for (const auto& name :
         {QStringLiteral("Copy Model.png"), QStringLiteral("Delete Model button.png")}) {
        auto* b = db_ui::_icon_button(&parent_, name, QStringLiteral("tip"), QStringLiteral("text"),
                                      100, [&clicks] { ++clicks; });
        auto* pill = qobject_cast<PillButton*>(b);
        ASSERT_NE(pill, nullptr);
        // A button that found its image shows no text, although a fallback text was passed.
        EXPECT_TRUE(pill->text().isEmpty());
        EXPECT_FALSE(pill->icon().isNull());
        EXPECT_EQ(pill->iconSize(), QSize(db_ui::ICON_IMG_SIZE, db_ui::ICON_IMG_SIZE));
        // The nominal height is 12; the button grows to its image.
        EXPECT_EQ(pill->nominal_size(), QSize(44, db_ui::PILL_BTN_HEIGHT));
        EXPECT_GE(pill->sizeHint().height(), db_ui::ICON_IMG_SIZE);
        b->click();
    }
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonsTest, UnreadableImageCountsAsMissing) {
    QDir().mkpath(QDir(root()).filePath(QStringLiteral("assets")));
    // The file exists and has an image's name, so a check for existence alone would not pass here;
    // the content has to be decoded.
    test::write_text(QDir(root()).filePath(QStringLiteral("assets/print icon.png")).toStdString(),
                     "not an image");
    const QString path = QDir(root()).filePath(QStringLiteral("assets/print icon.png"));
    EXPECT_TRUE(model_ui::_load_icon(path, 30).isNull());
    // The two loaders report failure differently: the first with a null image, this one with an
    // empty optional.
    EXPECT_FALSE(model_ui::_load_icon_ctk(path, 30).has_value());
    auto* b = model_ui::_pill_icon_button(&parent_, QStringLiteral("print icon.png"),
                                          QStringLiteral("Export to PDF"), {}, 30, 20, 26);
    EXPECT_TRUE(b->icon().isNull());
    // Without a picture, the accessible name still tells what the button does.
    EXPECT_EQ(b->accessibleName(), QStringLiteral("Export to PDF"));
}

TEST_F(ButtonsTest, ModelButtonsLookOnlyInAssets) {
    image(QStringLiteral("Add row icon.png"));           // beside the program: not used
    image(QStringLiteral("assets/delete row icon.png")); // in assets
    // Each button has exactly one image on disk, in a different place, so the pair shows both that
    // assets is searched and that the folder above it is not.
    auto* add = model_ui::_icon_button(&parent_, QStringLiteral("Add row icon.png"),
                                       QStringLiteral("Add Row"), {});
    auto* del = model_ui::_icon_button(&parent_, QStringLiteral("delete row icon.png"),
                                       QStringLiteral("Delete Row"), {});
    EXPECT_TRUE(add->icon().isNull());
    EXPECT_FALSE(del->icon().isNull());
    EXPECT_EQ(del->size(), QSize(36, 36));
    EXPECT_EQ(del->iconSize(), QSize(22, 22));
    EXPECT_EQ(del->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(del->findChild<model_ui::ToolTip*>()->text(), QStringLiteral("Delete Row"));

    // This reuses the one image present in assets; the checks below concern the pill's border and
    // size, not which picture it shows.
    auto* save = model_ui::_pill_icon_button(&parent_, QStringLiteral("delete row icon.png"),
                                             QStringLiteral("Save/Refresh"), {}, 30, 20, 26);
    EXPECT_FALSE(save->icon().isNull());
    EXPECT_EQ(save->pill_style().border_width, 1);
    EXPECT_EQ(save->pill_style().border.name(), QStringLiteral("#e5e7eb"));
    EXPECT_GE(save->sizeHint().width(), 30);
    EXPECT_GE(save->sizeHint().height(), 30);
}

TEST_F(ButtonsTest, LoadIconScalesToASquareWithAlpha) {
    // The source is 50 pixels wide and the request is 22, so the size check below can only pass if
    // the image was scaled.
    image(QStringLiteral("assets/a.png"), 50);
    const QImage img =
        model_ui::_load_icon(QDir(root()).filePath(QStringLiteral("assets/a.png")), 22);
    EXPECT_EQ(img.size(), QSize(22, 22));
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    // A path with no file gives a null image, as an unreadable file does.
    EXPECT_TRUE(
        model_ui::_load_icon(QDir(root()).filePath(QStringLiteral("none.png")), 22).isNull());
}

TEST_F(ButtonsTest, PillButtonsOfBothSets) {
    int runs = 0;
    auto* db = _pill_button(
        &parent_, QStringLiteral("Return to baseline"), [&runs] { ++runs; }, db_ui::pill_style(),
        db_ui::PILL_BTN_SIZE);
    // The empty callback is enough here because this button is never clicked.
    auto* model = _pill_button(&parent_, QStringLiteral("Run"), {}, model_ui::pill_style(),
                               model_ui::PILL_BTN_SIZE);
    // QColor::name() gives lower-case "#rrggbb", so the expected colours must be written in lower
    // case.
    EXPECT_EQ(db->pill_style().fill.name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(db->pill_style().hover.name(), QStringLiteral("#c2c2c2"));
    EXPECT_EQ(db->pill_style().text.name(), QStringLiteral("#111111"));
    EXPECT_EQ(db->pill_style().corner_radius, 12);
    EXPECT_EQ(model->pill_style().fill.name(), QStringLiteral("#1e73c9"));
    EXPECT_EQ(model->pill_style().corner_radius, 15);
    EXPECT_EQ(model->nominal_size(), QSize(120, 25));
    // The nominal height of 25 is a minimum; the hint may exceed it.
    EXPECT_GE(model->sizeHint().height(), 25);
    EXPECT_EQ(db->accessibleName(), QStringLiteral("Return to baseline"));
    db->click();
    EXPECT_EQ(runs, 1);
}

TEST_F(ButtonsTest, AppIconComesFromBesideTheProgramThenAssets) {
    QWidget w;
    // No icon file exists yet, and the call reports that by returning false.
    EXPECT_FALSE(apply_app_icon(&w));
    image(QStringLiteral("assets/ZAL_icon.ico"), 32);
    EXPECT_TRUE(apply_app_icon(&w));
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(find_app_icon_file(), QDir(root()).filePath(QStringLiteral("assets/ZAL_icon.ico")));
    // Both files exist from here on, and the one directly in the resource folder wins although the
    // assets copy was written first.
    image(QStringLiteral("ZAL_icon.ico"), 32);
    EXPECT_EQ(find_app_icon_file(), QDir(root()).filePath(QStringLiteral("ZAL_icon.ico")));
}

} // namespace
