// The account rules the application installs at start-up (AccountRulesProvider): which folder an account's
// statements go to, a postal account's IBAN, an IBAN's bank. Without them every account would be taken for
// one without a folder. Tests and benches whose download folders must answer as the application's do
// install the same.
#pragma once

#include "foundation/AccountRulesProvider.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"

class ZVNAppAccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
    QString ibanForPostalAccount(const QString& account) const override { return ::ibanForPostalAccount(account); }
    QString bankShortForIBAN(const QString& iban) const override
    {
        return MyAccountBankTables::bankShortForIBAN(iban);
    }
};
