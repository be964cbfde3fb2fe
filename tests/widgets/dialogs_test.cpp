/*
 * Checks where dialogs are placed, which key, button or frame action gives which answer, and what
 * the scripted service records. The dialog tests build a dialog on the stack, show it through a
 * helper that starts no nested event loop, act on it, and then read the answer from the hidden but
 * still living object. Tables of cases get a fresh dialog for each row, because a closed one has
 * already been answered. One test runs a dialog through QtDialogService and needs a timer to end
 * it, while ScriptedDialogService is driven by answers queued before the questions are asked.
 */
#include "support/scripted_dialog_service.h"
#include "widgets/modal_window.h"
#include "widgets/model_dialogs.h"
#include "widgets/pill_button.h"
#include "widgets/qt_dialog_service.h"
#include "widgets/unsaved_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace zal;

// Sends a key where the user's keystroke would go: the dialog's focused widget.
void press(QDialog& dlg, Qt::Key key) {
    // QWidget::focusWidget() names the child that last took focus in this window, whether or not
    // the window is active, so the key reaches it even if the platform withholds activation. With
    // no such child the dialog itself gets the key.
    QWidget* target = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
    QTest::keyClick(target, key);
}

// Shows a dialog without a nested event loop, as exec() would show it.
void show(QDialog& dlg) {
    dlg.show();
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    // Activation arrives as events, so they are run here; the callers check the focused widget or
    // press a key straight after this.
    QCoreApplication::processEvents();
}

