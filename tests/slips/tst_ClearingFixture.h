// Fixtures of the clearing and bank-transfer form tests: a small bank directory and a data source over a
// list of payments that records every write.
#pragma once

#include "model/AllPayments.h"
#include "model/Payment.h"
#include "rules/AccountRules.h"
#include "rules/FieldFormatter.h"
#include "rules/ZVNClearingsManager.h"
#include "slips/ZVNClearingSearch.h"
#include "slips/ZVNSlipDataSource.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace clearingfixture {

inline ClearingEntry bank(const QString& clearing, const QString& name, const QString& shortName,
                          const QString& zip, const QString& city, const QString& postAccount = QString())
{
    ClearingEntry entry{{ClearingKeys::clearing, clearing},
                        {ClearingKeys::bank, name},
                        {ClearingKeys::bankShort, shortName},
                        {ClearingKeys::city, city}};
    if (!zip.isNull())
        entry.insert(ClearingKeys::zip, zip);
    if (!postAccount.isNull())
        entry.insert(ClearingKeys::postAccount, postAccount);
    return entry;
}

// 700 and 762 are single banks; 8080 is shared by three banks in two towns (one listed twice with the same
// postal code); 9999 has no postal code and is never found.
inline std::unique_ptr<ZVNClearingsManager> directory()
{
    ClearingEntries entries{
        bank("700", "Zürcher Kantonalbank", "ZKB", "8001", "Zürich", "80-151-4"),
        bank("762", "Berner Kantonalbank AG", "BEKB", "3001", "Bern"),
        bank("8080", "Raiffeisenbank Basel", "Raiffeisen Basel", "4051", "Basel", "40-1234-5"),
        bank("8080", "Raiffeisenbank Aarau", "Raiffeisen Aarau", "5000", "Aarau"),
        bank("8080", "Raiffeisenbank Aarau Filiale", "Raiffeisen Aarau", "5000", "Aarau"),
        bank("9999", "Bank ohne Ort", "BoO", QString(), "Nirgends"),
    };
    return std::make_unique<ZVNClearingsManager>(entries, QHash<QString, ClearingEntry>{},
                                                 QHash<QString, QString>{});
}

inline QString iban(const QString& clearing, const QString& account = QStringLiteral("1234567"))
{
    return ibanWithClearingAndAccount(account, clearing);
}

// The payments list: reads and writes through the payments' attribute tables, as the real list does, and
// records each write.
class RecordingDataSource : public ZVNSlipDataSource
{
public:
    std::shared_ptr<Payment> add(const QString& className)
    {
        auto payment = AllPayments::newPaymentOfClass(className);
        payments.append(payment);
        return payment;
    }

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier,
                                                       int row) const override
    {
        if (row < 0 || row >= payments.size())
            return {};
        return payments.at(row)->valueForKey(identifier);
    }

    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC*, const QVariant& value,
                                                      const QString& identifier, int row) override
    {
        if (row < 0 || row >= payments.size())
            return false;
        writes.append(identifier);
        return payments.at(row)->setValueForKey(identifier, value);
    }

    QList<std::shared_ptr<Payment>> payments;
    QStringList writes;
};

} // namespace clearingfixture
