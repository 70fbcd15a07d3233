#include "model/kinds/PaymentKindSupport.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DateExtensions.h"
#include "foundation/Localization.h"
#include "model/AttributeTable.h"
#include "model/CreditTransferElement.h"
#include "model/Payment.h"
#include "model/ValueDefaults.h"
#include "rules/AccountRules.h"

#include <QHash>

void KindBankPlace::putInto(KindArchive::Values& values) const
{
    KindArchive::putText(values, "bankName", name);
    KindArchive::putText(values, "bankZip", zip);
    KindArchive::putText(values, "bankCity", city);
}

void KindBankPlace::readFrom(const QVariantMap& values)
{
    name = KindArchive::text(values, "bankName");
    zip = KindArchive::text(values, "bankZip");
    city = KindArchive::text(values, "bankCity");
}

void KindBankAddress::putInto(KindArchive::Values& values) const
{
    KindBankPlace::putInto(values);
    KindArchive::putText(values, "bankComplement", complement);
    KindArchive::putText(values, "bankAdress", adress);
    KindArchive::putText(values, "bankStreet", street);
    KindArchive::putText(values, "bankStreetNumber", streetNumber);
}

void KindBankAddress::readFrom(const QVariantMap& values)
{
    KindBankPlace::readFrom(values);
    complement = KindArchive::text(values, "bankComplement");
    adress = KindArchive::text(values, "bankAdress");
    street = KindArchive::text(values, "bankStreet");
    streetNumber = KindArchive::text(values, "bankStreetNumber");
}

QString bankCountryOrSwitzerland(QString& stored)
{
    if (stored.isEmpty())
        stored = QStringLiteral("CH");
    return stored;
}

namespace KindAgent {

std::optional<XmlElement> byNameAndAddress(const QString& bankName, Payment& payment)
{
    const QString name = CreditTransferElement::filtered(bankName);
    if (name.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    XmlElement& institution = agent.addElement(QStringLiteral("FinInstnId"));
    institution.add(QStringLiteral("Nm"), name.left(70));
    institution.append(payment.bankPstlAdr());
    return agent;
}

std::optional<XmlElement> byBICForSwissIBAN(const Payment& payment)
{
    if (!isSwissIBAN(payment.benAccount()))
        return std::nullopt;
    return payment.cdtrAgtBIC();
}

std::optional<XmlElement> bySwissClearing(const QString& clearing)
{
    const QString member = CreditTransferElement::filtered(clearing);
    if (member.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    agent.addElement(QStringLiteral("FinInstnId/ClrSysMmbId"))
        .add(QStringLiteral("ClrSysId/Cd"), QStringLiteral("CHBCC"))
        .add(QStringLiteral("MmbId"), member.left(35));
    return agent;
}

} // namespace KindAgent

namespace KindPrinting {

namespace {
using ValueDefaults::orEmpty;
} // namespace

Line row(const QString& date, const QString& beneficiary, const QString& institution, const QString& fourth,
         const QString& amount)
{
    return {orEmpty(date), orEmpty(beneficiary), orEmpty(institution), orEmpty(fourth), orEmpty(amount)};
}

Line detailRow(const QString& second, const QString& third)
{
    return row(QString(), second, third, QString(), QString());
}

QString post()
{
    return localizedMiscString(QStringLiteral("post"));
}

void putSerial(Lines& lines, const Payment& payment, int row)
{
    if (row < lines.size())
        lines[row][0] = payment.serialAsString();
}

void finish(Lines& lines, const Payment& payment, const std::optional<Line>& communications)
{
    if (communications)
        lines.append(*communications);
    if (const auto memo = payment.memoLineForPrinting())
        lines.append(*memo);
    lines.append(Payment::emptyLineForPrinting());
}

std::optional<Line> communicationsLine(const QString& communications)
{
    if (communications.isEmpty())
        return std::nullopt;
    return detailRow(communications);
}

} // namespace KindPrinting
