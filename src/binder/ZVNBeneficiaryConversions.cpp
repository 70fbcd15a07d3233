/*
 * Builds beneficiaries of the newer kinds from those of the older ones by copying attributes by
 * name, so that one routine can serve several source classes. Kinds are told apart by exact class
 * name, and a conversion meant for certain kinds answers null for the rest. Control usually starts
 * at slipExplanationKeyForPayment, which picks the action for a record; the caller then gets a
 * ZVNBankInfo where the conversion takes one, and the conversion fills a fresh record from the old
 * one and that answer. Only putIBANIntoBeneficiary changes the record it is given, and only
 * convertPostalBeneficiaries writes to the data root.
 */
#include "binder/ZVNBeneficiaryConversions.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/CreditTransferElement.h"
#include "model/Payment.h"
#include "binder/ZVNBankInfoClient.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"
#include "rules/ZVNISOCountries.h"

#include <initializer_list>

namespace ZVNBeneficiaryConversions {

namespace {

using Names = std::initializer_list<const char*>;

// Compares the record's own class name only, so a class derived from a listed one does not match;
// isKindOf is the test that follows the chain.
bool conversionsIsExactly(const Payment& payment, Names classNames)
{
    const QString kind = payment.className();
    for (const char* name : classNames) {
        if (kind == QLatin1String(name))
            return true;
    }
    return false;
}

// Gives a null string for an attribute the record's kind does not have, so callers may ask any
// kind without checking its class first. To them a missing attribute and an empty one look alike.
QString conversionsText(const Payment& payment, const char* attribute)
{
    const QString name = QLatin1String(attribute);
    if (!payment.respondsToAttribute(name))
        return QString();
    return payment.valueForKey(name).toString();
}

// Copies the attributes the target can take and the source can give; others are passed over (each kind
// keeps its own subset of a payment's fields).
void conversionsCopy(const Payment& from, Payment& to, Names attributes)
{
    // A passed-over attribute leaves the target's earlier value in place, while an empty source
    // value is still copied over it. Calls made later therefore win over earlier ones for the same
    // attribute.
    for (const char* attribute : attributes) {
        const QString name = QLatin1String(attribute);
        if (from.respondsToAttribute(name) && to.respondsToSetter(name))
            to.setValueForKey(name, from.valueForKey(name));
    }
}

// A target without the setter is left as it is and the caller is not told, which lets the
// conversions write optional fields such as bankName without a check of their own.
void conversionsSet(Payment& to, const char* attribute, const QVariant& value)
{
    const QString name = QLatin1String(attribute);
    if (to.respondsToSetter(name))
        to.setValueForKey(name, value);
}

std::shared_ptr<Payment> conversionsNew(const char* className)
{
    return AllPayments::newPaymentOfClass(QLatin1String(className));
}

// An initializer_list is only a view of its array. At namespace scope that array lasts as long as
// the program, so the copies handed to conversionsCopy stay valid.
const Names conversionsAccounting = {"accAccountNumber", "accText", "accAnything"};

// Goes through streetAndNumberOf instead of copying the two fields, so a source that holds only a
// single address line still arrives with street and number apart.
void conversionsCopyAddress(const Payment& from, Payment& to)
{
    QString street;
    QString number;
    streetAndNumberOf(from, &street, &number);
    to.setBenStreet(street);
    to.setBenStreetNumber(number);
    conversionsCopy(from, to, {"benZip", "benCity"});
}

} // namespace

bool isKindOf(const Payment& payment, const QString& className)
{
    return payment.className() == className || payment.archiveClassChain().contains(className);
}

// Kinds not listed here get the generic message and no action. ConvertToCC is not among the
// actions this function offers.
QString slipExplanationKeyForPayment(const Payment& beneficiary, Action* action)
{
    Action offered = Action::None;
    QString key = QStringLiteral("beneficiariesGenericMessage");
    if (conversionsIsExactly(beneficiary, {"PaymentBP", "PaymentBB", "PaymentEURO", "PaymentEUROREF"})) {
        key = QStringLiteral("beneficiariesObsoletePaymentsExplanation");
    } else if (conversionsIsExactly(beneficiary, {"PaymentVB", "PaymentEUROVB", "PaymentCC"})) {
        // The account decides for these kinds. A PaymentVB with an old bank account is offered
        // ConvertToIBAN; once putIBANIntoBeneficiary has put a Swiss IBAN into it, the next call
        // offers ConvertToCH for the same record.
        if (isSwissIBAN(beneficiary.benAccount())) {
            key = QStringLiteral("beneficiariesConvertiblePaymentsExplanation");
            offered = Action::ConvertToCH;
        } else {
            key = QStringLiteral("convertAccountIntoIBANMessage");
            offered = Action::ConvertToIBAN;
        }
    } else if (conversionsIsExactly(beneficiary, {"PaymentEBCH"})) {
        key = QStringLiteral("beneficiariesConvertiblePaymentsExplanation");
        offered = Action::ConvertToCH;
    } else if (conversionsIsExactly(beneficiary,
                                    {"PaymentEB", "PaymentEBSWIFT", "PaymentEPB", "PaymentIPI"})) {
        key = QStringLiteral("beneficiariesConvertiblePaymentsExplanation");
        offered = Action::ConvertToISO;
    }
    // Written on every path, None included, so a variable reused by the caller cannot keep the
    // action of an earlier record. The pointer may be null when only the key is wanted.
    if (action)
        *action = offered;
    return key;
}

QString slipExplanationForPayment(const Payment& beneficiary, Action* action)
{
    return localizedMiscString(slipExplanationKeyForPayment(beneficiary, action));
}

QString actionName(Action action)
{
    // There is no default label, so a compiler that warns about unhandled enumerators will point
    // here when an action is added.
    switch (action) {
    case Action::ConvertToCH:
        return QStringLiteral("convertToCH:");
    case Action::ConvertToIBAN:
        return QStringLiteral("convertToIBAN:");
    case Action::ConvertToISO:
        return QStringLiteral("convertToISO:");
    case Action::ConvertToCC:
        return QStringLiteral("convertToCC:");
    case Action::None:
        break;
    }
    return QString();
}

void streetAndNumberOf(const Payment& beneficiary, QString* street, QString* number)
{
    const QString line = beneficiary.benAdress();
    QString foundStreet = beneficiary.benStreet();
    QString foundNumber = beneficiary.benStreetNumber();
    // The house number alone decides which source is used. With a stored number the line is never
    // split; without one, a non-empty line is split and the result replaces even a stored street.
    // With neither number nor line, the stored street is answered with an empty number.
    if (!foundNumber.isEmpty()) {
        // A kind that splits its line keeps the street apart; an older record has only the line.
        if (foundStreet.isEmpty())
            foundStreet = line;
    } else if (!line.isEmpty()) {
        foundStreet = CreditTransferElement::streetInAddressGetStreetNumber(line, &foundNumber);
    }
    // Either pointer may be null when the caller wants only the other half.
    if (street)
        *street = foundStreet;
    if (number)
        *number = foundNumber;
}

std::shared_ptr<Payment> postalBeneficiaryConverted(const Payment& beneficiary)
{
    if (!conversionsIsExactly(beneficiary, {"PaymentVP", "PaymentEURO"}))
        return nullptr;
    // The account is tested before a record is created: one that yields no IBAN ends the
    // conversion here, and convertPostalBeneficiaries then passes that beneficiary over.
    const QString iban = ibanForPostalAccount(beneficiary.benAccount());
    if (iban.isEmpty())
        return nullptr;
    auto converted = conversionsNew("PaymentCH");
    if (!converted)
        return nullptr;
    // The bank is looked up by the id inside the new IBAN; the old record's own clearing is not
    // consulted.
    const QString clearing = institutionIdOfIBAN(iban);
    conversionsCopy(beneficiary, *converted,
                    {"beneficiary", "benName", "memo", "amount", "benCommunications", "currency"});
    conversionsCopy(beneficiary, *converted, conversionsAccounting);
    conversionsCopyAddress(beneficiary, *converted);
    // benAccount is left out of the copied lists above, so the account in its old form never
    // reaches the new record.
    converted->setBenAccount(iban);
    bool found = false;
    QString bankName;
    QString bankZip;
    QString bankCity;
    QString bic;
    const bool unique = ZVNClearingsManager::sharedClearingsManager()
                            .forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
                                clearing, &found, &bankName, &bankZip, &bankCity, &bic);
    // The returned flag alone decides; found is filled because the call asks for it, but is not
    // read. Each branch sets clearing, BIC, name, postal code and town together, so the bank
    // fields always come from one source and are never a mixture of both.
    if (unique) {
        converted->setBenClearing(clearing);
        converted->setBenBIC(bic);
        conversionsSet(*converted, "bankName", bankName);
        converted->setBankZip(bankZip);
        converted->setBankCity(bankCity);
    } else {
        converted->setBenClearing(QStringLiteral("9000"));
        converted->setBenBIC(QStringLiteral("POFICHBEXXX"));
        conversionsSet(*converted, "bankName", QStringLiteral("PostFinance"));
        converted->setBankZip(QStringLiteral("3030"));
        converted->setBankCity(QStringLiteral("Bern"));
    }
    converted->setBankCountryISO(QStringLiteral("CH"));
    return converted;
}

