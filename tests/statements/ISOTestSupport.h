// What the ISO 20022 intake tests share: a database folder of their own, the intake's services answered by
// a real binder data root (payments found through its attribute index) with the bank log and the desktop
// notifications recorded, and sent payments as the pain.001 writer leaves them.
#pragma once

#include "FreshPreferencesFake.h"
#include "binder/ZVNData.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/AppPreferencesProvider.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentCH.h"
#include "statements/iso20022/ISOIntakeServices.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace isotest {

class Preferences : public FreshPreferencesFake
{
public:
    QString database;
    QString customDatabaseLocation() const override { return database; }
};

class Rules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override
    {
        const QString compact = QString(text).remove(QLatin1Char(' ')).toUpper();
        return compact.size() == 21 &&
               (compact.startsWith(QLatin1String("CH")) || compact.startsWith(QLatin1String("LI")));
    }
};

class Services : public ISOIntakeServices
{
public:
    ZVNData* data = nullptr;
    mutable QStringList bankLog;       // "<type>|<bank>|<message>"
    mutable QStringList notifications; // titles
    mutable int reloadedArchives = 0;
    mutable BankEntryRecords importedEntries;

    PaymentList paymentsWithMsgId(const QString& msgId) const override
    {
        return data ? data->paymentsWithMsgId(msgId) : PaymentList();
    }
    PaymentList paymentsWithPmtInfId(const QString& pmtInfId) const override
    {
        return data ? data->paymentsWithPmtInfId(pmtInfId) : PaymentList();
    }
    std::shared_ptr<Payment> paymentWithEndToEndId(const QString& endToEndId) const override
    {
        return data ? data->paymentWithEndToEndId(endToEndId) : nullptr;
    }
    QString myIBANForMsgId(const QString& msgId) const override
    {
        return data ? data->myIBANForMsgId(msgId) : QString();
    }
    void indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>& payment,
                                                         const QVariant& oldValue, const QVariant& newValue,
                                                         const QString& attribute) const override
    {
        if (data)
            data->indexPaymentWithOldValueAndNewValueForAttribute(payment, oldValue, newValue, attribute);
    }
    void logBankMessageOfTypeForBank(const QString& message, int type, const QString& bank) const override
    {
        bankLog << QStringLiteral("%1|%2|%3").arg(type).arg(bank, message);
    }
    void deliverUserNotification(const QString& title, const QString&) const override
    {
        notifications << title;
    }
    void reloadArchivesTableView() const override { ++reloadedArchives; }
    ImportedEntries addImportedBankEntries(BankEntryRecords entries) const override
    {
        importedEntries += entries;
        return {int(entries.size()), int(entries.size())};
    }
};

// Installs the services, preferences and rules for one test class and gives it a database folder.
class Environment
{
public:
    QTemporaryDir work;
    Preferences preferences;
    Rules rules;
    Services services;

    void install()
    {
        preferences.database = work.filePath(QStringLiteral("Test_DB.ZVdc"));
        QDir().mkpath(preferences.database);
        AppPreferencesProvider::install(&preferences);
        AccountRulesProvider::install(&rules);
        ISOIntakeServices::install(&services);
    }
    void uninstall()
    {
        ISOIntakeServices::install(nullptr);
        AccountRulesProvider::install(nullptr);
        AppPreferencesProvider::install(nullptr);
    }
    QString database(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? preferences.database : preferences.database + QLatin1Char('/') + relative;
    }
};

// A payment sent in a pain.001 file: ordered, exported, with the file's identifiers.
inline std::shared_ptr<Payment> sentPayment(const QString& msgId, const QString& pmtInfId,
                                            const QString& endToEndId)
{
    auto p = Entry::create<PaymentCH>();
    p->setBeneficiary(QStringLiteral("Rent ") + endToEndId);
    p->setAmount(Decimal(100));
    p->setDate(QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
    p->setOrderNumber(7);
    p->setOrderDate(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    p->setMyAccountName(QStringLiteral("Main"));
    p->setMsgId(msgId);
    p->setPmtInfId(pmtInfId);
    p->setEndToEndId(endToEndId);
    p->setStatus(PaymentStatus::Exported);
    return p;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace isotest
