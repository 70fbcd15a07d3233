/*
 * Holds the base behaviour of a record: creation with a serial and a creation time, reading from
 * and writing to an archive map, access to attributes by name, change notices, comparison and
 * printing defaults. A new record goes through init(), which stamps it from one clock reading and
 * the process-wide serial generator; a record from an archive gets both from
 * initWithArchiveValues() instead. Archive values are applied through the setters, so an amount
 * read back is rounded like a typed one. Access by name goes through the attribute table, whose
 * getters and setters also serve description(). Two thread-local marks, one for archive reading
 * and one for quiet reading, change what init() and indexWithOldValue() do on that thread alone.
 */
#include "model/Entry.h"

#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNDebugLogManager.h"
#include "model/AttributeOrder.h"
#include "model/KindArchive.h"
#include "model/SerialGenerator.h"
#include "model/ValueDefaults.h"
#include "platform/NotificationCenter.h"

#include <QHash>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

// Observers find the change notice by this exact text; indexWithOldValue() posts under it.
const QString kIndexNotification = QStringLiteral("ZVNPaymentShouldBeIndexedNotification");

using ValueDefaults::isAbsent;

// An amount stored as a real, read as the shortest decimal text that reads back as the same real
// (Decimal::fromDouble) without writing and parsing that text, for a real of whole cents below 10^11: there
// the reals lie closer than a cent, so the cents whose nearest real it is are that shortest decimal, and
// its digits are written as the library writes them (in plain or exponent notation, whichever is shorter,
// plain when both are as long). Any other real, and zero (which keeps its sign), goes the general way.
std::optional<Decimal> entryDecimalOfWholeCents(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, leaves here too,
    // as infinity does. The bound also keeps the cents within qint64. Zero must not go on: the
    // loop that strips trailing zeros would never end for it.
    if (!(std::fabs(value) < 1e11) || value == 0)
        return std::nullopt;
    // The product can miss the whole number slightly, as 0.29 * 100 gives 28.999999999999996, so
    // it is rounded to 29.
    const double cents = std::nearbyint(value * 100.0);
    // Dividing back proves that the real stands for whole cents: 29 / 100.0 is the same real as
    // 0.29, while 1.005 rounds to 100 cents, reads back as 1.0 and is left to the general way.
    if (double(qint64(cents)) / 100.0 != value)
        return std::nullopt;
    // The sign is taken off here and handed to fromParts separately. Stripping zeros then gives
    // the shortest digits: 12.50 starts as 1250 with exponent -2 and ends as 125 with exponent -1.
    quint64 digits = quint64(std::llabs(qint64(cents)));
    int exponent = -2;
    while (digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    int count = 1;
    for (quint64 rest = digits / 10; rest; rest /= 10)
        ++count;
    const int fraction = -exponent;
    // Length of the plain text without sign: digits plus zeros for a whole number, digits plus a
    // point when some stand before it, else "0." and the decimals. So 125 with exponent 1 takes 4
    // characters (1250), and 5 with exponent -2 takes 4 (0.05).
    const int plainLength = exponent >= 0 ? count + exponent : (count > fraction ? count + 1 : fraction + 2);
    const int scientific = exponent + count - 1;
    // Length in exponent notation: the digits, a point if there is more than one, the "e" with its
    // sign, and at least two exponent digits. 1e+05 takes 5 characters.
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (std::abs(scientific) >= 100 ? 3 : 2);
    // Whole numbers get their zeros back only when plain text is no longer than the other form:
    // 1250 (4 against 8) becomes digits 1250 with exponent 0, while 100000 (6 against 5) stays
    // digit 1 with exponent 5.
    if (plainLength <= scientificLength && exponent >= 0) {
        for (int i = 0; i < exponent; ++i)
            digits *= 10;
        exponent = 0;
    }
    return Decimal::fromParts(digits, exponent, value < 0);
}

// Brings a stored value to a decimal: reals of whole cents by the short way, truth values as 1 or
// 0, and whatever is left, including the reals the short way declined, by AttributeValue::to.
std::optional<Decimal> asDecimal(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Double) {
        if (const std::optional<Decimal> cents = entryDecimalOfWholeCents(value.toDouble()))
            return cents;
    }
    if (value.metaType().id() == QMetaType::Bool)
        return Decimal(value.toBool() ? 1 : 0);
    std::optional<Decimal> number;
    AttributeValue::to(value, number);
    return number;
}

