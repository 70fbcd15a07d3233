// Reading the QR-bill text into a PaymentQR.
#include "model/QRBillPayload.h"
#include "foundation/DateHelpers.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "model/kinds/PaymentQR.h"
#include "rules/AccountRules.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace QRBillPayload {

QString errorDescription(int code)
{
    return localizedErrorString(QStringLiteral("QRParsingError-%1").arg(code));
}

ZVNError error(int code)
{
    return errorWithCodeAndDescription(code, errorDescription(code));
}

} // namespace QRBillPayload

namespace {

using namespace QRBillPayload;

// Spaces and tabs only: a line break inside a value has already split the text.
QString trimmedLine(const QString& line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && blank(line.at(first)))
        ++first;
    while (last > first && blank(line.at(last - 1)))
        --last;
    return line.mid(first, last - first);
}

// Characters as the standard counts them (code points, not UTF-16 units).
qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

struct LengthRule
{
    int line;
    qsizetype maximum;
    Error error;
};

// The lengths the standard allows; the creditor's second line is a house number (16) for a structured
// address and an address line (70) for a combined one, handled apart.
constexpr std::array<LengthRule, 19> lengthRules{{
    {CreditorAccount, 21, AccountTooLong},
    {CreditorName, 70, CreditorNameTooLong},
    {CreditorStreetOrLine1, 70, CreditorAddressTooLong},
    {CreditorZip, 16, CreditorZipTooLong},
    {CreditorCity, 35, CreditorCityTooLong},
    {UltimateCreditorAddressType, 1, UltimateCreditorTooLong},
    {UltimateCreditorName, 70, UltimateCreditorTooLong},
    {UltimateCreditorStreetOrLine1, 70, UltimateCreditorTooLong},
    {UltimateCreditorNumberOrLine2, 70, UltimateCreditorTooLong},
    {UltimateCreditorZip, 16, UltimateCreditorTooLong},
    {UltimateCreditorCity, 35, UltimateCreditorTooLong},
    {UltimateCreditorCountry, 2, UltimateCreditorTooLong},
    {DebtorName, 70, DebtorNameTooLong},
    {DebtorStreetOrLine1, 70, DebtorAddressTooLong},
    {DebtorZip, 16, DebtorZipTooLong},
    {DebtorCity, 35, DebtorCityTooLong},
    {Message, 140, MessageTooLong},
    {BillInformation, 140, BillInformationTooLong},
    {AlternativeScheme1, 100, AlternativeSchemeTooLong},
}};

bool isCountryCode(const QString& text)
{
    return text.size() == 2 && text.at(0).isLetter() && text.at(1).isLetter() && text.at(0).unicode() < 128 &&
           text.at(1).unicode() < 128;
}

// What the standard asks of the values beyond the frame: lengths, countries, and a QR reference exactly with
// a QR-IBAN. Lines are trimmed; absent lines are empty. The amount is not judged here: an amount that cannot
// be read leaves the payment without one, and the user types it.
Error checkValues(const QStringList& l)
{
    for (const LengthRule& rule : lengthRules) {
        if (characterCount(l.at(rule.line)) > rule.maximum)
            return rule.error;
    }
    if (characterCount(l.at(AlternativeScheme2)) > 100)
        return AlternativeSchemeTooLong;
    const bool structured = l.at(CreditorAddressType) == QLatin1String("S");
    if (characterCount(l.at(CreditorNumberOrLine2)) > (structured ? 16 : 70))
        return CreditorAddressTooLong;
    const bool debtorStructured = l.at(DebtorAddressType) == QLatin1String("S");
    if (characterCount(l.at(DebtorNumberOrLine2)) > (debtorStructured ? 16 : 70))
        return DebtorAddressTooLong;
    if (!l.at(CreditorCountry).isEmpty() && !isCountryCode(l.at(CreditorCountry)))
        return WrongCreditorCountry;
    if (!l.at(DebtorCountry).isEmpty() && !isCountryCode(l.at(DebtorCountry)))
        return WrongDebtorCountry;

    const QString& type = l.at(ReferenceType);
    const QString& reference = l.at(Reference);
    if (characterCount(reference) > (type == QLatin1String("SCOR") ? 25 : 27))
        return ReferenceTooLong;
    const QString& account = l.at(CreditorAccount);
    if (isSwissIBAN(account)) {
        const bool qrIban = isQRIBAN(account);
        if (qrIban && type != QLatin1String("QRR"))
            return QRIBANWithoutQRReference;
        if (!qrIban && type == QLatin1String("QRR"))
            return QRReferenceWithoutQRIBAN;
    }
    return NoError;
}

