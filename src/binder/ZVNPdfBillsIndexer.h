// The check of a binder's bills index: bill files of the "Bills-PDF" folder that no payment refers to are
// read and matched with the payments that should have a bill and have none; a file that fits exactly one
// payment is filed with it at once, the other proposals are left for the user to confirm, reject or answer
// with "needs no bill".
//
// One check runs in four steps: the inventory and the plan of the files to read (main thread, over a
// snapshot of the index and the folder), the reading of the planned files (any thread: it touches neither
// the binder nor the index, only the files' bytes), the matching through the binder's attribute index and
// the filing of the single perfect matches (main thread again). Only the user's "needs no bill" flags a
// payment; a check that finds nothing flags none.
#pragma once

#include "model/Payment.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

class ZVNData;
class ZVNPdfOcrManager;

class ZVNPdfBillsIndexer
{
public:
    // The day a payment was made, "yyyyMMdd": the first eight digits of its serial; null with fewer.
    static QString creationDateStampForPayment(const Payment& payment);
    // "Bill-yyyyMMdd…" gives its day; a name beginning with a year from 2003 to next year gives the year;
    // else null.
    static QString dateStampForFileName(const QString& fileName);

    // --- Inventory (main thread) ---------------------------------------------------------------------------
    struct Inventory
    {
        PaymentList orphaned;                   // payments to verify without bill and not flagged
        QMap<QString, QStringList> filesByStamp; // date stamp -> unindexed names, ascending
        QMap<QString, QDateTime> creationDates; // unindexed name without stamp -> its PDF's creation date
    };
    // `names`: the folder's listing; `usedElsewhere`: names other binders of the database index;
    // `creationDate`: a name's PDF creation date (invalid when it opens as no PDF or has none).
    static Inventory inventory(const PaymentList& toVerify, const ZVNPdfOcrManager& manager,
                               const QStringList& names, const QSet<QString>& usedElsewhere,
                               const std::function<QDateTime(const QString& name)>& creationDate);

    // The names to read for one orphaned payment: those filed under its day, else those whose PDF was made
    // less than 60 days before that day (or later). `now` gives the time of day of the payment's day.
    static QStringList filesToReadForPayment(const Payment& payment, const Inventory& inventory,
                                             const QDateTime& now = QDateTime::currentDateTime());
    // The plan of the whole scan: for each orphaned payment, in order, its files (perhaps none).
    static QList<QStringList> scanPlan(const Inventory& inventory,
                                       const QDateTime& now = QDateTime::currentDateTime());

    // --- Reading (any thread) --------------------------------------------------------------------------------
    struct Reading
    {
        QString qrPayload;  // the Swiss QR text found, else empty
        QString codingLine; // else the first slip code line of the text layer, else empty
        bool isEmpty() const { return qrPayload.isEmpty() && codingLine.isEmpty(); }
    };
    using Reader = std::function<Reading(const QString& fileName)>;
    // Reads the planned files in order, a file read for a later payment replacing its earlier reading.
    // `progress(n, N)` after each payment; null when `canceled` was set before the end.
    static std::optional<QHash<QString, Reading>> scan(const QList<QStringList>& plan, const Reader& reader,
                                                       const std::atomic_bool& canceled,
                                                       const std::function<void(int, int)>& progress = {});

    // --- Matching (main thread) ------------------------------------------------------------------------------
    struct Results
    {
        QMap<QString, PaymentList> perfect; // file -> payments matching on every key
        QMap<QString, PaymentList> maybe;   // file -> payments matching on some
    };
    // The payment a reading stands for (a QR payment wrapped in its optical payment, or the optical payment
    // of a slip's code line); null when the reading gives none. Not added to the binder.
    static std::shared_ptr<Payment> paymentForReading(const Reading& reading, const ZVNData& data);
    // The candidates of one read payment among all payments of the binder, by its exact kind.
    static void dealScannedPayment(const Payment& read, const QString& fileName, const ZVNData& data,
                                   Results& results);

    // --- Proposals (main thread) -----------------------------------------------------------------------------
    enum class Outcome { IndexOk, NoneFound, IndexDone, Review };
    struct Proposals
    {
        Outcome outcome = Outcome::NoneFound;
        PaymentList toVerify;                         // the review's rows
        QMap<QString, QList<qint64>> serialsForFile;  // ascending
        QMap<qint64, QStringList> filesForSerial;     // ascending
        QList<QPair<qint64, QString>> filed;          // the single perfect matches filed
    };
    // Files every single perfect match in `manager` and gathers the rest for review.
    static Proposals dealProposals(const Results& results, PaymentList toVerify, ZVNPdfOcrManager& manager);
    // Without reading: each payment's candidates are the unindexed names carrying its day.
    static Proposals proposalsWithoutScan(const PaymentList& toVerify, const ZVNPdfOcrManager& manager,
                                          const QStringList& names);
};