// The clock as local time, converted once per millisecond: records made together (a paste, an import, a
// recurring order's payments) come in the thousands per millisecond, each converting the same moment.
QDateTime entryLocalNow()
{
    // Each thread keeps its own last reading, so no lock is needed. The starting value is one the
    // clock does not return, which forces a conversion on the first call.
    thread_local qint64 lastMSecs = std::numeric_limits<qint64>::min();
    thread_local QDateTime lastNow;
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    if (msecs != lastMSecs) {
        lastNow = QDateTime::fromMSecsSinceEpoch(msecs);
        lastMSecs = msecs;
    }
    return lastNow;
}

// The serials of the whole process come from one generator, also for records made or renumbered on other
// threads than the main one (a binder of an earlier layout read to check or import it).
std::mutex& entrySerialsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Binders being read on this thread (Entry::QuietReading).
thread_local int entryQuietReadings = 0;

} // namespace

// Counts rather than sets a flag, so readings may nest and notices resume only when the outermost
// one ends. The object must be destroyed on the thread that made it, because the count is per
// thread.
Entry::QuietReading::QuietReading()
{
    ++entryQuietReadings;
}

Entry::QuietReading::~QuietReading()
{
    --entryQuietReadings;
}

// Set while init() runs for a record being read from an archive (see Entry::init and initWithCoder).
thread_local bool entryInitForArchive = false;

// --- Creation, identity, copying -----------------------------------------------------------------------

std::shared_ptr<Entry> Entry::newBlankInstance() const
{
    return std::shared_ptr<Entry>(new Entry());
}

void Entry::init()
{
    // A record read from an archive takes its serial and creation date from there: it neither reads the
    // clock (converting it to local time checks the zone file) nor uses up a serial nobody will hold.
    if (entryInitForArchive) {
        setCurrency(defaultCurrency());
        return;
    }
    // One reading of the clock for both: converting to local time is the costly part of a new record.
    const QDateTime now = entryLocalNow();
    {
        // The lock covers only the generator call and is released before setCurrency(). The mutex
        // is not recursive: code holding it must not call uniqueID() or updateSerial(), which
        // would take it again.
        const std::lock_guard lock(entrySerialsMutex());
        serial_ = sharedSerialGenerator().next(now);
    }
    setCurrency(defaultCurrency());
    creationDate_ = now;
}

// Hands out the generator without locking; init() and uniqueID() hold entrySerialsMutex() around
// their calls to next().
SerialGenerator& Entry::sharedSerialGenerator()
{
    static SerialGenerator generator;
    return generator;
}

qint64 Entry::uniqueID()
{
    const std::lock_guard lock(entrySerialsMutex());
    return sharedSerialGenerator().next();
}

void Entry::updateSerial()
{
    serial_ = uniqueID();
}

bool Entry::createdRecently() const
{
    return createdRecently(QDateTime::currentDateTime());
}

// True for less than two hours in either direction, so a creation date slightly in the future
// counts as well: 7199 seconds apart is recent, 7200 is not. A record without a valid creation
// date is never recent. Passing the time lets a caller test many records against one clock
// reading.
bool Entry::createdRecently(const QDateTime& now) const
{
    return creationDate_.isValid() && qAbs(creationDate_.secsTo(now)) < 7200;
}

// --- Archive ------------------------------------------------------------------------------------------

QVariantMap Entry::archiveValues() const
{
    KindArchive::Values values;
    archiveValuesInto(values);
    return values.toMap();
}

