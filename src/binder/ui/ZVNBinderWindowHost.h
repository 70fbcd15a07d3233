// The document host of the running application's windows: the wait panel and the alerts of a binder
// document as window-modal sheets on the main window, and the count of running saves that keeps the
// application from quitting. It serves documents shown without the application (benchmarks, tests of the
// windows): there is no tab to select, no window setting to keep, no shared store beside the binder and no
// quitting. The application installs its own host (the application controller).
#pragma once

#include "binder/ZVNDocumentHost.h"

#include <QPointer>

class QMessageBox;
class QWidget;
class ZVNWindowWaitController;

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
    void raiseDeprecatedPaymentTypeAlertSheet() override;
    void selectCurrentPayments() override {}
    bool shouldSkipSaving() const override { return false; }
    bool databaseIsBeingRestored() const override { return false; }
    void rememberSettingsForDocument(const ZVNDocument&) override {}
    void saveSharedStores() override {}

    int documentsAreSavingCount() const { return savingCount_; }
    ZVNWindowWaitController* waitPanel() const;
    // The alert shown last, while it is open.
    QMessageBox* currentAlert() const;

private:
    QPointer<QWidget> window_;
    QPointer<ZVNWindowWaitController> waitPanel_;
    QPointer<QMessageBox> alert_;
    int savingCount_ = 0;
};
