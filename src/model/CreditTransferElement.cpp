#include "model/CreditTransferElement.h"

#include "foundation/AmountHelpers.h"
#include "foundation/PostalCodeDirectory.h"
#include "foundation/StringExtensions.h"
#include "model/Payment.h"
#include "model/PaymentIdentifiers.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"
#include "rules/ZVNISOCodes.h"

#include <QHash>

namespace {

// Lengths of the schema's text types.
constexpr qsizetype nameLength = 70;
constexpr qsizetype streetLength = 70;
constexpr qsizetype buildingLength = 16;
constexpr qsizetype postCodeLength = 16;
constexpr qsizetype townLength = 35;
constexpr qsizetype addressLineLength = 70;
constexpr qsizetype memberIdLength = 35;
constexpr qsizetype otherAccountLength = 34;
constexpr qsizetype remittanceLength = 140;

QString collapsed(const QString& text)
{
    return text.isEmpty() ? text : stringByReplacingDoubleSpacesWithSpaces(text);
}

QString lineBreaksToSpaces(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C) ||
            c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char(' ');
    return text;
}

QString cut(const QString& text, qsizetype length)
{
    return text.size() > length ? text.left(length) : text;
}

bool isCHOrLI(const QString& country)
{
    const QString code = country.trimmed().toUpper();
    return code == QLatin1String("CH") || code == QLatin1String("LI");
}

XmlElement structuredAddress(const QString& street, const QString& number, const QString& zip,
                             const QString& town, const QString& country)
{
    XmlElement address(QStringLiteral("PstlAdr"));
    address.add(QStringLiteral("StrtNm"), cut(street, streetLength))
        .add(QStringLiteral("BldgNb"), cut(number, buildingLength))
        .add(QStringLiteral("PstCd"), cut(zip, postCodeLength))
        .add(QStringLiteral("TwnNm"), cut(town, townLength))
        .add(QStringLiteral("Ctry"), country);
    return address;
}

} // namespace

// --- Texts -------------------------------------------------------------------------------------------------

QString CreditTransferElement::filtered(const QString& text)
{
    return text.isNull() ? QString() : swiftFilteredString(text);
}

QString CreditTransferElement::filteredBICOrIBAN(const QString& text)
{
    return text.isNull() ? QString() : swiftFilteredStringNoSpaceNoCRNoDot(text);
}

