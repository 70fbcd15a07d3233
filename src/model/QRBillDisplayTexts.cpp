// The display texts of a QR-bill payment: the receipt (creditor, account, reference, ultimate creditor),
// the debtor with the messages and bill information, the due date, and the one-line texts of the VAT and
// payment-condition lists used by list columns and sorting.
#include "model/QRBillDisplayTexts.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "model/kinds/PaymentQR.h"

namespace {

QString misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

QString dayText(const QDateTime& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd'.'MM'.'yyyy")) : QString();
}

QString number(float value)
{
    return QString::number(double(value), 'g', 7);
}

QString twoDecimals(float value)
{
    return QString::number(double(value), 'f', 2);
}

// A localized format with "%@" placeholders (or "%1", "%2"), filled in order.
QString format(const char* key, const QStringList& values)
{
    QString text = misc(key);
    int next = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1String("%@"), at)) >= 0 && next < values.size()) {
        text.replace(at, 2, values.at(next));
        at += values.at(next).size();
        ++next;
    }
    for (int i = 0; i < values.size(); ++i)
        text.replace(QStringLiteral("%%1").arg(i + 1), values.at(i));
    return text;
}

void newLineUnlessAtStart(QRBillText& text)
{
    if (!text.endsWithNewline())
        text.body(QStringLiteral("\n"));
}

} // namespace

// --- QRBillText -----------------------------------------------------------------------------------------

QRBillText& QRBillText::append(Style style, const QString& text)
{
    if (text.isEmpty())
        return *this;
    if (!runs_.isEmpty() && runs_.last().style == style)
        runs_.last().text += text;
    else
        runs_.append({style, text});
    return *this;
}

QRBillText& QRBillText::append(const QRBillText& other)
{
    for (const Run& run : other.runs_)
        append(run.style, run.text);
    return *this;
}

QString QRBillText::string() const
{
    QString out;
    for (const Run& run : runs_)
        out += run.text;
    return out;
}

bool QRBillText::endsWithNewline() const
{
    return runs_.isEmpty() || runs_.last().text.endsWith(QLatin1Char('\n'));
}

bool QRBillText::hasHighlightedText() const
{
    for (const Run& run : runs_) {
        if (run.style == Style::Highlighted)
            return true;
    }
    return false;
}

QVariant QRBillText::archiveValue() const
{
    QVariantList list;
    for (const Run& run : runs_)
        list.append(QVariant(QVariantList{qlonglong(run.style), run.text}));
    return list;
}

std::optional<QRBillText> QRBillText::fromArchiveValue(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    QRBillText text;
    for (const QVariant& item : value.toList()) {
        const QVariantList pair = item.toList();
        if (pair.size() != 2)
            continue;
        const qlonglong style = pair.at(0).toLongLong();
        if (style < 0 || style > 2)
            continue;
        text.append(Style(style), pair.at(1).toString());
    }
    return text;
}

// --- Receipt ----------------------------------------------------------------------------------------------

namespace {

// Structured unless the type says combined, or, without a one-letter type, unless a second line exists.
bool isStructured(const QString& type, const QString& secondLine)
{
    if (type.size() == 1)
        return type == QLatin1String("S");
    return secondLine.isEmpty();
}

} // namespace

bool PaymentQR::receiptLacksRequiredData() const
{
    if (benName().isEmpty())
        return true;
    if (!isStructured(adrTp(), benAdrLine2()) && benAdrLine2().isEmpty())
        return true;
    if (benIban().isEmpty() && benIbanQr().isEmpty())
        return true;
    if (qrType() != 0 && benReference().isEmpty() && benReferenceQr().isEmpty())
        return true;
    return false;
}

