/*
 * Changes a binder in two ways, by adding the results of an import and by emptying it, each as one
 * command on the document's undo stack. Pushing a command applies it at once, so the binder is
 * already changed when the free functions return. Each command stores what its own revert needs:
 * the import keeps the templates it displaced and the groups it really added, the reset keeps
 * copies of the binder's containers. These records are taken anew whenever apply runs, so redo
 * works from the binder as it stands then.
 */
#include "paymentfiles/import/ZVNImportAdding.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/NotificationCenter.h"

#include <QUndoStack>

namespace {

class ImportedResultsCommand : public ZVNDocumentCommand
{
public:
    ImportedResultsCommand(ZVNDocument& document, const QString& title, ZVNImportAdding::Results results)
        : ZVNDocumentCommand(document, title, Announce::Batch), results_(std::move(results))
    {
        // Templates are derived only when the import gives none at all; a single given template
        // turns this off. Payments without a beneficiary name are passed over. The payment object
        // itself serves as the template, not a copy of it.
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
        // Into the list as well as the index: the list is what a saved binder reads back, and what a reset
        // of the binder keeps.
        for (const auto& account : std::as_const(results_.accounts))
            if (!account->myAccountName().isEmpty()) {
                // Accounts without a name are not added; revert uses the same test, so it takes
                // out just what was put in here.
                binder.allMyAccounts().append(account);
                binder.addAMyAccount(account);
            }
        for (const auto& payment : std::as_const(results_.payments))
            binder.addPayment(payment);
        // Cleared because apply runs again on redo, and the records of the earlier run must not
        // mix with the new ones.
        formerBeneficiaries_.clear();
        for (auto it = results_.beneficiaries.cbegin(); it != results_.beneficiaries.cend(); ++it) {
            // The former template has to be looked up before the new one is filed under the same
            // name. A null entry records that there was none, which tells revert to delete rather
            // than restore.
            formerBeneficiaries_.insert(it.key(), binder.beneficiaryWithName(it.key()));
            binder.addToBeneficiaries(it.value());
        }
        // Only groups the binder accepted are noted, so undo leaves alone a group that was there
        // before the import.
        addedGroups_.clear();
        for (const auto& group : std::as_const(results_.groups))
            if (binder.addBenGroup(group))
                addedGroups_.append(group);
        // Comes after the templates and groups because members are looked up among the stored
        // beneficiaries; a name without one is skipped.
        for (auto it = results_.groupMembers.cbegin(); it != results_.groupMembers.cend(); ++it)
            for (const QString& name : it.value())
                if (const auto stored = binder.beneficiaryWithName(name))
                    binder.addToBeneficiariesToBenGroup(stored, it.key());
    }

    // Takes the steps of apply back in the opposite order: the members leave while their groups
    // and templates still exist, then the groups, templates, payments and accounts follow.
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
        // Goes from back to front, so the payment added last is the first to leave.
        for (auto it = results_.payments.crbegin(); it != results_.payments.crend(); ++it)
            binder.deletePayment(*it);
        for (const auto& account : std::as_const(results_.accounts))
            if (!account->myAccountName().isEmpty()) {
                // The account was put into both the list and the index, so it has to leave both.
                binder.allMyAccounts().removeAll(account);
                binder.removeAMyAccount(account);
            }
    }

    // The import brings beneficiaries, groups and own accounts besides the payments: the panes that show
    // them reload after the import and after its undo and redo, as the payments list does.
    void postMore() const override
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        center.post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"));
        center.post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
        center.post(QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"));
        center.post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
    }

private:
    // With "Main" and "Main-1" in the binder, "Main" becomes "Main-2". The loop ends because the
    // binder holds a finite number of accounts. An empty name comes back unchanged, and apply then
    // leaves that account out.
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

// The binder emptied as ZVNData::resetBinder does it; what it took is kept whole (the same objects, the
// same order, the derived indexes as they stood), so undo gives back exactly the binder that was.
class ResetBinderCommand : public ZVNDocumentCommand
{
public:
    // The base class is told to announce nothing; revert posts its notifications itself.
    ResetBinderCommand(ZVNDocument& document, const QString& title)
        : ZVNDocumentCommand(document, title, Announce::Nothing)
    {}

protected:
    void apply() override
    {
        ZVNData& binder = data();
        // The copies must be taken before resetBinder empties the originals. They hold shared
        // pointers, so the payments and templates live on in the command while the binder no
        // longer has them.
        payments_ = binder.allPayments();
        beneficiaries_ = binder.allBeneficiaries();
        opticalIndex_ = binder.allIndexedBeneficiariesForOpticalReader();
        groups_ = binder.allBenGroups();
        menuItems_ = binder.allMyAccountsMenuItems();
        menuItemsTitles_ = binder.allMyAccountsMenuItemsTitles();
        binder.resetBinder();
    }

    void revert() override
    {
        ZVNData& binder = data();
        binder.setAllPayments(payments_);
        binder.allBeneficiaries() = beneficiaries_;
        binder.allIndexedBeneficiariesForOpticalReader() = opticalIndex_;
        binder.allBenGroups() = groups_;
        binder.setAllMyAccountsMenuItems(menuItems_);
        binder.setAllMyAccountsMenuItemsTitles(menuItemsTitles_);
        // Posted only after all the containers are back, so a listener that reads the binder at
        // once finds it complete.
        NotificationCenter& center = NotificationCenter::defaultCenter();
        center.post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"));
        center.post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
        center.post(QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"));
        center.post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
        center.post(QStringLiteral("ZVNAllPaymentsShouldBeDisplayedNotification"));
    }

private:
    PaymentList payments_;
    QMap<QString, std::shared_ptr<Payment>> beneficiaries_;
    QHash<QString, PaymentList> opticalIndex_;
    ZVNData::BenGroups groups_;
    QList<ZVNData::MenuItem> menuItems_;
    QStringList menuItemsTitles_;
};

} // namespace

// Only reads the binder. The done orders are part of the payments, not an addition to them: ten
// payments of which three have an order number above 0 give payments 10 and doneOrders 3. A
// payment without an order number counts as 0 here.
ZVNImportAdding::ResetContents ZVNImportAdding::contentsOfReset(ZVNDocument& document)
{
    const ZVNData& binder = document.zvnData();
    ResetContents contents;
    contents.payments = binder.allPayments().size();
    for (const auto& payment : binder.allPayments())
        if (payment && payment->orderNumber().value_or(0) > 0)
            ++contents.doneOrders;
    contents.beneficiaries = binder.allBeneficiaries().size();
    contents.groups = binder.allBenGroups().byBenGroup.size();
    return contents;
}

void ZVNImportAdding::resetBinder(ZVNDocument& document, const QString& title)
{
    // The undo stack takes ownership of the command and deletes it, so nothing here has to free
    // it.
    document.undoStack().push(new ResetBinderCommand(document, title));
}

void ZVNImportAdding::addImportedResults(ZVNDocument& document, const QString& title, Results results)
{
    document.undoStack().push(new ImportedResultsCommand(document, title, std::move(results)));
}

void ZVNImportAdding::addImportedResults(ZVNDocument& document, const QString& title,
                                         const QList<std::shared_ptr<MyAccount>>& accounts,
                                         const QList<std::shared_ptr<Payment>>& payments)
{
    // Groups and templates stay empty, so the command derives the templates from the payments.
    Results results;
    results.accounts = accounts;
    results.payments = payments;
    addImportedResults(document, title, std::move(results));
}