bool CreditTransferElement::isISOEmpty(const QString& text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

QString CreditTransferElement::pain001BenName(const Payment& payment)
{
    return cut(filtered(payment.benName()), nameLength);
}

bool CreditTransferElement::isIBAN(const Payment& payment, const QString& text)
{
    if (isCHOrLI(payment.benCountryISO()))
        return isSwissIBAN(text);
    return isValidIBAN(text);
}

QString CreditTransferElement::pain01FilteredCommunications(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return cut(filtered(lineBreaksToSpaces(text)), remittanceLength);
}

QString CreditTransferElement::pain01FilteredCommunications(const Payment& payment)
{
    if (!payment.respondsToAttribute(QStringLiteral("benCommunications")))
        return QString();
    return pain01FilteredCommunications(payment.valueForKey(QStringLiteral("benCommunications")).toString());
}

std::optional<XmlElement> CreditTransferElement::unstructuredRemittance(const QString& text)
{
    const QString prepared = cut(pain01FilteredCommunications(text), remittanceLength);
    if (prepared.isEmpty())
        return std::nullopt;
    return XmlElement::path(QStringLiteral("RmtInf/Ustrd"), prepared);
}

// --- Creditor agents ---------------------------------------------------------------------------------------

std::optional<XmlElement> CreditTransferElement::cdtrAgtBICWithBIC(const QString& bic)
{
    const QString cleaned = filteredBICOrIBAN(bic).toUpper();
    if (cleaned.isEmpty())
        return std::nullopt;
    return XmlElement::path(QStringLiteral("CdtrAgt/FinInstnId/BIC"), cleaned);
}

std::optional<XmlElement>
CreditTransferElement::cdtrAgtWithClearingCode(const QString& clearing, const QString& code,
                                               const QString& bankName, std::optional<XmlElement> bankAddress)
{
    const QString name = cut(filtered(bankName), nameLength);
    const QString member = cut(filtered(clearing), memberIdLength);
    if (member.isEmpty() || name.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    XmlElement& institution = agent.addElement(QStringLiteral("FinInstnId"));
    XmlElement& memberId = institution.addElement(QStringLiteral("ClrSysMmbId"));
    if (!code.isEmpty())
        memberId.add(QStringLiteral("ClrSysId/Cd"), code);
    else
        memberId.add(QStringLiteral("ClrSysId/Prtry"), member);
    memberId.add(QStringLiteral("MmbId"), member);
    institution.add(QStringLiteral("Nm"), name);
    institution.append(std::move(bankAddress));
    return agent;
}

QString CreditTransferElement::clearingCodeForCountryISO(const QString& countryISO)
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("AT"), QStringLiteral("ATBLZ")}, {QStringLiteral("AU"), QStringLiteral("AUBSB")},
        {QStringLiteral("CA"), QStringLiteral("CACPA")}, {QStringLiteral("CN"), QStringLiteral("CNAPS")},
        {QStringLiteral("DE"), QStringLiteral("DEBLZ")}, {QStringLiteral("ES"), QStringLiteral("ESNCC")},
        {QStringLiteral("GB"), QStringLiteral("GBDSC")}, {QStringLiteral("GR"), QStringLiteral("GRBIC")},
        {QStringLiteral("HK"), QStringLiteral("HKNCC")}, {QStringLiteral("IE"), QStringLiteral("IENCC")},
        {QStringLiteral("IN"), QStringLiteral("INFSC")}, {QStringLiteral("IT"), QStringLiteral("ITNCC")},
        {QStringLiteral("JP"), QStringLiteral("JPZGN")}, {QStringLiteral("NZ"), QStringLiteral("NZNCC")},
        {QStringLiteral("PL"), QStringLiteral("PLKNR")}, {QStringLiteral("PT"), QStringLiteral("PTNCC")},
        {QStringLiteral("RU"), QStringLiteral("RUCBC")}, {QStringLiteral("SE"), QStringLiteral("SESBA")},
        {QStringLiteral("SG"), QStringLiteral("SGIBG")}, {QStringLiteral("TH"), QStringLiteral("THCBC")},
        {QStringLiteral("TW"), QStringLiteral("TWNCC")}, {QStringLiteral("US"), QStringLiteral("USABA")},
        {QStringLiteral("ZA"), QStringLiteral("ZANCC")},
    };
    return codes.value(countryISO);
}

// --- Countries ---------------------------------------------------------------------------------------------

QString CreditTransferElement::iso2CountryCodeForCountryOrIsoCountryCode3(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const ZVNISOCodes& codes = ZVNISOCodes::sharedISOCodes();
    const QString trimmed = text.trimmed();
    if (trimmed.size() == 2 && codes.codeExists(trimmed.toUpper()))
        return trimmed.toUpper();
    const QString fromCode3 = codes.isoCode2ForIsoCode3(trimmed.toUpper());
    if (!fromCode3.isEmpty())
        return fromCode3;
    const QString fromName = codes.isoCode2ForCountry(trimmed);
    return fromName.isEmpty() ? QString() : fromName;
}

bool CreditTransferElement::isCountryISOGetISO(const QString& text, QString* iso)
{
    const ZVNISOCodes& codes = ZVNISOCodes::sharedISOCodes();
    QString found;
    if (!text.isEmpty()) {
        if ((text.size() == 2 || text.size() == 3) && codes.codeExists(text))
            found = text;
        else
            found = codes.isoCode2ForCountry(text);
    }
    if (found.isEmpty())
        found = QString();
    if (iso)
        *iso = found;
    return !found.isNull();
}

// --- Postal addresses --------------------------------------------------------------------------------------

std::optional<XmlElement>
CreditTransferElement::bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
    const QString& street, const QString& streetNumber, const QString& zip, const QString& city,
    const QString& country)
{
    const QString code = iso2CountryCodeForCountryOrIsoCountryCode3(country);
    if (city.isEmpty() || country.isEmpty())
        return std::nullopt;
    const QString s = filtered(street);
    const QString n = filtered(streetNumber);
    const QString z = filtered(zip);
    const QString t = filtered(city);
    if (!z.isEmpty() && !t.isEmpty() && !s.isEmpty() && !n.isEmpty() && !code.isEmpty())
        return structuredAddress(s, n, z, t, code);
    XmlElement address(QStringLiteral("PstlAdr"));
    if (!s.isEmpty())
        address.add(QStringLiteral("StrtNm"), cut(s, streetLength));
    if (!t.isEmpty())
        address.add(QStringLiteral("TwnNm"), cut(t, townLength));
    if (!code.isEmpty())
        address.add(QStringLiteral("Ctry"), code);
    return address;
}