const std::array<const char*, 8>& swicoTags()
{
    static const std::array<const char*, 8> tags{"/10/", "/11/", "/20/", "/30/",
                                                 "/31/", "/32/", "/33/", "/40/"};
    return tags;
}

// The number a text starts with ("8.1", "7.7abc" -> 7.7); 0 when it starts with none.
float leadingFloat(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool digits = false;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    bool ok = false;
    const float value = text.mid(start, i - start).toFloat(&ok);
    return ok ? value : 0;
}

int leadingInt(const QString& text)
{
    const float value = leadingFloat(text);
    if (value >= 2147483647.0f || value <= -2147483647.0f)
        return 0;
    return int(value);
}

void insertRate(PaymentQR::SwicoRates& rates, const PaymentQR::SwicoRate& rate)
{
    for (PaymentQR::SwicoRate& existing : rates) {
        if (existing.rate == rate.rate) {
            existing.amount = rate.amount;
            return;
        }
    }
    rates.append(rate);
}

PaymentQR::SwicoRates ratePairs(const QString& value)
{
    PaymentQR::SwicoRates rates;
    for (const QString& element : value.split(QLatin1Char(';'))) {
        if (!element.contains(QLatin1Char(':')))
            continue;
        const QStringList parts = element.split(QLatin1Char(':'));
        insertRate(rates, {leadingFloat(parts.first()), leadingFloat(parts.last())});
    }
    return rates;
}

// A "/" or "\\" inside a value is written with a "\\" in front; a tag whose "/" is so escaped is part of
// a value, not a tag.
bool isEscaped(const QString& text, qsizetype at)
{
    qsizetype backslashes = 0;
    while (at - backslashes > 0 && text.at(at - backslashes - 1) == QLatin1Char('\\'))
        ++backslashes;
    return backslashes % 2 == 1;
}

qsizetype indexOfTag(const QString& text, QLatin1String tag, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(tag, from); at >= 0; at = text.indexOf(tag, at + 1)) {
        if (!isEscaped(text, at))
            return at;
    }
    return -1;
}

QString unescaped(const QString& value)
{
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size() &&
            (value.at(i + 1) == QLatin1Char('/') || value.at(i + 1) == QLatin1Char('\\')))
            out.append(value.at(++i));
        else
            out.append(c);
    }
    return out;
}

// A "yyMMdd" date of the bill information; none unless it is six digits naming a day that exists (day 70
// or month 13 would otherwise run on into a later month).
QDateTime swicoDate(const QString& text)
{
    if (text.size() != 6)
        return QDateTime();
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDateTime();
    }
    const QDateTime day = dateFromYYMMDDString(text);
    if (!day.isValid() || day.date().month() != text.mid(2, 2).toInt() ||
        day.date().day() != text.mid(4, 2).toInt())
        return QDateTime();
    return day;
}

} // namespace

bool PaymentQR::isSwissQR(const QString& text)
{
    if (text.isEmpty())
        return false;
    qsizetype pieces = 1;
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            ++pieces;
    }
    if (pieces <= 30)
        return false;
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]")));
    return text.left(end) == QLatin1String("SPC");
}

QStringList PaymentQR::linesWithString(const QString& text)
{
    if (text.isNull())
        return {};
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalised.split(QLatin1Char('\n'));
}

