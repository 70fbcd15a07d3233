#include "model/Payment.h"

#include "foundation/AmountHelpers.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNDebugLogManager.h"
#include "model/BankDays.h"
#include "model/ModelServices.h"
#include "model/MyAccount.h"
#include "model/ValueDefaults.h"
#include "model/kinds/PaymentKindSupport.h"
#include "platform/DateFormat.h"
#include "platform/LocalTimeOffsets.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QSet>
#include <array>

namespace {

using ValueDefaults::isAbsent;

// The debit-account fields a payment copies from its own account, each from the account's getter of that
// name (so the account number in its display form and the type the account answers now).
struct DebitAttribute
{
    const char* name;
    QString (MyAccount::*value)() const;
};
constexpr std::array<DebitAttribute, 13> kDebitAttributes{{
    {"accMyAccountNumber", &MyAccount::accMyAccountNumber},
    {"myAccountName", &MyAccount::myAccountName},
    {"myClearing", &MyAccount::myClearing},
    {"myAccount", &MyAccount::myAccount},
    {"myCurrency", &MyAccount::myCurrency},
    {"myTaxesDebitAccount", &MyAccount::myTaxesDebitAccount},
    {"myName", &MyAccount::myName},
    {"myComplement", &MyAccount::myComplement},
    {"myAdress", &MyAccount::myAdress},
    {"myZip", &MyAccount::myZip},
    {"myCity", &MyAccount::myCity},
    {"myType", &MyAccount::myType},
    {"myBankNameShortUserDefined", &MyAccount::myBankNameShortUserDefined},
}};

const QStringList& debitAttributes()
{
    static const QStringList names = [] {
        QStringList list;
        for (const DebitAttribute& attribute : kDebitAttributes)
            list.append(QString::fromLatin1(attribute.name));
        return list;
    }();
    return names;
}

} // namespace

struct Payment::RareFields
{
    QString oReaderPostAccount;
    QString oReaderBankAccount;
    QString oReaderLine;
    QString eBillTransactionID;
    PaymentList matchedBeneficiaries;
    QString myBIC;
    QString myComplement;
    QString benBIC;
    std::optional<QVariantList> isoReasons;
};

Payment::Payment() = default;
Payment::~Payment() = default;

#define ZVN_PAYMENT_RARE_FIELD(Type, name, Name)                                                             \
    Type Payment::name() const                                                                               \
    {                                                                                                        \
        return rare_.read().name;                                                                            \
    }                                                                                                        \
    void Payment::set##Name(const Type& value)                                                               \
    {                                                                                                        \
        rare_.set(&RareFields::name, value);                                                                 \
    }
ZVN_PAYMENT_RARE_FIELD(QString, oReaderPostAccount, OReaderPostAccount)
ZVN_PAYMENT_RARE_FIELD(QString, oReaderBankAccount, OReaderBankAccount)
ZVN_PAYMENT_RARE_FIELD(QString, oReaderLine, OReaderLine)
ZVN_PAYMENT_RARE_FIELD(QString, eBillTransactionID, EBillTransactionID)
ZVN_PAYMENT_RARE_FIELD(PaymentList, matchedBeneficiaries, MatchedBeneficiaries)
ZVN_PAYMENT_RARE_FIELD(QString, myBIC, MyBIC)
ZVN_PAYMENT_RARE_FIELD(QString, myComplement, MyComplement)
ZVN_PAYMENT_RARE_FIELD(QString, benBIC, BenBIC)
ZVN_PAYMENT_RARE_FIELD(std::optional<QVariantList>, isoReasons, IsoReasons)
#undef ZVN_PAYMENT_RARE_FIELD

