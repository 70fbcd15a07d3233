#include "model/kinds/PaymentVB.h"

#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentVB::classAttributeTable()
{
    using K = PaymentVB;
    static const AttributeTable table(
        &PaymentCC::classAttributeTable(),
        {attribute<&K::bankPostAccount, &K::setBankPostAccount>("bankPostAccount")},
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("benClearing"), QStringLiteral("amount"), QStringLiteral("bankName"),
                    QStringLiteral("myAccountName"), QStringLiteral("bankZip"), QStringLiteral("bankCity"),
                    QStringLiteral("bankPostAccount")});
    return table;
}

void PaymentVB::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentCC::archiveValuesInto(values);
    KindArchive::putText(values, "bankPostAccount", bankPostAccount_);
}

void PaymentVB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentCC::initWithArchiveValues(values);
    setBankPostAccount(KindArchive::text(values, "bankPostAccount"));
}

std::optional<XmlElement> PaymentVB::cdtrAgt()
{
    if (auto byClearing = cdtrAgtClr())
        return byClearing;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    XmlElement& institution = agent.addElement(QStringLiteral("FinInstnId"));
    institution.add(QStringLiteral("Nm"), CreditTransferElement::filtered(bankName()).left(70));
    institution.add(QStringLiteral("Othr/Id"), CreditTransferElement::filtered(bankPostAccount_));
    return agent;
}

QList<QStringList> PaymentVB::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    lines.append(detailRow(printedBenZipCityString(), printedBankZipCityString()));
    lines.append(detailRow(printedAccountString(), bankPostAccount_));
    finish(lines, *this, communicationsLineForPrinting());
    return lines;
}

QList<QStringList> PaymentVB::severalLinesForPrintingForVAT() const
{
    KindPrinting::Lines lines = severalLinesForPrinting();
    KindPrinting::putSerial(lines, *this);
    return lines;
}
