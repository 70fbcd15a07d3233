// The euro reference exchange rates that the European Central Bank publishes once a working day: kept,
// fetched when due, and used to convert amounts between two currencies through the euro. Owned by the
// multi-selection slip, which is its delegate and is told when new rates arrive.
//
// Rates are exact decimals as the feed writes them. A cross rate is a quotient of two of them, kept to full
// precision; only a converted amount is rounded (to cents, half to even). A currency that the current
// rates do not hold is "not found": the amount stays as it was and the found flag says so.
//
// Checks. The first updateRates(nullptr) schedules a repeating check every 21,600 seconds; each check
// downloads when the last download is older than that and today is a day on which rates are published
// (not a weekend, New Year, 1 May, Christmas, 26 December, Good Friday or Easter Monday), or when there
// are no rates yet. A download that fails (no answer, TLS, time-out, server error) switches downloads off
// for the rest of the run; a document that is not a rates feed is reported and the stored rates stay.
//
// The clock and the network reachability can be replaced (tests); the feed's host is configuration
// (ServiceHosts). Main thread only.
//
// Stored in keyed archives under the key "rates" (currency -> rate as a double, "dateOfRate", "lastUpdate"),
// as the earlier editions stored it; reading one back starts the check like a first updateRates(nullptr).
#pragma once

#include "platform/ArchiveObject.h"
#include "platform/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class HttpSession;
class QTimer;
class ZVNExchangeRatesDelegate;

// One set of rates: how many units of each currency one euro buys, the date the feed gives for them and
// when they were stored.
struct ZVNRatesTable
{
    QMap<QString, Decimal> rates; // ISO 4217 code -> units per euro; always positive; no "EUR"
    QDate dateOfRate;             // invalid when the feed stated none
    QDateTime lastUpdate;         // invalid before the first download
};

class ZVNExchangeRates : public QObject, public ArchiveObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    using Reachability = std::function<bool()>;

    static constexpr int checkIntervalSeconds = 21600;
    static QString feedPath() { return QStringLiteral("/stats/eurofxref/eurofxref-daily.xml"); }

    explicit ZVNExchangeRates(QObject* parent = nullptr);
    ~ZVNExchangeRates() override;

    // Not owned; the delegate clears itself (setDelegate(nullptr)) before it goes away.
    void setDelegate(ZVNExchangeRatesDelegate* delegate) { delegate_ = delegate; }
    ZVNExchangeRatesDelegate* delegate() const { return delegate_; }

    // Replacements for tests and special set-ups. The session is not owned; without one, a session of
    // this object's own is used.
    void setClock(Clock clock);
    void setReachability(Reachability reachability);
    void setHttpSession(HttpSession* session);

    // The check entry and the timer's action: with no sender (a first call) it schedules the check timer
    // when there is none yet; in every case it then runs updateBaseRatesIfNeeded().
    void updateRates(QTimer* sender = nullptr);
    void updateBaseRatesIfNeeded();
    bool isUpdateDue() const;
    bool noUpdateAvailableToday() const;
    // Starts a download unless one runs or a download of this run has failed. The slip's refresh button
    // calls it directly.
    void updateBaseRates();
    // Replaces every stored rate and date, then tells the delegate.
    void setUpdatedRates(const ZVNRatesTable& table);

    QDateTime lastUpdate() const { return table_.lastUpdate; }
    QDate dateOfRate() const { return table_.dateOfRate; }
    const ZVNRatesTable& ratesTable() const { return table_; }
    // The currencies of the current rates, "EUR" not among them.
    QStringList currenciesSupported() const;

    // Units of `to` for one unit of `from`, to full precision; nothing when either is not known (a known
    // currency is "EUR" or one of the current rates).
    std::optional<Decimal> exactRateFromCurrencyToCurrency(const QString& from, const QString& to) const;
    // The same as a number for display: 1 with found false when unknown.
    double rateFromCurrencyToCurrency(const QString& from, const QString& to, bool* found = nullptr) const;
    // The amount in the other currency, rounded to cents (half to even); the amount unchanged, with found
    // false, when either currency is unknown. The same currency answers the amount itself.
    Decimal convertedAmountFromCurrencyToCurrency(const Decimal& amount, const QString& from,
                                                  const QString& to, bool* found = nullptr) const;

    // The repeating check timer once scheduled, else null.
    const QTimer* checkRatesTimer() const { return checkRatesTimer_; }
    bool isDownloading() const { return downloading_; }

    // The stored form: currency -> rate (double, as the earlier editions stored it), "dateOfRate" and
    // "lastUpdate" (date-times) when present. Restoring replaces the rates and starts the check.
    QVariantMap ratesDictionary() const;
    void restoreRatesDictionary(const QVariantMap& dictionary);

    // Keyed archive.
    static QString staticArchiveClassName() { return QStringLiteral("ZVNExchangeRates"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The classes an archive of the rates may hold.
    static const ArchiveClassSet& secureCodingClasses();

    // The rates of a feed document: those of its newest day (the daily file has one day, the history
    // files many). Nothing, with the reason, for a document that is not a rates feed.
    static std::optional<ZVNRatesTable> ratesFromFeed(const QByteArray& data, QString* error = nullptr);
    // The feed's address on the configured host.
    static QUrl feedUrl();
    // Days on which no rates are published because of Easter: year -> Easter Sunday, from the resource.
    static const QMap<int, QDate>& easterSundays();

    // Whether a download of this run failed (downloads are then off); the reset is for tests.
    static bool downloadHasFailed();
    static void resetDownloadFailure();

private:
    void downloadEnded(const QByteArray& body, bool ok, const QString& error);
    QDateTime now() const;
    bool isKnownCurrency(const QString& code) const;

    ZVNExchangeRatesDelegate* delegate_ = nullptr;
    ZVNRatesTable table_;
    QTimer* checkRatesTimer_ = nullptr; // child of this object
    Clock clock_;
    Reachability reachability_;
    QPointer<HttpSession> session_;
    HttpSession* ownSession_ = nullptr; // child of this object, made on first download
    bool downloading_ = false;
};
