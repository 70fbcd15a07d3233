#include "paymentfiles/import/ZVNImportAdding.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"

#include <QUndoStack>

namespace {

class ImportedResultsCommand : public ZVNDocumentCommand
{
public:
    ImportedResultsCommand(ZVNDocument& document, const QString& title, ZVNImportAdding::Results results)
        : ZVNDocumentCommand(document, title, Announce::Batch), results_(std::move(results))
    {
        if (results_.beneficiaries.isEmpty())
            for (const auto& payment : std::as_const(results_.payments))
                if (!payment->beneficiary().isEmpty())
                    results_.beneficiaries.insert(payment->beneficiary(), payment);
    }

protected:
    void apply() override
    {
        ZVNData& binder = data();
        if (!named_) {
            // Named once, against the binder as it is now: a redo gives the accounts the same names.
            for (const auto& account : std::as_const(results_.accounts))
                account->setMyAccountName(uniqueName(binder, account->myAccountName()));
            named_ = true;
        }
        for (const auto& account : std::as_const(results_.accounts))
            if (!account->myAccountName().isEmpty())
                binder.addAMyAccount(account);
        for (const auto& payment : std::as_const(results_.payments))
            binder.addPayment(payment);
        formerBeneficiaries_.clear();
        for (auto it = results_.beneficiaries.cbegin(); it != results_.beneficiaries.cend(); ++it) {
            formerBeneficiaries_.insert(it.key(), binder.beneficiaryWithName(it.key()));
            binder.addToBeneficiaries(it.value());
        }
        addedGroups_.clear();
        for (const auto& group : std::as_const(results_.groups))
            if (binder.addBenGroup(group))
                addedGroups_.append(group);
        for (auto it = results_.groupMembers.cbegin(); it != results_.groupMembers.cend(); ++it)
            for (const QString& name : it.value())
                if (const auto stored = binder.beneficiaryWithName(name))
                    binder.addToBeneficiariesToBenGroup(stored, it.key());
    }

    void revert() override
    {
        ZVNData& binder = data();
        for (auto it = results_.groupMembers.cbegin(); it != results_.groupMembers.cend(); ++it)
            if (const auto group = binder.groupNamed(it.key()))
                for (const QString& name : it.value())
                    if (const auto stored = binder.beneficiaryWithName(name))
                        binder.removeBeneficiaryFromGroup(stored, group);
        for (const auto& group : std::as_const(addedGroups_))
            binder.removeBenGroup(group);
        // A template the import replaced comes back through the same filing, so the groups that held it
        // hold it again; one the import made goes.
        for (auto it = formerBeneficiaries_.cbegin(); it != formerBeneficiaries_.cend(); ++it) {
            if (it.value())
                binder.addToBeneficiaries(it.value());
            else if (const auto stored = binder.beneficiaryWithName(it.key()))
                binder.deleteBeneficiary(stored);
        }
        for (auto it = results_.payments.crbegin(); it != results_.payments.crend(); ++it)
            binder.deletePayment(*it);
        for (const auto& account : std::as_const(results_.accounts))
            if (!account->myAccountName().isEmpty())
                binder.removeAMyAccount(account);
    }

private:
    static QString uniqueName(const ZVNData& binder, const QString& name)
    {
        if (name.isEmpty() || !binder.myAccountWithName(name))
            return name;
        for (qint64 n = 1;; ++n) {
            const QString candidate = QStringLiteral("%1-%2").arg(name).arg(n);
            if (!binder.myAccountWithName(candidate))
                return candidate;
        }
    }

    ZVNImportAdding::Results results_;
    QMap<QString, std::shared_ptr<Payment>> formerBeneficiaries_;
    QList<std::shared_ptr<BenGroup>> addedGroups_;
    bool named_ = false;
};

} // namespace

void ZVNImportAdding::addImportedResults(ZVNDocument& document, const QString& title, Results results)
{
    document.undoStack().push(new ImportedResultsCommand(document, title, std::move(results)));
}

void ZVNImportAdding::addImportedResults(ZVNDocument& document, const QString& title,
                                         const QList<std::shared_ptr<MyAccount>>& accounts,
                                         const QList<std::shared_ptr<Payment>>& payments)
{
    Results results;
    results.accounts = accounts;
    results.payments = payments;
    addImportedResults(document, title, std::move(results));
}
