// What the ISO 20022 intake asks of the layers above it: the payments of the current binder found by the
// identifiers of the pain.001 file they were sent in (through the binder's attribute index), the index
// update when a payment's ISO status changes, the bank log, the desktop notification, the statement-entries
// store and the tables the application shows. The application installs its services at start-up; until then
// (and in tests that install nothing) there is no open binder: no payment is found, nothing is logged or
// shown, and statement entries go nowhere.
#pragma once

#include "statements/BankEntryRecord.h"
#include "statements/Camt054References.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class Payment;

class ISOIntakeServices
{
public:
    virtual ~ISOIntakeServices() = default;

    // --- The current binder's payments (main thread) ------------------------------------------------------
    // The payments sent under the pain.001 message identification, in the index's order.
    virtual QList<std::shared_ptr<Payment>> paymentsWithMsgId(const QString& msgId) const
    {
        Q_UNUSED(msgId);
        return {};
    }
    // The payments of the payment-information block.
    virtual QList<std::shared_ptr<Payment>> paymentsWithPmtInfId(const QString& pmtInfId) const
    {
        Q_UNUSED(pmtInfId);
        return {};
    }
    // The payment of that end-to-end identification, or null.
    virtual std::shared_ptr<Payment> paymentWithEndToEndId(const QString& endToEndId) const
    {
        Q_UNUSED(endToEndId);
        return nullptr;
    }
    // The debit IBAN of the payments sent under the message, or a null text.
    virtual QString myIBANForMsgId(const QString& msgId) const
    {
        Q_UNUSED(msgId);
        return QString();
    }
    // Re-files the payment after an attribute changed (the binder's data root).
    virtual void indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>& payment,
                                                                 const QVariant& oldValue,
                                                                 const QVariant& newValue,
                                                                 const QString& attribute) const
    {
        Q_UNUSED(payment);
        Q_UNUSED(oldValue);
        Q_UNUSED(newValue);
        Q_UNUSED(attribute);
    }

    // --- The application
    // ------------------------------------------------------------------------------------ Writes a message
    // of a bank-log type for the bank code to the bank log.
    virtual void logBankMessageOfTypeForBank(const QString& message, int type, const QString& bank) const
    {
        Q_UNUSED(message);
        Q_UNUSED(type);
        Q_UNUSED(bank);
    }
    // A desktop notification with the default sound.
    virtual void deliverUserNotification(const QString& title, const QString& informativeText) const
    {
        Q_UNUSED(title);
        Q_UNUSED(informativeText);
    }
    virtual void reloadBankEntriesTableView() const {}
    virtual void reloadArchivesTableView() const {}
    // Whether an active own account of the current binder is the account given in any representation.
    virtual bool isMyAccountWithAnyRepresentationActive(const QString& account) const
    {
        Q_UNUSED(account);
        return false;
    }

    // --- The shared statement-entries store
    // -----------------------------------------------------------------
    // What the store made of entries handed to it: those it did not hold before and keeps now, and those
    // it holds afterwards, new or not (an entry whose statement file the store cannot find is not kept).
    struct ImportedEntries
    {
        int added = 0;
        int held = 0;
    };
    // Adds each entry unless an equal one is present, then saves and announces the change.
    virtual ImportedEntries addImportedBankEntries(BankEntryRecords entries) const
    {
        Q_UNUSED(entries);
        return {};
    }
    // Keeps the notifications' references (for good: an entry read later, or read again, takes them too)
    // and lends them to the entries the store holds; saves when something new is kept. The number of
    // entries that took some.
    virtual int lendCamt054References(const Camt054ReferencesList& references) const
    {
        Q_UNUSED(references);
        return 0;
    }

    // The installed services, or the default ones that answer as no open binder.
    static const ISOIntakeServices& current();
    // Installs the services (not owned; they must outlive their use). Null restores the default.
    static void install(const ISOIntakeServices* services);
};
