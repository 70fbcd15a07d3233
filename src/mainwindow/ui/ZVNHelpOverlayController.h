// Shows the first-use help overlays on the main window and the bills window: the first time the main
// window gets the keyboard (after a short pause, so the window has settled), whenever the tab changes, and
// when the bills window becomes the active one; the Help menu's "Show Help Overlay" brings the current one
// back. An overlay stays until the user closes it: a click closes it for good (the preferences remember it
// per overlay). A protected binder never shows one.
//
// Installed once per main window by its controller, which owns it. Main thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;
class ZVNOverlay;
class ZVNWindowController;

class ZVNHelpOverlayController : public QObject
{
    Q_OBJECT

public:
    static ZVNHelpOverlayController& install(ZVNWindowController& controller);
    static ZVNHelpOverlayController* of(const ZVNWindowController& controller);

    explicit ZVNHelpOverlayController(ZVNWindowController& controller);
    ~ZVNHelpOverlayController() override;

    // Another bills window than the main window's own (tests): its overlays cover it while the main window
    // shows a tab.
    void setBillsWindow(QWidget* window);
    // The window that has the keyboard (the application's active window by default; tests set one).
    void setKeyWindowSource(std::function<QWidget*()> source) { keyWindow_ = std::move(source); }
    // The pauses before the first showing after launch and before an overlay is laid on its window.
    void setDelays(int firstShowingMs, int layingMs);

    // The overlay's name for the window that has the keyboard; empty for another window.
    QString overlayIdentifier() const;
    // Decides, a moment later, whether the current overlay is shown or taken away.
    void displayOverlay();
    // The Help menu's command: the current overlay is wanted again and shown at once.
    void displayOverlayAgain();
    // The user closed it: never shown again until asked for.
    void overlayClosedForIdentifier(const QString& identifier);
    // The overlay on screen for that name, if any.
    ZVNOverlay* shownOverlay(const QString& identifier) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrentOverlay();
    void addOverlayViewDelayed(ZVNOverlay* overlay);
    void registerMenuItem();
    QWidget* keyWindow() const;
    QWidget* billsWindow() const;
    QWidget* contentOf(QWidget* window) const;

    ZVNWindowController& controller_;
    QPointer<QWidget> billsWindow_;
    std::function<QWidget*()> keyWindow_;
    QHash<QString, QPointer<ZVNOverlay>> overlays_;
    QTimer* overlayTimer_ = nullptr;
    int firstShowingMs_ = 2000;
    int layingMs_ = 500;
};
