#include "paymentfiles/import/ZVNImportAdding.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "model/MyAccount.h"
#include "model/Payment.h"

#include <QMap>
#include <QUndoStack>

namespace {

class ImportedResultsCommand : public ZVNDocumentCommand
{
public:
    ImportedResultsCommand(ZVNDocument& document, const QString& title,
                           const QList<std::shared_ptr<MyAccount>>& accounts,
                           const QList<std::shared_ptr<Payment>>& payments)
        : ZVNDocumentCommand(document, title, Announce::Batch), accounts_(accounts), payments_(payments)
    {
        for (const auto& payment : payments_)
            if (!payment->beneficiary().isEmpty())
                beneficiaries_.insert(payment->beneficiary(), payment);
    }

protected:
    void apply() override
    {
        ZVNData& binder = data();
        if (!named_) {
            // Named once, against the binder as it is now: a redo gives the accounts the same names.
            for (const auto& account : std::as_const(accounts_))
                account->setMyAccountName(uniqueName(binder, account->myAccountName()));
            named_ = true;
        }
        for (const auto& account : std::as_const(accounts_))
            if (!account->myAccountName().isEmpty())
                binder.addAMyAccount(account);
        for (const auto& payment : std::as_const(payments_))
            binder.addPayment(payment);
        formerBeneficiaries_.clear();
        for (auto it = beneficiaries_.begin(); it != beneficiaries_.end(); ++it) {
            formerBeneficiaries_.insert(it.key(), binder.beneficiaryWithName(it.key()));
            binder.addToBeneficiaries(it.value());
        }
    }

    void revert() override
    {
        ZVNData& binder = data();
        for (auto it = formerBeneficiaries_.begin(); it != formerBeneficiaries_.end(); ++it) {
            if (const auto stored = binder.beneficiaryWithName(it.key()))
                binder.deleteBeneficiary(stored);
            if (it.value())
                binder.addImportedBeneficiary(it.value());
        }
        for (auto it = payments_.crbegin(); it != payments_.crend(); ++it)
            binder.deletePayment(*it);
        for (const auto& account : std::as_const(accounts_))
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

    QList<std::shared_ptr<MyAccount>> accounts_;
    QList<std::shared_ptr<Payment>> payments_;
    QMap<QString, std::shared_ptr<Payment>> beneficiaries_;
    QMap<QString, std::shared_ptr<Payment>> formerBeneficiaries_;
    bool named_ = false;
};

} // namespace

void ZVNImportAdding::addImportedResults(ZVNDocument& document, const QString& title,
                                         const QList<std::shared_ptr<MyAccount>>& accounts,
                                         const QList<std::shared_ptr<Payment>>& payments)
{
    document.undoStack().push(new ImportedResultsCommand(document, title, accounts, payments));
}
