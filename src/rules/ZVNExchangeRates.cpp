/*
 * Keeps one table of euro rates, refreshes it from the feed and converts amounts with it. A check
 * passes from updateRates() through isUpdateDue() and the reachability test to updateBaseRates();
 * the answer comes back in downloadEnded(), is parsed by ratesFromFeed() and is stored by
 * setUpdatedRates(), which tells the delegate. Archives take another way in:
 * restoreRatesDictionary() fills the table itself and then starts the check. The table belongs to
 * the object, but the flag for a failed download is shared by all objects of the process.
 * Conversions read the current table and start no download.
 */
#include "rules/ZVNExchangeRates.h"

#include "foundation/ServiceHosts.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/HttpSession.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/XmlDocument.h"
#include "rules/ZVNExchangeRatesDelegate.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInformation>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>

namespace {

// A download of this run failed: later checks stay quiet until the next start.
std::atomic<bool> downloadFailed{false};

// Both keys sit beside the currency codes in one flat dictionary. They cannot be mistaken for a
// currency, because isCurrencyCode() takes three capital letters. Renaming one would make
// restoring drop the date stored under the old name.
const QString dateOfRateKey = QStringLiteral("dateOfRate");
const QString lastUpdateKey = QStringLiteral("lastUpdate");

void reportFault(const QString& error, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(error, context);
}

// Tests the shape alone: "USD" passes, "usd" and "US" do not, and a code for no real currency
// would pass too.
bool isCurrencyCode(const QString& code)
{
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Z]{3}$"));
    return threeLetters.match(code).hasMatch();
}