bool PaymentQR::checkQRTypeVersionCodingTypeCurrency(const QString& type, const QString& version,
                                                     const QString& codingType, const QString& currency)
{
    if (version.size() != 4 || !version.at(0).isDigit() || !version.at(1).isDigit() ||
        version.left(2).toInt() != 2)
        return false;
    return type == QLatin1String("SPC") && codingType == QLatin1String("1") &&
           (currency == QLatin1String("CHF") || currency == QLatin1String("EUR"));
}

std::optional<Decimal> PaymentQR::amountWithString(const QString& text)
{
    if (text.isNull())
        return std::nullopt;
    QString cleaned = text;
    cleaned.remove(QLatin1Char(' '));
    cleaned.remove(QLatin1Char('\''));
    const bool dot = cleaned.contains(QLatin1Char('.'));
    const bool comma = cleaned.contains(QLatin1Char(','));
    if (dot == comma)
        return std::nullopt;
    if (comma)
        cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only digits around one decimal mark: "12.5abc" or "1.2.3" is no amount rather than a guess.
    static const QRegularExpression form(QStringLiteral("^-?[0-9]*\\.[0-9]*$"));
    if (!form.match(cleaned).hasMatch() || cleaned == QLatin1String(".") || cleaned == QLatin1String("-."))
        return std::nullopt;
    return Decimal::fromString(cleaned);
}

std::optional<Decimal> PaymentQR::billAmountWithString(const QString& text)
{
    if (characterCount(text) > 12)
        return std::nullopt;
    const std::optional<Decimal> amount = amountWithString(text);
    if (!amount)
        return std::nullopt;
    const QString cleaned = QString(text).remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
    const qsizetype mark = std::max(cleaned.indexOf(QLatin1Char('.')), cleaned.indexOf(QLatin1Char(',')));
    if (cleaned.size() - mark - 1 > 2)
        return std::nullopt; // a third decimal would be rounded away
    static const Decimal highest = *Decimal::fromString(QStringLiteral("999999999.99"));
    if (amount->isNegative() || highest < *amount)
        return std::nullopt;
    return amount;
}

bool PaymentQR::billAmountWasRefused() const
{
    const QStringList lines = linesWithString(parsedQrCode());
    if (lines.size() <= Amount)
        return false;
    const QString line = trimmedLine(lines.at(Amount));
    return !line.isEmpty() && !billAmountWithString(line);
}

