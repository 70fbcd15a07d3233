// Fixtures of the clearing and bank-transfer form tests: a small bank directory, a data source over a list
// of payments that records every write, and a form view that is a table of texts.
#pragma once

#include "model/AllPayments.h"
#include "model/Payment.h"
#include "rules/AccountRules.h"
#include "rules/FieldFormatter.h"
#include "rules/ZVNClearingsManager.h"
#include "slips/ZVNClearingFormView.h"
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

// The widgets: a table of texts, placeholders as "<identifier>", and every request recorded.
class TableView : public ZVNClearingFormView
{
public:
    struct Correction
    {
        CorrectionSheet sheet;
        QString text;
        bool swissMessage;
        CorrectionCompletion completion;
    };

    QString fieldText(const QString& identifier) const override
    {
        return texts.value(identifier, placeholder(identifier));
    }
    void setFieldText(const QString& identifier, const QString& text) override
    {
        texts.insert(identifier, text);
    }
    bool isDefaultTitleOrEmpty(const QString& identifier) const override
    {
        const QString text = fieldText(identifier);
        return text.isEmpty() || text == placeholder(identifier);
    }
    void displayDefaultTitle(const QString& identifier) override
    {
        texts.insert(identifier, placeholder(identifier));
    }
    void setFieldEnabled(const QString& identifier, bool enabled) override
    {
        if (enabled)
            disabled.remove(identifier);
        else
            disabled.insert(identifier);
    }
    void setFieldHidden(const QString& identifier, bool hide) override
    {
        if (hide)
            hidden.insert(identifier);
        else
            hidden.remove(identifier);
    }
    void setChoices(const QString& identifier, const QStringList& titles) override
    {
        choices.insert(identifier, titles);
    }
    void setFormatter(const QString& identifier, std::unique_ptr<FieldFormatter> formatter) override
    {
        formatters[identifier] = std::shared_ptr<FieldFormatter>(std::move(formatter));
    }
    void focusField(const QString& identifier) override { focused = identifier; }
    void setTabOrder(const QStringList& identifiers) override { tabOrder = identifiers; }
    void beep() override { ++beeps; }
    void showAlert(const QString& titleKey, const QString& messageKey,
                   std::function<void()> completion) override
    {
        alerts.append(titleKey + QLatin1Char('/') + messageKey);
        if (completion)
            completion();
    }
    void openClearingSearch(ZVNClearingSearch& search, std::function<void(bool)> completion) override
    {
        ++sheetsOpened;
        openSearch = &search;
        searchCompletion = std::move(completion);
    }
    void openCorrectionSheet(CorrectionSheet sheet, const QString& text, bool swissMessage,
                             CorrectionCompletion completion) override
    {
        corrections.append({sheet, text, swissMessage, std::move(completion)});
    }
    void setMainWindowEnabled(bool enabled) override { mainWindowEnabled = enabled; }
    void setClearingPreviousValue(const QString& text) override { clearingPrevious = text; }
    void swapSelectedPaymentToKind(const QString& className, const QString& postAccount) override
    {
        swaps.append(className + QLatin1Char(':') + postAccount);
    }
    void reloadDataOfCurrentTableview() override { ++reloads; }

    static QString placeholder(const QString& identifier)
    {
        return QLatin1Char('<') + identifier + QLatin1Char('>');
    }

    QHash<QString, QString> texts;
    QSet<QString> disabled, hidden;
    QHash<QString, QStringList> choices;
    QHash<QString, std::shared_ptr<FieldFormatter>> formatters;
    QString focused;
    QStringList tabOrder;
    int beeps = 0;
    QStringList alerts;
    int sheetsOpened = 0;
    ZVNClearingSearch* openSearch = nullptr;
    std::function<void(bool)> searchCompletion;
    QList<Correction> corrections;
    bool mainWindowEnabled = true;
    QString clearingPrevious;
    QStringList swaps;
    int reloads = 0;
};

} // namespace clearingfixture
