/*
 * Forwards account and name questions to two shared managers, keeping no state of its own, so an
 * answer follows whichever binder is current at the moment of the call.
 */
#include "app/ZVNAppDatabaseServices.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"

QString ZVNAppDatabaseServices::myIBANForAccountInCurrentBinder(const QString& account) const
{
    // With no binder open the answer is an empty string, not an error.
    const ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? document->zvnData().myIBANForAccountWithAnyRepresentation(account) : QString();
}

QString ZVNAppDatabaseServices::myIBANForAccountWithAnyRepresentation(const QString& account,
                                                                      const QString& bankCode) const
{
    auto& registry = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
    // An empty bank code means the bank is unknown, so the lookup goes by the account alone;
    // otherwise both must be given to the registry.
    return bankCode.isEmpty() ? registry.myIBANForAccountWithAnyRepresentation(account)
                              : registry.myIBANForAccountWithAnyRepresentationBank(account, bankCode);
}

QStringList
ZVNAppDatabaseServices::myAccountsForBankConnectionForAnyRepresentation(const QString& account) const
{
    return ZVNSharedMyAccountsManager::sharedMyAccountsManager()
        .myAccountsForBankConnectionForAnyRepresentation(account);
}

QString ZVNAppDatabaseServices::currentDocumentNameDefinedInMainWindowWithoutExtension() const
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    // The manager's name is passed on only while a document is open.
    return manager.currentDocument() ? manager.currentBinderName() : QString();
}