// The keys must stay the same as those initWithArchiveValues() reads, or the values are lost on
// the way back. accAnything is taken from its getter, the others straight from their fields.
void Entry::archiveValuesInto(KindArchive::Values& values) const
{
    using KindArchive::put;
    put(values, "serial", QVariant(qlonglong(serial_)));
    put(values, "creationDate", AttributeValue::from(creationDate_));
    put(values, "beneficiary", AttributeValue::from(beneficiary_));
    put(values, "memo", AttributeValue::from(memo_));
    put(values, "amount", AttributeValue::from(amount_));
    put(values, "currency", AttributeValue::from(currency_));
    put(values, "accMyAccountNumber", AttributeValue::from(accMyAccountNumber_));
    put(values, "accAccountNumber", AttributeValue::from(accAccountNumber_));
    put(values, "accDate", AttributeValue::from(accDate_));
    put(values, "accText", AttributeValue::from(accText_));
    put(values, "accAnything", AttributeValue::from(accAnything()));
}

// Replaces the state init() left, so it has to run after it. A missing serial becomes 0, not a
// fresh one.
void Entry::initWithArchiveValues(const QVariantMap& values)
{
    setSerial(KindArchive::read<std::optional<qint64>>(values, "serial").value_or(0));
    setCreationDate(KindArchive::read<QDateTime>(values, "creationDate"));
    setBeneficiary(KindArchive::text(values, "beneficiary"));
    setMemo(KindArchive::text(values, "memo"));
    // An amount held as text needs the tolerant reading of amountFromLegacyText(); other types go
    // to asDecimal(). Both end in setAmount(), which rounds to cents.
    const QVariant amount = KindArchive::value(values, "amount");
    if (amount.metaType().id() == QMetaType::QString)
        setAmount(amountFromLegacyText(amount.toString()));
    else
        setAmount(asDecimal(amount));
    setCurrency(KindArchive::text(values, "currency"));
    setAccMyAccountNumber(KindArchive::text(values, "accMyAccountNumber"));
    setAccAccountNumber(KindArchive::text(values, "accAccountNumber"));
    setAccDate(KindArchive::text(values, "accDate"));
    setAccText(KindArchive::text(values, "accText"));
    setAccAnything(KindArchive::text(values, "accAnything"));
}

const QStringList& Entry::secureCodingClasses()
{
    static const QStringList classes = {QStringLiteral("NSNull"), QStringLiteral("NSNumber"),
                                        QStringLiteral("NSDate"), QStringLiteral("NSString")};
    return classes;
}

// Tries the trimmed text as an exact decimal first, so that no digits pass through a real without
// need. Only text that fails this goes through doubleRepresentationFromString(), and if that
// cannot be read either, the result is a default Decimal, not an absent amount.
Decimal Entry::amountFromLegacyText(const QString& text)
{
    if (const auto exact = Decimal::fromString(text.trimmed()))
        return *exact;
    return Decimal::fromString(doubleRepresentationFromString(text)).value_or(Decimal());
}

// Keeps the rule that a stored amount is either absent or a number of at most two decimals; NaN
// counts as absent. Halves go to the even cent: 2.345 becomes 2.34 and 2.355 becomes 2.36.
void Entry::setAmount(const std::optional<Decimal>& value)
{
    if (!value || value->isNaN()) {
        amount_.reset();
        return;
    }
    amount_ = value->rounded(2, Decimal::RoundingMode::Bankers);
}

// --- Attributes by name --------------------------------------------------------------------------------

const AttributeTable& Entry::entryAttributeTable()
{
    using C = AttributeComparison;
    // Setters are called by name just as directly, so setting "amount" through the table still
    // rounds. "vat" is given a getter only.
    static const AttributeTable table(
        nullptr,
        {
            attribute<&Entry::serial, &Entry::setSerial>("serial"),
            attribute<&Entry::beneficiary, &Entry::setBeneficiary>("beneficiary"),
            attribute<&Entry::memo, &Entry::setMemo>("memo"),
            attribute<&Entry::amount, &Entry::setAmount>("amount", Listed::Yes, C::Amount),
            attribute<&Entry::currency, &Entry::setCurrency>("currency"),
            attribute<&Entry::accMyAccountNumber, &Entry::setAccMyAccountNumber>("accMyAccountNumber"),
            attribute<&Entry::accAccountNumber, &Entry::setAccAccountNumber>("accAccountNumber"),
            attribute<&Entry::accDate, &Entry::setAccDate>("accDate", Listed::Yes, C::AccDate),
            attribute<&Entry::accText, &Entry::setAccText>("accText"),
            attribute<&Entry::accAnything, &Entry::setAccAnything>("accAnything"),
            attribute<&Entry::creationDate, &Entry::setCreationDate>("creationDate", Listed::No),
            attribute<&Entry::bankName, &Entry::setBankName>("bankName", Listed::No),
            attribute<&Entry::vat>("vat", Listed::No),
        },
        QStringList());
    return table;
}

