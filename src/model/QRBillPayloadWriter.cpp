#include "model/QRBillPayloadWriter.h"

#include "foundation/ZVNErrorsReporting.h"
#include "model/QRBillPayload.h"
#include "model/ValueDefaults.h"
#include "rules/AccountRules.h"

#include <utility>

namespace {

ZVNError slipError(const QString& description)
{
    return ZVNError(ZVNQRSlipInfo::errorDomain(), 1, {{ZVNError::localizedDescriptionKey(), description}});
}

QString fail(ZVNError* error, const char* description)
{
    if (error)
        *error = slipError(QString::fromLatin1(description));
    return QString();
}

using ValueDefaults::orEmpty;

bool hasLineBreak(const QString& text)
{
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

} // namespace

bool isQRSlipQRIBAN(const QString& text)
{
    if (!isSwissIBAN(text))
        return false;
    QString compact = text;
    compact.remove(QLatin1Char('\n'));
    compact.remove(QLatin1Char('\r'));
    compact.remove(QLatin1Char(' '));
    return compact.size() > 4 && compact.at(4) == QLatin1Char('3');
}

std::unique_ptr<ZVNQRSlipInfo> ZVNQRSlipInfo::
    qrSlipInfoWithCdtrFirstNameAndNameCdtrIBANCdtrReferenceCdtrCommunicationsCdtrStreetCdtrStreetNumberCdtrZipCdtrCityCdtrCountryISOAmountCurrencyPrintedOnPunchedPaperWantsAddressPrintedIsGenericAdditionalInfo(
        const QString& name, const QString& iban, const QString& reference, const QString& communications,
        const QString& street, const QString& streetNumber, const QString& zip, const QString& city,
        const QString& countryISO, const QString& amount, const QString& currency, bool printedOnPunchedPaper,
        bool wantsAddressPrinted, bool isGeneric, const QString& additionalInfo)
{
    if (name.isNull() || iban.isNull() || zip.isNull() || city.isNull() || countryISO.isNull() ||
        currency.isNull() || !isSwissIBAN(iban))
        return nullptr;
    auto info = std::make_unique<ZVNQRSlipInfo>();
    info->cdtrFirstNameAndName = name;
    info->cdtrIBAN = iban;
    info->reference = reference;
    info->communications = communications;
    info->cdtrStreet = orEmpty(street);
    info->cdtrStreetNumber = orEmpty(streetNumber);
    info->cdtrZip = zip;
    info->cdtrCity = city;
    info->cdtrCountryISO = countryISO;
    info->amount = amount;
    info->currency = currency;
    info->isQRIban = isQRSlipQRIBAN(iban);
    info->printedOnPunchedPaper = printedOnPunchedPaper;
    info->wantsAddressPrinted = wantsAddressPrinted;
    info->isGeneric = isGeneric;
    info->additionalInfo = additionalInfo;
    return info;
}

QString ZVNQRSlipInfo::qrStringGetError(ZVNError* error) const
{
    const QString scorReference = scor();
    QStringList lines;
    QString iban = cdtrIBAN.toUpper();
    iban.remove(QLatin1Char(' '));
    lines << QStringLiteral("SPC") << QStringLiteral("0200") << QStringLiteral("1") << iban
          << QStringLiteral("S") << swiftFilteredString(orEmpty(cdtrFirstNameAndName))
          << swiftFilteredString(orEmpty(cdtrStreet)) << orEmpty(cdtrStreetNumber) << orEmpty(cdtrZip)
          << swiftFilteredString(orEmpty(cdtrCity)) << orEmpty(cdtrCountryISO).toUpper();
    for (int i = 11; i <= 17; ++i)
        lines << QStringLiteral("");
    lines << orEmpty(amount) << orEmpty(currency).toUpper();

    if (dbtrFirstNameAndName.isNull() || isGeneric) {
        for (int i = 20; i <= 26; ++i)
            lines << QStringLiteral("");
    } else {
        if (dbtrStreet.isNull() || dbtrStreetNumber.isNull() || dbtrZip.isNull() || dbtrCity.isNull() ||
            dbtrCountryISO.isNull())
            return fail(error, "Structured address elements are missing");
        lines << QStringLiteral("S") << swiftFilteredString(dbtrFirstNameAndName)
              << swiftFilteredString(dbtrStreet) << dbtrStreetNumber << dbtrZip
              << swiftFilteredString(dbtrCity) << dbtrCountryISO.toUpper();
    }

    if (isQRIban) {
        if (reference.isNull())
            return fail(error, "QR reference (QRR) is missing");
        lines << QStringLiteral("QRR") << reference;
    } else if (!reference.isNull()) {
        if (scorReference.isNull())
            return fail(error, "QR reference (SCOR) is missing");
        lines << QStringLiteral("SCOR") << scorReference;
    } else {
        lines << QStringLiteral("NON") << QStringLiteral("");
    }
    lines << swiftFilteredString(orEmpty(communications)) << QStringLiteral("EPD");
    const QString bill = swicoString();
    if (!bill.isNull())
        lines << bill;

    const QString text = lines.join(QLatin1Char('\n'));
    // The bill information follows the trailer, so a break inside it does not move "EPD" but would still
    // cut the line in two for every reader.
    if (!EPDIndexInStringIsCorrect(text) || hasLineBreak(bill)) {
        // A value written as it is held a line break. The text holds the creditor's and debtor's data, so
        // it is neither kept in a file nor logged: the note names only the fields that broke the frame.
        const std::pair<const char*, const QString*> unfiltered[] = {
            {"cdtrIBAN", &cdtrIBAN},
            {"cdtrStreetNumber", &cdtrStreetNumber},
            {"cdtrZip", &cdtrZip},
            {"cdtrCountryISO", &cdtrCountryISO},
            {"amount", &amount},
            {"currency", &currency},
            {"dbtrStreetNumber", &dbtrStreetNumber},
            {"dbtrZip", &dbtrZip},
            {"dbtrCountryISO", &dbtrCountryISO},
            {"reference", &reference},
            {"swico", &swico},
        };
        QStringList fields;
        for (const auto& [fieldName, value] : unfiltered) {
            if (hasLineBreak(*value))
                fields << QString::fromLatin1(fieldName);
        }
        if (fields.isEmpty())
            fields << QStringLiteral("swico values");
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("QR-bill text not written: a line break in %1")
                .arg(fields.join(QStringLiteral(", "))),
            "-[ZVNQRSlipInfo qrStringGetError:]");
        return fail(error, "EPD index is wrong");
    }
    return text;
}

