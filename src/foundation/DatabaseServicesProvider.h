// What the helpers of this folder need of the documents manager, the binders manager and the shared
// registry of own accounts, which live higher up. The database layer installs its provider at start-up;
// until then (and in tests that install nothing) there is no open binder and no own account.
#pragma once

#include <QString>
#include <QStringList>

class DatabaseServicesProvider
{
public:
    virtual ~DatabaseServicesProvider() = default;

    // The IBAN of an own account of the current binder, the account given in any representation (name,
    // number, IBAN); a null text when no binder is open or none matches. Main thread only.
    virtual QString myIBANForAccountInCurrentBinder(const QString& account) const
    {
        Q_UNUSED(account);
        return QString();
    }
    // The same from the registry of the own accounts of all binders, optionally narrowed by bank code;
    // callable from any thread.
    virtual QString myIBANForAccountWithAnyRepresentation(const QString& account,
                                                          const QString& bankCode) const
    {
        Q_UNUSED(account);
        Q_UNUSED(bankCode);
        return QString();
    }
    // The distinct bank-connection account names of the own accounts that the text names (any
    // representation); empty when none. Callable from any thread.
    virtual QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const
    {
        Q_UNUSED(account);
        return QStringList();
    }
    // The current binder's file name without its extension; a null text when none is open.
    virtual QString currentDocumentNameDefinedInMainWindowWithoutExtension() const { return QString(); }

    static const DatabaseServicesProvider& current();
    // Installs the provider (not owned; it must outlive its use). Null restores the default.
    static void install(const DatabaseServicesProvider* provider);
};