const AttributeTable& Payment::classAttributeTable()
{
    using C = AttributeComparison;
    using P = Payment;
    static const AttributeTable table(
        &Entry::entryAttributeTable(),
        {
            attribute<&P::status, &P::setStatus>("status", Listed::Yes, C::Status),
            attribute<&P::oReaderPostAccount, &P::setOReaderPostAccount>("oReaderPostAccount"),
            attribute<&P::oReaderBankAccount, &P::setOReaderBankAccount>("oReaderBankAccount"),
            attribute<&P::oReaderLine, &P::setOReaderLine>("oReaderLine"),
            attribute<&P::dtaPaymentType, &P::setDtaPaymentType>("dtaPaymentType"),
            attribute<&P::ezagPaymentType, &P::setEzagPaymentType>("ezagPaymentType"),
            attribute<&P::orderDate, &P::setOrderDate>("orderDate", Listed::Yes, C::Date),
            attribute<&P::orderNumber, &P::setOrderNumber>("orderNumber", Listed::Yes, C::Status),
            attribute<&P::date, &P::setDate>("date", Listed::Yes, C::Date),
            attribute<&P::benAccount, &P::setBenAccount>("benAccount"),
            attribute<&P::benClearing, &P::setBenClearing>("benClearing"),
            attribute<&P::benName, &P::setBenName>("benName"),
            attribute<&P::benZip, &P::setBenZip>("benZip"),
            attribute<&P::benCity, &P::setBenCity>("benCity"),
            attribute<&P::benCountryISO, &P::setBenCountryISO>("benCountryISO"),
            attribute<&P::isSalary, &P::setIsSalary>("isSalary"),
            attribute<&P::myAccountName, &P::setMyAccountName>("myAccountName"),
            attribute<&P::myIBAN, &P::setMyIBAN>("myIBAN"),
            attribute<&P::myClearing, &P::setMyClearing>("myClearing"),
            attribute<&P::myBIC, &P::setMyBIC>("myBIC"),
            attribute<&P::myCurrency, &P::setMyCurrency>("myCurrency"),
            attribute<&P::myTaxesDebitAccount, &P::setMyTaxesDebitAccount>("myTaxesDebitAccount"),
            attribute<&P::myName, &P::setMyName>("myName"),
            attribute<&P::myComplement, &P::setMyComplement>("myComplement"),
            attribute<&P::myAdress, &P::setMyAdress>("myAdress"),
            attribute<&P::myZip, &P::setMyZip>("myZip"),
            attribute<&P::myCity, &P::setMyCity>("myCity"),
            attribute<&P::myType, &P::setMyType>("myType"),
            attribute<&P::msgId, &P::setMsgId>("msgId"),
            attribute<&P::pmtInfId, &P::setPmtInfId>("pmtInfId"),
            attribute<&P::endToEndId, &P::setEndToEndId>("endToEndId"),
            attribute<&P::instrId, &P::setInstrId>("instrId"),
            attribute<&P::myBankNameShortUserDefined, &P::setMyBankNameShortUserDefined>(
                "myBankNameShortUserDefined"),
            attribute<&P::isAccExported, &P::setIsAccExported>("isAccExported"),
            attribute<&P::isExportable, &P::setIsExportable>("isExportable"),
            // Readable and writable by name, not copied between kinds.
            attribute<&P::myAccount, &P::setMyAccount>("myAccount", Listed::No),
            attribute<&P::benStreet, &P::setBenStreet>("benStreet", Listed::No),
            attribute<&P::benStreetNumber, &P::setBenStreetNumber>("benStreetNumber", Listed::No),
            attribute<&P::eBillTransactionID, &P::setEBillTransactionID>("eBillTransactionID", Listed::No),
            attribute<&P::isUnseen, &P::setIsUnseen>("isUnseen", Listed::No),
            attribute<&P::isoStatus, &P::setIsoStatus>("isoStatus", Listed::No),
            attribute<&P::isoReasons, &P::setIsoReasons>("isoReasons", Listed::No),
            attribute<&P::benBIC, &P::setBenBIC>("benBIC", Listed::No),
            attribute<&P::wantsPain001ExpressHandling, &P::setWantsPain001ExpressHandling>(
                "wantsPain001ExpressHandling", Listed::No),
            attribute<&P::wantsPain001BatchBooking, &P::setWantsPain001BatchBooking>(
                "wantsPain001BatchBooking", Listed::No),
            attribute<&P::benAdress, &P::setBenAdress>("benAdress", Listed::No),
            attribute<&P::bankZip, &P::setBankZip>("bankZip", Listed::No),
            attribute<&P::bankCity, &P::setBankCity>("bankCity", Listed::No),
            attribute<&P::bankCountryISO, &P::setBankCountryISO>("bankCountryISO", Listed::No),
            writeOnlyAttribute<&P::setBankPostAccount>("bankPostAccount"),
            writeOnlyAttribute<&P::setBenCommunications>("benCommunications"),
            writeOnlyAttribute<&P::setFinalBenZip>("finalBenZip"),
            writeOnlyAttribute<&P::setFinalBenCity>("finalBenCity"),
            writeOnlyAttribute<&P::setIsHanded>("isHanded"),
            writeOnlyAttribute<&P::setIsTaxcodeOur>("isTaxcodeOur"),
            writeOnlyAttribute<&P::setIsUrgent>("isUrgent"),
            // Derived, read-only.
            attribute<&P::calculatedStatus>("calculatedStatus", Listed::No, C::Status),
            attribute<&P::empty>("empty", Listed::No),
            attribute<&P::dateString>("dateString", Listed::No),
            attribute<&P::dateStringForSort>("dateStringForSort", Listed::No),
            attribute<&P::paymentsMonth>("paymentsMonth", Listed::No),
            attribute<&P::paymentsQuarter>("paymentsQuarter", Listed::No),
            attribute<&P::paymentsYear>("paymentsYear", Listed::No),
            attribute<&P::ordersMonth>("ordersMonth", Listed::No),
            attribute<&P::ordersQuarter>("ordersQuarter", Listed::No),
            attribute<&P::ordersYear>("ordersYear", Listed::No),
            attribute<&P::amountAsDecimal>("amountAsDecimal", Listed::No, C::Amount),
            attribute<&P::amountAsDecimalString>("amountAsDecimalString", Listed::No),
            attribute<&P::printedAccountString>("printedAccountString", Listed::No),
            attribute<&P::printedAmountString>("printedAmountString", Listed::No),
            attribute<&P::printedDateString>("printedDateString", Listed::No),
            attribute<&P::stampText>("stampText", Listed::No),
            attribute<&P::printedBenZipCityString>("printedBenZipCityString", Listed::No),
            attribute<&P::printedBankZipCityString>("printedBankZipCityString", Listed::No),
            attribute<&P::summaryForMyAccount>("summaryForMyAccount", Listed::No),
            attribute<&P::privateReference>("privateReference", Listed::No),
            attribute<&P::isEBill>("isEBill", Listed::No),
            attribute<&P::isPostPayment>("isPostPayment", Listed::No),
            attribute<&P::isBankPayment>("isBankPayment", Listed::No),
            attribute<&P::isStatusExportable>("isStatusExportable", Listed::No),
            attribute<&P::barred>("barred", Listed::No),
            attribute<&P::isAccExportable>("isAccExportable", Listed::No),
            attribute<&P::arePaymentsExported>("arePaymentsExported", Listed::No),
            attribute<&P::groupNames>("groupNames", Listed::No),
            attribute<&P::recurrenceType>("recurrenceType", Listed::No),
        },
        QStringList());
    return table;
}