bool PaymentQR::parse()
{
    parseErrorCode_ = NoError;
    const auto refuse = [this](Error code) {
        parseErrorCode_ = code;
        return false;
    };
    const QString text = parsedQrCode();
    // A line break counts one character however it is written (at most two), so a text this long is too
    // long: refused before it is split, which costs far more than the text for many short lines.
    if (text.size() > 2 * maximumTextLength + 1)
        return refuse(TextTooLong);
    QStringList raw = linesWithString(text);
    qsizetype textLength = raw.size() > 0 ? raw.size() - 1 : 0;
    for (const QString& line : raw)
        textLength += line.size();
    if (textLength > maximumTextLength)
        return refuse(TextTooLong);
    if (raw.size() < minimumLineCount)
        return refuse(TooFewLines);
    if (raw.at(Trailer) != QLatin1String("EPD"))
        return refuse(MissingTrailer);

    QStringList l;
    l.reserve(readLineCount);
    for (int i = 0; i < readLineCount; ++i)
        l.append(i < raw.size() ? trimmedLine(raw.at(i)) : QString());

    if (l.at(QRType) != QLatin1String("SPC"))
        return refuse(WrongQRType);
    if (!checkQRTypeVersionCodingTypeCurrency(QStringLiteral("SPC"), l.at(Version), QStringLiteral("1"),
                                              QStringLiteral("CHF")))
        return refuse(WrongVersion);
    if (l.at(CodingType) != QLatin1String("1"))
        return refuse(WrongCodingType);
    if (!checkQRTypeVersionCodingTypeCurrency(l.at(QRType), l.at(Version), l.at(CodingType), l.at(Currency)))
        return refuse(WrongCurrency);

    setBenAccount(l.at(CreditorAccount));
    setBenReference(l.at(Reference));

    const QString& referenceType = l.at(ReferenceType);
    if (referenceType != QLatin1String("QRR") && referenceType != QLatin1String("SCOR") &&
        referenceType != QLatin1String("NON")) {
        setParsedQrType(QString());
        return refuse(WrongReferenceType);
    }
    setParsedQrType(referenceType);

    if (const Error valueError = checkValues(l); valueError != NoError)
        return refuse(valueError);

    if (!l.at(BillInformation).isEmpty()) {
        setAdditionalInfosQr(l.at(BillInformation));
        parseSwico();
    }
    if (!l.at(Message).isEmpty())
        setUnstructuredCommunicationsQR(l.at(Message));
    if (!l.at(CreditorName).isEmpty()) {
        setBenName(l.at(CreditorName));
        setBeneficiary(l.at(CreditorName));
    }
    const QString& addressType = l.at(CreditorAddressType);
    if (addressType == QLatin1String("S")) {
        setBenAdress(l.at(CreditorStreetOrLine1));
        setBenStreet(l.at(CreditorStreetOrLine1));
        setBenStreetNumber(l.at(CreditorNumberOrLine2));
        setBenZip(l.at(CreditorZip));
        setBenCity(l.at(CreditorCity));
        setAdrTp(addressType);
    } else if (addressType == QLatin1String("K")) {
        setBenAdrLine1(l.at(CreditorStreetOrLine1));
        setBenAdrLine2(l.at(CreditorNumberOrLine2));
        setAdrTp(addressType);
    } else {
        return refuse(WrongCreditorAddressType);
    }
    if (!l.at(CreditorCountry).isEmpty())
        setBenCountryISO(l.at(CreditorCountry));

    const QString& finalType = l.at(UltimateCreditorAddressType);
    if (!finalType.isEmpty()) {
        setFinalBenName(l.at(UltimateCreditorName));
        if (finalType == QLatin1String("S")) {
            setFinalBenAdress(l.at(UltimateCreditorStreetOrLine1));
            setFinalBenStreetNumber(l.at(UltimateCreditorNumberOrLine2));
            setFinalBenZip(l.at(UltimateCreditorZip));
            setFinalBenCity(l.at(UltimateCreditorCity));
            setCrefAdrTp(finalType);
        } else if (finalType == QLatin1String("K")) {
            setFinalBenAdrLine1(l.at(UltimateCreditorStreetOrLine1));
            setFinalBenAdrLine2(l.at(UltimateCreditorNumberOrLine2));
            setCrefAdrTp(finalType);
        }
        setFinalBenCountryISO(l.at(UltimateCreditorCountry));
    }

    if (!l.at(Amount).isEmpty())
        setAmount(billAmountWithString(l.at(Amount)));
    if (!l.at(Currency).isEmpty())
        setCurrency(l.at(Currency));

    const QString& debtorType = l.at(DebtorAddressType);
    if (!debtorType.isEmpty()) {
        setDebtorName(l.at(DebtorName));
        if (debtorType == QLatin1String("S")) {
            setDebtorAdress(l.at(DebtorStreetOrLine1));
            setDebtorStreetNumber(l.at(DebtorNumberOrLine2));
            setDebtorZip(l.at(DebtorZip));
            setDebtorCity(l.at(DebtorCity));
        } else if (debtorType == QLatin1String("K")) {
            setDeptorAdrLine1(l.at(DebtorStreetOrLine1));
            setDebtorAdrLine2(l.at(DebtorNumberOrLine2));
        }
        setDebtorCountryISO(l.at(DebtorCountry));
    }

    if (!l.at(AlternativeScheme1).isEmpty())
        setAlternateProcedureQr1(l.at(AlternativeScheme1));
    if (!l.at(AlternativeScheme2).isEmpty())
        setAlternateProcedureQr2(l.at(AlternativeScheme2));
    if (dateDue().isValid())
        setDate(dateDue());
    return true;
}

