#include "database/ZVNBinderSharedStoresAdapter.h"

#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"

ZVNBinderSharedStoresAdapter::ZVNBinderSharedStoresAdapter(ZVNSharedBankEntries* bankEntries,
                                                           ZVNSharedMyAccountsManager* myAccounts,
                                                           ZVNEDocumentsManager* eDocuments)
    : bankEntries_(bankEntries), myAccounts_(myAccounts), eDocuments_(eDocuments)
{}

ZVNBinderSharedStoresAdapter& ZVNBinderSharedStoresAdapter::sharedAdapter()
{
    static ZVNBinderSharedStoresAdapter adapter;
    return adapter;
}

ZVNSharedBankEntries& ZVNBinderSharedStoresAdapter::bankEntries() const
{
    return bankEntries_ ? *bankEntries_ : ZVNSharedBankEntries::sharedBankEntries();
}

ZVNSharedMyAccountsManager& ZVNBinderSharedStoresAdapter::myAccounts() const
{
    return myAccounts_ ? *myAccounts_ : ZVNSharedMyAccountsManager::sharedMyAccountsManager();
}

std::optional<BinderSharedStores::Balance>
ZVNBinderSharedStoresAdapter::currentBalanceForAccountOfData(const QString& account,
                                                             const ZVNData& data) const
{
    Balance answer;
    if (!bankEntries().getCurrentBalanceDateDateUpdatedForAccountZvnData(&answer.balance, &answer.date,
                                                                         &answer.dateUpdated, account, &data))
        return std::nullopt;
    return answer;
}

QStringList ZVNBinderSharedStoresAdapter::allYearsInAbstracts() const
{
    return bankEntries().allYearsInAbstracts();
}

QStringList ZVNBinderSharedStoresAdapter::allYearsInEDocuments() const
{
    return (eDocuments_ ? *eDocuments_ : ZVNEDocumentsManager::sharedEDocumentsManager()).allYearsInEDocuments();
}

QString ZVNBinderSharedStoresAdapter::myAccountForBankConnectionForIBAN(const QString& iban) const
{
    // The registry's own look-up stops at the first row of the IBAN, which may be the asking binder's row
    // without identifier: the first row that records one is wanted here.
    const QString wanted = ZVNSharedMyAccountsManager::isoRepresentationOfIBAN(iban);
    if (wanted.isEmpty())
        return QString();
    for (const ZVNSharedMyAccountsManager::Row& row : myAccounts().sharedMyAccounts()) {
        const QString identifier = row.value(QStringLiteral("myAccountForBankConnection")).toString();
        if (!identifier.isEmpty() && ZVNSharedMyAccountsManager::isoRepresentationOfIBAN(
                                         row.value(QStringLiteral("myIBAN")).toString()) == wanted)
            return identifier;
    }
    return QString();
}
