#include "model/kinds/PaymentEUROVB.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
#include "rules/AccountRules.h"

const AttributeTable& PaymentEUROVB::classAttributeTable()
{
    static const AttributeTable table(
        &PaymentVB::classAttributeTable(), {},
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("benClearing"), QStringLiteral("amount"), QStringLiteral("bankName"),
                    QStringLiteral("myAccountName"), QStringLiteral("bankZip"), QStringLiteral("bankCity")});
    return table;
}

std::optional<XmlElement> PaymentEUROVB::cdtrAgt()
{
    QString bic = benBIC();
    if (bic.isNull())
        bic = benBICFromClearing();
    bic = bic.toUpper();
    if (isSwissIBAN(swiftFilteredStringNoSpaceNoCRNoDot(benAccount())) && !bic.isEmpty())
        return cdtrAgtBIC();
    return cdtrAgtClrAndAdress();
}

std::optional<XmlElement> PaymentEUROVB::cdtrAgtClrAndAdress()
{
    using CTE = CreditTransferElement;
    const QString clearing = CTE::filtered(benClearing());
    const QString name = CTE::filtered(bankName());
    if (clearing.isEmpty() || name.isEmpty())
        return std::nullopt;
    std::optional<XmlElement> address =
        bankPstlAdrWithBankZipBankCity(CTE::filtered(bankZip()), CTE::filtered(bankCity()));
    if (!address)
        return std::nullopt;
    return CTE::cdtrAgtWithClearingCode(clearing, QStringLiteral("CHBCC"), name, std::move(address));
}

std::optional<XmlElement> PaymentEUROVB::bankPstlAdrWithBankZipBankCity(const QString& zip,
                                                                        const QString& city)
{
    const QString town = CreditTransferElement::filtered(city);
    if (town.isEmpty())
        return std::nullopt;
    const QString code = CreditTransferElement::filtered(zip);
    XmlElement address(QStringLiteral("PstlAdr"));
    address.add(QStringLiteral("AdrLine"), (code.isEmpty() ? town : code + QLatin1Char(' ') + town).left(70));
    address.add(QStringLiteral("AdrLine"), QStringLiteral("CH"));
    return address;
}

QList<QStringList> PaymentEUROVB::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), bankName(), currency(), printedAmountString())};
}

QList<QStringList> PaymentEUROVB::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    lines.append(detailRow(printedBenZipCityString(), printedBankZipCityString()));
    lines.append(detailRow(printedAccountString()));
    finish(lines, *this, communicationsLineForPrinting());
    return lines;
}
