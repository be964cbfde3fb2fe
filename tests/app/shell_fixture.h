#pragma once

#include "app/app_manager.h"
#include "app/workbook_window.h"
#include "support/scripted_dialog_service.h"
#include "widgets/app_paths.h"

#include "support/temp_dir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace zal::test {

// A workbook without models, as the program writes it.
inline constexpr char EMPTY_BOOK[] = "{\n  \"models\": {}\n}";

// A manager whose files all live in a fresh folder: the resource folder (default workbook,
// suggested names) and the temporary folder (the backing files of new workbooks), so a test
// can check that no temporary file is left behind.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path() / "res");
        std::filesystem::create_directories(dir_.path() / "tmp");
        had_tmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
        old_tmpdir_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString((dir_.path() / "tmp").string()));
        set_resource_dir(res_dir());
        // The splash is tested on its own; here it only needs to get out of the way.
        set_splash_minimum_ms(0);
    }

    void TearDown() override {
        manager_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(leftover_temporaries(), QStringList()) << "temporary backing files left behind";
        EXPECT_EQ(dialogs_.unanswered(), QStringList()) << "dialogs without a scripted answer";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "busy cursor left on";
        set_resource_dir({});
        set_splash_minimum_ms(std::nullopt);
        if (had_tmpdir_) {
            qputenv("TMPDIR", old_tmpdir_);
        } else {
            qunsetenv("TMPDIR");
        }
    }

    AppManager& manager(std::optional<QString> startup = std::nullopt) {
        if (!manager_) {
            manager_ = std::make_unique<AppManager>(dialogs_, std::move(startup));
            finished_ = std::make_unique<QSignalSpy>(manager_.get(), &AppManager::finished);
        }
        return *manager_;
    }

    // The start page has appeared and the start-up opening (if any) has been scheduled.
    void wait_started() {
        StartPage* root = manager().root();
        EXPECT_TRUE(QTest::qWaitFor([root] { return root->isVisible(); }, WAIT_MS));
    }

    // Windows open from the start page, as the user opens them: once it is up. Opened before,
    // a window would lose the activation (and the keyboard) to the start page when the splash
    // ends, on a slow machine well after the window appeared.
    WorkbookWindow* new_window() {
        wait_started();
        WorkbookWindow* w = manager().new_workbook();
        if (w) {
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->isVisible(); }, WAIT_MS));
        }
        return w;
    }

    WorkbookWindow* open_window(const QString& path) {
        wait_started();
        WorkbookWindow* w = manager().open_workbook(path);
        if (w) {
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->isVisible(); }, WAIT_MS));
        }
        return w;
    }

    // Lets deferred deletions run, so closed windows are really gone.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool program_ended() const { return finished_ && finished_->count() > 0; }

    QString res_dir() const { return QString::fromStdString((dir_.path() / "res").string()); }
    QString tmp_dir() const { return QString::fromStdString((dir_.path() / "tmp").string()); }
    QString file(const std::string& name) const { return QString::fromStdString(dir_.file(name)); }

    QStringList leftover_temporaries() const {
        return QDir(tmp_dir()).entryList({QStringLiteral("zal_unsaved_*")}, QDir::Files);
    }

    TempDir dir_;
    ScriptedDialogService dialogs_;
    std::unique_ptr<AppManager> manager_;
    std::unique_ptr<QSignalSpy> finished_;
    QByteArray old_tmpdir_;
    bool had_tmpdir_ = false;
};

inline std::string text_of(const QString& path) {
    return read_text(path.toStdString());
}
inline void write(const QString& path, const std::string& text) {
    write_text(path.toStdString(), text);
}

} // namespace zal::test
