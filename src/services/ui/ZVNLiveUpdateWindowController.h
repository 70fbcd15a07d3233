// The live-update window and its sheets: the view side of the live-update manager (ZVNLiveUpdateView).
//
// The window is a small floater with one message line, a spinner and OK. It tells the result of a check,
// carries the sheets of an offered update (the release notes with "Download", the download's progress
// with Cancel) and, once a package has arrived and passed its checks, offers it to the desktop's software
// installer, shows where it lies and the terminal line that installs it, and says to restart afterwards;
// the application itself installs nothing. Two further sheets hang on the main window: the release notes
// asked for from the Help menu and the news page with its "don't show again" box and "Save as PDF". Pages
// from the network are shown without loading anything they name (ZVNLiveUpdateNotesView).
//
// Made once by the application with the main window's services (Hooks, each one required) and owned by
// it for the whole run; the manager drives it and hears the user's choices through its delegate. Main
// thread only.
#pragma once

#include "services/ZVNLiveUpdateView.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class ZVNAppsPreferences;
class ZVNLiveUpdateNotesView;

class ZVNLiveUpdateWindowController : public QDialog, public ZVNLiveUpdateView
{
    Q_OBJECT

public:
    // How a sheet ended.
    enum SheetCode { Cancelled = 0, Accepted = 1, DownloadFailed = -1001 };

    using PageCompletion = std::function<void(const QByteArray& html, const ZVNError& error)>;
    struct Hooks
    {
        // The main window, where the Help menu's sheets and the alerts without a floater go (null
        // while there is none).
        std::function<QWidget*()> mainWindow;
        // Fetches the news page (https only, bounded); the completion runs later on the main thread.
        std::function<void(const QUrl& address, PageCompletion done)> fetchPage;
        // Opens an address or a file with the desktop (the browser, the software installer).
        std::function<bool(const QUrl& address)> openUrl;
        // Shows a file selected in the desktop's file manager.
        std::function<bool(const QString& path)> showInFolder;
        // Asks where to save the news page as PDF, proposing a name: the path, or empty when cancelled.
        std::function<QString(QWidget* parent, const QString& proposedName)> choosePdfPath;
    };

    // Every hook is needed: a missing one is named in the error log at once, and what needs it does
    // nothing.
    ZVNLiveUpdateWindowController(ZVNAppsPreferences& preferences, Hooks hooks, QWidget* parent = nullptr);
    ~ZVNLiveUpdateWindowController() override;

    // The manager that hears the user's choices (not owned; may be null until installed).
    void setDelegate(ZVNLiveUpdateViewDelegate* delegate) override { delegate_ = delegate; }
    ZVNLiveUpdateViewDelegate* delegate() const { return delegate_; }

    // ZVNLiveUpdateView
    void showFloater() override;
    void hideFloater() override;
    void animate(bool running) override;
    void displayWaitMessage() override;
    void displayEverythingIsUpToDate() override;
    void displayUpdateAvailable() override;
    void displayReadMeFree(const QByteArray& html, const ZVNError& error) override;
    void showLastReadMe(const QByteArray& html, const ZVNError& error) override;
    void showLastInfo(const QUrl& address) override;
    void displayNoInternetConnection() override;
    void displayConnectionFailure() override;
    void displayConnectionFailureWithError(const ZVNError& error) override;
    void displayDownloadSheet() override;
    void removeDownloadSheetFailure() override;
    void updateDownloadProgress(double percent) override;
    void setDownloadMessage(const QString& message) override;
    void displayPackageReady(const QString& packagePath) override;
    void closeAll() override;
    bool isAnySheetVisible() const override;
    void beep() override;

    // The news page as shown in its sheet, written as PDF to `path` at once (atomically); false, with
    // the reason, when it could not be written.
    bool saveInfosAsPdf(const QString& path, QString* reason = nullptr);
    // The terminal line that installs a package file from its folder, the name quoted for the shell
    // where it needs it.
    static QString aptInstallLine(const QString& packageFileName);

    // What the window and its sheets show (for the application's tests and screenshots).
    QLabel* messageLabel() const { return message_; }
    QPushButton* okButton() const { return okButton_; }
    QProgressBar* spinner() const { return progress_; }
    QDialog* downloadSheet() const { return downloadSheet_; }
    QDialog* readMeFreeSheet() const { return readMeFreeSheet_; }
    QDialog* lastReadMeSheet() const { return lastReadMeSheet_.data(); }
    QDialog* lastInfosSheet() const { return lastInfosSheet_.data(); }
    QWidget* lastAlert() const { return lastAlert_.data(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildDownloadSheet();
    void buildReadMeFreeSheet();
    QDialog* mainWindowSheet(QPointer<QDialog>& sheet, bool infos);
    void setState(const QString& messageKey, bool withButtonTitle);
    bool resultStaysHidden() const;
    void showAlert(const QString& title, const QString& informativeKey, const QString& detail,
                   QWidget* parent);
    void endSheet(QDialog* sheet, int code);
    void infosPageArrived(quint64 request, const QByteArray& html, const ZVNError& error);
    void saveInfosAsPdfAsked();

    ZVNAppsPreferences& preferences_;
    Hooks hooks_;
    ZVNLiveUpdateViewDelegate* delegate_ = nullptr;

    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QWidget* packagePanel_ = nullptr;
    QLineEdit* aptLine_ = nullptr;
    QLabel* packageFolder_ = nullptr;
    QString packagePath_;

    QDialog* downloadSheet_ = nullptr;
    QLabel* downloadMessage_ = nullptr;
    QProgressBar* downloadProgress_ = nullptr;
    QDialog* readMeFreeSheet_ = nullptr;
    ZVNLiveUpdateNotesView* readMeFreeDisplay_ = nullptr;
    QPointer<QDialog> lastReadMeSheet_;
    QPointer<QDialog> lastInfosSheet_;
    QPointer<QWidget> lastAlert_;
    quint64 infosRequest_ = 0;
    // Sheets ended by closeAll or by the arrival of the package take no further step.
    bool endingQuietly_ = false;
};
