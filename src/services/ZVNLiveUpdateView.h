// What the live-update manager shows, and what the user's choices tell it back.
//
// The manager (zv_services, logic only) drives the live-update window through ZVNLiveUpdateView; the
// window (zv_services_ui, ZVNLiveUpdateWindowController) implements it and reports the user's choices
// through ZVNLiveUpdateViewDelegate, which the manager implements. The application makes the window
// and installs it on the manager at start-up (ZVNLiveUpdateManager::installView); tests install a
// recording fake. Every call runs on the main thread.
//
// Release notes and the news page are HTML (UTF-8). They come from the update server: the window shows
// them without loading anything remote and opens only https links, in the browser.
#pragma once

#include "foundation/ZVNError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The user's answers from the window's sheets, and what the window asks of the manager.
class ZVNLiveUpdateViewDelegate
{
public:
    virtual ~ZVNLiveUpdateViewDelegate() = default;

    // The release-notes sheet of an offered update ended with "Download".
    virtual void downloadFreeUpdateOrBeta() = 0;
    // The download sheet's "Cancel".
    virtual void cancelDownload() = 0;
    // When set, the result states of a check that the user did not ask for leave the window invisible
    // (displayEverythingIsUpToDate, displayWaitMessage).
    virtual bool shouldHideResultWindow() const = 0;
    // Whether the check on show was asked for by the user ("Check for Updates…").
    virtual bool isCheckAskedByUser() const = 0;
};

class ZVNLiveUpdateView
{
public:
    virtual ~ZVNLiveUpdateView() = default;

    // Whom the user's choices go to (Download, Cancel): the manager that shows itself in this view tells it
    // as it installs it, and takes itself back as it goes (null).
    virtual void setDelegate(ZVNLiveUpdateViewDelegate*) {}

    // Shows the window (centred, in front) or makes it invisible.
    virtual void showFloater() = 0;
    virtual void hideFloater() = 0;

    // Shows and starts the spinner (true), or stops and hides it (false).
    virtual void animate(bool running) = 0;
    // Window states; each sets its message and stops the spinner (see the delegate for when the window
    // stays invisible).
    virtual void displayWaitMessage() = 0;
    virtual void displayEverythingIsUpToDate() = 0;
    virtual void displayUpdateAvailable() = 0;

    // The release notes of an offered update: with HTML, the notes sheet with "Download" begins on the
    // window (shown first when hidden). A non-null error gives displayConnectionFailureWithError, no
    // HTML and no error displayConnectionFailure.
    virtual void displayReadMeFree(const QByteArray& html, const ZVNError& error) = 0;
    // Release notes asked for from the Help menu (the running channel's, or all of them): the same three
    // cases, on the main window.
    virtual void showLastReadMe(const QByteArray& html, const ZVNError& error) = 0;
    // The news page of the running version (an https address of the web site).
    virtual void showLastInfo(const QUrl& address) = 0;
    // The no-internet alert ("38a", "38b"), for release notes asked for without network.
    virtual void displayNoInternetConnection() = 0;

    // The connection-failure alert ("39a", "39b"); with an error, its description follows "39b".
    virtual void displayConnectionFailure() = 0;
    virtual void displayConnectionFailureWithError(const ZVNError& error) = 0;

    // The download sheet: begins on the window; progress in per cent, or negative for an indeterminate
    // bar (no announced size); its message line; ends after a failure.
    virtual void displayDownloadSheet() = 0;
    virtual void removeDownloadSheetFailure() = 0;
    virtual void updateDownloadProgress(double percent) = 0;
    virtual void setDownloadMessage(const QString& message) = 0;
    // The package arrived and passed its checks: the window ends the download sheet and offers "Open with
    // Software Installer" and "Show in Folder" for this file, shows the line "apt install ./<file name>"
    // and says to restart the application after installing. The application never installs it.
    virtual void displayPackageReady(const QString& packagePath) = 0;

    // Ends any sheet on the window and closes it.
    virtual void closeAll() = 0;
    // Whether one of the window's or the main window's update sheets is up (the main window does not
    // close meanwhile).
    virtual bool isAnySheetVisible() const = 0;
    // A short alert sound (a failed download, a second request while the notes sheet is up).
    virtual void beep() = 0;
};