void Payment::init()
{
    Entry::init();
    setMyCurrency(QStringLiteral("CHF"));
    setBenCountryISO(QStringLiteral("CH"));
    setIsSalary(false);
    setIsAccExported(0);
    setOrderNumber(0);
    setStatus(0);
    setIsoStatus(0);
    setIsExportable(false);
    setWantsPain001ExpressHandling(false);
    setWantsPain001BatchBooking(false);
    pain001AdviceType_ = 0;
}

// --- Archive ------------------------------------------------------------------------------------------

void Payment::archiveValuesInto(KindArchive::Values& values) const
{
    Entry::archiveValuesInto(values);
    using AttributeValue::from;
    const RareFields& rare = rare_.read();
    KindArchive::put(values, "oReaderPostAccount", from(rare.oReaderPostAccount));
    KindArchive::put(values, "oReaderBankAccount", from(rare.oReaderBankAccount));
    KindArchive::put(values, "oReaderLine", from(rare.oReaderLine));
    KindArchive::put(values, "dtaPaymentType", from(dtaPaymentType_));
    KindArchive::put(values, "ezagPaymentType", from(ezagPaymentType_));
    KindArchive::put(values, "orderDate", from(orderDate_));
    KindArchive::put(values, "orderNumber", from(orderNumber_));
    KindArchive::put(values, "date", from(date_));
    KindArchive::put(values, "benAccount", from(benAccount_));
    KindArchive::put(values, "benClearing", from(benClearing_));
    KindArchive::put(values, "benName", from(benName_));
    KindArchive::put(values, "benStreet", from(benStreet()));
    KindArchive::put(values, "benStreetNumber", from(benStreetNumber()));
    KindArchive::put(values, "benZip", from(benZip_));
    KindArchive::put(values, "benCity", from(benCity_));
    KindArchive::put(values, "benCountryISO", from(benCountryISO_));
    KindArchive::put(values, "myAccountName", from(myAccountName_));
    KindArchive::put(values, "myClearing", from(myClearing_));
    KindArchive::put(values, "myBIC", from(rare.myBIC));
    KindArchive::put(values, "myAccount", from(myAccount_));
    KindArchive::put(values, "myCurrency", from(myCurrency_));
    KindArchive::put(values, "myTaxesDebitAccount", from(myTaxesDebitAccount_));
    KindArchive::put(values, "myName", from(myName_));
    KindArchive::put(values, "myComplement", from(rare.myComplement));
    KindArchive::put(values, "myAdress", from(myAdress_));
    KindArchive::put(values, "myZip", from(myZip_));
    KindArchive::put(values, "myCity", from(myCity_));
    KindArchive::put(values, "myType", from(myType_));
    KindArchive::put(values, "myBankNameShortUserDefined", from(myBankNameShortUserDefined_));
    KindArchive::put(values, "isAccExported", from(isAccExported_));
    KindArchive::put(values, "status", from(status_));
    KindArchive::insert(values, "isSalary", isSalary_);
    KindArchive::insert(values, "isExportable", isExportable_);
    KindArchive::put(values, "eBillTransactionID", from(rare.eBillTransactionID));
    KindArchive::insert(values, "isUnseen", isUnseen_);
    if (!rare.matchedBeneficiaries.isEmpty())
        KindArchive::insert(values, "matchedBeneficiaries", QVariant::fromValue(rare.matchedBeneficiaries));
    KindArchive::put(values, "myIBAN", from(myIBAN_));
    KindArchive::put(values, "msgId", from(msgId_));
    KindArchive::put(values, "pmtInfId", from(pmtInfId_));
    KindArchive::put(values, "endToEndId", from(endToEndId_));
    KindArchive::put(values, "instrId", from(instrId_));
    KindArchive::insert(values, "isoStatus", qlonglong(isoStatus_));
    KindArchive::put(values, "benBIC", from(rare.benBIC));
    KindArchive::put(values, "isoReasons", from(rare.isoReasons));
}

