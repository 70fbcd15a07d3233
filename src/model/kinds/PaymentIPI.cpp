#include "model/kinds/PaymentIPI.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
#include "rules/AccountRules.h"

namespace {
const QStringList& requestedWithBIC()
{
    static const QStringList names = {QStringLiteral("beneficiary"),   QStringLiteral("benName"),
                                      QStringLiteral("benAccount"),    QStringLiteral("amount"),
                                      QStringLiteral("myAccountName"), QStringLiteral("reference"),
                                      QStringLiteral("currency"),      QStringLiteral("bankName")};
    return names;
}
} // namespace

const AttributeTable& PaymentIPI::classAttributeTable()
{
    using K = PaymentIPI;
    static const AttributeTable table(&PaymentEBSWIFT::classAttributeTable(),
                                      {
                                          attribute<&K::reference, &K::setReference>("reference"),
                                          attribute<&K::isSwift, &K::setIsSwift>("isSwift"),
                                      },
                                      requestedWithBIC());
    return table;
}

QStringList PaymentIPI::requestedFields() const
{
    if (isSwift())
        return requestedWithBIC();
    return requestedWithBIC() + QStringList{QStringLiteral("bankCity")};
}

void PaymentIPI::init()
{
    PaymentEBSWIFT::init();
    setIsSwift(false);
    setBankInstructions(QStringLiteral("2"));
    setDtaPaymentType(QStringLiteral("836"));
}

void PaymentIPI::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentEBSWIFT::archiveValuesInto(values);
    KindArchive::putText(values, "reference", reference_);
    KindArchive::insert(values, "isSwift", isSwift_);
}

void PaymentIPI::initWithArchiveValues(const QVariantMap& values)
{
    PaymentEBSWIFT::initWithArchiveValues(values);
    setReference(KindArchive::text(values, "reference"));
    setIsSwift(KindArchive::read<bool>(values, "isSwift"));
}

QString PaymentIPI::benBIC() const
{
    const QString stored = Payment::benBIC();
    if (!stored.isNull())
        return swiftFilteredStringNoSpaceNoCRNoDot(stored);
    if (isSwift())
        return swiftFilteredStringNoSpaceNoCRNoDot(bankName());
    return QString();
}

QString PaymentIPI::chrgBr()
{
    const QString instructions = bankInstructions();
    if (instructions == QLatin1String("0"))
        return QStringLiteral("DEBT");
    if (instructions == QLatin1String("1"))
        return QStringLiteral("CRED");
    return QStringLiteral("SHAR");
}

std::optional<XmlElement> PaymentIPI::cdtrAgt()
{
    return isSwift() ? cdtrAgtBIC() : cdtrAgtAdr();
}

std::optional<XmlElement> PaymentIPI::bankPstlAdr()
{
    using CTE = CreditTransferElement;
    QString number;
    const QString street = CTE::streetInAddressGetStreetNumber(CTE::filtered(bankAdress()), &number);
    QString country = CTE::filtered(bankComplement());
    const QString account = CTE::filtered(benAccount());
    if (country.isEmpty() && isValidIBAN(account))
        country = account.left(2);
    return CTE::bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
        street, number, CTE::filtered(bankZip()), CTE::filtered(bankCity()), country);
}

std::optional<XmlElement> PaymentIPI::rmtInf()
{
    const QString reference = CreditTransferElement::filtered(reference_);
    const QString message = CreditTransferElement::pain01FilteredCommunications(*this);
    QStringList parts;
    if (!reference.isEmpty())
        parts.append(reference);
    if (!message.isEmpty())
        parts.append(message);
    return CreditTransferElement::unstructuredRemittance(parts.join(QLatin1Char(' ')).left(140));
}

QList<QStringList> PaymentIPI::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    lines.append(detailRow(printedAccountString()));
    lines.append(detailRow(reference_));
    finish(lines, *this);
    return lines;
}
