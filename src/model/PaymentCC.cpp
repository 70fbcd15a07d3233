/*
 * Adds the bank's name, address and country to the transfer of PaymentVP, keeps them in the table
 * and archive, and builds the bank's part of the payment XML. cdtrAgt picks the creditor agent by
 * trying the most exact identification first and falling back when one gives no element. The last
 * fallback builds a postal address and may write the split street back into the record, so
 * producing XML can change the payment.
 */
#include "model/PaymentCC.h"

#include "model/CreditTransferElement.h"
#include "rules/AccountRules.h"

const AttributeTable& PaymentCC::classAttributeTable()
{
    using P = PaymentCC;
    static const AttributeTable table(
        &PaymentVP::classAttributeTable(),
        {
            attribute<&P::bankName, &P::setBankName>("bankName"),
            attribute<&P::bankComplement, &P::setBankComplement>("bankComplement"),
            attribute<&P::bankAdress, &P::setBankAdress>("bankAdress"),
            attribute<&P::bankZip, &P::setBankZip>("bankZip"),
            attribute<&P::bankCity, &P::setBankCity>("bankCity"),
            attribute<&P::bankStreet, &P::setBankStreet>("bankStreet"),
            attribute<&P::bankStreetNumber, &P::setBankStreetNumber>("bankStreetNumber"),
            attribute<&P::bankCountryISO, &P::setBankCountryISO>("bankCountryISO"),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("benClearing"), QStringLiteral("amount"), QStringLiteral("bankName"),
                    QStringLiteral("myAccountName"), QStringLiteral("bankZip"), QStringLiteral("bankCity")});
    return table;
}

void PaymentCC::init()
{
    // The parent runs first, so the type set here replaces its own.
    PaymentVP::init();
    setEzagPaymentType(QStringLiteral("27"));
}

QVariantMap PaymentCC::archiveValues() const
{
    QVariantMap values = PaymentVP::archiveValues();
    // A null string gets no key, while an empty but non-null one is stored, which keeps "never
    // set" apart from "set to nothing" in the map.
    const auto put = [&values](const char* key, const QString& value) {
        if (!value.isNull())
            values.insert(QString::fromLatin1(key), value);
    };
    put("bankName", bankName_);
    put("bankComplement", bankComplement_);
    put("bankAdress", bankAdress_);
    put("bankZip", bankZip_);
    put("bankCity", bankCity_);
    put("bankStreet", bankStreet_);
    put("bankStreetNumber", bankStreetNumber_);
    // The field is read directly, not through bankCountryISO(), so archiving does not itself put
    // the default country into the record.
    put("bankCountryISO", bankCountryISO_);
    return values;
}

void PaymentCC::initWithArchiveValues(const QVariantMap& values)
{
    PaymentVP::initWithArchiveValues(values);
    const auto text = [&values](const char* key) {
        // Starts out null, the state that archiveValues expresses by leaving the key out.
        QString out;
        AttributeValue::to(values.value(QString::fromLatin1(key)), out);
        return out;
    };
    setBankName(text("bankName"));
    setBankComplement(text("bankComplement"));
    setBankAdress(text("bankAdress"));
    setBankZip(text("bankZip"));
    setBankCity(text("bankCity"));
    setBankStreet(text("bankStreet"));
    setBankStreetNumber(text("bankStreetNumber"));
    setBankCountryISO(text("bankCountryISO"));
}

QString PaymentCC::bankCountryISO() const
{
    // Reading has a side effect: the default is stored in a mutable field although the method is
    // const. After the first read of an unset country, archiveValues writes "CH" as well.
    if (bankCountryISO_.isEmpty())
        bankCountryISO_ = QStringLiteral("CH");
    return bankCountryISO_;
}

std::optional<XmlElement> PaymentCC::cdtrAgt()
{
    // A Swiss IBAN is no guarantee of an element here: when the BIC lookup returns nothing,
    // control falls through to the clearing number, just as for any other account.
    if (isSwissIBAN(benAccount())) {
        std::optional<XmlElement> byBIC = cdtrAgtBIC();
        if (byBIC)
            return byBIC;
    }
    std::optional<XmlElement> byClearing = cdtrAgtClr();
    return byClearing ? byClearing : cdtrAgtAdr();
}

std::optional<XmlElement> PaymentCC::cdtrAgtClr() const
{
    // The emptiness test comes after filtering, so a number made up only of characters the filter
    // drops counts as missing and lets cdtrAgt move on to the name.
    const QString clearing = CreditTransferElement::filtered(benClearing());
    if (clearing.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    // Both values go under the same ClrSysMmbId: the code CHBCC names the clearing system and
    // MmbId the bank within it. The schema allows MmbId at most 35 characters, hence the cut.
    agent.addElement(QStringLiteral("FinInstnId/ClrSysMmbId"))
        .add(QStringLiteral("ClrSysId/Cd"), QStringLiteral("CHBCC"))
        .add(QStringLiteral("MmbId"), clearing.left(35));
    return agent;
}

std::optional<XmlElement> PaymentCC::cdtrAgtAdr()
{
    // The name decides alone: without it there is no agent, even if zip and city are known.
    const QString name = CreditTransferElement::filtered(bankName_);
    if (name.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    XmlElement& institution = agent.addElement(QStringLiteral("FinInstnId"));
    institution.add(QStringLiteral("Nm"), name.left(70));
    // The address must follow Nm, since the schema fixes the order of elements within FinInstnId.
    institution.append(bankPstlAdr());
    return agent;
}

std::optional<XmlElement> PaymentCC::bankPstlAdr()
{
    QString street = CreditTransferElement::filtered(bankAdress_);
    QString number = CreditTransferElement::filtered(bankStreetNumber_);
    // A number already stored means the street line is used as it stands. Otherwise
    // "Bahnhofstrasse 12" becomes the street "Bahnhofstrasse" and the number "12", and both
    // setters store the filtered, split text in the record, which is why this method and its
    // callers are not const.
    if (number.isEmpty()) {
        street = CreditTransferElement::streetInAddressGetStreetNumber(street, &number);
        setBankStreetNumber(number);
        setBankAdress(street);
    }
    // In this family of kinds the bank's complement line holds its country.
    return CreditTransferElement::bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
        street, number, CreditTransferElement::filtered(bankZip_), CreditTransferElement::filtered(bankCity_),
        CreditTransferElement::filtered(bankComplement_));
}

std::optional<XmlElement> PaymentCC::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(benCommunications());
}