QList<std::shared_ptr<Payment>> convertPostalBeneficiaries(ZVNData& data)
{
    QList<std::shared_ptr<Payment>> converted;
    // Conversions are collected first and stored in a second loop, so the store is not changed
    // while its list is being walked. Beneficiaries that do not convert answer null and are
    // skipped.
    for (const auto& beneficiary : data.allBeneficiariesArray()) {
        if (auto made = postalBeneficiaryConverted(*beneficiary))
            converted.append(std::move(made));
    }
    for (const auto& beneficiary : std::as_const(converted))
        data.addToBeneficiaries(beneficiary);
    // The store keeps copies: answer the records now stored.
    QList<std::shared_ptr<Payment>> stored;
    // Records are found again by list name, which the conversion copied unchanged. A name the
    // store does not find is left out, so the answer can be shorter than the list of conversions.
    for (const auto& beneficiary : std::as_const(converted)) {
        if (auto record = data.beneficiaryWithName(beneficiary->beneficiary()))
            stored.append(record);
    }
    return stored;
}

// Works in two stages: the common part depends on whether the account and the BIC are valid, then
// a block for the old kind overwrites single fields. The order matters, as that block replaces
// values copied earlier. A kind without a block keeps just the common part.
std::shared_ptr<Payment> convertedToISO(const Payment& old)
{
    auto converted = conversionsNew("PaymentISO");
    if (!converted)
        return nullptr;
    const bool accountIsIban = isValidIBAN(old.benAccount());
    const bool bicIsValid = isValidBIC(old.benBIC());
    conversionsSet(*converted, "isIban", accountIsIban);
    conversionsSet(*converted, "isBic", bicIsValid);
    conversionsCopy(old, *converted,
                    {"beneficiary", "benName", "benCountryISO", "amount", "currency", "benAccount",
                     "benCommunications", "memo"});
    conversionsCopy(old, *converted, conversionsAccounting);
    // A valid IBAN identifies the account by itself, so clearing and address are emptied;
    // otherwise both are carried over.
    if (accountIsIban) {
        converted->setBenClearing(QString());
        converted->setBenStreet(QString());
        converted->setBenStreetNumber(QString());
        converted->setBenZip(QString());
        converted->setBenCity(QString());
    } else {
        const QString clearing = old.benClearing();
        // Only a clearing that reads as a non-zero number is kept, and then as its original text.
        // "00230" reads as 230 and stays "00230"; "000" gives 0, and text with a letter fails to
        // parse and also gives 0, so both become empty.
        converted->setBenClearing(clearing.toLongLong() != 0 ? clearing : QString());
        conversionsCopyAddress(old, *converted);
    }
    if (bicIsValid) {
        converted->setBenBIC(old.benBIC());
        conversionsSet(*converted, "bankName", QString());
        converted->setBankZip(QString());
        converted->setBankCity(QString());
    } else {
        converted->setBenBIC(QString());
        // When the BIC is not valid and the old record names no bank, the text from its BIC field
        // becomes the bank name, so what was entered there is not lost.
        const QString bankName = conversionsText(old, "bankName");
        if (!bankName.isEmpty()) {
            conversionsCopy(old, *converted, {"bankName", "bankZip", "bankCity"});
        } else {
            conversionsSet(*converted, "bankName", old.benBIC());
        }
    }
    const auto& countries = ZVNISOCountries::sharedZVNISOCountries();
    if (conversionsIsExactly(old, {"PaymentEB", "PaymentEBSWIFT"})) {
        // For these two kinds the complement fields may hold a country code. The benCountryISO
        // copied earlier is replaced only when benComplement is a valid code.
        const QString benCountry = conversionsText(old, "benComplement");
        if (countries.isValidISOCode(benCountry))
            converted->setBenCountryISO(benCountry);
        const QString bankCountry = conversionsText(old, "bankComplement");
        if (countries.isValidISOCode(bankCountry))
            converted->setBankCountryISO(bankCountry);
        conversionsCopy(old, *converted, {"conversionRate", "benCommunications"});
        const QString charges = conversionsText(old, "bankInstructions");
        // Translates who bears the charges into the ISO 20022 codes: DEBT for the payer, CRED for
        // the payee. Any other text, also an empty one, becomes SHAR, shared.
        conversionsSet(*converted, "bankInstructions",
                       charges == QLatin1String("CHG/OUR")   ? QStringLiteral("DEBT")
                       : charges == QLatin1String("CHG/BEN") ? QStringLiteral("CRED")
                                                             : QStringLiteral("SHAR"));
    } else if (conversionsIsExactly(old, {"PaymentIPI"})) {
        // Replaces the benCommunications copied in the common part, because this kind's message is
        // taken from its reference.
        conversionsSet(*converted, "benCommunications", conversionsText(old, "reference"));
        conversionsCopy(old, *converted, {"conversionRate"});
        const QString charges = conversionsText(old, "bankInstructions");
        // The same three results as for PaymentEB, but this kind stores digits instead of CHG
        // texts.
        conversionsSet(*converted, "bankInstructions",
                       charges == QLatin1String("0")   ? QStringLiteral("DEBT")
                       : charges == QLatin1String("1") ? QStringLiteral("CRED")
                                                       : QStringLiteral("SHAR"));
        converted->setBankCountryISO(QString());
    } else if (conversionsIsExactly(old, {"PaymentEPB"})) {
        conversionsCopy(old, *converted, {"benCommunications"});
        // The charges are fixed for this kind; the old record's own instruction is not read.
        conversionsSet(*converted, "bankInstructions", QStringLiteral("SHAR"));
    }
    return converted;
}

