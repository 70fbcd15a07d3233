// The exporter to accounting programs. No accounting program is known in code: each is a plug-in
// description, a dictionary of layout settings ("fields", "fieldSeparator", "fieldSplitter", "lineFeed", ...)
// filed by name in the plug-in table. This part holds the table's look-ups, the settings with their
// defaults, the amount and date rules, and counterpart mode: a payment whose counter account holds the
// plug-in's splitter ("6000~1020") is booked as two entries, a counterpart line and the payment line.
//
// One rule writes into a payment: an empty accounting date is filled in. That write goes through the
// binder's path for a field change (the payment's index is told, a current payment goes to the crash
// backup), so the binder saves it like any edit.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class Payment;
class ZVNDocument;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNAccountingExport
{
public:
    // `allPlugins`: the plug-in file as a dictionary ({"version", "plugins": name -> description}).
    // `document`: the binder whose payments are exported, for the accounting dates the rules fill in (none:
    // the payments are changed in memory only).
    explicit ZVNAccountingExport(const QVariantMap& allPlugins = {}, ZVNDocument* document = nullptr);

    const QVariantMap& allPlugins() const { return allPlugins_; }
    QVariantMap pluginNamed(const QString& name) const;
    // A name the description is filed under (the first, in name order, whose description equals it); null
    // when none.
    QString nameOfPlugin(const QVariantMap& plugin) const;
    bool areCounterpartsCreatedWithPluginNamed(const QString& name) const;

    // The settings of a description with their defaults.
    static QString fieldSplitterInPlugin(const QVariantMap& plugin);    // "~"
    static QString fieldSeparatorInPlugin(const QVariantMap& plugin);   // a tab
    static QString recordsSeparatorInPlugin(const QVariantMap& plugin); // CR
    // "r" CR, "n" LF, "rn" CR LF, "nr" LF CR; anything else CR.
    static QString decypheredLineFeed(const QString& code);
    static QString stringToPrependInPlugin(const QVariantMap& plugin); // ""
    static QString dateFormatInPlugin(const QVariantMap& plugin);      // "dd'.'MM'.'yyyy", also for ""
    static QString commaInPlugin(const QVariantMap& plugin);           // "."
    static int accDateGapInPlugin(const QVariantMap& plugin);          // 0

    // "amount": the amount in cents with the comma before the last two digits; "date": the execution date
    // in the pattern; "accDate": the accounting date in the pattern (filled in from the execution date when
    // empty, and stored). Anything else, or no value: "".
    QString stringValueForDatesAndAmountInPaymentWithCommaDateFormat(const QString& field, Payment& payment,
                                                                     const QString& comma,
                                                                     const QString& dateFormat) const;

    // --- Counterpart mode ----------------------------------------------------------------------------
    bool shouldCounterpartBeCreatedForPaymentPlugin(const Payment& payment, const QVariantMap& plugin) const;
    // Split at the first splitter into the part before and the part after it; without it, the text twice.
    static QStringList splittedStringWithSplitter(const QString& text, const QString& splitter);
    // The accounting dates of the counterpart and of the payment line.
    QStringList splittedAccDateStringInPaymentWithPlugin(Payment& payment, const QVariantMap& plugin) const;
    // Null when the payment gets no counterpart.
    QString accExportCounterpartValueOfPaymentWithPlugin(Payment& payment, const QVariantMap& plugin) const;
    QString accExportValueOfPaymentWithoutCounterpartWithPlugin(Payment& payment,
                                                                const QVariantMap& plugin) const;
    QString accExportValueOfPaymentAndCounterpartWithPlugin(Payment& payment,
                                                            const QVariantMap& plugin) const;
    QString fileStringWithCounterpartsOnlyPlugin(const PaymentList& payments,
                                                 const QVariantMap& plugin) const;
    QString fileStringWithPaymentsWithoutCounterpartsPlugin(const PaymentList& payments,
                                                            const QVariantMap& plugin) const;
    QString fileStringWithPaymentsAndCounterpartsPlugin(const PaymentList& payments,
                                                        const QVariantMap& plugin) const;

    // Today, for the accounting date of a payment without any date; the clock unless a test sets it.
    void setToday(const QDate& today) { today_ = today; }

private:
    QString counterpartFieldValue(Payment& payment, const QString& field, const QVariantMap& plugin) const;
    void storeAccountingDate(Payment& payment, const QString& text) const;
    static QString joinedRecords(const QStringList& records, const QVariantMap& plugin);

    QVariantMap allPlugins_;
    ZVNDocument* document_ = nullptr;
    QDate today_;
};
