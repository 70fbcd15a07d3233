// The main window: a toolbar, the drawn tab selector and the pages of the tabs. It hands closing to its
// controller (which may refuse it, and stores the layouts once) and watches the keys typed in it: Escape
// clears the table selection and space toggles the bills window (unless a text field has the focus), each
// then going on to the widget typed into; the chords that are commands (Ctrl+F finds, Ctrl+L or Alt+L
// opens the typed code-line sheet, Ctrl+1 to Ctrl+4 show the tabs) are the controller's actions.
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

    // The field being typed into leaves its editing, so that what was typed goes into its payment (before
    // the binder is saved at quitting, and before the window's lists go with the window).
    void endEditing();

    // Whether the widget takes typed text (a space typed there is text, not a command).
    static bool isTextField(const QWidget* widget);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZVNWindowController* controller_ = nullptr;
};