std::optional<XmlElement> CreditTransferElement::benPstlAdrWithStreetStreetNumberZipCityCountry(
    const QString& street, const QString& streetNumber, const QString& zip, const QString& city,
    const QString& country)
{
    QString s = filtered(collapsed(street));
    QString n = filtered(collapsed(streetNumber));
    const QString z = filtered(collapsed(zip));
    const QString t = filtered(collapsed(city));
    const QString x = filtered(collapsed(country));
    if (s.isEmpty() && n.isEmpty() && z.isEmpty() && t.isEmpty() && x.isEmpty())
        return std::nullopt;
    // Ctry holds two letters: a three-letter code or a name is written as its two-letter code.
    const QString code =
        isCountryISOGetISO(x, nullptr) ? iso2CountryCodeForCountryOrIsoCountryCode3(x) : QString();
    if (n.isEmpty()) {
        QString number;
        s = streetInAddressGetStreetNumber(s, &number);
        n = number;
    }
    if (!s.isEmpty() && !n.isEmpty() && !z.isEmpty() && !t.isEmpty() && !code.isEmpty())
        return structuredAddress(s, n, z, t, code);

    QString line1;
    if (!s.isEmpty())
        line1 = n.isEmpty() ? s : s + QLatin1Char(' ') + n;
    QString line2;
    if (!t.isEmpty())
        line2 = z.isEmpty() ? t : z + QLatin1Char(' ') + t;
    const QString& countryText = x;
    QStringList lines;
    if (!line1.isEmpty() && !line2.isEmpty())
        lines = {line1, line2};
    else if (!line2.isEmpty() && !countryText.isEmpty())
        lines = {line2, countryText};
    else if (!line1.isEmpty() && !countryText.isEmpty())
        lines = {line1, countryText};
    else if (!line1.isEmpty())
        lines = {line1};
    else if (!line2.isEmpty())
        lines = {line2};
    else if (!countryText.isEmpty())
        lines = {countryText};
    if (lines.isEmpty())
        return std::nullopt;
    XmlElement address(QStringLiteral("PstlAdr"));
    for (const QString& line : lines)
        address.add(QStringLiteral("AdrLine"), cut(line, addressLineLength));
    return address;
}

std::optional<XmlElement> CreditTransferElement::separatePstlAdrWithStreetStreetNumberZipCityCountry(
    const QString& street, const QString& streetNumber, const QString& zip, const QString& city,
    const QString& country)
{
    const QString z = filtered(collapsed(zip));
    const QString t = filtered(collapsed(city));
    if (z.isEmpty() || t.isEmpty())
        return benPstlAdrWithStreetStreetNumberZipCityCountry(street, streetNumber, zip, city, country);
    const QString s = filtered(collapsed(street));
    const QString n = filtered(collapsed(streetNumber));
    const QString x = filtered(collapsed(country));
    const QString code =
        isCountryISOGetISO(x, nullptr) ? iso2CountryCodeForCountryOrIsoCountryCode3(x) : QString();
    XmlElement address(QStringLiteral("PstlAdr"));
    if (!s.isEmpty())
        address.add(QStringLiteral("StrtNm"), cut(s, streetLength));
    if (!n.isEmpty())
        address.add(QStringLiteral("BldgNb"), cut(n, buildingLength));
    address.add(QStringLiteral("PstCd"), cut(z, postCodeLength)).add(QStringLiteral("TwnNm"), cut(t, townLength));
    if (!code.isEmpty())
        address.add(QStringLiteral("Ctry"), code);
    return address;
}

std::optional<XmlElement> CreditTransferElement::unstructuredPstlAdrWithZipCityCountry(const QString& zip,
                                                                                       const QString& city,
                                                                                       const QString& country)
{
    const QString z = filtered(zip);
    const QString t = filtered(city);
    const QString code = iso2CountryCodeForCountryOrIsoCountryCode3(filtered(country));
    if (z.isEmpty() || t.isEmpty() || country.isEmpty())
        return std::nullopt;
    XmlElement address(QStringLiteral("PstlAdr"));
    if (!code.isEmpty())
        address.add(QStringLiteral("Ctry"), code);
    address.add(QStringLiteral("AdrLine"), cut(z + QLatin1Char(' ') + t, addressLineLength));
    return address;
}

