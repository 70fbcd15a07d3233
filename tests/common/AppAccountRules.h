// The account rules the application installs at start-up (AccountRulesProvider), for tests and benches
// whose download folders and IBAN look-ups must answer as the application's do.
#pragma once

#include "foundation/AccountRulesProvider.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"

namespace zvtest {

class AppAccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
    QString ibanForPostalAccount(const QString& account) const override
    {
        return ::ibanForPostalAccount(account);
    }
    QString bankShortForIBAN(const QString& iban) const override
    {
        return MyAccountBankTables::bankShortForIBAN(iban);
    }
};

} // namespace zvtest
