/*
 * Matches PDF bills that belong to no payment with payments that still need one. With reading,
 * inventory collects both sides, scanPlan chooses the files per payment, scan reads them,
 * paymentForReading turns a reading into a payment, dealScannedPayment compares that with the
 * binder, and dealProposals files the unambiguous matches and proposes the others.
 * proposalsWithoutScan takes a shorter way and compares date stamps only. The steps keep no state
 * of their own and pass their results on by value or reference; the one that changes the manager's
 * index is dealProposals.
 */
#include "binder/ZVNPdfBillsIndexer.h"

#include "binder/ZVNData.h"
#include "binder/ZVNOpticalReferenceFinder.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "model/ZVNOpticalReader.h"
#include "model/kinds/PaymentOptical.h"
#include "model/kinds/PaymentOpticalQR.h"

#include <QImage>
#include <algorithm>

namespace {

// Keeps a list free of nulls and duplicates while preserving the order of insertion. Payments are
// compared as shared pointers, so two separate objects with equal content both stay.
void indexerAddOnce(PaymentList& set, const std::shared_ptr<Payment>& payment)
{
    if (payment && !set.contains(payment))
        set << payment;
}

void indexerAddAll(PaymentList& set, const PaymentList& payments)
{
    for (const auto& payment : payments)
        indexerAddOnce(set, payment);
}

PaymentList indexerIntersection(const PaymentList& a, const PaymentList& b)
{
    PaymentList both;
    for (const auto& payment : a)
        if (b.contains(payment))
            indexerAddOnce(both, payment);
    return both;
}

// L(attribute): the binder's payments filed under the read payment's value. A read payment without that
// value, or an attribute the index does not hold ("benAccount", "benClearing", "bankPostAccount"), gives
// none: an absent value is filed under "", and every payment lacking the value stands there.
PaymentList indexerList(const ZVNData& data, const Payment& read, const QString& attribute)
{
    // A negative number means that the index does not hold the attribute; it must not reach
    // valueOf.
    const int number = PaymentAttributeIndex::attributeNumber(attribute);
    if (number < 0)
        return {};
    const QVariant value = data.allIndexedPayments().valueOf(read, number);
    if (!value.isValid() || value.isNull() ||
        (value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        return {};
    return data.paymentsForAttributeValue(attribute, value);
}

bool indexerIsPaymentIndexed(const ZVNPdfOcrManager& manager, const Payment& payment)
{
    // A payment that needs no PDF counts as indexed too, so it is never searched for or proposed.
    return manager.hasPaymentAPdfAttached(&payment) || !manager.shouldPaymentHaveAPdfAttached(&payment);
}

bool indexerIsFileIndexed(const ZVNPdfOcrManager& manager, const QString& name)
{
    // Serial 0 stands for "no payment", so a real payment must not have it.
    return manager.paymentSerialForPDFFileName(name) != 0;
}

QList<qint64> indexerSortedSerials(const PaymentList& payments)
{
    QList<qint64> serials;
    for (const auto& payment : payments)
        if (!serials.contains(payment->serial()))
            serials << payment->serial();
    std::sort(serials.begin(), serials.end());
    return serials;
}

// Steps shared by the check with reading and the one without: each serial's files, and the rows left.
void indexerInvert(ZVNPdfBillsIndexer::Proposals& proposals)
{
    // With a.pdf proposed for 5 and 7 and b.pdf for 5, the result is 5: a.pdf, b.pdf and 7: a.pdf.
    // The map is cleared first, so it follows serialsForFile alone.
    proposals.filesForSerial.clear();
    for (auto it = proposals.serialsForFile.cbegin(); it != proposals.serialsForFile.cend(); ++it)
        for (qint64 serial : it.value())
            if (!proposals.filesForSerial[serial].contains(it.key()))
                proposals.filesForSerial[serial] << it.key();
    for (QStringList& files : proposals.filesForSerial)
        files.sort();
    // Payments for which no file is proposed are dropped, so an empty toVerify afterwards means
    // there is nothing to show the user.
    proposals.toVerify.erase(std::remove_if(proposals.toVerify.begin(), proposals.toVerify.end(),
                                            [&](const std::shared_ptr<Payment>& payment) {
                                                return !proposals.filesForSerial.contains(payment->serial());
                                            }),
                             proposals.toVerify.end());
}

} // namespace

QString ZVNPdfBillsIndexer::creationDateStampForPayment(const Payment& payment)
{
    // The leading eight digits of the serial are taken as the day: 20240315001 gives "20240315",
    // while the seven digits of 1234567 give an empty stamp. Whether the digits form a real date
    // is not checked here; filesToReadForPayment does that when it needs the day.
    const QString digits = QString::number(payment.serial());
    return payment.serial() > 0 && digits.size() >= 8 ? digits.left(8) : QString();
}

QString ZVNPdfBillsIndexer::dateStampForFileName(const QString& fileName)
{
    return dateStampOfBillFileName(fileName);
}

ZVNPdfBillsIndexer::Inventory
ZVNPdfBillsIndexer::inventory(const PaymentList& toVerify, const ZVNPdfOcrManager& manager,
                              const QStringList& names, const QSet<QString>& usedElsewhere,
                              const std::function<QDateTime(const QString& name)>& creationDate)
{
    Inventory found;
    for (const auto& payment : toVerify)
        if (payment && !indexerIsPaymentIndexed(manager, *payment))
            found.orphaned << payment;
    // Sorting a copy gives the files under each stamp a fixed order, whatever order the names came
    // in.
    QStringList sorted = names;
    sorted.sort();
    for (const QString& name : std::as_const(sorted)) {
        if (indexerIsFileIndexed(manager, name) || usedElsewhere.contains(name))
            continue;
        const QString stamp = dateStampForFileName(name);
        if (!stamp.isEmpty()) {
            found.filesByStamp[stamp] << name;
            // A stamped file stays out of creationDates, so it is read only for payments with
            // exactly its stamp and never through the 60 day rule.
            continue;
        }
        // A file with neither a stamp nor a valid creation date ends up in neither map and is not
        // read at all.
        const QDateTime created = creationDate ? creationDate(name) : QDateTime();
        if (created.isValid())
            found.creationDates.insert(name, created);
    }
    return found;
}

QStringList ZVNPdfBillsIndexer::filesToReadForPayment(const Payment& payment, const Inventory& inventory,
                                                      const QDateTime& now)
{
    const QString stamp = creationDateStampForPayment(payment);
    if (stamp.isEmpty())
        return {};
    // Files with the payment's own stamp settle the choice; the creation dates are looked at only
    // when there are none.
    if (inventory.filesByStamp.contains(stamp))
        return inventory.filesByStamp.value(stamp);
    const QDateTime day = dateFromYYYYMMDDString(stamp, now);
    if (!day.isValid())
        return {};
    QStringList files;
    // secsTo is positive when the file is older than the payment's day. For 20240315 a file
    // created on 1 February 2024 is 43 days older and is read, one of 10 January is 65 days older
    // and is not. A file newer than that day gives a negative number and is read however late it
    // came.
    for (auto it = inventory.creationDates.cbegin(); it != inventory.creationDates.cend(); ++it)
        if (it.value().secsTo(day) < secondsInDays(60))
            files << it.key();
    return files;
}

QList<QStringList> ZVNPdfBillsIndexer::scanPlan(const Inventory& inventory, const QDateTime& now)
{
    QList<QStringList> plan;
    // Each orphaned payment gets an entry, even an empty one, so the progress of scan counts
    // payments and not files. One file may stand in several entries.
    for (const auto& payment : inventory.orphaned)
        plan << filesToReadForPayment(*payment, inventory, now);
    return plan;
}

std::optional<QHash<QString, ZVNPdfBillsIndexer::Reading>>
ZVNPdfBillsIndexer::scan(const QList<QStringList>& plan, const Reader& reader, const std::atomic_bool& canceled,
                         const std::function<void(int, int)>& progress)
{
    QHash<QString, Reading> readings;
    const int total = int(plan.size());
    for (int n = 0; n < total; ++n) {
        // Cancelling is noticed between payments, so the files of the current entry are still
        // read. The atomic flag may be set from another thread.
        if (canceled.load())
            return std::nullopt;
        for (const QString& name : plan[n]) {
            const Reading reading = reader ? reader(name) : Reading();
            // A file in several entries is read again for each, and the last reading counts: an
            // empty one takes back what an earlier one had found.
            if (reading.isEmpty())
                readings.remove(name);
            else
                readings.insert(name, reading);
        }
        if (progress)
            progress(n + 1, total);
    }
    // Asked once more, so that a cancel during the last entry also gives nullopt rather than
    // readings. An empty hash, in contrast, means a complete run that read nothing.
    if (canceled.load())
        return std::nullopt;
    return readings;
}

std::shared_ptr<Payment> ZVNPdfBillsIndexer::paymentForReading(const Reading& reading, const ZVNData& data)
{
    // The QR code goes first, but a payload that yields no QR payment is no failure yet: the code
    // line of the same file is still tried. The payment made here serves for comparison and is not
    // added to the binder.
    if (!reading.qrPayload.isEmpty()) {
        auto read = PaymentOpticalQR::initWithQrCodeDecodedString(QImage(), reading.qrPayload);
        if (read && read->paymentQr())
            return read;
    }
    if (reading.codingLine.isEmpty())
        return nullptr;
    const ZVNOpticalReader opticalReader = ZVNOpticalReader::withCodingLine(reading.codingLine);
    if (opticalReader.codingLineType() == 0)
        return nullptr;
    auto payment = ZVNOpticalReferenceFinder(opticalReader, data).paymentOptical();
    if (auto optical = std::dynamic_pointer_cast<PaymentOptical>(payment))
        optical->setCodingLine(opticalReader.codingLine());
    return payment;
}

void ZVNPdfBillsIndexer::dealScannedPayment(const Payment& read, const QString& fileName, const ZVNData& data,
                                            Results& results)
{
    const QString kind = read.className();
    // This creates the file's entry even if nothing matches; dealProposals skips empty lists.
    PaymentList& maybe = results.maybe[fileName];
    const auto L = [&](const Payment& payment, const char* attribute) {
        return indexerList(data, payment, QString::fromLatin1(attribute));
    };
    if (kind == QLatin1String("PaymentOpticalBP") || kind == QLatin1String("PaymentOpticalBB")) {
        PaymentList& perfect = results.perfect[fileName];
        const PaymentList A = L(read, "amount"), R = L(read, "benReference"), C = L(read, "benAccount");
        // A perfect match has both the amount and the reference. If the amount finds P1 and P2 and
        // the reference P2, then P2 is perfect; if the reference finds P3 instead, all three are
        // only possible. The account adds candidates just when the amount or the reference found
        // nothing, and never makes a match perfect.
        if (!A.isEmpty() && !R.isEmpty()) {
            const PaymentList both = indexerIntersection(A, R);
            if (!both.isEmpty()) {
                indexerAddAll(perfect, both);
            } else {
                indexerAddAll(maybe, A);
                indexerAddAll(maybe, R);
            }
        } else if (!A.isEmpty() || !R.isEmpty() || !C.isEmpty()) {
            indexerAddAll(maybe, A);
            indexerAddAll(maybe, C);
            indexerAddAll(maybe, R);
        }
    } else if (kind == QLatin1String("PaymentOpticalVP")) {
        // For VP and VB slips `perfect` is not touched, so dealProposals never files such a bill
        // by itself.
        indexerAddAll(maybe, L(read, "benAccount"));
    } else if (kind == QLatin1String("PaymentOpticalVB")) {
        indexerAddAll(maybe, L(read, "benAccount"));
        indexerAddAll(maybe, L(read, "benClearing"));
        indexerAddAll(maybe, L(read, "bankPostAccount"));
    } else if (kind == QLatin1String("PaymentOpticalQR")) {
        PaymentList& perfect = results.perfect[fileName];
        const auto* optical = dynamic_cast<const PaymentOpticalQR*>(&read);
        // The comparison uses the payment mapped from the QR code, not the optical one around it;
        // without it the file gets no candidates.
        const std::shared_ptr<Payment> qr = optical ? optical->mappedPayment() : nullptr;
        if (!qr)
            return;
        // The IBAN and the reference are each looked up under two attributes and the hits joined,
        // so a stored payment may match through either.
        PaymentList I = L(*qr, "benIban");
        indexerAddAll(I, L(*qr, "benIbanQr"));
        PaymentList R = L(*qr, "benReference");
        indexerAddAll(R, L(*qr, "benReferenceQr"));
        const PaymentList A = L(*qr, "amount"), N = L(*qr, "benName");
        // Amount, IBAN and reference must all meet in one payment. With P1, P2 for the amount, P2,
        // P3 for the IBAN and P2 for the reference, P2 is perfect; with only P3 for the IBAN
        // nothing is common and all three become possible.
        if (!A.isEmpty() && !I.isEmpty() && !R.isEmpty()) {
            const PaymentList all = indexerIntersection(indexerIntersection(A, I), R);
            if (!all.isEmpty()) {
                indexerAddAll(perfect, all);
            } else {
                indexerAddAll(maybe, A);
                indexerAddAll(maybe, I);
                indexerAddAll(maybe, R);
            }
        } else if (!A.isEmpty() || !I.isEmpty() || !R.isEmpty()) {
            // The name merely widens a partial match; when amount, IBAN and reference all find
            // nothing, it is not used.
            indexerAddAll(maybe, A);
            indexerAddAll(maybe, N);
            indexerAddAll(maybe, I);
            indexerAddAll(maybe, R);
        }
    }
}

ZVNPdfBillsIndexer::Proposals ZVNPdfBillsIndexer::dealProposals(const Results& results, PaymentList toVerify,
                                                                 ZVNPdfOcrManager& manager)
{
    Proposals proposals;
    QMap<QString, PaymentList> candidates;
    // A copy, like toVerify, so filed payments can be struck out while the caller's results stay
    // as they were.
    QMap<QString, PaymentList> maybe = results.maybe;
    bool found = false;
    bool filed = false;
    for (auto it = results.perfect.cbegin(); it != results.perfect.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        found = true;
        if (it.value().size() == 1) {
            const auto& payment = it.value().first();
            // A payment is filed with one bill only, and a file with one payment only: a second perfect
            // match of either is left for the user.
            if (manager.hasPaymentAPdfAttached(payment.get()) || manager.paymentSerialForPDFFileName(it.key())) {
                candidates[it.key()] = it.value();
                continue;
            }
            // Filed at once, so the check above sees it for the files that follow: if a.pdf and
            // b.pdf both match P1 alone and a.pdf comes first, a.pdf is filed and b.pdf becomes a
            // candidate.
            manager.indexPaymentWithPdfFileName(*payment, it.key());
            proposals.filed << qMakePair(payment->serial(), it.key());
            maybe[it.key()].removeAll(payment);
            toVerify.removeAll(payment);
            filed = true;
        } else {
            candidates[it.key()] = it.value();
        }
    }
    // With no payment left to place, the collected candidates are dropped. IndexOk tells that
    // perfect matches were found, NoneFound that there were none.
    if (toVerify.isEmpty()) {
        proposals.outcome = found ? Outcome::IndexOk : Outcome::NoneFound;
        return proposals;
    }
    for (auto it = maybe.cbegin(); it != maybe.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        // Possible matches join the perfect ones that could not be filed; a payment in both lists
        // appears once.
        indexerAddAll(candidates[it.key()], it.value());
        found = true;
    }
    if (!found) {
        proposals.outcome = Outcome::NoneFound;
        return proposals;
    }
    // A file that belongs to a payment by now, from before or from the loop above, is not offered
    // again.
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it)
        if (!it.value().isEmpty() && !manager.paymentSerialForPDFFileName(it.key()))
            proposals.serialsForFile.insert(it.key(), indexerSortedSerials(it.value()));
    if (proposals.serialsForFile.isEmpty()) {
        proposals.outcome = filed ? Outcome::IndexDone : Outcome::NoneFound;
        return proposals;
    }
    proposals.toVerify = toVerify;
    indexerInvert(proposals);
    // Proposals may name only payments that are not in toVerify. No row is left then, and the
    // outcome depends on whether something was filed.
    if (proposals.toVerify.isEmpty())
        proposals.outcome = filed ? Outcome::IndexDone : Outcome::NoneFound;
    else
        proposals.outcome = Outcome::Review;
    return proposals;
}

ZVNPdfBillsIndexer::Proposals ZVNPdfBillsIndexer::proposalsWithoutScan(const PaymentList& toVerify,
                                                                        const ZVNPdfOcrManager& manager,
                                                                        const QStringList& names)
{
    Proposals proposals;
    QMap<QString, QStringList> filesByStamp;
    QStringList sorted = names;
    sorted.sort();
    for (const QString& name : std::as_const(sorted)) {
        const QString stamp = dateStampForFileName(name);
        // Unstamped files are left out, so the empty stamp never becomes a key, and a payment
        // whose serial gives no stamp finds no file below.
        if (!stamp.isEmpty() && !indexerIsFileIndexed(manager, name))
            filesByStamp[stamp] << name;
    }
    for (const auto& payment : toVerify) {
        if (!payment || indexerIsPaymentIndexed(manager, *payment))
            continue;
        // Each unfiled file of the payment's day is proposed: serial 20240315001 gets all those
        // stamped 20240315. Nothing is filed here, as the day alone does not tell two bills apart.
        for (const QString& name : filesByStamp.value(creationDateStampForPayment(*payment)))
            proposals.serialsForFile[name] << payment->serial();
    }
    proposals.toVerify = toVerify;
    indexerInvert(proposals);
    proposals.outcome = proposals.toVerify.isEmpty() ? Outcome::NoneFound : Outcome::Review;
    return proposals;
}
