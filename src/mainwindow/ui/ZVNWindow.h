// The main window: a toolbar, the drawn tab selector and the pages of the tabs. It hands closing to its
// controller (which may refuse it, and stores the layouts once) and carries the window's key chords as
// actions: Escape clears the table selection, space toggles the bills window unless a text field has the
// focus, Ctrl+F finds, Ctrl+L or Alt+L opens the typed code-line sheet, Ctrl+1 to Ctrl+4 show the tabs.
// Owns its controller (a child object), so whoever owns the window owns everything it shows.
#pragma once

#include <QMainWindow>

class ZVNWindowController;

class ZVNWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ZVNWindow(QWidget* parent = nullptr);
    ~ZVNWindow() override;

    ZVNWindowController* controller() const { return controller_; }
    void setController(ZVNWindowController* controller) { controller_ = controller; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ZVNWindowController* controller_ = nullptr;
};
