// One booking of the binder's own bookkeeping: an amount in a currency moved from a debit to a credit
// account on a date, with its texts, VAT code and the end-to-end identifier of the payment it came from.
// Held by std::shared_ptr: the manager's set of a binder and its index sets share the same entries.
#pragma once

#include "platform/ArchiveObject.h"
#include "platform/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ZVNAccountingEntry : public ArchiveObject
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNAccountingEntry"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The entry itself, decimal number, date, text (and the number of its serial).
    static const ArchiveClassSet& secureCodingClasses();
    // The attributes an entry is indexed and sorted by, in declaration order.
    static const QStringList& attributeNames();

    // A new entry with a fresh serial; the currency is taken only when it has exactly three characters,
    // else "CHF" stays.
    static std::shared_ptr<ZVNAccountingEntry>
    accountingEntryWithAmountCurrencyDateTextTextInAbstractEndToEndIdDebitAccountCreditAccount(
        const std::optional<Decimal>& amount, const QString& currency, const QDateTime& date,
        const QString& text, const QString& textInAbstract, const QString& endToEndId,
        const QString& debitAccount, const QString& creditAccount);

    // The attribute's value as an archive value; nil when the entry has none (or for an unknown name).
    ArchiveValue valueForAttribute(const QString& name) const;
    // Ascending order of two entries by an attribute with the value's own comparison; 0 when either value is
    // absent or the two cannot be ordered.
    static int compareForAttribute(const ZVNAccountingEntry& a, const ZVNAccountingEntry& b,
                                   const QString& name);

    std::optional<qint64> serial() const { return serial_; }
    void setSerial(std::optional<qint64> serial) { serial_ = serial; }
    QString endToEndId() const { return endToEndId_; }
    void setEndToEndId(const QString& value) { endToEndId_ = value; }
    std::optional<Decimal> amount() const { return amount_; }
    void setAmount(const std::optional<Decimal>& value) { amount_ = value; }
    QString currency() const { return currency_; }
    void setCurrency(const QString& value) { currency_ = value; }
    QString debitAccount() const { return debitAccount_; }
    void setDebitAccount(const QString& value) { debitAccount_ = value; }
    QString creditAccount() const { return creditAccount_; }
    void setCreditAccount(const QString& value) { creditAccount_ = value; }
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& value) { date_ = value; }
    QString text() const { return text_; }
    void setText(const QString& value) { text_ = value; }
    QString textInAbstract() const { return textInAbstract_; }
    void setTextInAbstract(const QString& value) { textInAbstract_ = value; }
    QString vat() const { return vat_; }
    void setVat(const QString& value) { vat_ = value; }

private:
    std::optional<qint64> serial_;
    QString endToEndId_;
    std::optional<Decimal> amount_;
    QString currency_ = QStringLiteral("CHF");
    QString debitAccount_;
    QString creditAccount_;
    QDateTime date_;
    QString text_;
    QString textInAbstract_;
    QString vat_;
};
