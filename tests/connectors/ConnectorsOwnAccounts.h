// The own accounts of a connector test: accounts of a bank reached through its connection interface, in
// the current binder of a fresh database (an empty Downloads tree).
#pragma once

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"

#include <QDir>
#include <memory>

namespace zvtest {

// The connection interface whose short name is the bank's code; -1 when none is.
inline qint64 connectionInterfaceOf(const QString& code)
{
    for (qint64 id = 0; id < 100; ++id)
        if (MyAccountBankTables::shortNameOfConnectionInterfaceID(id) == code)
            return id;
    return -1;
}

// An own account of the bank's contract that wants downloads, named by the IBAN's last four characters.
inline std::shared_ptr<MyAccount> ownAccountAtBank(const QString& code, const QString& clearing,
                                                   const QString& iban, const QString& contract)
{
    auto account = MyAccount::create();
    account->setMyAccountName(iban.right(4));
    account->setMyClearing(clearing);
    account->setConnectionInterfaceIdentifier(connectionInterfaceOf(code));
    account->setMyIBAN(iban);
    account->setMyAccount(iban);
    account->setMyTelebankingContract(contract);
    account->setWantsDownload(true);
    return account;
}

// A fresh database named so, whose current binder holds just these own accounts; false when it could not
// be made.
inline bool freshBinderWithAccounts(const QString& name, const QList<std::shared_ptr<MyAccount>>& accounts)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.closeAllDocuments();
    QDir(currentDatabasePath()).removeRecursively();
    if (!manager.createEmptyDatabase(name))
        return false;
    ZVNData& data = manager.currentDocument()->zvnData();
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(data.allMyAccounts());
    return true;
}

} // namespace zvtest
