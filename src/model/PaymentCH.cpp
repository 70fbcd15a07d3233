/*
 * Adds a message, a BIC and the bank's name, place and country to the base payment, with table,
 * archive and XML output for them. The creditor agent comes from the BIC or the clearing number
 * only; the bank's name is not used for it. Marking a payment as salary changes its status, the
 * index on that status and the salary flag together, so callers should use flagAsSalary and not
 * set these one by one.
 */
#include "model/PaymentCH.h"

#include "model/CreditTransferElement.h"
#include "model/PaymentStatus.h"
#include "rules/AccountRules.h"

const AttributeTable& PaymentCH::classAttributeTable()
{
    using P = PaymentCH;
    // currencyIsCHF is registered with a getter alone, so it can be read through the table but not
    // set.
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {
            attribute<&P::benCommunications, &P::setBenCommunications>("benCommunications"),
            attribute<&P::benBIC, &P::setBenBIC>("benBIC"),
            attribute<&P::bankName, &P::setBankName>("bankName"),
            attribute<&P::bankZip, &P::setBankZip>("bankZip"),
            attribute<&P::bankCity, &P::setBankCity>("bankCity"),
            attribute<&P::bankCountryISO, &P::setBankCountryISO>("bankCountryISO"),
            attribute<&P::currencyIsCHF>("currencyIsCHF", Listed::No),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("benClearing"), QStringLiteral("benZip"), QStringLiteral("benCity"),
                    QStringLiteral("amount"), QStringLiteral("myAccountName"), QStringLiteral("bankName"),
                    QStringLiteral("bankZip"), QStringLiteral("bankCity")});
    return table;
}

QVariantMap PaymentCH::archiveValues() const
{
    QVariantMap values = Payment::archiveValues();
    // Null strings are left out of the map; empty ones that are not null are kept.
    const auto put = [&values](const char* key, const QString& value) {
        if (!value.isNull())
            values.insert(QString::fromLatin1(key), value);
    };
    put("benCommunications", benCommunications_);
    put("bankName", bankName_);
    put("bankZip", bankZip_);
    put("bankCity", bankCity_);
    put("bankCountryISO", bankCountryISO_);
    return values;
}

void PaymentCH::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    const auto text = [&values](const char* key) {
        QString out;
        AttributeValue::to(values.value(QString::fromLatin1(key)), out);
        return out;
    };
    setBenCommunications(text("benCommunications"));
    setBankName(text("bankName"));
    setBankZip(text("bankZip"));
    setBankCity(text("bankCity"));
    setBankCountryISO(text("bankCountryISO"));
}

QString PaymentCH::bankCountryISO() const
{
    // The const getter stores its default in the record, so a country that was never set is
    // archived as "CH" once it has been read.
    if (bankCountryISO_.isEmpty())
        bankCountryISO_ = QStringLiteral("CH");
    return bankCountryISO_;
}

void PaymentCH::flagAsSalary(bool salary)
{
    // Read before setStatus overwrites it, because the index update below needs the old value as
    // well as the new.
    const std::optional<int> old = status();
    // A payment without a status is mapped as if it had status 0.
    const int mapped = PaymentStatus::salaryMapped(old.value_or(0), salary);
    setStatus(mapped);
    // The optional itself is passed on, not the 0 used for mapping, so the index is told that
    // there was no earlier status.
    indexWithOldValue(AttributeValue::from(old), QVariant(qlonglong(mapped)), QStringLiteral("status"));
    setIsSalary(salary);
}

std::optional<XmlElement> PaymentCH::cdtrAgt()
{
    if (isSwissIBAN(benAccount())) {
        std::optional<XmlElement> byBIC = cdtrAgtBIC();
        if (byBIC)
            return byBIC;
    }
    // With no BIC element and no clearing number the result is empty, and the payment has no
    // creditor agent.
    return cdtrAgtClr();
}

std::optional<XmlElement> PaymentCH::cdtrAgtClr() const
{
    const QString clearing = CreditTransferElement::filtered(benClearing());
    if (clearing.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    // For the clearing number 762 this gives a ClrSysMmbId holding ClrSysId/Cd with CHBCC and,
    // beside it, MmbId with 762.
    agent.addElement(QStringLiteral("FinInstnId/ClrSysMmbId"))
        .add(QStringLiteral("ClrSysId/Cd"), QStringLiteral("CHBCC"))
        .add(QStringLiteral("MmbId"), clearing.left(35));
    return agent;
}

std::optional<XmlElement> PaymentCH::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(benCommunications_);
}

std::optional<QStringList> PaymentCH::communicationsLineForPrinting() const
{
    // No message means no row at all, not a blank one; otherwise the text takes the second of five
    // columns.
    if (benCommunications_.isEmpty())
        return std::nullopt;
    return QStringList{QStringLiteral(""), benCommunications_, QStringLiteral(""), QStringLiteral(""),
                       QStringLiteral("")};
}
