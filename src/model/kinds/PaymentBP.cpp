#include "model/kinds/PaymentBP.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
#include "rules/CheckSum.h"

const AttributeTable& PaymentBP::classAttributeTable()
{
    using K = PaymentBP;
    static const AttributeTable table(&Payment::classAttributeTable(),
                                      {
                                          attribute<&K::benComplement, &K::setBenComplement>("benComplement"),
                                          attribute<&K::benAdress, &K::setBenAdress>("benAdress"),
                                          attribute<&K::benReference, &K::setBenReference>("benReference"),
                                      },
                                      QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"),
                                                  QStringLiteral("amount"), QStringLiteral("benReference"),
                                                  QStringLiteral("myAccountName"),
                                                  QStringLiteral("benAccount")});
    return table;
}

void PaymentBP::init()
{
    Payment::init();
    setDtaPaymentType(QStringLiteral("826"));
    setEzagPaymentType(QStringLiteral("28"));
    setBenCountryISO(QStringLiteral("CH"));
}

void PaymentBP::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    KindArchive::putText(values, "benComplement", benComplement_);
    KindArchive::putText(values, "benAdress", benAdress_);
    KindArchive::putText(values, "benReference", benReference_);
}

void PaymentBP::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setBenComplement(KindArchive::text(values, "benComplement"));
    setBenAdress(KindArchive::text(values, "benAdress"));
    setBenReference(KindArchive::text(values, "benReference"));
}

void PaymentBP::setBenAdress(const QString& value)
{
    benAdress_ = value;
    CreditTransferElement::resetBenStreetAndBenStreetNumberFromBenAdress(*this);
}

QString PaymentBP::isoFilteredReference() const
{
    const QString cleaned = swiftFilteredStringNoSpaceNoCRNoDot(benReference_);
    const QString account = benAccount();
    if (!account.isNull() && CheckSum::checkPAWithRef(account) && cleaned.size() != 27)
        return stuffStringWithStringLengthAtBeginning(cleaned.isNull() ? QStringLiteral("") : cleaned,
                                                      QStringLiteral("0"), 27, true);
    return cleaned;
}

QString PaymentBP::pain01FormattedBenAccount() const
{
    const QString account = benAccount().isNull() ? QStringLiteral("") : benAccount();
    return postAccountDashlessFormat(
        stringByRemovingCharactersNotInString(account, QStringLiteral("1234567890-")));
}

std::optional<XmlElement> PaymentBP::rmtInf()
{
    XmlElement remittance(QStringLiteral("RmtInf"));
    XmlElement& structured = remittance.addElement(QStringLiteral("Strd"));
    structured.add(QStringLiteral("CdtrRefInf/Ref"), isoFilteredReference());
    if (myClearing() == QLatin1String("9000")) {
        const QString reference = swiftFilteredString(privateReference());
        if (!reference.isEmpty())
            structured.add(QStringLiteral("AddtlRmtInf"), reference.left(140));
    }
    return remittance;
}

QList<QStringList> PaymentBP::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), post(), QString(), printedAmountString())};
}

QList<QStringList> PaymentBP::referenceSlipLines(const QStringList& first, const QString& account,
                                                 bool forVAT) const
{
    using namespace KindPrinting;
    Lines lines{first};
    const QString zipCity = printedBenZipCityString();
    if (forVAT || !zipCity.isNull())
        lines.append(detailRow(zipCity));
    if (forVAT)
        putSerial(lines, *this);
    lines.append(detailRow(account));
    lines.append(detailRow(benReference_));
    finish(lines, *this);
    return lines;
}

QList<QStringList> PaymentBP::severalLinesForPrinting() const
{
    return referenceSlipLines(oneLineForPrinting().value(0), benAccount(), false);
}

QList<QStringList> PaymentBP::severalLinesForPrintingForVAT() const
{
    return referenceSlipLines(oneLineForPrinting().value(0), benAccount(), true);
}