std::shared_ptr<Payment> convertedToCH(const Payment& old, const ZVNBankInfo& info)
{
    // The two families are kept apart because a PaymentEBCH takes its message from another
    // attribute than the bank slips do.
    const bool bankSlip = conversionsIsExactly(old, {"PaymentVB", "PaymentCC", "PaymentEUROVB"});
    const bool foreignSlip = conversionsIsExactly(old, {"PaymentEBCH"});
    if (!bankSlip && !foreignSlip)
        return nullptr;
    auto converted = conversionsNew("PaymentCH");
    if (!converted)
        return nullptr;
    conversionsCopy(old, *converted, {"beneficiary", "benName", "benCommunications", "memo", "amount"});
    // Has to follow the copy above, which would otherwise put the old benCommunications back over
    // the reference.
    if (foreignSlip)
        conversionsSet(*converted, "benCommunications", conversionsText(old, "reference"));
    conversionsCopy(old, *converted, {"currency", "benAccount", "benClearing"});
    conversionsCopy(old, *converted, conversionsAccounting);
    conversionsCopyAddress(old, *converted);
    // The service's IBAN when it gave one: the account asked with may be the old bank account.
    if (!info.iban.isEmpty())
        converted->setBenAccount(info.iban);
    // Unlike the IBAN, these fields are taken from the look-up even when empty, so an incomplete
    // answer leaves them empty in the new record. The clearing remains the old record's.
    converted->setBenBIC(info.bic);
    conversionsSet(*converted, "bankName", info.bankName);
    converted->setBankZip(info.bankZip);
    converted->setBankCity(info.bankCity);
    converted->setBankCountryISO(info.bankCountryIso);
    return converted;
}

