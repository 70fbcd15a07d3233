// The account rules that the data-tree paths need (is a text a Swiss IBAN, the IBAN of a postal account,
// the bank of a Swiss IBAN). They belong to the payment rules and the own-account tables, which build on
// this folder; those install the provider at start-up. The default knows no rule and answers "no".
#pragma once

#include <QString>

class AccountRulesProvider
{
public:
    virtual ~AccountRulesProvider() = default;

    // A valid IBAN of Switzerland or Liechtenstein (blanks allowed).
    virtual bool isSwissIBAN(const QString& text) const
    {
        Q_UNUSED(text);
        return false;
    }
    // The IBAN of a Swiss postal account; a null text for anything else.
    virtual QString ibanForPostalAccount(const QString& account) const
    {
        Q_UNUSED(account);
        return QString();
    }
    // The bank code ("UBS", "PF", ...) of a Swiss IBAN; a null text when unknown.
    virtual QString bankShortForIBAN(const QString& iban) const
    {
        Q_UNUSED(iban);
        return QString();
    }

    static const AccountRulesProvider& current();
    static void install(const AccountRulesProvider* provider);
};
