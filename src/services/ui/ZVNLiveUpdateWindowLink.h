// What the live-update manager holds of the window: the manager lives as long as the process and owns
// its view, while the window belongs to the application's windows and goes with them (before the
// toolkit does). The link forwards each call to the window while it exists and drops it after; it
// answers "no sheet" for a window that is gone. Main thread.
#pragma once

#include "services/ZVNLiveUpdateView.h"

#include <QPointer>

class ZVNLiveUpdateWindowController;

class ZVNLiveUpdateWindowLink : public ZVNLiveUpdateView
{
public:
    explicit ZVNLiveUpdateWindowLink(ZVNLiveUpdateWindowController* window);

    void setDelegate(ZVNLiveUpdateViewDelegate* delegate) override;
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

private:
    QPointer<ZVNLiveUpdateWindowController> window_;
    // The delegate this link gave the window: taken back only while the window still has it.
    ZVNLiveUpdateViewDelegate* delegate_ = nullptr;
};
