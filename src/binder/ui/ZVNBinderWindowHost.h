// The document host of the running application's windows: the wait panel and the alerts of a binder
// document as window-modal sheets on the main window, and the count of running saves that keeps the
// application from quitting. Installed by the application at start-up; the rest of the host (shared stores,
// window settings, last date typed) comes from the subsystems that own them.
#pragma once

#include "binder/ZVNDocumentHost.h"

#include <QPointer>

class QMessageBox;
class QWidget;
class ZVNWaitPanel;

class ZVNBinderWindowHost : public ZVNDocumentHost
{
public:
    // Sheets are attached to `window` (none: application-modal).
    explicit ZVNBinderWindowHost(QWidget* window = nullptr);
    ~ZVNBinderWindowHost() override;

    void startWaitPanelWithMessage(const QString& message) override;
    void closeWaitPanel() override;
    void incrementDocumentsAreSavingCount() override { ++savingCount_; }
    void decrementDocumentsAreSavingCount() override { --savingCount_; }
    void showAlert(const QString& title, const QString& message) override;

    int documentsAreSavingCount() const { return savingCount_; }
    ZVNWaitPanel* waitPanel() const;
    // The alert shown last, while it is open.
    QMessageBox* currentAlert() const;

private:
    QPointer<QWidget> window_;
    QPointer<ZVNWaitPanel> waitPanel_;
    QPointer<QMessageBox> alert_;
    int savingCount_ = 0;
};