QRBillText PaymentQR::attributedBeneficiaryIbanRefAndFinalBeneficiary()
{
    if (qrRare_.read().receiptCache_)
        return *qrRare_.read().receiptCache_;
    const QString error = misc("qrError");
    const auto orError = [&error](const QString& text) { return text.isEmpty() ? error : text; };
    QRBillText text;
    text.label(misc("qrLabelBeneficiary")).label(QStringLiteral("\n"));
    if (benName().isEmpty()) {
        text.highlighted(error);
    } else {
        text.body(benName());
        if (isStructured(adrTp(), benAdrLine2())) {
            const bool missing = benZip().isEmpty() || benCity().isEmpty();
            const QString address =
                QStringLiteral("\n%1 %2\n%3 %4")
                    .arg(orError(benAdress()), benStreetNumber(), orError(benZip()), orError(benCity()));
            text.append(missing ? QRBillText::Style::Highlighted : QRBillText::Style::Body, address);
        } else {
            text.body(QStringLiteral("\n"));
            const QString lines = QStringLiteral("%1\n%2").arg(benAdrLine1(), benAdrLine2());
            text.append(benAdrLine2().isEmpty() ? QRBillText::Style::Highlighted : QRBillText::Style::Body,
                        lines);
        }
    }

    text.body(QStringLiteral("\n\n")).label(misc("qrLabelIban")).label(QStringLiteral("\n"));
    const QString account = !benIban().isEmpty() ? benIban() : benIbanQr();
    if (account.isEmpty())
        text.highlighted(error);
    else
        text.body(ibanFormattedString(account));

    if (qrType() != 0) {
        text.body(QStringLiteral("\n\n")).label(misc("qrLabelReference")).label(QStringLiteral("\n"));
        const QString reference = !benReference().isEmpty() ? benReference() : benReferenceQr();
        if (reference.isEmpty())
            text.highlighted(error);
        else
            text.body(referenceFormattedString(reference));
    }

    if (!finalBenName().isEmpty()) {
        text.body(QStringLiteral("\n\n")).label(misc("qrLabelFinalBeneficiary")).label(QStringLiteral("\n"));
        text.body(finalBenName());
        if (isStructured(crefAdrTp(), finalBenAdrLine2())) {
            const bool missing =
                finalBenAdress().isEmpty() || finalBenZip().isEmpty() || finalBenCity().isEmpty();
            const QString address = QStringLiteral("\n%1 %2\n%3 %4")
                                        .arg(orError(finalBenAdress()), finalBenStreetNumber(),
                                             orError(finalBenZip()), orError(finalBenCity()));
            text.append(missing ? QRBillText::Style::Highlighted : QRBillText::Style::Body, address);
        } else {
            text.body(QStringLiteral("\n%1\n%2").arg(finalBenAdrLine1(), finalBenAdrLine2()));
        }
    }
    if (!amount() && billAmountWasRefused()) {
        // The code's amount could not be read: the bill was taken without it, and the user types it.
        text.body(QStringLiteral("\n\n")).label(misc("qrLabelAmount")).label(QStringLiteral("\n"));
        text.highlighted(error);
    }
    qrRare_.set(&QRRareFields::receiptCache_, text);
    // The faulty-code status is not stored from here: it follows from the data through calculatedStatus(),
    // so it is right before the receipt is ever shown and clears when the data are completed.
    return text;
}

// --- Debtor and information
// ----------------------------------------------------------------------------------

QRBillText PaymentQR::attributedDebtorAndInfos()
{
    if (qrRare_.read().debtorCache_)
        return *qrRare_.read().debtorCache_;
    QRBillText text;
    if (!debtorName().isEmpty()) {
        text.label(misc("qrLabelDeptor")).label(QStringLiteral("\n")).body(debtorName());
        QString address;
        if (!debtorAdress().isEmpty()) {
            address += QLatin1Char('\n') + debtorAdress();
            if (!debtorStreetNumber().isEmpty())
                address += QLatin1Char(' ') + debtorStreetNumber();
            address += QLatin1Char('\n');
            if (!debtorZip().isEmpty())
                address += debtorZip() + QLatin1Char(' ');
            address += debtorCity();
        } else if (!deptorAdrLine1().isEmpty()) {
            address += QLatin1Char('\n') + deptorAdrLine1();
            if (!debtorAdrLine2().isEmpty())
                address += QLatin1Char('\n') + debtorAdrLine2();
        }
        text.body(address);
    }
    const QRBillText infos = billsInfos();
    if (!infos.isEmpty()) {
        newLineUnlessAtStart(text);
        text.label(misc("qrLabelAdditionalInfos")).label(QStringLiteral("\n")).append(infos);
    }
    qrRare_.set(&QRRareFields::debtorCache_, text);
    return text;
}

QRBillText PaymentQR::attributedDateDue() const
{
    if (!dateDue().isValid())
        return QRBillText();
    QRBillText text;
    text.label(misc("qrLabelBillDueDate")).label(QStringLiteral("\n")).body(dateDueString());
    return text;
}

QString PaymentQR::dateDueString() const
{
    return dateDue().isValid() ? dayText(dateDue()) : QStringLiteral("");
}

