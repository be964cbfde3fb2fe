#pragma once

#include <QString>
#include <QWidget>

namespace zal {

class DialogService;

// What the start page asks of the application manager.
class StartPageHost {
public:
    virtual ~StartPageHost() = default;
    // The new workbook window, or null when none was opened (the manager said why).
    virtual QWidget* new_workbook() = 0;
    virtual QWidget* open_workbook(const QString& path) = 0;
    // The start page has appeared for the first time.
    virtual void on_splash_done() = 0;
    // Ends the program.
    virtual void shutdown() = 0;
};

// The program's root window: what the user sees when no workbook is in front. Every workbook
// window is its child. It builds itself hidden and shows itself once start-up is done.
class StartPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int START_W = 1280;
    static constexpr int START_H = 800;

    StartPage(StartPageHost& manager, DialogService& dialogs);

    // Visible, raised and focused.
    void show_page();

    // New Model: a new workbook; the page steps aside when its window opened.
    void _start_modeling();
    // Open Model: asks for a file and opens it.
    void _open_file();
    // The window's close button and Exit.
    void _on_close();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _build();
    void _after_splash();
    void _center_on_screen();

    StartPageHost& manager_;
    DialogService& dialogs_;
};

} // namespace zal