void PaymentQR::parseSwico()
{
    const QString text = additionalInfosQr();
    const qsizetype prefix = text.indexOf(QLatin1String("//"));
    if (prefix < 0)
        return;
    const auto& tags = swicoTags();
    std::array<qsizetype, 8> found{};
    for (size_t i = 0; i < tags.size(); ++i)
        found[i] = indexOfTag(text, QLatin1String(tags[i]));

    const qsizetype versionStart = prefix + 2;
    if (versionStart >= text.size())
        return;
    const qsizetype versionEnd = text.indexOf(QLatin1Char('/'), versionStart);
    setSwicoVersion(text.mid(versionStart, versionEnd < 0 ? -1 : versionEnd - versionStart));

    const auto valueOf = [&](size_t index) -> QString {
        const qsizetype start = found[index] + 4;
        qsizetype end = text.size();
        for (size_t next = index + 1; next < tags.size(); ++next) {
            if (found[next] < 0)
                continue;
            const qsizetype at = indexOfTag(text, QLatin1String(tags[next]), start);
            if (at >= 0)
                end = at;
            break;
        }
        qsizetype first = std::min(start, end);
        while (first < end && (text.at(first) == QLatin1Char(' ') || text.at(first) == QLatin1Char('\n') ||
                               text.at(first) == QLatin1Char('\r')))
            ++first;
        return unescaped(text.mid(first, end - first));
    };

    for (size_t i = 0; i < tags.size(); ++i) {
        if (found[i] < 0)
            continue;
        const QString value = valueOf(i);
        const QString tag = QLatin1String(tags[i]);
        if (tag == QLatin1String("/33/")) {
            setSwico33(ratePairs(value));
            continue;
        }
        if (value.isEmpty())
            continue;
        if (tag == QLatin1String("/10/")) {
            setSwico10(value);
        } else if (tag == QLatin1String("/11/")) {
            const QDateTime day = swicoDate(value);
            if (day.isValid())
                setSwico11(day);
        } else if (tag == QLatin1String("/20/")) {
            setSwico20(value);
        } else if (tag == QLatin1String("/30/")) {
            setSwico30(value);
        } else if (tag == QLatin1String("/31/")) {
            if (value.size() == 6) {
                setSwico31(swicoDate(value));
            } else if (value.size() == 12) {
                // A period is read only whole: a start without its end would say something else.
                const QDateTime start = swicoDate(value.left(6));
                const QDateTime end = swicoDate(value.right(6));
                if (start.isValid() && end.isValid()) {
                    setSwico31a(start);
                    setSwico31b(end);
                }
            }
        } else if (tag == QLatin1String("/32/")) {
            // A single pair of rate and net amount keeps its amount like a list of pairs does.
            if (hasSemicolonSeparator(value) || hasDoublePointSeparator(value))
                setSwico32(ratePairs(value));
            else
                setSwico32(SwicoRates{{leadingFloat(value), std::nullopt}});
        } else if (tag == QLatin1String("/40/")) {
            SwicoConditions conditions;
            for (const QString& element : value.split(QLatin1Char(';'))) {
                if (!hasDoublePointSeparator(element))
                    continue;
                const QStringList parts = element.split(QLatin1Char(':'));
                conditions.append({leadingFloat(parts.first()), leadingInt(parts.last())});
            }
            setSwico40(conditions);
            parseSwicoDateDue();
        }
    }
}

void PaymentQR::parseSwicoDateDue()
{
    if (!swico11().isValid() || !swico40() || swico40()->isEmpty())
        return;
    for (const SwicoCondition& condition : *qrRare_.read().swico40_) {
        if (condition.discount == 0) {
            // By calendar days: adding 24-hour steps would land on the day before across a clock change.
            setDateDue(swico11().addDays(condition.days));
            return;
        }
    }
}
