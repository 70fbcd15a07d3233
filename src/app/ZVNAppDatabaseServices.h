// What the application answers the statement readers and the stores below it about own accounts: the IBAN of
// an account given by any of its forms (the current binder's, or the registry of every binder's accounts),
// the bank-connection names, the current binder's name. Installed by ZVNAppServices; the in-window tests
// install it too, so a statement that names its account by the bank's number is filed under the IBAN as in
// the application.
#pragma once

#include "foundation/DatabaseServicesProvider.h"

class ZVNAppDatabaseServices : public DatabaseServicesProvider
{
public:
    QString myIBANForAccountInCurrentBinder(const QString& account) const override;
    QString myIBANForAccountWithAnyRepresentation(const QString& account,
                                                  const QString& bankCode) const override;
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const override;
    QString currentDocumentNameDefinedInMainWindowWithoutExtension() const override;
};
