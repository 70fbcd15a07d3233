/*
 * Gives documents one access point to the application's services, such as alerts, the wait panel
 * and saving state. Until a host is installed, calls reach a built-in one that does nothing and
 * answers false.
 */
#include "binder/ZVNDocumentHost.h"

#include <atomic>

namespace {

// What a document sees before the application installs its host: nothing shown, nothing quitting.
class ZVNQuietDocumentHost final : public ZVNDocumentHost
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

ZVNQuietDocumentHost zvnDocumentHostQuiet;
std::atomic<ZVNDocumentHost*> zvnDocumentHostInstalled{nullptr};

} // namespace

ZVNDocumentHost& ZVNDocumentHost::current()
{
    // Loaded once, so the null check and the returned reference use the same pointer even if
    // install() runs in between.
    ZVNDocumentHost* host = zvnDocumentHostInstalled.load();
    return host ? *host : zvnDocumentHostQuiet;
}

// Stores the pointer without taking ownership; null brings the quiet host back.
void ZVNDocumentHost::install(ZVNDocumentHost* host)
{
    zvnDocumentHostInstalled.store(host);
}