// Differs from convertedToCH in that the account stays the old one: info.iban is not used here,
// and putIBANIntoBeneficiary can set it on the result afterwards.
std::shared_ptr<Payment> convertedToCC(const Payment& old, const ZVNBankInfo& info)
{
    if (!conversionsIsExactly(old, {"PaymentVB", "PaymentEUROVB"}))
        return nullptr;
    auto converted = conversionsNew("PaymentCC");
    if (!converted)
        return nullptr;
    conversionsCopy(old, *converted,
                    {"beneficiary", "benName", "benComplement", "benCommunications", "memo", "amount",
                     "currency", "benAccount", "benClearing", "benZip", "benCity"});
    conversionsCopy(old, *converted, conversionsAccounting);
    QString street;
    QString number;
    streetAndNumberOf(old, &street, &number);
    // The street goes into both the address line and the street field, with the number apart. When
    // a number was found, streetAndNumberOf reads the pair back without splitting again.
    conversionsSet(*converted, "benAdress", street);
    converted->setBenStreet(street);
    converted->setBenStreetNumber(number);
    converted->setBenBIC(info.bic);
    conversionsSet(*converted, "bankName", info.bankName);
    conversionsSet(*converted, "bankAdress", info.bankStreet);
    conversionsSet(*converted, "bankStreetNumber", info.bankStreetNumber);
    converted->setBankZip(info.bankZip);
    converted->setBankCity(info.bankCity);
    converted->setBankCountryISO(info.bankCountryIso);
    return converted;
}

