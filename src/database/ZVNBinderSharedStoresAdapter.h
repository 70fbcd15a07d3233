// The shared stores as a binder reaches them (BinderSharedStores): the statement-entries store and the
// own-accounts registry of this database. The application installs one adapter over the shared instances at
// start-up; a test builds one over stores of its own. The years of e-documents are those of the shared
// e-documents store (or of the one given). Main thread only (like the stores it reads).
#pragma once

#include "binder/BinderSharedStores.h"

class ZVNSharedBankEntries;
class ZVNSharedMyAccountsManager;
class ZVNEDocumentsManager;

class ZVNBinderSharedStoresAdapter : public BinderSharedStores
{
public:
    // Null stands for the shared instance, reached at the first question (not before: the statement store
    // reads its file when first used).
    explicit ZVNBinderSharedStoresAdapter(ZVNSharedBankEntries* bankEntries = nullptr,
                                          ZVNSharedMyAccountsManager* myAccounts = nullptr,
                                          ZVNEDocumentsManager* eDocuments = nullptr);

    // The adapter over the shared instances.
    static ZVNBinderSharedStoresAdapter& sharedAdapter();

    std::optional<Balance> currentBalanceForAccountOfData(const QString& account,
                                                          const ZVNData& data) const override;
    QStringList allYearsInAbstracts() const override;
    QStringList allYearsInEDocuments() const override;
    QString myAccountForBankConnectionForIBAN(const QString& iban) const override;

private:
    ZVNSharedBankEntries& bankEntries() const;
    ZVNSharedMyAccountsManager& myAccounts() const;

    ZVNSharedBankEntries* bankEntries_;
    ZVNSharedMyAccountsManager* myAccounts_;
    ZVNEDocumentsManager* eDocuments_;
};