QRBillText PaymentQR::billsInfos() const
{
    QRBillText text;
    if (!unstructuredCommunicationsQR().isEmpty())
        text.body(unstructuredCommunicationsQR());
    QRBillText bill;
    if (!swicoVersion().isEmpty()) {
        if (const std::optional<QRBillText> parsed = parsedSwico())
            bill = *parsed;
    } else if (!additionalInfosQr().isEmpty()) {
        bill.body(additionalInfosQr());
    }
    if (!bill.isEmpty()) {
        newLineUnlessAtStart(text);
        text.append(bill);
    }
    return text;
}

bool PaymentQR::hasVatInfos() const
{
    return !swico30().isEmpty() || swico31().isValid() || swico31a().isValid() ||
           (swico32() && !swico32()->isEmpty()) || (swico33() && !swico33()->isEmpty());
}

std::optional<QRBillText> PaymentQR::parsedSwico() const
{
    if (swicoVersion().isEmpty())
        return std::nullopt;
    QRBillText text;
    const auto item = [&text](const QString& line) {
        if (line.isEmpty())
            return;
        newLineUnlessAtStart(text);
        text.body(line);
    };
    if (!swico10().isEmpty())
        item(format("swicoLabel10", {swico10()}));
    if (swico11().isValid())
        item(format("swicoLabel11", {dayText(swico11())}));
    if (!swico20().isEmpty())
        item(format("swicoLabel20", {swico20()}));
    if (hasVatInfos()) {
        newLineUnlessAtStart(text);
        text.label(misc("qrLabelVAT")).label(QStringLiteral("\n"));
    }
    if (!swico30().isEmpty())
        item(format("swicoLabel30", {swico30()}));
    if (swico31().isValid())
        item(format("swicoLabel31", {dayText(swico31())}));
    else if (swico31a().isValid())
        item(format("swicoLabel31a", {dayText(swico31a()), dayText(swico31b())}));
    if (swico32() && swico32()->size() == 1 && !swico32()->first().amount) {
        item(format("swicoLabel32a", {number(swico32()->first().rate)}));
    } else if (swico32()) {
        for (const SwicoRate& rate : *qrRare_.read().swico32_)
            item(format("swicoLabel32b", {twoDecimals(rate.amount.value_or(0)), number(rate.rate)}));
    }
    if (swico33()) {
        for (const SwicoRate& rate : *qrRare_.read().swico33_)
            item(format("swicoLabel33", {twoDecimals(rate.amount.value_or(0)), number(rate.rate)}));
    }
    if (swico40() && !swico40()->isEmpty()) {
        newLineUnlessAtStart(text);
        text.label(misc("qrLabelPaymentsConditions")).label(QStringLiteral("\n"));
        QString net;
        QStringList discounts;
        for (const SwicoCondition& condition : *qrRare_.read().swico40_) {
            if (condition.discount == 0)
                net = format("swicoLabel40a", {QString::number(condition.days)});
            else
                discounts << format("swicoLabel40b",
                                    {number(condition.discount), QString::number(condition.days)});
        }
        QString lines = discounts.join(QLatin1Char('\n'));
        if (!net.isEmpty())
            lines = net + QLatin1Char('\n') + lines;
        text.body(lines);
    }
    return text;
}

// --- One-line texts ---------------------------------------------------------------------------------------

QString PaymentQR::flattenedSwico32(const SwicoRates& rates)
{
    if (rates.isEmpty())
        return QString();
    QStringList parts;
    for (const SwicoRate& rate : rates) {
        if (rate.amount)
            parts << format("swicoLabel32b", {twoDecimals(*rate.amount), number(rate.rate)});
    }
    return parts.join(QStringLiteral(" | "));
}

QString PaymentQR::flattenedSwico33(const SwicoRates& rates)
{
    if (rates.isEmpty())
        return QString();
    QStringList parts;
    for (const SwicoRate& rate : rates) {
        if (rate.amount)
            parts << format("swicoLabel33", {twoDecimals(*rate.amount), number(rate.rate)});
    }
    return parts.join(QStringLiteral(", "));
}

QString PaymentQR::flattenedSwico40(const SwicoConditions& conditions)
{
    if (conditions.isEmpty())
        return QString();
    QStringList parts;
    for (const SwicoCondition& condition : conditions)
        parts << format("swicoLabel40b", {number(condition.discount), QString::number(condition.days)});
    return parts.join(QStringLiteral(", "));
}
