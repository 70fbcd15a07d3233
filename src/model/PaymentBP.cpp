/*
 * Holds the beneficiary's extra lines and reference for a postal payment, along with its table,
 * archive and printed forms. Setting the address also refreshes the separate street fields, so
 * restoring from an archive does so too. Two methods prepare export text, one padding the
 * reference and one reducing the account to its bare form. The printing methods start from the
 * virtual oneLineForPrinting, so a subclass that overrides it changes their first row as well.
 */
#include "model/PaymentBP.h"

#include "foundation/StringExtensions.h"
#include "model/PaymentKindSupport.h"
#include "model/PaymentStreetSplit.h"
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
    // The parent goes first, so the payment types and country set below replace whatever it leaves
    // there.
    Payment::init();
    setDtaPaymentType(QStringLiteral("826"));
    setEzagPaymentType(QStringLiteral("28"));
    setBenCountryISO(QStringLiteral("CH"));
}

QVariantMap PaymentBP::archiveValues() const
{
    QVariantMap values = Payment::archiveValues();
    KindArchive::putText(values, "benComplement", benComplement_);
    KindArchive::putText(values, "benAdress", benAdress_);
    KindArchive::putText(values, "benReference", benReference_);
    return values;
}

void PaymentBP::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setBenComplement(KindArchive::text(values, "benComplement"));
    // Going through the setter runs the street split again on the restored line, after the
    // parent's values are in place.
    setBenAdress(KindArchive::text(values, "benAdress"));
    setBenReference(KindArchive::text(values, "benReference"));
}

void PaymentBP::setBenAdress(const QString& value)
{
    benAdress_ = value;
    // The split receives only the record, so the new line has to be stored before this call.
    PaymentStreetSplit::resetBenStreetAndBenStreetNumberFromBenAdress(*this);
}

QString PaymentBP::isoFilteredReference() const
{
    const QString cleaned = swiftFilteredStringNoSpaceNoCRNoDot(benReference_);
    const QString account = benAccount();
    // Only an account that passes checkPAWithRef needs the 27-character reference: one of 16
    // characters gets 11 zeros in front. A null reference is handed over as an empty string and so
    // is padded too. With a null account the check is skipped and the cleaned text is returned as
    // it is.
    if (!account.isNull() && CheckSum::checkPAWithRef(account) && cleaned.size() != 27)
        return stuffStringWithStringLengthAtBeginning(cleaned.isNull() ? QStringLiteral("") : cleaned,
                                                      QStringLiteral("0"), 27, true);
    return cleaned;
}

QString PaymentBP::pain01FormattedBenAccount() const
{
    const QString account = benAccount().isNull() ? QStringLiteral("") : benAccount();
    // The filter keeps dashes as well as digits, so the formatter still sees where the account's
    // parts end: "CH 80-1234-5" reaches it as "80-1234-5".
    return postAccountDashlessFormat(
        stringByRemovingCharactersNotInString(account, QStringLiteral("1234567890-")));
}

QList<QStringList> PaymentBP::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(*this), beneficiary(), post(), QString(), printedAmountString(*this))};
}

QList<QStringList> PaymentBP::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    const QString zipCity = printedBenZipCityString();
    // The test is for null, so an empty but non-null string still yields a row.
    if (!zipCity.isNull())
        lines.append(detailRow(zipCity));
    lines.append(detailRow(benAccount()));
    lines.append(detailRow(benReference_));
    finish(lines, *this);
    return lines;
}

QList<QStringList> PaymentBP::severalLinesForPrintingForVAT() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    // Added even when zip and city are missing, so that the rows below keep their positions and a
    // second row is already there when putSerial runs.
    lines.append(detailRow(printedBenZipCityString()));
    putSerial(lines, *this);
    lines.append(detailRow(benAccount()));
    lines.append(detailRow(benReference_));
    finish(lines, *this);
    return lines;
}