void Payment::initWithArchiveValues(const QVariantMap& values)
{
    Entry::initWithArchiveValues(values);
    setOReaderPostAccount(KindArchive::text(values, "oReaderPostAccount"));
    setOReaderBankAccount(KindArchive::text(values, "oReaderBankAccount"));
    setOReaderLine(KindArchive::text(values, "oReaderLine"));
    setDtaPaymentType(KindArchive::text(values, "dtaPaymentType"));
    setEzagPaymentType(KindArchive::text(values, "ezagPaymentType"));
    setOrderDate(KindArchive::read<QDateTime>(values, "orderDate"));
    setOrderNumber(KindArchive::read<std::optional<qint64>>(values, "orderNumber"));
    setDate(KindArchive::read<QDateTime>(values, "date"));
    setBenAccount(KindArchive::text(values, "benAccount"));
    setBenClearing(KindArchive::text(values, "benClearing"));
    setBenName(KindArchive::text(values, "benName"));
    setBenStreet(KindArchive::text(values, "benStreet"));
    setBenStreetNumber(KindArchive::text(values, "benStreetNumber"));
    setBenZip(KindArchive::text(values, "benZip"));
    setBenCity(KindArchive::text(values, "benCity"));
    setBenCountryISO(KindArchive::text(values, "benCountryISO"));
    setMyAccountName(KindArchive::text(values, "myAccountName"));
    setMyClearing(KindArchive::text(values, "myClearing"));
    setMyBIC(KindArchive::text(values, "myBIC"));
    setMyAccount(KindArchive::text(values, "myAccount"));
    setMyCurrency(KindArchive::text(values, "myCurrency"));
    setMyTaxesDebitAccount(KindArchive::text(values, "myTaxesDebitAccount"));
    setMyName(KindArchive::text(values, "myName"));
    setMyComplement(KindArchive::text(values, "myComplement"));
    setMyAdress(KindArchive::text(values, "myAdress"));
    setMyZip(KindArchive::text(values, "myZip"));
    setMyCity(KindArchive::text(values, "myCity"));
    setMyType(KindArchive::text(values, "myType"));
    QString shortBankName = KindArchive::text(values, "myBankNameShortUserDefined");
    if (shortBankName.isNull())
        shortBankName = KindArchive::text(values, "myBankNameShort"); // the key of older editions
    setMyBankNameShortUserDefined(shortBankName);
    setIsAccExported(KindArchive::read<std::optional<int>>(values, "isAccExported"));
    setStatus(KindArchive::read<std::optional<int>>(values, "status"));
    setIsSalary(KindArchive::read<bool>(values, "isSalary"));
    setIsExportable(KindArchive::read<bool>(values, "isExportable"));
    setEBillTransactionID(KindArchive::text(values, "eBillTransactionID"));
    setIsUnseen(KindArchive::read<bool>(values, "isUnseen"));
    setMatchedBeneficiaries(KindArchive::value(values, "matchedBeneficiaries").value<PaymentList>());
    setMyIBAN(KindArchive::text(values, "myIBAN"));
    setMsgId(KindArchive::text(values, "msgId"));
    setPmtInfId(KindArchive::text(values, "pmtInfId"));
    setEndToEndId(KindArchive::text(values, "endToEndId"));
    setInstrId(KindArchive::text(values, "instrId"));
    setIsoStatus(KindArchive::read<int>(values, "isoStatus"));
    setBenBIC(KindArchive::text(values, "benBIC"));
    setIsoReasons(KindArchive::read<std::optional<QVariantList>>(values, "isoReasons"));
    // The export options live only while an export is prepared.
    wantsPain001ExpressHandling_ = false;
    wantsPain001BatchBooking_ = false;
    pain001AdviceType_ = 0;
}