// Every test comes before the first write, so false means the record is untouched. The change is
// made in the caller's own object, not in a copy.
bool putIBANIntoBeneficiary(Payment& beneficiary, const ZVNBankInfo& info)
{
    if (info.iban.isEmpty())
        return false;
    // A PaymentCC carries its bank's data, so BIC, postal code and town are refreshed along with
    // the account. The slips below receive the account alone.
    if (conversionsIsExactly(beneficiary, {"PaymentCC"})) {
        beneficiary.setBenAccount(info.iban);
        beneficiary.setBenBIC(info.bic);
        beneficiary.setBankZip(info.bankZip);
        beneficiary.setBankCity(info.bankCity);
        return true;
    }
    if (conversionsIsExactly(beneficiary, {"PaymentVB", "PaymentEUROVB"})) {
        beneficiary.setBenAccount(info.iban);
        return true;
    }
    return false;
}

std::shared_ptr<Payment> paymentCHWithPaymentVB(const Payment& old)
{
    if (!conversionsIsExactly(old, {"PaymentVB"}))
        return nullptr;
    auto converted = conversionsNew("PaymentCH");
    if (!converted)
        return nullptr;
    // No look-up answer is needed: the BIC comes from the clearing directory and the other bank
    // fields from the payment itself. benBIC is not in the copied list, so the copy below cannot
    // overwrite it. The account is carried over as it stands, without being turned into an IBAN.
    converted->setBenBIC(ZVNClearingsManager::sharedClearingsManager().bicForClearing(old.benClearing()));
    conversionsCopy(old, *converted,
                    {"beneficiary", "benName", "benCommunications", "memo", "amount", "currency",
                     "benAccount", "benClearing", "benZip", "benCity", "bankName", "bankZip", "bankCity",
                     "bankCountryISO"});
    conversionsCopy(old, *converted, conversionsAccounting);
    return converted;
}

} // namespace ZVNBeneficiaryConversions