TEST(Centring, HalvesAreWholeNumbersAndNothingGoesNegative) {
    struct Case {
        QRect parent;
        QSize window;
        QPoint expected;
    };
    // Each side is halved on its own before subtracting, which the third row shows: 900 / 2 - 235
    // / 2 is 450 - 117 = 333, so y is 500 + 333 = 833, while halving the difference 665 would give
    // 832. The last two rows clamp each axis separately: 300 + 50 - 260 = 90 stays, but 5 + 40 -
    // 110 is negative and becomes 0.
    const Case cases[] = {
        {{100, 100, 800, 600}, {520, 220}, {240, 290}},
        {{0, 0, 801, 601}, {521, 221}, {140, 190}},
        {{1000, 500, 1550, 900}, {560, 235}, {1495, 833}},
        {{10, 10, 100, 80}, {520, 220}, {0, 0}},
        {{300, 5, 100, 80}, {520, 220}, {90, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centered_position(c.parent, c.window), c.expected) << c.parent.x();
    }
}

TEST(Centring, UnsavedQuestionStandsAThirdDownAndAtLeast20PixelsIn) {
    struct Case {
        QRect window;
        QPoint expected;
    };
    // Offsets are taken inside the window and then added to its origin. They agree with a dialog
    // of 520 by 220: (1550 - 520) / 2 = 515 across and (900 - 220) / 3 = 226 down, fractions
    // dropped. In the last row a third of the 30 spare pixels is 10, so the minimum of 20 applies;
    // in the third row the window is smaller than the dialog and both offsets become 20.
    const Case cases[] = {
        {{50, 60, 1550, 900}, {50 + 515, 60 + 226}},
        {{0, 0, 1201, 651}, {340, 143}},
        {{200, 100, 400, 200}, {220, 120}},
        {{0, 0, 560, 250}, {20, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unsaved_dialog_position(c.window, {UNSAVED_DIALOG_W, UNSAVED_DIALOG_H}),
                  c.expected);
    }
}

TEST(ModalWindow, IsFixedModalAndNeverPlacedOffScreenOverASmallParent) {
    QWidget parent;
    // The parent is much smaller than the dialog and close to the screen corner, so plain centring
    // would give negative coordinates on both axes.
    parent.setGeometry(5, 5, 100, 80);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    YesNoDialog dlg(&parent, QStringLiteral("Confirm"), QStringLiteral("Delete?"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Confirm"));
    EXPECT_EQ(dlg.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dlg.size(), QSize(YES_NO_DIALOG_W, YES_NO_DIALOG_H));
    // Equal minimum and maximum sizes are what stop the user from resizing a Qt window.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_GE(dlg.pos().x(), 0);
    EXPECT_GE(dlg.pos().y(), 0);
    // The dialog has not been shown yet, so this position comes from its construction and not from
    // the window system.
    EXPECT_EQ(dlg.pos(), QPoint(0, 0));
}

TEST(MessageDialog, KindsAndTheirGlyphs) {
    struct Case {
        const char* kind;
        const char* glyph;
        const char* color;
    };
    // Matching is exact and case-sensitive: "question", the empty string and "ERROR" all end up
    // with the look of "info". The style is checked directly and again through the glyph label of
    // a real dialog.
    const Case cases[] = {
        {"info", "i", "#2563eb"},     {"error", "\u2716", "#dc2626"}, {"warning", "!", "#d97706"},
        {"question", "i", "#2563eb"}, {"", "i", "#2563eb"},           {"ERROR", "i", "#2563eb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto style = dialog_kind_style(QString::fromUtf8(c.kind));
        EXPECT_EQ(style.glyph.toStdString(), c.glyph);
        EXPECT_EQ(style.color.name().toStdString(), c.color);
        MessageDialog dlg(nullptr, QStringLiteral("Title"), QStringLiteral("Text"),
                          QString::fromUtf8(c.kind));
        EXPECT_EQ(dlg.glyph_label()->text().toStdString(), c.glyph);
    }
}

TEST(MessageDialog, OkReturnAndEscapeCloseIt) {
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are listed.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}) {
        MessageDialog dlg(nullptr, QStringLiteral("Error"), QStringLiteral("Could not save."),
                          QStringLiteral("error"));
        show(dlg);
        EXPECT_EQ(dlg.focusWidget(), dlg.ok_button());
        press(dlg, key);
        EXPECT_FALSE(dlg.isVisible()) << key;
    }
    // The kind is left out here, which exercises the constructor's default argument.
    MessageDialog dlg(nullptr, QStringLiteral("Info"), QStringLiteral("Done."));
    show(dlg);
    dlg.ok_button()->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.message_label()->text(), QStringLiteral("Done."));
}

TEST(YesNoDialog, Answers) {
    struct Case {
        const char* name;
        std::function<void(YesNoDialog&)> act;
        bool expected;
    };
    const Case cases[] = {
        {"Return", [](YesNoDialog& d) { press(d, Qt::Key_Return); }, true},
        {"Yes", [](YesNoDialog& d) { d.yes_button()->click(); }, true},
        {"No", [](YesNoDialog& d) { d.no_button()->click(); }, false},
        {"Escape", [](YesNoDialog& d) { press(d, Qt::Key_Escape); }, false},
        {"window frame", [](YesNoDialog& d) { d.close(); }, false},
        {"Return on No",
         [](YesNoDialog& d) {
             // Moving the focus first shows that Return presses the focused button; if it always
             // meant Yes, this row would answer true.
             d.no_button()->setFocus();
             press(d, Qt::Key_Return);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        YesNoDialog dlg(nullptr, QStringLiteral("Confirm"), QStringLiteral("Delete 'A'?"));
        show(dlg);
        EXPECT_EQ(dlg.focusWidget(), dlg.yes_button());
        c.act(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.answer(), c.expected);
    }
}

TEST(ModelNameDialog, GivesTheTextAsTypedOrNothing) {
    struct Case {
        const char* name;
        std::function<void(ModelNameDialog&)> act;
        // No value means the prompt was cancelled, which is different from an empty name. The
        // saving rows expect the surrounding blanks, so trimming is left to whoever receives the
        // answer.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Return keeps blanks", [](ModelNameDialog& d) { press(d, Qt::Key_Return); },
         QStringLiteral("  Line B  ")},
        {"Save", [](ModelNameDialog& d) { d.save_button()->click(); },
         QStringLiteral("  Line B  ")},
        {"Escape", [](ModelNameDialog& d) { press(d, Qt::Key_Escape); }, std::nullopt},
        {"Cancel", [](ModelNameDialog& d) { d.cancel_button()->click(); }, std::nullopt},
        {"window frame", [](ModelNameDialog& d) { d.close(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelNameDialog dlg(nullptr, QStringLiteral("Save Model As"),
                            QStringLiteral("Enter the new model name:"),
                            QStringLiteral("A - Copy"));
        show(dlg);
        EXPECT_EQ(dlg.focusWidget(), dlg.field());
        EXPECT_EQ(dlg.field()->text(), QStringLiteral("A - Copy"));
        // Selecting everything makes the typed text replace the suggested name; without it the
        // result could be a mix of both. The cancelling rows type as well, which shows that the
        // typed text is dropped.
        dlg.field()->selectAll();
        QTest::keyClicks(dlg.field(), QStringLiteral("  Line B  "));
        c.act(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.answer(), c.expected);
    }
}

// The DATABASE tab's prompt (Copy Model, Rename Model) keeps its own look and its Return,
// which saves even with Cancel focused; the MODEL tab's Return presses the focused button.
TEST(ModelNameDialog, EachTabsLookKeepsItsSizesAndItsReturn) {
    struct Case {
        const char* name;
        NamePromptLook look;
        QSize size;
        int button_width;
        // The answer expected when Return is pressed with Cancel focused: nothing for the MODEL
        // look, the unchanged initial text for the DATABASE look.
        std::optional<QString> return_on_cancel;
    };
    const Case cases[] = {
        {"MODEL", NamePromptLook::model_tab, {520, 260}, 120, std::nullopt},
        {"DATABASE", NamePromptLook::database_tab, {520, 260}, 108, QStringLiteral("Line B")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelNameDialog dlg(nullptr, QStringLiteral("Rename Model"), QStringLiteral("New name:"),
                            QStringLiteral("Line B"), c.look);
        show(dlg);
        EXPECT_EQ(dlg.size(), c.size);
        EXPECT_EQ(dlg.save_button()->width(), c.button_width);
        EXPECT_EQ(dlg.field()->accessibleName(), QStringLiteral("New name:"));
        dlg.cancel_button()->setFocus();
        press(dlg, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.answer(), c.return_on_cancel);
    }
}

TEST(UnsavedWorkbookDialog, ThreeAnswersAndTheFrameCancels) {
    QWidget window;
    // This window is never shown; its geometry is set only so that the dialog has a known
    // rectangle to be placed in.
    window.setGeometry(40, 30, 1550, 900);
    struct Case {
        const char* name;
        std::function<void(UnsavedWorkbookDialog&)> act;
        UnsavedChoice expected;
    };
    const Case cases[] = {
        {"Save", [](UnsavedWorkbookDialog& d) { d.save_button()->click(); }, UnsavedChoice::save},
        {"Don't Save", [](UnsavedWorkbookDialog& d) { d.discard_button()->click(); },
         UnsavedChoice::discard},
        {"Cancel", [](UnsavedWorkbookDialog& d) { d.cancel_button()->click(); },
         UnsavedChoice::cancel},
        {"window frame", [](UnsavedWorkbookDialog& d) { d.close(); }, UnsavedChoice::cancel},
        {"Return", [](UnsavedWorkbookDialog& d) { press(d, Qt::Key_Return); }, UnsavedChoice::save},
        {"Return on Don't Save",
         [](UnsavedWorkbookDialog& d) {
             d.discard_button()->setFocus();
             press(d, Qt::Key_Return);
         },
         UnsavedChoice::discard},
        {"Escape", [](UnsavedWorkbookDialog& d) { press(d, Qt::Key_Escape); },
         UnsavedChoice::cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnsavedWorkbookDialog dlg(&window);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zalvenn"));
        EXPECT_EQ(dlg.size(), QSize(UNSAVED_DIALOG_W, UNSAVED_DIALOG_H));
        // Read before show(), because a window manager may move a window once it is mapped. The
        // offsets are those of the 1550 by 900 case in the placement test.
        EXPECT_EQ(dlg.pos(), QPoint(40 + 515, 30 + 226));
        EXPECT_EQ(dlg.save_button()->text(), QStringLiteral("Save"));
        EXPECT_EQ(dlg.discard_button()->text(), QStringLiteral("Don't Save"));
        show(dlg);
        c.act(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.choice(), c.expected);
    }
}

// A dialog opened right after another one closed finds no active window (the first dialog's
// window has gone and the platform has not yet activated anything else). The window the
// dialog belongs to must get the keyboard back all the same, or its shortcuts stop working.
TEST(QtDialogService, KeyboardGoesBackToTheWindowTheDialogBelongsTo) {
    QWidget owner;
    owner.setGeometry(40, 40, 400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget previous;
    previous.setGeometry(500, 40, 300, 200);
    previous.show();
    previous.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&previous, zal::test::WAIT_MS));
    // Hiding the only active window creates the starting state under test. The next line waits
    // until no window is active, since otherwise the service would not meet that state.
    previous.hide();
    QTRY_VERIFY(QApplication::activeWindow() == nullptr);

    QDialog dlg(&owner);
    // Set up before exec_dialog, as nothing else in this test closes the dialog. A zero timeout
    // fires only when events are processed, so the rejection comes once they run.
    QTimer::singleShot(0, &dlg, &QDialog::reject);
    QtDialogService service;
    service.exec_dialog(dlg);
    QTRY_VERIFY(QApplication::activeWindow() == &owner);
}

TEST(ScriptedDialogService, AnswersInOrderAndNeverWaits) {
    ScriptedDialogService s;
    // Yes/no answers and texts are queued separately by type; the two texts come back in the order
    // they went in, first the cancelled prompt and then " x " with its blanks.
    s.queue_yes_no(true);
    s.queue_text(std::nullopt);
    s.queue_text(QStringLiteral(" x "));
    EXPECT_TRUE(s.ask_yes_no_dialog(nullptr, QStringLiteral("Confirm"), QStringLiteral("Sure?")));
    EXPECT_EQ(s.ask_model_name_dialog(nullptr, QStringLiteral("T"), QStringLiteral("P"), {}),
              std::nullopt);
    EXPECT_EQ(s.ask_model_name_dialog(nullptr, QStringLiteral("T"), QStringLiteral("P"), {}),
              QStringLiteral(" x "));
    EXPECT_TRUE(s.all_answers_used());
    // Nothing queued: the cancelling answer, and the test can see it was not scripted.
    EXPECT_FALSE(s.question(nullptr, QStringLiteral("Confirm"), QStringLiteral("Again?")));
    EXPECT_EQ(s.save_file_name(nullptr, {QStringLiteral("Save As"), {}, {}, {}}), QString());
    EXPECT_EQ(s.confirm_discard_unsaved_workbook(nullptr), UnsavedChoice::cancel);
    // Unscripted questions are listed in the order asked, as a kind followed by the title where
    // there is one.
    EXPECT_EQ(s.unanswered(),
              (QStringList{QStringLiteral("question: Confirm"),
                           QStringLiteral("save_file: Save As"), QStringLiteral("unsaved")}));
    // A message needs no answer, so it is recorded without any queue being filled first.
    s.message(nullptr, MessageKind::error, QStringLiteral("Save"),
              QStringLiteral("Could not save:\ndisk full"));
    ASSERT_EQ(s.messages().size(), 1u);
    EXPECT_EQ(s.messages()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(s.messages()[0].text, QStringLiteral("Could not save:\ndisk full"));
}

// Every message goes through message(): its look tells the standard box from the MODEL tab's
// notice, which the scripted service records as "message_dialog" with the kind as detail.
TEST(ScriptedDialogService, RecordsEachMessageByItsLook) {
    ScriptedDialogService s;
    s.message(nullptr, MessageKind::warning, QStringLiteral("Open"), QStringLiteral("Busy"));
    s.message(nullptr, MessageKind::error, QStringLiteral("Error"), QStringLiteral("Failed"),
              MessageLook::notice);
    s._show_info(nullptr, QStringLiteral("Done"), QStringLiteral("Saved."));
    s._show_error(nullptr, QStringLiteral("Error"), QStringLiteral("Not saved."));
    struct Shown {
        const char* kind;
        const char* title;
        const char* text;
        const char* detail;
    };
    const Shown expected[] = {{"warning", "Open", "Busy", ""},
                              {"message_dialog", "Error", "Failed", "error"},
                              {"message_dialog", "Done", "Saved.", "info"},
                              {"message_dialog", "Error", "Not saved.", "error"}};
    // Fatal on purpose: a shorter list would make the indexing below run past its end.
    ASSERT_EQ(s.records().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.records()[i].kind, QLatin1StringView(expected[i].kind));
        EXPECT_EQ(s.records()[i].title, QLatin1StringView(expected[i].title));
        EXPECT_EQ(s.records()[i].text, QLatin1StringView(expected[i].text));
        EXPECT_EQ(s.records()[i].detail, QLatin1StringView(expected[i].detail));
    }
    // Of the four records only the standard box counts as a message here; the three notices appear
    // in records() alone.
    EXPECT_EQ(s.messages().size(), 1u);
}

} // namespace