bool Entry::respondsToAttribute(const QString& name) const
{
    const AttributeSpec* spec = attributeTable().find(name);
    return spec && spec->get;
}

bool Entry::respondsToSetter(const QString& name) const
{
    const AttributeSpec* spec = attributeTable().find(name);
    return spec && spec->set;
}

// An unknown name and a name without a getter both yield an invalid QVariant;
// respondsToAttribute() tells these from an attribute that merely has no value.
QVariant Entry::valueForKey(const QString& name) const
{
    const AttributeSpec* spec = attributeTable().find(name);
    return spec && spec->get ? spec->get(*this) : QVariant();
}

// False means that the name is unknown or has no setter. True says only that the setter ran: it
// may have altered the value, as setAmount() does when it rounds.
bool Entry::setValueForKey(const QString& name, const QVariant& value)
{
    const AttributeSpec* spec = attributeTable().find(name);
    if (!spec || !spec->set)
        return false;
    spec->set(*this, value);
    return true;
}

// Builds a selector-style name with a closing colon: "accDate" gives "setAccDate:". An empty name
// gives a null string.
QString Entry::setterFromGetterString(const QString& name)
{
    if (name.isEmpty())
        return QString();
    return QStringLiteral("set") + firstLetterCapitalizedStringWithString(name) + QLatin1Char(':');
}