QString CreditTransferElement::cityForZipProposal(const QString& zip, const QString& proposal,
                                                  const QString& countryISO)
{
    if (zip.isNull() || !isCHOrLI(countryISO))
        return filtered(proposal);
    const QStringList towns =
        PostalCodeDirectory::sharedPostalCodeDirectory().townsForPostalCode(zip, countryISO);
    if (proposal.isNull())
        return towns.isEmpty() ? QString() : filtered(towns.first());
    if (proposal.isEmpty() || towns.isEmpty() || towns.contains(proposal))
        return filtered(proposal);
    const QString lowered = proposal.toLower();
    for (const QString& town : towns)
        if (town.toLower().contains(lowered))
            return filtered(town);
    return filtered(proposal);
}

// --- Splitting lines ---------------------------------------------------------------------------------------

bool CreditTransferElement::isNumber(const QString& character)
{
    return character.size() == 1 && character.at(0) >= QLatin1Char('0') &&
           character.at(0) <= QLatin1Char('9');
}

QString CreditTransferElement::streetInAddressGetStreetNumber(const QString& line, QString* number)
{
    const QString cleaned = filtered(collapsed(line));
    QString textPart;
    QString numberPart;
    textPart.reserve(cleaned.size());
    numberPart.reserve(cleaned.size());
    bool inNumber = false;
    for (QChar c : cleaned) {
        // A digit, as isNumber() tests a text of one character (without making that text).
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            numberPart.append(c);
            inNumber = true;
        } else if (inNumber) {
            if (c == QLatin1Char(' '))
                inNumber = false;
            else
                numberPart.append(c);
        } else {
            textPart.append(textPart.isEmpty() ? c.toUpper() : c);
        }
    }
    if (number) {
        const QString prepared = filtered(cut(lineBreaksToSpaces(numberPart), buildingLength));
        *number = prepared.isEmpty() ? QString() : prepared;
    }
    if (isISOEmpty(textPart))
        return QString();
    return filtered(lineBreaksToSpaces(textPart).trimmed());
}

void CreditTransferElement::resetBenStreetAndBenStreetNumberFromBenAdress(Payment& payment)
{
    if (!payment.benStreet().isEmpty() && !payment.benStreetNumber().isEmpty())
        return;
    QString number;
    const QString street = streetInAddressGetStreetNumber(payment.benAdress(), &number);
    payment.setBenStreet(street);
    payment.setBenStreetNumber(number);
}

// --- The payment's element and the base builders ----------------------------------------------------------

using CTE = CreditTransferElement;

XmlElement Payment::cdtTrfTxInfNeedsLocalInstrumentOnCLevel(bool needsLocalInstrument)
{
    const QString amountText = plainAmountString(amountAsDecimalISO());
    const QString currencyText = currency().isEmpty() ? QStringLiteral("CHF") : currency();

    PaymentIdentifiers& identifiers = PaymentIdentifiers::sharedPaymentIdentifiers();
    const QString instructionId = identifiers.newInstructionId();
    const QString endToEndId = identifiers.newEndToEndId();

    std::optional<XmlElement> agent = cdtrAgt();
    const QString charges = chrgBr();
    std::optional<XmlElement> creditor = cdtr();
    std::optional<XmlElement> creditorId = cdtrId();
    std::optional<XmlElement> account = cdtrAcct();
    std::optional<XmlElement> ultimateCreditor = ultmtCdtr();
    std::optional<XmlElement> instruction = instrForCdtrAgt();
    std::optional<XmlElement> remittance = rmtInf();

    XmlElement transaction(QStringLiteral("CdtTrfTxInf"));
    transaction.append(XmlElement(QStringLiteral("PmtId"))
                           .add(QStringLiteral("InstrId"), instructionId)
                           .add(QStringLiteral("EndToEndId"), endToEndId));
    const QString instrument = localInstrument();
    if (needsLocalInstrument && !CTE::isISOEmpty(instrument) && instrument != QLatin1String("NULL"))
        transaction.add(QStringLiteral("PmtTpInf/LclInstrm/Prtry"), cut(CTE::filtered(instrument), 35));
    transaction.addElement(QStringLiteral("Amt/InstdAmt"))
        .setText(amountText)
        .setAttribute(QStringLiteral("Ccy"), currencyText);
    if (!charges.isEmpty())
        transaction.add(QStringLiteral("ChrgBr"), charges);
    transaction.append(std::move(agent));
    transaction.append(std::move(creditor));
    transaction.append(std::move(creditorId));
    transaction.append(std::move(account));
    transaction.append(std::move(ultimateCreditor));
    transaction.append(std::move(instruction));
    transaction.append(std::move(remittance));

    setEndToEndId(endToEndId);
    setInstrId(instructionId);
    // The notification reaches the binder on the main thread, whatever thread writes the file.
    indexWithOldValue(QVariant(), endToEndId, QStringLiteral("endToEndId"));
    indexWithOldValue(QVariant(), instructionId, QStringLiteral("instrId"));
    return transaction;
}

