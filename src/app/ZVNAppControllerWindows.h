// What the application controller asks of the windows around it: the main window, the first-binder and
// database-not-found windows, the lock panel, alerts, the wait panel and the save-progress window. The
// application installs the widget implementation (zv_app_ui); logic tests install a recording one. Every
// question is answered through a completion, so no caller waits inside a nested event loop of its own.
#pragma once

#include "database/ZVNLockAlertPanelModel.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QObject;
class ZVNDocument;

class ZVNAppControllerWindows
{
public:
    virtual ~ZVNAppControllerWindows() = default;

    // The main window (made once through the application's factory) shows the binder and comes to front.
    virtual void showMainWindow(const QString& binderName) = 0;
    // The main window shows the tab of the current payments (nothing before it exists).
    virtual void selectCurrentPayments() = 0;
    // The main window as an object, null before it exists.
    virtual QObject* mainWindow() const = 0;
    virtual bool isMainWindowVisible() const = 0;
    // The binder closes: the main window remembers its choices for it (nothing without a main window).
    virtual void rememberSettingsForDocument(const ZVNDocument& document) { Q_UNUSED(document); }

    // The first-binder window with the proposed name. `create` is asked with the typed name (already
    // checked non-blank) and answers whether the binder was made; the window closes on true and stays on
    // false. Closing it without a binder calls `cancelled`.
    virtual void showFirstBinderWindow(const QString& proposedName,
                                       std::function<bool(const QString&)> create,
                                       std::function<void()> cancelled) = 0;
    // The window for a database missing at its custom location.
    virtual void showDatabaseNotFoundWindow(const QString& path) = 0;
    // The lock panel for a binder another person holds; the outcome and the binder chosen to continue with.
    virtual void showLockPanel(const QString& recordedBinder, const QStringList& binders,
                               std::function<void(ZVNLockAlertPanelModel::Outcome, const QString&)> done) = 0;

    // An alert with one button; `done` (may be empty) runs once it is dismissed.
    virtual void showAlert(const QString& title, const QString& message, const QString& button,
                           std::function<void()> done) = 0;
    // An alert with buttons (the first the default); `answer` gets the index of the button chosen.
    virtual void askQuestion(const QString& title, const QString& message, const QStringList& buttons,
                             std::function<void(int)> answer) = 0;
    // The locked-database alert ("72a".."72c") as a sheet on `window`, application-modal without one.
    virtual void showLockedDatabaseAlert(QObject* window) = 0;
    virtual void beep() = 0;

    virtual void startWaitPanel(const QString& message) = 0;
    virtual void updateWaitMessage(const QString& message) = 0;
    virtual void closeWaitPanel() = 0;
    virtual bool isWaitPanelVisible() const = 0;

    virtual void openSaveProgressWindow() = 0;
    virtual void initSaveProgress(double value) = 0;
    virtual void closeSaveProgressWindow() = 0;
};
