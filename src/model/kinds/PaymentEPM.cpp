#include "model/kinds/PaymentEPM.h"

#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
#include "rules/EzagSpecsForForeignPayments.h"

const AttributeTable& PaymentEPM::classAttributeTable()
{
    using K = PaymentEPM;
    static const AttributeTable table(
        &PaymentMP::classAttributeTable(),
        {
            attribute<&K::isTaxcodeOur, &K::setIsTaxcodeOur>("isTaxcodeOur"),
            attribute<&K::isUrgent, &K::setIsUrgent>("isUrgent"),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benZip"),
                    QStringLiteral("benCity"), QStringLiteral("amount"), QStringLiteral("myAccountName"),
                    QStringLiteral("benCountryISO"), QStringLiteral("currency")});
    return table;
}

void PaymentEPM::init()
{
    PaymentMP::init();
    isTaxcodeOur_ = false;
    isUrgent_ = false;
    setBenCountryISO(QString());
    setCurrency(defaultCurrency());
    setEzagPaymentType(QStringLiteral("34"));
}

void PaymentEPM::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentMP::archiveValuesInto(values);
    // Stored as number objects holding a Boolean, as the earlier editions wrote them.
    KindArchive::insert(values, "isTaxcodeOur", qlonglong(isTaxcodeOur_ ? 1 : 0));
    KindArchive::insert(values, "isUrgent", qlonglong(isUrgent_ ? 1 : 0));
}

void PaymentEPM::initWithArchiveValues(const QVariantMap& values)
{
    PaymentMP::initWithArchiveValues(values);
    isTaxcodeOur_ = KindArchive::read<bool>(values, "isTaxcodeOur");
    isUrgent_ = KindArchive::read<bool>(values, "isUrgent");
}

EzagPaymentFacts PaymentEPM::ezagFacts() const
{
    EzagPaymentFacts facts;
    facts.className = className();
    facts.myCurrency = myCurrency();
    facts.benCountryISO = benCountryISO();
    facts.currency = currency();
    facts.isTaxcodeOur = isTaxcodeOur();
    facts.isUrgent = isUrgent();
    return facts;
}

bool PaymentEPM::areEzagSpecsValid() const
{
    return EzagSpecsForForeignPayments::sharedEzagSpecs().areEzagSpecsValidInPayment(ezagFacts());
}

void PaymentEPM::resetForeignEzagDataIfRefused()
{
    if (!areEzagSpecsValid())
        resetForeignEzagData();
}

void PaymentEPM::resetPastedPayment()
{
    resetForeignEzagDataIfRefused();
    PaymentMP::resetPastedPayment();
}

void PaymentEPM::resetPastedPaymentButDates()
{
    resetForeignEzagDataIfRefused();
    PaymentMP::resetPastedPaymentButDates();
}

void PaymentEPM::resetPastedPaymentButDatesAndMyAccount()
{
    resetForeignEzagDataIfRefused();
    PaymentMP::resetPastedPaymentButDatesAndMyAccount();
}

void PaymentEPM::resetForeignEzagData()
{
    const QString oldCurrency = currency();
    setIsTaxcodeOur(false);
    setIsUrgent(false);
    setBenCountryISO(QString());
    setCurrency(defaultCurrency());
    indexWithOldValue(AttributeValue::from(oldCurrency), AttributeValue::from(currency()),
                      QStringLiteral("currency"));
    updateStatus();
}

QString PaymentEPM::chrgBr()
{
    return isTaxcodeOur() ? QStringLiteral("DEBT") : QStringLiteral("CRED");
}

std::optional<XmlElement> PaymentEPM::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(
        CreditTransferElement::pain01FilteredCommunications(*this));
}

QString PaymentEPM::institutionForPrinting() const
{
    return KindPrinting::post();
}

QList<QStringList> PaymentEPM::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {
        row(printedDateString(), beneficiary(), institutionForPrinting(), currency(), printedAmountString())};
}

QList<QStringList> PaymentEPM::detailLines() const
{
    using namespace KindPrinting;
    return {detailRow(printedBenZipCityString()), detailRow(benCountryISO())};
}

QList<QStringList> PaymentEPM::severalLinesForPrinting() const
{
    KindPrinting::Lines lines = oneLineForPrinting();
    lines.append(detailLines());
    KindPrinting::finish(lines, *this, KindPrinting::communicationsLine(benCommunications()));
    return lines;
}

QList<QStringList> PaymentEPM::severalLinesForPrintingForVAT() const
{
    KindPrinting::Lines lines = severalLinesForPrinting();
    KindPrinting::putSerial(lines, *this);
    return lines;
}