// --- Normalising accessors ----------------------------------------------------------------------------

QString Payment::benAccount() const
{
    if (!benAccount_.isNull() && isValidIBAN(benAccount_))
        return benAccount_.toUpper().remove(QLatin1Char(' '));
    return benAccount_;
}

void Payment::setBenClearing(const QString& value)
{
    if (value.isNull()) {
        benClearing_ = QString();
        return;
    }
    // The leading whole number, as the platform's integer reading of a text takes it.
    const QString text = value.trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('+') || text[end] == QLatin1Char('-')))
        ++end;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    bool ok = false;
    const int number = text.left(end).toInt(&ok);
    benClearing_ = QString::number(ok ? number : 0);
}

void Payment::setBenAdress(const QString& value)
{
    Q_UNUSED(value);
    logEmptyImplementation("setBenAdress:", qPrintable(className()));
}

// --- Derived values -----------------------------------------------------------------------------------

QString Payment::dateString() const
{
    const QDateTime day = date();
    return day.isValid() ? zvnDescriptionWithFormat(day, QStringLiteral("dd'.'MM'.'yyyy")) : QString();
}

QString Payment::dateStringForSort() const
{
    const QDateTime day = date();
    return day.isValid() ? DateFormat::formatYyyyMMdd(day.toMSecsSinceEpoch()) : QString();
}

QString Payment::dateStringForSortWithOffsets(LocalTimeOffsets& offsets) const
{
    const QDateTime day = date();
    return day.isValid() ? DateFormat::formatYyyyMMdd(offsets.msecsSinceEpoch(day)) : QString();
}

void Payment::setDateAndAccDate(const QDateTime& value)
{
    setDate(value);
    if (accDate().isNull())
        setAccDate(dateString());
}

void Payment::setDateAndAccDateForced(const QDateTime& value)
{
    setDate(value);
    setAccDate(dateString());
}

