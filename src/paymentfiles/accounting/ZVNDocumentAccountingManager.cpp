// ZVNDocument::accountingManager: the document's manager, read from the binder file on first use. Defined
// here, with the accounting classes, because they stand above the binder.
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentHost.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"

namespace {

// The manager as the document sees it.
class DocumentAccountingManagerStore : public ZVNDocument::StoredAccountingManager
{
public:
    explicit DocumentAccountingManagerStore(std::shared_ptr<ZVNAccountingManager> manager)
        : manager_(std::move(manager))
    {}
    void fileUnderBinderName(const QString& binderName) override
    {
        const QString former = manager_->formerNameOfBinder(binderName);
        if (!former.isNull())
            manager_->refileBinder(former, binderName);
    }
    QByteArray archivedManagerData(QString* error) const override { return manager_->archivedData(error); }

private:
    std::shared_ptr<ZVNAccountingManager> manager_;
};

} // namespace

std::shared_ptr<ZVNAccountingManager> ZVNDocument::accountingManager()
{
    if (!accountingManager_) {
        std::shared_ptr<ZVNAccountingManager> manager;
        const QByteArray stored = zvnData_->accountingManagerArchive();
        if (!stored.isEmpty()) {
            QString reason;
            manager = ZVNAccountingManager::accountingManagerWithArchivedData(stored, &reason);
            if (!manager) {
                // Kept in the file as it was, under a key nothing writes over, and no longer read: the binder
                // goes on with an empty chart instead of refusing to open.
                zvnData_->setAccountingManagerSetAside(stored);
                zvnData_->setAccountingManagerArchive(QByteArray());
                didCancelNewDocument_ = true;
                ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                    reason, "-[ZVNDocument accountingManager]");
                ZVNDocumentHost::current().showAlert(
                    localizedAlertString(QStringLiteral("accountingSetAsideA")),
                    localizedAlertString(QStringLiteral("accountingSetAsideB"))
                        .arg(currentBinderName(), reason));
            }
        }
        if (!manager)
            manager = std::make_shared<ZVNAccountingManager>();
        manager->setDocument(this);
        accountingManager_ = manager;
        storedAccountingManager_ = std::make_shared<DocumentAccountingManagerStore>(manager);
    }
    // A renamed binder finds what was filed under its earlier name.
    storedAccountingManager_->fileUnderBinderName(currentBinderName());
    return accountingManager_;
}