QString Entry::firstLetterCapitalizedStringWithString(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

void Entry::indexWithOldValue(const QVariant& oldValue, const QVariant& newValue,
                              const QString& attribute) const
{
    // Different forms of "no value" are brought to one null, so that going from one to another is
    // not taken for a change, and observers meet a single form of absence.
    const QVariant absent = QVariant::fromValue(nullptr);
    const QVariant before = isAbsent(oldValue) ? absent : oldValue;
    const QVariant after = isAbsent(newValue) ? absent : newValue;
    if (before == after)
        return;
    // During a quiet reading on this thread the change is dropped, not queued: no notice follows
    // when the reading ends.
    if (entryQuietReadings > 0)
        return;
    NotificationCenter::defaultCenter().post(kIndexNotification, this,
                                             {{QStringLiteral("oldValue"), before},
                                              {QStringLiteral("newValue"), after},
                                              {QStringLiteral("attribute"), attribute}});
}

// Each attribute starts with a line break, so a text that is not empty begins with one. Lists show
// only their size, and dates, lists and decimals are picked out before the general toString().
QString Entry::description() const
{
    QString text = QStringLiteral("");
    for (const QString& name : attributesNames()) {
        const QVariant value = valueForKey(name);
        QString shown;
        if (isAbsent(value))
            shown = QStringLiteral("nil");
        else if (value.metaType().id() == QMetaType::QDateTime)
            shown = dottedDateString(value.toDateTime());
        else if (value.metaType().id() == QMetaType::QVariantList ||
                 value.metaType().id() == QMetaType::QStringList)
            shown = QStringLiteral("%1 elements").arg(value.toList().size());
        else if (value.metaType() == QMetaType::fromType<Decimal>())
            shown = value.value<Decimal>().toString();
        else
            shown = value.toString();
        text += QLatin1Char('\n') + name + QStringLiteral(": ") + shown;
    }
    return text;
}

// --- Sorting -------------------------------------------------------------------------------------------

int Entry::compareForSerial(const Entry& other) const
{
    // Compared rather than subtracted, because the difference of two 64-bit serials need not fit
    // the int returned.
    return serial_ < other.serial_ ? -1 : (serial_ > other.serial_ ? 1 : 0);
}

int Entry::compareForAttribute(const Entry& other, const QString& attribute) const
{
    // One definition of the order: the keys a whole sort compares (AttributeOrder).
    return AttributeOrder::compare(*this, other, attribute);
}

// Names are matched exactly, including case. An attribute not in the table gives a null
// comparator, which the caller must check before calling it.
Entry::Comparator Entry::comparatorForAttribute(const QString& attribute)
{
    static const QHash<QString, Comparator> comparators = {
        {QStringLiteral("serial"), &Entry::compareForSerial},
        {QStringLiteral("status"), &Entry::compareForStatus},
        {QStringLiteral("date"), &Entry::compareForDate},
        {QStringLiteral("bankName"), &Entry::compareForBankName},
        {QStringLiteral("benCommunications"), &Entry::compareForBenCommunications},
        {QStringLiteral("benReference"), &Entry::compareForBenReference},
        {QStringLiteral("myName"), &Entry::compareForMyName},
        {QStringLiteral("myAccount"), &Entry::compareForMyAccount},
        {QStringLiteral("myAccountName"), &Entry::compareForMyAccountName},
        {QStringLiteral("benName"), &Entry::compareForBenName},
        {QStringLiteral("benAccount"), &Entry::compareForBenAccount},
        {QStringLiteral("currency"), &Entry::compareForCurrency},
        {QStringLiteral("amount"), &Entry::compareForAmount},
        {QStringLiteral("memo"), &Entry::compareForMemo},
        {QStringLiteral("beneficiary"), &Entry::compareForBeneficiary},
        {QStringLiteral("accMyAccountNumber"), &Entry::compareForAccMyAccountNumber},
        {QStringLiteral("accAccountNumber"), &Entry::compareForAccAccountNumber},
        {QStringLiteral("accDate"), &Entry::compareForAccDate},
        {QStringLiteral("accText"), &Entry::compareForAccText},
        {QStringLiteral("accAnything"), &Entry::compareForAccAnything},
        {QStringLiteral("unstructuredInfos"), &Entry::compareForUnstructuredInfos},
        {QStringLiteral("swico10"), &Entry::compareForSwico10},
        {QStringLiteral("swico11"), &Entry::compareForSwico11},
        {QStringLiteral("swico20"), &Entry::compareForSwico20},
        {QStringLiteral("swico30"), &Entry::compareForSwico30},
        {QStringLiteral("swico31"), &Entry::compareForSwico31},
        {QStringLiteral("swico31a"), &Entry::compareForSwico31a},
        {QStringLiteral("swico31b"), &Entry::compareForSwico31b},
        {QStringLiteral("swico32"), &Entry::compareForSwico32},
        {QStringLiteral("swico33"), &Entry::compareForSwico33},
        {QStringLiteral("swico40"), &Entry::compareForSwico40},
    };
    return comparators.value(attribute, nullptr);
}

// --- Overridable defaults ------------------------------------------------------------------------------

QString Entry::bankName() const
{
    return localizedMiscString(QStringLiteral("post"));
}

// Base answer for a kind that prints nothing of its own: the call is logged with the class name
// and yields no lines. The two operations after it behave alike.
QList<QStringList> Entry::oneLineForPrinting() const
{
    logEmptyImplementation("oneLineForPrinting", qPrintable(className()));
    return {};
}

QList<QStringList> Entry::severalLinesForPrinting() const
{
    logEmptyImplementation("severalLinesForPrinting", qPrintable(className()));
    return {};
}

QList<QStringList> Entry::severalLinesForPrintingForVAT() const
{
    logEmptyImplementation("severalLinesForPrintingForVAT", qPrintable(className()));
    return {};
}

// A printed line has five columns; memoLineForPrinting() relies on there being at least two.
QStringList Entry::emptyLineForPrinting()
{
    return QStringList(5, QStringLiteral(""));
}

// Puts the memo in the second column and leaves the other four empty. Without a memo there is no
// line at all, rather than a blank one.
std::optional<QStringList> Entry::memoLineForPrinting() const
{
    if (memo_.isEmpty())
        return std::nullopt;
    QStringList line = emptyLineForPrinting();
    line[1] = memo_;
    return line;
}