std::optional<XmlElement> Payment::cdtrAgtBIC() const
{
    if (!benBIC().isEmpty())
        return CTE::cdtrAgtBICWithBIC(benBIC());
    const QString account = benAccount();
    const bool validIBAN = !account.isEmpty() && isValidIBAN(account);
    const QString upper = CTE::filteredBICOrIBAN(account).toUpper();
    // The IBAN names the bank: a clearing number kept from an earlier entry must not override it.
    if (validIBAN && (upper.startsWith(QLatin1String("CH")) || upper.startsWith(QLatin1String("LI")))) {
        const QString institution = institutionIdOfIBAN(upper);
        if (!institution.isEmpty()) {
            const QString bic = benBICFromClearing(institution);
            if (!bic.isEmpty())
                return CTE::cdtrAgtBICWithBIC(bic);
        }
    }
    const QString fromClearing = benBICFromClearing();
    if (!fromClearing.isEmpty())
        return CTE::cdtrAgtBICWithBIC(fromClearing);
    if (validIBAN)
        return std::nullopt;
    const QString typed = bicAsBankName();
    return typed.isEmpty() ? std::nullopt : CTE::cdtrAgtBICWithBIC(typed);
}

std::optional<XmlElement> Payment::cdtrAgt()
{
    return cdtrAgtBIC();
}

QString Payment::chrgBr()
{
    return QStringLiteral("SHAR");
}

std::optional<XmlElement> Payment::cdtr()
{
    XmlElement creditor(QStringLiteral("Cdtr"));
    creditor.add(QStringLiteral("Nm"), CTE::pain001BenName(*this));
    creditor.append(benPstlAdr());
    return creditor;
}

std::optional<XmlElement> Payment::cdtrId()
{
    return std::nullopt;
}

std::optional<XmlElement> Payment::cdtrAcct()
{
    const QString account = pain01FormattedBenAccount();
    if (account.isEmpty())
        return std::nullopt; // an empty Id is refused by every bank
    XmlElement element(QStringLiteral("CdtrAcct"));
    if (CTE::isIBAN(*this, account)) {
        const QString iban = CTE::filteredBICOrIBAN(account).toUpper();
        if (startsWithTwoLetters(iban))
            return element.add(QStringLiteral("Id/IBAN"), iban);
    }
    return element.add(QStringLiteral("Id/Othr/Id"), cut(account, otherAccountLength));
}

std::optional<XmlElement> Payment::ultmtCdtr()
{
    return std::nullopt;
}

std::optional<XmlElement> Payment::instrForCdtrAgt()
{
    return std::nullopt;
}

std::optional<XmlElement> Payment::rmtInf()
{
    return std::nullopt;
}

std::optional<XmlElement> Payment::benPstlAdr()
{
    // Kinds with a street line keep street and number in it; the others in benStreet and benStreetNumber.
    const QString streetLine = benAdress().isNull() ? benStreet() : benAdress();
    const QString street = CTE::filtered(streetLine);
    const QString number = CTE::filtered(benStreetNumber());
    const QString zip = CTE::filtered(benZip());
    const QString country = CTE::filtered(benCountryISO());
    const QString town = CTE::cityForZipProposal(zip, benCity(), benCountryISO());
    if (zip.isNull() || town.isNull())
        return std::nullopt;
    return CTE::benPstlAdrWithStreetStreetNumberZipCityCountry(street, number, zip, town, country);
}

std::optional<XmlElement> Payment::bankPstlAdr()
{
    return std::nullopt;
}

QString Payment::pain01FormattedBenAccount() const
{
    QString account = stringWithoutCarriageReturns(benAccount().isNull() ? QStringLiteral("") : benAccount());
    if (isValidPostalAccount(account))
        account = postAccountDashlessFormat(account);
    account = CTE::filtered(account);
    if (isValidIBAN(account))
        account = account.toUpper();
    return account;
}

QString Payment::pmtMtd() const
{
    return QStringLiteral("TRF");
}

QString Payment::serviceLevelCode() const
{
    return QString();
}

QString Payment::localInstrument() const
{
    return QString();
}

QString Payment::bicAsBankName() const
{
    return QString();
}