QString ZVNQRSlipInfo::scor() const
{
    return scorForReference(isGeneric ? genericReference : reference);
}

QString ZVNQRSlipInfo::scorFilteredString(const QString& text)
{
    if (text.isNull())
        return QString();
    QString out;
    for (QChar c : text.toUpper()) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            out.append(c);
    }
    return out;
}

QString ZVNQRSlipInfo::numberForLetter(QChar character)
{
    if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
        return QString(character);
    if (character >= QLatin1Char('A') && character <= QLatin1Char('Z'))
        return QString::number(character.unicode() - 'A' + 10);
    return QString();
}

qint64 ZVNQRSlipInfo::mod97WithString(const QString& digits)
{
    if (digits.isNull())
        return -1;
    QString rest = digits;
    while (rest.size() > 9) {
        const qint64 head = rest.left(8).toLongLong();
        rest = QString::number(head % 97) + rest.mid(8);
    }
    return rest.isEmpty() ? 0 : rest.toLongLong() % 97;
}

QString ZVNQRSlipInfo::scorForReference(const QString& reference)
{
    const QString filtered = scorFilteredString(reference);
    if (filtered.isEmpty() || filtered.size() > 21)
        return QString();
    QString digits;
    for (QChar c : filtered)
        digits += numberForLetter(c);
    digits += QStringLiteral("271500");
    const qint64 remainder = mod97WithString(digits);
    return QStringLiteral("RF%1%2").arg(98 - remainder, 2, 10, QLatin1Char('0')).arg(filtered);
}

QString ZVNQRSlipInfo::swiftFilteredString(const QString& text)
{
    return ::swiftFilteredString(text);
}

const CharacterSet& ZVNQRSlipInfo::swiftForbiddenCharacterSet()
{
    return ::swiftForbiddenCharacterSet();
}

std::optional<SwiftConversionTable> ZVNQRSlipInfo::swiftConversionTable()
{
    return ::swiftConversionTable();
}

QString ZVNQRSlipInfo::swicoString() const
{
    if (!swico.isEmpty())
        return swico;
    const QString* values[] = {&swicoBillNumber10, &swicoBillDate11,       &swicoCustomerReference20,
                               &swicoUID30,        &swicoVATStartDate31,   &swicoVATEndDate31,
                               &swicoVATRates32,   &swicoVATRatesImport33, &swicoConditions40};
    bool any = false;
    for (const QString* value : values)
        any = any || !value->isNull();
    if (!any)
        return QString();
    QString out = QStringLiteral("//S1");
    const auto tag = [&out](const char* name, const QString& value) {
        if (!value.isNull())
            out += QLatin1String(name) + value;
    };
    tag("/10/", swicoBillNumber10);
    tag("/11/", swicoBillDate11);
    tag("/20/", swicoCustomerReference20);
    tag("/30/", swicoUID30);
    if (!swicoVATStartDate31.isNull())
        out += QStringLiteral("/31/") + swicoVATStartDate31 + orEmpty(swicoVATEndDate31);
    tag("/32/", swicoVATRates32);
    tag("/33/", swicoVATRatesImport33);
    tag("/40/", swicoConditions40);
    return out;
}

bool ZVNQRSlipInfo::EPDIndexInStringIsCorrect(const QString& text)
{
    return text.split(QLatin1Char('\n')).indexOf(QStringLiteral("EPD")) == QRBillPayload::Trailer;
}