namespace {

// The local day of a date, today's for none. A date already in local time is its own day: converting it
// again is a round trip through the C library, which looks at the zone file twice each time, and the year,
// month and quarter of every payment are read whenever a binder is indexed.
QDate paymentLocalDay(const QDateTime& date)
{
    const QDateTime moment = date.isValid() ? date : QDateTime::currentDateTime();
    return moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toLocalTime().date();
}

// A binder files each payment under its year, month and quarter whenever it is read: the months and
// quarters are constant texts (no allocation, nothing counted), a year of four digits is written directly.
QString paymentYearText(const QDateTime& date)
{
    const int year = paymentLocalDay(date).year();
    if (year < 1000 || year > 9999)
        return QString::number(year);
    QString text(4, Qt::Uninitialized);
    QChar* out = text.data();
    out[0] = QLatin1Char(char('0' + year / 1000));
    out[1] = QLatin1Char(char('0' + year / 100 % 10));
    out[2] = QLatin1Char(char('0' + year / 10 % 10));
    out[3] = QLatin1Char(char('0' + year % 10));
    return text;
}

QString paymentMonthText(const QDateTime& date)
{
    static const QString months[12] = {QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"),
                                       QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("6"),
                                       QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9"),
                                       QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")};
    const int month = paymentLocalDay(date).month();
    return month >= 1 && month <= 12 ? months[month - 1] : QString::number(month);
}

QString paymentQuarterText(const QDateTime& date)
{
    static const QString quarters[4] = {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"),
                                        QStringLiteral("Q4")};
    const int quarter = (paymentLocalDay(date).month() - 1) / 3;
    return quarter >= 0 && quarter < 4 ? quarters[quarter] : QStringLiteral("Q%1").arg(quarter + 1);
}

} // namespace

QString Payment::paymentsMonth() const
{
    return paymentMonthText(date());
}
QString Payment::paymentsQuarter() const
{
    return paymentQuarterText(date());
}
QString Payment::paymentsYear() const
{
    return paymentYearText(date());
}
QString Payment::ordersMonth() const
{
    return paymentMonthText(orderDate_);
}
QString Payment::ordersQuarter() const
{
    return paymentQuarterText(orderDate_);
}
QString Payment::ordersYear() const
{
    return paymentYearText(orderDate_);
}

Decimal Payment::amountAsDecimalNumber() const
{
    return amount().value_or(Decimal());
}

Decimal Payment::amountAsDecimal() const
{
    const Decimal cents = amountAsDecimalNumber() * Decimal(100);
    return cents.rounded(0, Decimal::RoundingMode::Bankers).value_or(Decimal::notANumber());
}

QString Payment::amountAsDecimalString() const
{
    // Every payment is filed under this text whenever a binder is read. An amount of whole cents (at most
    // two decimals, a mantissa far from the limits) is its mantissa scaled to cents, negated: no rounding
    // and no decimal arithmetic. Zero, not-a-number, finer fractions and huge values take the general way.
    const std::optional<Decimal> stored = amount();
    if (stored && !stored->isNaN() && stored->mantissa() != 0 &&
        stored->mantissa() < Decimal::Mantissa(100000000000000ull) && stored->exponent() >= -2 &&
        stored->exponent() <= 2) {
        quint64 cents = quint64(stored->mantissa());
        for (int e = stored->exponent(); e > -2; --e)
            cents *= 10;
        const QString digits = QString::number(cents);
        return stored->isNegative() ? digits : u'-' + digits;
    }
    return (amountAsDecimal() * Decimal(-1)).toString(0, Decimal::RoundingMode::Bankers);
}

QString Payment::amountStringWithComma(const QString& separator) const
{
    const QString sep = separator.isNull() ? QStringLiteral("") : separator;
    QString cents = amountAsDecimal().toString(0, Decimal::RoundingMode::Bankers);
    const bool negative = cents.startsWith(QLatin1Char('-'));
    if (negative)
        cents.remove(0, 1);
    if (cents == QLatin1String("0"))
        cents.clear(); // no amount: written as 0<separator>00
    QString text;
    switch (cents.size()) {
    case 0:
        text = QStringLiteral("0") + sep + QStringLiteral("00");
        break;
    case 1:
        text = QStringLiteral("0") + sep + QStringLiteral("0") + cents;
        break;
    case 2:
        text = QStringLiteral("0") + sep + cents;
        break;
    default:
        text = cents.left(cents.size() - 2) + sep + cents.right(2);
        break;
    }
    return negative ? QStringLiteral("-") + text : text;
}

QString Payment::printedAccountString() const
{
    const QString account = benAccount();
    if (account.isNull())
        return QStringLiteral("");
    return isValidIBAN(account) ? ibanFormattedString(account) : account;
}

QString Payment::printedAmountString() const
{
    return patternFormattedAmountString(amountAsDecimalNumber());
}

QString Payment::printedDateString() const
{
    if (barred())
        return localizedMiscString(QStringLiteral("refused"));
    const QDateTime day = date();
    return day.isValid() ? zvnDescriptionWithFormat(day, QStringLiteral("dd'.'MM'.'yy")) : QStringLiteral("");
}

QString Payment::stampText() const
{
    if (!arePaymentsExported() || barred())
        return QStringLiteral(" ");
    const auto part = [](const QString& text) { return text.isNull() ? QStringLiteral("") : text; };
    const QString currencyText = currency().isNull() ? QStringLiteral("CHF") : currency();
    // The localized format takes four texts in this order: date, bank, account, currency and amount.
    QString stamp = localizedMiscString(QStringLiteral("stampTextBase"));
    const QStringList arguments = {part(dateString()), part(myBankNameShortUserDefined()), part(myAccount()),
                                   currencyText + QLatin1Char(' ') +
                                       formattedAmountString(amountAsDecimalNumber())};
    for (const QString& argument : arguments) {
        const qsizetype at = stamp.indexOf(QLatin1String("%@"));
        if (at < 0)
            break;
        stamp.replace(at, 2, argument);
    }
    return stamp;
}

namespace {
// "<zip> <city>", a missing part left empty; null when both are missing. Callers ask for the zip before the
// city: a kind may complete both from one stored line when it is asked for its zip.
QString zipCityLine(const QString& zip, const QString& city)
{
    if (zip.isNull() && city.isNull())
        return QString();
    return (zip.isNull() ? QStringLiteral("") : zip) + QLatin1Char(' ') +
           (city.isNull() ? QStringLiteral("") : city);
}
} // namespace

QString Payment::printedBenZipCityString() const
{
    const QString zip = benZip();
    return zipCityLine(zip, benCity());
}

QString Payment::printedBankZipCityString() const
{
    const QString zip = bankZip();
    return zipCityLine(zip, bankCity());
}

QString Payment::summaryForMyAccount() const
{
    const auto part = [](const QString& text) { return text.isNull() ? QStringLiteral("") : text; };
    return part(myName_) + QLatin1Char('\n') + part(myBankNameShortUserDefined_) + QLatin1Char('\n') +
           part(myAccount_);
}

QString Payment::privateReference() const
{
    QString value;
    switch (AppPreferencesProvider::current().ivarTagForAccountingTextInBP()) {
    case 1:
        value = benName();
        break;
    case 2:
        value = memo();
        break;
    case 3:
        value = accText();
        break;
    default:
        value = beneficiary();
        break;
    }
    return value.isNull() ? QStringLiteral("") : value;
}

QString Payment::myBICFromClearing() const
{
    return benBICFromClearing(myClearing_);
}

QString Payment::benBICFromClearing(const QString& clearing)
{
    if (clearing.isNull())
        return QString();
    return ZVNClearingsManager::sharedClearingsManager().bicForClearing(clearing);
}

QStringList Payment::groupNames() const
{
    return ModelServices::current().groupNamesForBeneficiary(beneficiary());
}

int Payment::recurrenceType() const
{
    if (beneficiary().isNull())
        return 0;
    return ModelServices::current().recurrenceTypeForPayment(*this);
}

// --- Valid execution dates ---------------------------------------------------------------------------

QDateTime Payment::firstNextValidPaymentsDate(const QDateTime& date)
{
    return BankDays::sharedBankDays().firstNextValidPaymentsDate(date);
}

QDateTime Payment::firstPreviousValidPaymentsDate(const QDateTime& date)
{
    return BankDays::sharedBankDays().firstPreviousValidPaymentsDate(date, QDateTime::currentDateTime());
}

QDateTime Payment::firstValidPaymentsDate(const QDateTime& date)
{
    return BankDays::sharedBankDays().firstValidPaymentsDate(date, QDateTime::currentDateTime());
}

// --- Debit account ------------------------------------------------------------------------------------

QStringList Payment::requiredMyAccountAttributesForBank()
{
    return {QStringLiteral("myAccountName"), QStringLiteral("myClearing"), QStringLiteral("myAccount"),
            QStringLiteral("myName"),        QStringLiteral("myAdress"),   QStringLiteral("myZip"),
            QStringLiteral("myCity")};
}

QStringList Payment::requiredMyAccountAttributesForPost()
{
    return {QStringLiteral("myAccountName"), QStringLiteral("myAccount"), QStringLiteral("myName"),
            QStringLiteral("myAdress"),      QStringLiteral("myZip"),     QStringLiteral("myCity")};
}

QStringList Payment::requiredMyAccountAttributesForBank(bool bank)
{
    return bank ? requiredMyAccountAttributesForBank() : requiredMyAccountAttributesForPost();
}

bool Payment::areMyAccountFieldsCompleted() const
{
    for (const QString& name : requiredMyAccountAttributesForBank(isBankPayment())) {
        if (isAbsent(valueForKey(name)))
            return false;
    }
    return true;
}

void Payment::debitPaymentWithMyAccount(const MyAccount* account)
{
    if (!account) {
        doNotDebitPayment();
        return;
    }
    for (const DebitAttribute& attribute : kDebitAttributes)
        setValueForKey(QString::fromLatin1(attribute.name), (account->*attribute.value)());
    updateStatus();
}

void Payment::debitPaymentWithMyAccountNamed(const QString& name)
{
    const std::shared_ptr<MyAccount> account = MyAccount::myAccountWithNameInCurrentBinder(name);
    if (!account) {
        doNotDebitPayment();
        return;
    }
    for (const DebitAttribute& attribute : kDebitAttributes)
        setValueForKey(QString::fromLatin1(attribute.name), ((*account).*attribute.value)());
    setMyIBAN(account->myIBAN());
    updateStatus();
}

void Payment::doNotDebitPayment()
{
    for (const QString& name : debitAttributes()) {
        if (name != QLatin1String("myCurrency"))
            setValueForKey(name, QVariant());
    }
    updateStatus();
}

// --- Resets -------------------------------------------------------------------------------------------

void Payment::resetCore()
{
    doNotDebitPayment();
    resetCoreButMyAccount();
}

void Payment::resetCoreButMyAccount()
{
    setOrderNumber(0);
    setOrderDate(QDateTime());
    flagAsAccExported(false);
    setIsExportable(false);
}

void Payment::resetISO()
{
    setEBillTransactionID(QString());
    setMsgId(QString());
    setPmtInfId(QString());
    setEndToEndId(QString());
    setInstrId(QString());
    setIsoStatus(0);
    setIsoReasons(std::nullopt);
}

void Payment::resetPastedPayment()
{
    resetCore();
    resetISO();
    checkPastedPaymentsIntegrity();
    setDate(QDateTime());
    setAccDate(QString());
    updateStatus();
}

void Payment::resetPastedPaymentButDates()
{
    resetCore();
    resetISO();
    checkPastedPaymentsIntegrity();
    updateStatus();
}

void Payment::resetPastedPaymentButDatesAndMyAccount()
{
    resetCoreButMyAccount();
    resetISO();
    checkPastedPaymentsIntegrity();
    updateStatus();
}

// --- Copying values between kinds ---------------------------------------------------------------------

std::shared_ptr<Payment>
Payment::paymentWithAllValuesOfPaymentMappedToPayment(const Payment& source, std::shared_ptr<Payment> target)
{
    if (!target)
        return target;
    const QStringList& targetNames = target->attributeTable().attributesNames();
    const QStringList& sourceNames = source.attributeTable().attributesNames();
    const QSet<QString> common = QSet<QString>(sourceNames.begin(), sourceNames.end());
    const QString context = QStringLiteral("+[Payment paymentWithAllValuesOfPaymentMapped:toPayment:]");
    // The target's order, so that a copy is repeatable.
    for (const QString& name : targetNames) {
        if (!common.contains(name))
            continue;
        if (!source.respondsToAttribute(name)) {
            errorLogReport(
                QStringLiteral("%1 doesn't respond to selector %2, although attribute %3 is defined")
                    .arg(source.className(), name, name),
                context);
            continue;
        }
        if (!target->respondsToSetter(name)) {
            errorLogReport(
                QStringLiteral("%1 doesn't respond to selector %2, although attribute %3 is defined")
                    .arg(target->className(), setterFromGetterString(name), name),
                context);
            continue;
        }
        target->setValueForKey(name, source.valueForKey(name));
    }
    return target;
}
