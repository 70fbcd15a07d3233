#include "paymentfiles/accounting/ZVNAccountingEntry.h"

#include "foundation/DateHelpers.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace {

// A text key that may hold the null object: the null object and anything but a text read as absent.
QString accountingEntryText(KeyedUnarchiver& coder, QAnyStringView key)
{
    return coder.decodeStringForKey(key);
}

} // namespace

void ZVNAccountingEntry::encodeWithCoder(KeyedArchiver& coder) const
{
    if (serial_)
        coder.encodeNumberForKey(ArchiveValue(int64_t(*serial_)), "serial");
    if (amount_)
        coder.encodeDecimalForKey(*amount_, "amount");
    coder.encodeStringForKey(currency_, "currency");
    coder.encodeStringForKey(creditAccount_, "creditAccount");
    coder.encodeStringForKey(debitAccount_, "debitAccount");
    coder.encodeDateForKey(date_, "date");
    coder.encodeStringForKey(text_, "text");
    coder.encodeStringForKey(vat_, "vat");
    coder.encodeStringForKey(textInAbstract_, "textInAbstract");
    coder.encodeStringForKey(endToEndId_, "endToEndId");
}

bool ZVNAccountingEntry::initWithCoder(KeyedUnarchiver& coder)
{
    const ArchiveValue serial = coder.decodeObjectForKey("serial");
    if (serial.kind() == ArchiveValue::Kind::Integer)
        serial_ = serial.toInt64();
    else
        serial_.reset();
    amount_ = KeyedUnarchiver::decimalOfValue(coder.decodeObjectForKey("amount"));
    currency_ = accountingEntryText(coder, "currency");
    creditAccount_ = accountingEntryText(coder, "creditAccount");
    debitAccount_ = accountingEntryText(coder, "debitAccount");
    date_ = coder.decodeDateForKey("date");
    text_ = accountingEntryText(coder, "text");
    vat_ = accountingEntryText(coder, "vat");
    textInAbstract_ = accountingEntryText(coder, "textInAbstract");
    endToEndId_ = accountingEntryText(coder, "endToEndId");
    return !coder.hasFailed();
}

const ArchiveClassSet& ZVNAccountingEntry::secureCodingClasses()
{
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNAccountingEntry>().addFoundation(
        {QStringLiteral("NSDecimalNumber"), QStringLiteral("NSDate"), QStringLiteral("NSString"),
         QStringLiteral("NSNumber"), QStringLiteral("NSNull")});
    return classes;
}

const QStringList& ZVNAccountingEntry::attributeNames()
{
    static const QStringList names{QStringLiteral("serial"),         QStringLiteral("endToEndId"),
                                   QStringLiteral("amount"),         QStringLiteral("currency"),
                                   QStringLiteral("debitAccount"),   QStringLiteral("creditAccount"),
                                   QStringLiteral("date"),           QStringLiteral("text"),
                                   QStringLiteral("textInAbstract"), QStringLiteral("vat")};
    return names;
}

std::shared_ptr<ZVNAccountingEntry> ZVNAccountingEntry::
    accountingEntryWithAmountCurrencyDateTextTextInAbstractEndToEndIdDebitAccountCreditAccount(
        const std::optional<Decimal>& amount, const QString& currency, const QDateTime& date,
        const QString& text, const QString& textInAbstract, const QString& endToEndId,
        const QString& debitAccount, const QString& creditAccount)
{
    auto entry = std::make_shared<ZVNAccountingEntry>();
    entry->serial_ = uniqueTimestampNumber();
    entry->amount_ = amount;
    if (currency.size() == 3)
        entry->currency_ = currency;
    entry->date_ = date;
    entry->text_ = text;
    entry->textInAbstract_ = textInAbstract;
    entry->endToEndId_ = endToEndId;
    entry->debitAccount_ = debitAccount;
    entry->creditAccount_ = creditAccount;
    return entry;
}

ArchiveValue ZVNAccountingEntry::valueForAttribute(const QString& name) const
{
    if (name == QLatin1String("serial"))
        return serial_ ? ArchiveValue(int64_t(*serial_)) : ArchiveValue();
    if (name == QLatin1String("amount"))
        return amount_ ? ArchiveValue(*amount_) : ArchiveValue();
    if (name == QLatin1String("date"))
        return ArchiveValue::fromDateTime(date_);
    const QString* text = nullptr;
    if (name == QLatin1String("endToEndId"))
        text = &endToEndId_;
    else if (name == QLatin1String("currency"))
        text = &currency_;
    else if (name == QLatin1String("debitAccount"))
        text = &debitAccount_;
    else if (name == QLatin1String("creditAccount"))
        text = &creditAccount_;
    else if (name == QLatin1String("text"))
        text = &text_;
    else if (name == QLatin1String("textInAbstract"))
        text = &textInAbstract_;
    else if (name == QLatin1String("vat"))
        text = &vat_;
    return text ? ArchiveValue(*text) : ArchiveValue();
}

int ZVNAccountingEntry::compareForAttribute(const ZVNAccountingEntry& a, const ZVNAccountingEntry& b,
                                            const QString& name)
{
    const ArchiveValue x = a.valueForAttribute(name);
    const ArchiveValue y = b.valueForAttribute(name);
    if (x.isNil() || y.isNil() || x.kind() != y.kind())
        return 0;
    switch (x.kind()) {
    case ArchiveValue::Kind::Integer:
        return x.toInt64() < y.toInt64() ? -1 : x.toInt64() > y.toInt64() ? 1 : 0;
    case ArchiveValue::Kind::Decimal: {
        const std::partial_ordering order = *x.toDecimal() <=> *y.toDecimal();
        return order == std::partial_ordering::less ? -1 : order == std::partial_ordering::greater ? 1 : 0;
    }
    case ArchiveValue::Kind::Date:
        return x.toDateTime() < y.toDateTime() ? -1 : x.toDateTime() > y.toDateTime() ? 1 : 0;
    case ArchiveValue::Kind::String: {
        const int order = QString::compare(x.toString(), y.toString());
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}
