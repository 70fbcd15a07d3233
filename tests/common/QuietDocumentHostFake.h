// A base for tests' document hosts: shows nothing, saves nothing beside the binder, never quits, so a test
// overrides only what it records.
#pragma once

#include "binder/ZVNDocumentHost.h"

class QuietDocumentHostFake : public ZVNDocumentHost
{
public:
    void startWaitPanelWithMessage(const QString&) override {}
    void closeWaitPanel() override {}
    void incrementDocumentsAreSavingCount() override {}
    void decrementDocumentsAreSavingCount() override {}
    void showAlert(const QString&, const QString&) override {}
    void raiseDeprecatedPaymentTypeAlertSheet() override {}
    void selectCurrentPayments() override {}
    bool shouldSkipSaving() const override { return false; }
    bool databaseIsBeingRestored() const override { return false; }
    void rememberSettingsForDocument(const ZVNDocument&) override {}
    void saveSharedStores() override {}
};