// "yyyy-MM-dd" as the feed writes it; an invalid date for anything else.
QDate feedDate(const QString& text)
{
    // The length test insists on padded months and days, so "2026-3-5" is refused before parsing;
    // "2026-02-30" has the right length but gives an invalid date.
    if (text.size() != 10)
        return QDate();
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

constexpr Decimal::Mantissa pow10(int n)
{
    Decimal::Mantissa value = 1;
    for (int i = 0; i < n; ++i)
        value *= 10;
    return value;
}

// numerator / denominator with at least 36 significant digits; when digits remain beyond those, a last
// digit 1 is appended, so that rounding the result later can never mistake it for an exact half.
std::optional<Decimal> quotient(const Decimal& numerator, const Decimal& denominator)
{
    // Long division on the mantissas, with the exponent kept apart. For 1 / 1.25 the divisor is
    // 125 and the exponent starts at 2; three steps bring down a zero each, giving digits 8 and
    // exponent -1, which is 0.8.
    if (numerator.isNaN() || denominator.isNaN() || denominator.isZero())
        return std::nullopt;
    Decimal::Mantissa divisor = denominator.compacted().mantissa();
    int exponent = numerator.exponent() - denominator.compacted().exponent();
    // Keep the remainder times ten inside 128 bits.
    while (divisor >= pow10(37)) {
        // Dropping a digit of the divisor makes the quotient ten times larger, which the lower
        // exponent makes good. Below 10^37 the remainder, being smaller than the divisor, can be
        // multiplied by ten without overflow.
        divisor = (divisor + 5) / 10;
        --exponent;
    }
    Decimal::Mantissa remainder = numerator.mantissa();
    Decimal::Mantissa digits = remainder / divisor;
    remainder %= divisor;
    // Stops early when the division comes out even. Otherwise digits enters the last round below
    // 10^36 and leaves it below 10^37, so there is still room for one more digit.
    while (remainder != 0 && digits < pow10(36)) {
        remainder *= 10;
        digits = digits * 10 + remainder / divisor;
        remainder %= divisor;
        --exponent;
    }
    // Half-to-even rounding depends on this digit: a quotient cut off at 0.125 would round to 0.12
    // like an exact half, though its true value lies above and belongs at 0.13.
    if (remainder != 0 && digits < pow10(37)) {
        digits = digits * 10 + 1;
        --exponent;
    }
    return Decimal::fromParts(digits, exponent, numerator.isNegative() != denominator.isNegative());
}

// Without the resource the fault is reported and the table stays empty; Good Friday and Easter
// Monday then count as ordinary days.
QMap<int, QDate> readEasterSundays()
{
    QMap<int, QDate> table;
    QFile file(QStringLiteral(":/EasternDays.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        reportFault(QStringLiteral("the Easter table is missing"), "-[ZVNExchangeRates easternDays]");
        return table;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isYear = false;
        const int year = it.key().toInt(&isYear);
        const QDate date = feedDate(it.value().toString());
        // An entry whose date lies in another year than its key is skipped, since
        // noUpdateAvailableToday() looks up by year and would compare with a date that cannot
        // match.
        if (isYear && date.isValid() && date.year() == year)
            table.insert(year, date);
    }
    return table;
}

bool defaultReachability()
{
    // Without a backend that can tell, the network counts as reachable: a failing download is handled.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* information = QNetworkInformation::instance();
    // Only a definite "disconnected" stops a check; an unknown or merely local network lets the
    // download try.
    return !information || information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

ZVNExchangeRates::ZVNExchangeRates(QObject* parent)
    : QObject(parent), clock_([] { return QDateTime::currentDateTime(); }), reachability_(defaultReachability)
{}

ZVNExchangeRates::~ZVNExchangeRates() = default;

void ZVNExchangeRates::setClock(Clock clock)
{
    // Must be callable: now() calls it without a test, and an empty std::function throws when
    // called.
    clock_ = std::move(clock);
}

void ZVNExchangeRates::setReachability(Reachability reachability)
{
    reachability_ = std::move(reachability);
}

void ZVNExchangeRates::setHttpSession(HttpSession* session)
{
    session_ = session;
}

QDateTime ZVNExchangeRates::now() const
{
    return clock_();
}

void ZVNExchangeRates::updateRates(QTimer* sender)
{
    // The timer passes itself as sender, so its ticks do not get here. Repeated calls with no
    // sender, such as one after each restore, keep the existing timer and its rhythm.
    if (!sender && !checkRatesTimer_) {
        checkRatesTimer_ = new QTimer(this);
        checkRatesTimer_->setInterval(checkIntervalSeconds * 1000);
        checkRatesTimer_->setSingleShot(false);
        QTimer* timer = checkRatesTimer_;
        connect(timer, &QTimer::timeout, this, [this, timer] { updateRates(timer); });
        checkRatesTimer_->start();
    }
    updateBaseRatesIfNeeded();
}

void ZVNExchangeRates::updateBaseRatesIfNeeded()
{
    // Reachability is asked only when an update is due, so the network backend is not loaded for
    // nothing.
    if (isUpdateDue() && reachability_())
        updateBaseRates();
}

bool ZVNExchangeRates::isUpdateDue() const
{
    // Without a stored time the calendar is not consulted: a first download also runs on a Sunday
    // or a holiday.
    if (!table_.lastUpdate.isValid())
        return true;
    // The limit itself is not yet due: 21,600 seconds after the last store gives false, 21,601
    // gives true. A stored time in the future gives a negative span and is not due either.
    return table_.lastUpdate.secsTo(now()) > checkIntervalSeconds && !noUpdateAvailableToday();
}

bool ZVNExchangeRates::noUpdateAvailableToday() const
{
    // Weekends and holidays are judged by the date in the local time zone.
    const QDate today = now().toLocalTime().date();
    if (today.dayOfWeek() == Qt::Saturday || today.dayOfWeek() == Qt::Sunday)
        return true;
    const int day = today.day();
    const int month = today.month();
    if ((month == 1 && day == 1) || (month == 5 && day == 1) || (month == 12 && (day == 25 || day == 26)))
        return true;
    const QDate easter = easterSundays().value(today.year());
    // Good Friday and Easter Monday follow from the Sunday: for 5 April 2026 they are 3 and 6
    // April. A year absent from the table yields an invalid date and therefore no Easter holidays.
    return easter.isValid() && (today == easter.addDays(-2) || today == easter.addDays(1));
}

QUrl ZVNExchangeRates::feedUrl()
{
    return HttpRequest::urlWithPathSegments(
        ServiceHosts::load().exchangeRatesHost(),
        {QStringLiteral("stats"), QStringLiteral("eurofxref"), QStringLiteral("eurofxref-daily.xml")});
}

void ZVNExchangeRates::updateBaseRates()
{
    // These are the only conditions here. Age, calendar and reachability are tested by
    // updateBaseRatesIfNeeded(), so a direct call downloads on a holiday as well.
    if (downloadFailed.load() || downloading_)
        return;
    // The pointer turns null when a session set from outside is destroyed; the download then falls
    // back to the object's own session.
    HttpSession* session = session_.data();
    if (!session) {
        if (!ownSession_) {
            ownSession_ = new HttpSession(this);
            ownSession_->setIdleTimeoutMs(30000);
            ownSession_->setOverallTimeoutMs(120000);
            ownSession_->setMaximumBodySize(4 * 1024 * 1024);
        }
        session = ownSession_;
    }
    // Set before sending: if the answer arrived during send(), downloadEnded() would clear the
    // flag first, and setting it afterwards would block all later downloads.
    downloading_ = true;
    // The answer may arrive after this object is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<ZVNExchangeRates> self(this);
    session->send(HttpRequest::get(feedUrl()), [self](const HttpResponse& response) {
        if (self)
            self->downloadEnded(response.body, response.ok(), response.errorString);
    });
}

void ZVNExchangeRates::downloadEnded(const QByteArray& body, bool ok, const QString& error)
{
    // Cleared before any return, so that a failed or unreadable answer does not leave the object
    // marked as downloading.
    downloading_ = false;
    const char* context = "-[ZVNExchangeRates updateBaseRates]_block_invoke";
    if (!ok) {
        // Stops the downloads of every object in the process. An unreadable document further down
        // does not set the flag: lastUpdate stays as it was, so a later check can try again.
        downloadFailed.store(true);
        reportFault(error, context);
        return;
    }
    QString feedError;
    std::optional<ZVNRatesTable> table = ratesFromFeed(body, &feedError);
    if (!table) {
        reportFault(feedError, context);
        return;
    }
    // Set before storing, because setUpdatedRates() replaces the whole table including this time.
    // It is the time of the download, not the day of the rates.
    table->lastUpdate = now();
    setUpdatedRates(*table);
}

void ZVNExchangeRates::setUpdatedRates(const ZVNRatesTable& table)
{
    // Stored before the delegate is told, so that updateFields() already reads the new rates.
    table_ = table;
    if (delegate_)
        delegate_->updateFields();
}

std::optional<ZVNRatesTable> ZVNExchangeRates::ratesFromFeed(const QByteArray& data, QString* error)
{
    QString parseError;
    const std::optional<XmlDocument> document = XmlDocument::parse(data, &parseError);
    if (!document) {
        if (error)
            *error = parseError;
        return std::nullopt;
    }
    // The newest day of the feed (the daily file has one), else every rate the document holds.
    XmlNode day;
    QDate newest;
    for (const XmlNode& cube : document->nodes(QStringLiteral("//Cube[@time]"))) {
        const QDate date = feedDate(cube.attribute(QStringLiteral("time")).trimmed());
        // The first dated node is taken even if its date cannot be read; after that a readable
        // date beats an unreadable one and a newer beats an older. Of two nodes with the same date
        // the first stays.
        if (day.isNull() || (date.isValid() && (!newest.isValid() || date > newest))) {
            day = cube;
            newest = date;
        }
    }
    // The leading dot keeps the search inside the chosen day. Without it a history file would mix
    // in rates of other days.
    const QList<XmlNode> rateNodes = day.isNull() ? document->nodes(QStringLiteral("//Cube[@currency]"))
                                                  : day.nodes(QStringLiteral(".//Cube[@currency]"));
    ZVNRatesTable table;
    table.dateOfRate = newest;
    for (const XmlNode& node : rateNodes) {
        const QString currency = node.attribute(QStringLiteral("currency")).trimmed();
        const std::optional<Decimal> rate =
            Decimal::fromString(node.attribute(QStringLiteral("rate")).trimmed());
        // A rate that is not a positive number is left out: that currency is then unknown, never 0.
        if (!isCurrencyCode(currency) || currency == QLatin1String("EUR") || !rate || rate->isNaN() ||
            rate->isNegative() || rate->isZero() || table.rates.contains(currency))
            continue;
        table.rates.insert(currency, *rate);
    }
    // An error page or another document must not wipe the rates the user has.
    if (table.rates.isEmpty()) {
        if (error)
            *error = QStringLiteral("the document holds no exchange rates");
        return std::nullopt;
    }
    return table;
}

QStringList ZVNExchangeRates::currenciesSupported() const
{
    // The keys of a QMap come sorted, so the codes are in alphabetical order.
    return table_.rates.keys();
}

bool ZVNExchangeRates::isKnownCurrency(const QString& code) const
{
    return code == QLatin1String("EUR") || table_.rates.contains(code);
}

std::optional<Decimal> ZVNExchangeRates::exactRateFromCurrencyToCurrency(const QString& from,
                                                                         const QString& to) const
{
    // Tested before equality, so an unknown code gives nothing even against itself.
    if (!isKnownCurrency(from) || !isKnownCurrency(to))
        return std::nullopt;
    if (from == to)
        return Decimal(1);
    const Decimal one(1);
    const Decimal source = from == QLatin1String("EUR") ? one : table_.rates.value(from);
    const Decimal target = to == QLatin1String("EUR") ? one : table_.rates.value(to);
    if (from == QLatin1String("EUR"))
        return target;
    // Both rates are units per euro, so the euro cancels out: with USD 1.25 and CHF 0.95, one USD
    // is 0.95 / 1.25 = 0.76 CHF.
    return quotient(target, source);
}

double ZVNExchangeRates::rateFromCurrencyToCurrency(const QString& from, const QString& to, bool* found) const
{
    // Equal codes are settled without the table, so an unknown code against itself gives 1 with
    // found true, unlike in exactRateFromCurrencyToCurrency().
    const bool same = from == to;
    const std::optional<Decimal> rate =
        same ? std::optional<Decimal>(Decimal(1)) : exactRateFromCurrencyToCurrency(from, to);
    if (found)
        *found = rate.has_value();
    return rate ? rate->toDouble() : 1.0;
}

Decimal ZVNExchangeRates::convertedAmountFromCurrencyToCurrency(const Decimal& amount, const QString& from,
                                                                const QString& to, bool* found) const
{
    if (found)
        *found = true;
    // The amount goes back unrounded, keeping any decimals beyond cents, and the codes need not be
    // known.
    if (from == to)
        return amount;
    if (!isKnownCurrency(from) || !isKnownCurrency(to)) {
        if (found)
            *found = false;
        return amount;
    }
    // amount * target / source in one step: the quotient is the only inexact operation, and it is
    // rounded once, to cents.
    const Decimal one(1);
    const Decimal source = from == QLatin1String("EUR") ? one : table_.rates.value(from);
    const Decimal target = to == QLatin1String("EUR") ? one : table_.rates.value(to);
    // For 100 USD at USD 1.25 and CHF 0.95 this is 95, and 95 / 1.25 gives 76.00 CHF.
    const std::optional<Decimal> scaled = amount.times(target);
    const std::optional<Decimal> converted = scaled ? quotient(*scaled, source) : std::nullopt;
    // Always written with cents, also when the exact result has fewer decimals.
    const std::optional<Decimal> rounded =
        converted ? Decimal::fromString(converted->toString(2, Decimal::RoundingMode::Bankers))
                  : std::nullopt;
    // Reached when the product or the quotient yields no value; the caller gets the original
    // amount and must look at found to tell it from a converted one.
    if (!rounded) {
        if (found)
            *found = false;
        return amount;
    }
    return *rounded;
}

QVariantMap ZVNExchangeRates::ratesDictionary() const
{
    QVariantMap dictionary;
    for (auto it = table_.rates.begin(); it != table_.rates.end(); ++it)
        dictionary.insert(it.key(), it.value().toDouble());
    // The day is stored as local midnight, so it must also be read back in local time to give the
    // same day.
    if (table_.dateOfRate.isValid())
        dictionary.insert(dateOfRateKey, table_.dateOfRate.startOfDay());
    if (table_.lastUpdate.isValid())
        dictionary.insert(lastUpdateKey, table_.lastUpdate);
    return dictionary;
}

void ZVNExchangeRates::restoreRatesDictionary(const QVariantMap& dictionary)
{
    ZVNRatesTable table;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (it.key() == dateOfRateKey) {
            table.dateOfRate = it.value().toDateTime().date();
        } else if (it.key() == lastUpdateKey) {
            table.lastUpdate = it.value().toDateTime();
        } else if (isCurrencyCode(it.key()) && it.key() != QLatin1String("EUR")) {
            bool isNumber = false;
            const double value = it.value().toDouble(&isNumber);
            // The shortest decimal that reads back as the stored double: the feed's own digits.
            const Decimal rate = Decimal::fromDouble(value);
            if (isNumber && !rate.isNaN() && !rate.isNegative() && !rate.isZero())
                table.rates.insert(it.key(), rate);
        }
    }
    // Replaces the old table even when the dictionary was empty. The delegate is not told here; it
    // hears only of rates that a download brings through setUpdatedRates().
    table_ = table;
    updateRates(nullptr);
}

void ZVNExchangeRates::encodeWithCoder(KeyedArchiver& coder) const
{
    const std::shared_ptr<ArchiveDictionary> dictionary = ArchiveDictionary::make(true);
    const QVariantMap values = ratesDictionary();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // ratesDictionary() yields date-times and doubles and nothing else, so whatever is not a
        // date-time can be written as a number.
        if (it.value().typeId() == QMetaType::QDateTime)
            dictionary->insert(it.key(), ArchiveValue::fromDateTime(it.value().toDateTime()));
        else
            dictionary->insert(it.key(), ArchiveValue(it.value().toDouble()));
    }
    coder.encodeObjectForKey(ArchiveValue(dictionary), QStringLiteral("rates"));
}

bool ZVNExchangeRates::initWithCoder(KeyedUnarchiver& coder)
{
    QVariantMap values;
    if (const std::shared_ptr<ArchiveDictionary> dictionary =
            coder.decodeObjectForKey(QStringLiteral("rates")).toDictionary()) {
        for (const auto& [key, value] : dictionary->entries) {
            if (key.kind() != ArchiveValue::Kind::String)
                continue;
            // Local time matters for dateOfRate, of which only the date is kept: midnight of 13
            // March in Zurich is 23:00 on 12 March in UTC and would otherwise come back a day
            // early.
            if (value.kind() == ArchiveValue::Kind::Date)
                values.insert(key.toString(), value.toDateTime().toLocalTime());
            else if (value.kind() == ArchiveValue::Kind::Real || value.kind() == ArchiveValue::Kind::Integer)
                values.insert(key.toString(), value.toDouble());
        }
    }
    // Also runs with no values when the archive has no "rates" dictionary: the table is then
    // empty, so an update is due at once.
    restoreRatesDictionary(values);
    return true;
}

// Matches what encodeWithCoder() writes: this class, a dictionary with text keys, numbers and
// dates. Another kind of value there needs its class here.
const ArchiveClassSet& ZVNExchangeRates::secureCodingClasses()
{
    // The dates of the rates are stored in the dictionary too, so dates belong to the set.
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNExchangeRates>().addFoundation(
        {QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDictionary"), QStringLiteral("NSString"),
         QStringLiteral("NSNumber"), QStringLiteral("NSDate")});
    return classes;
}

const QMap<int, QDate>& ZVNExchangeRates::easterSundays()
{
    // Read from the resource on the first call and kept for the rest of the run, so a missing
    // table is reported once.
    static const QMap<int, QDate> table = readEasterSundays();
    return table;
}

bool ZVNExchangeRates::downloadHasFailed()
{
    return downloadFailed.load();
}

void ZVNExchangeRates::resetDownloadFailure()
{
    // Starts no download by itself; the next check or direct call does.
    downloadFailed.store(false);
}
