/*
 * Readies the binder's exportable payments for an order and reports what stands in the way: dates,
 * QR-IBANs, debit accounts, postal specifications and the pain.001 schema. Many of the checks also
 * repair as they go, so a call may change payments, and where a change touches an indexed date or
 * status the data's index is told the old and new value. Date corrections are gathered in
 * dateChanges_, in a form that restoreGivenDates can undo. The schema preflight completes the
 * payments first, validates them as one document, and only after a refusal tries each one alone
 * and leaves the evidence in a folder.
 */
#include "mainwindow/ZVNExportChecks.h"

#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AllPayments.h"
#include "model/PaymentCompleteness.h"
#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentEPM.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/AtomicFile.h"
#include "platform/XmlDocument.h"
#include "platform/XmlSchema.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Shared by the preflight and the writing of its failure files, so all their log entries carry the
// same context.
constexpr const char* exportChecksPreflightContext =
    "-[ZVNWindowController preflightPAIN001SchemaValidationForPayments:]";

// The commit comes last, so a failed open or a short write returns before it. The error text is
// set only on failure; on success the caller's string keeps its old content.
bool exportChecksWriteAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// --- Dates -------------------------------------------------------------------------------------------------

int ZVNExportChecks::checkDatesOfPaymentsToUploadAreCorrect(const QDateTime& now)
{
    // Four independent findings over all payments; they are folded into one status number after
    // the loop.
    bool past = false;
    bool moved = false;
    bool bankTooFar = false;
    bool postTooFar = false;
    PaymentList toUnflag;
    const qint64 day = secondsInDays(1);
    for (const auto& payment : data_.paymentsWithStatusExportable()) {
        // Each payment takes one of three ways: undated or past ones start from now, those too far
        // ahead are set aside, and the others start from their own date.
        const QDateTime oldDate = payment->date();
        const bool isPost = payment->isPostPayment();
        QDateTime candidate;
        bool mustBeDated = false;
        if (!oldDate.isValid()) {
            candidate = now;
            mustBeDated = true;
        } else if (oldDate.date() < now.date()) {
            past = true;
            candidate = now;
            mustBeDated = true;
        } else {
            const qint64 ahead = now.secsTo(oldDate);
            // The limit is strict and counted in seconds from now, not in calendar days. With now
            // at 10:00, a bank payment dated midnight 60 days on is 59 days and 14 hours ahead and
            // stays; one dated midnight 61 days on is over the limit and loses its flag.
            if (ahead > (isPost ? 372 : 60) * day) {
                toUnflag.append(payment);
                (isPost ? postTooFar : bankTooFar) = true;
                continue;
            }
            candidate = oldDate;
        }
        // The valid date replaces the given one only when they lie a full day or more apart, so a
        // smaller difference in the time of day does not count as a move. A payment of yesterday
        // 15:00 checked today at 09:00, with today valid, is 18 hours apart: it gets now, and
        // moved stays false.
        const QDateTime valid = Payment::firstValidPaymentsDate(candidate);
        const qint64 apart = oldDate.isValid() ? qAbs(oldDate.secsTo(valid)) : 0;
        QDateTime newDate = oldDate;
        if (apart >= day) {
            newDate = valid;
            moved = true;
        } else if (mustBeDated) {
            newDate = now;
        }
        // The index is told only of real changes, and each is recorded with both dates, because
        // the undo compares the payment's date with the corrected one.
        if (newDate != oldDate) {
            payment->setDate(newDate);
            data_.indexPaymentWithOldValueAndNewValueForAttribute(payment, oldDate, newDate,
                                                                  QStringLiteral("date"));
            dateChanges_.append({payment, oldDate, newDate});
        }
    }
    // Left until the loop is over, since unflagging changes the status by which the looped
    // payments were selected.
    if (!toUnflag.isEmpty())
        unflagPayments(toUnflag);
    // The order of these tests ranks the findings. Past with bank and post too far gives 8, past
    // with bank 6, past with post 7, both too far 4, bank alone 2, post alone 3. A move shows only
    // when nothing was too far, and it hides a past date: 5 means that past payments were redated
    // by less than a day.
    if (past && bankTooFar)
        return postTooFar ? 8 : 6;
    if (postTooFar && past)
        return 7;
    if (postTooFar && bankTooFar)
        return 4;
    if (bankTooFar)
        return 2;
    if (postTooFar)
        return 3;
    if (moved)
        return 1;
    return past ? 5 : 0;
}

// Returns whether at least one payment got its given date back. Going backwards also suits the
// test on the corrected date: for moves 1 to 3 and 3 to 4, the second is undone first, which
// leaves the 3 that the first expects.
bool ZVNExportChecks::restoreGivenDates(ZVNData& data, const QList<DateChange>& changes)
{
    bool restored = false;
    // Latest change first, so that a payment the check moved twice ends on the date it was first given.
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        const std::shared_ptr<Payment>& payment = it->payment;
        // A payment that left with an order, or that the user dated anew meanwhile, keeps its date.
        if (!payment || payment->arePaymentsExported() || payment->date() != it->corrected ||
            !data.currentPaymentsArray().contains(payment))
            continue;
        payment->setDate(it->given);
        data.indexPaymentWithOldValueAndNewValueForAttribute(payment, it->corrected, it->given,
                                                             QStringLiteral("date"));
        restored = true;
    }
    return restored;
}

// Statuses 5 to 8 all include a past date and share one text, so it does not tell whether payments
// were also unflagged. Status 0 and unknown numbers give a default alert.
ZVNExportChecks::DateAlert ZVNExportChecks::forDateStatus(int status)
{
    switch (status) {
    case 1:
        return {QStringLiteral("305a"), QStringLiteral("305b"), false};
    case 2:
        return {QStringLiteral("306a"), QStringLiteral("306b"), true};
    case 3:
        return {QStringLiteral("307a"), QStringLiteral("307b"), true};
    case 4:
        return {QStringLiteral("546a"), QStringLiteral("546b"), true};
    case 5:
    case 6:
    case 7:
    case 8:
        return {QStringLiteral("553a"), QStringLiteral("553b"), false};
    default:
        return {};
    }
}

void ZVNExportChecks::unflagPayments(const PaymentList& payments)
{
    for (const auto& payment : payments) {
        // Read before the flag is cleared: the index needs the status the payment is filed under,
        // and an absent status is passed as an empty variant. If the recomputed status is the
        // same, the index is left alone.
        const std::optional<int> old = payment->status();
        payment->setIsExportable(false);
        payment->updateStatus();
        if (payment->status() != old)
            data_.indexPaymentWithOldValueAndNewValueForAttribute(
                payment, old ? QVariant(*old) : QVariant(),
                payment->status() ? QVariant(*payment->status()) : QVariant(), QStringLiteral("status"));
    }
}

// --- QR-IBANs ------------------------------------------------------------------------------------------

PaymentList ZVNExportChecks::qrIBANPaymentsToBeExported() const
{
    PaymentList wrong;
    // The casts also accept classes derived from the two transfer kinds; other kinds are left out
    // even when their account is a QR-IBAN.
    for (const auto& payment : data_.paymentsWithStatusExportable()) {
        const bool bankTransfer =
            dynamic_cast<const PaymentCH*>(payment.get()) || dynamic_cast<const PaymentCC*>(payment.get());
        if (bankTransfer && isQRIBAN(payment->benAccount()))
            wrong.append(payment);
    }
    return wrong;
}

// The result can be shorter than the input: where no replacement can be created, the old payment
// stays in the binder. The status is updated after the values are copied, as it depends on them,
// and before the replacement enters the data.
PaymentList ZVNExportChecks::convertToQRBills(const PaymentList& wrong)
{
    PaymentList made;
    for (const auto& old : wrong) {
        auto replacement = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQRMANUAL"));
        if (!replacement)
            continue;
        replacement = Payment::paymentWithAllValuesOfPaymentMappedToPayment(*old, replacement);
        replacement->updateStatus();
        data_.replacePaymentWithPayment(old, replacement);
        made.append(replacement);
    }
    return made;
}

// --- Own accounts and products ----------------------------------------------------------------------------

bool ZVNExportChecks::doExportStatusExist() const
{
    return !data_.paymentsWithStatusExportable().isEmpty();
}

// Finds payments that carry the export flag but whose status does not allow export, each with the
// reason it is incomplete. Only current payments count, so a missing order number is taken as 0.
QList<ZVNExportChecks::LeftOut> ZVNExportChecks::flaggedPaymentsLeftOut() const
{
    QList<LeftOut> leftOut;
    for (const auto& payment : data_.currentPaymentsArray())
        if (payment && payment->isExportable() && !payment->isStatusExportable() &&
            payment->orderNumber().value_or(0) == 0)
            leftOut.append({payment, PaymentCompleteness::incompleteReason(*payment)});
    return leftOut;
}

// Needs an entry with a payment, which flaggedPaymentsLeftOut ensures. The name falls back from
// the beneficiary's name to the beneficiary text and then to a fixed phrase, so the line never
// starts blank.
QString ZVNExportChecks::leftOutLine(const LeftOut& leftOut)
{
    const Payment& payment = *leftOut.payment;
    QString name = payment.benName().trimmed();
    if (name.isEmpty())
        name = payment.beneficiary().trimmed();
    if (name.isEmpty())
        name = localizedMiscString(QStringLiteral("paymentWithoutBeneficiaryName"));
    // Trimming removes the joining space when the currency or the amount is empty.
    const QString amount = (payment.currency() + QLatin1Char(' ') + payment.printedAmountString()).trimmed();
    if (leftOut.reason.isEmpty())
        return name + QStringLiteral(", ") + amount;
    // The three texts are filled in by one call, so a percent sign with a digit inside a name is
    // not taken for a placeholder.
    return localizedMiscString(QStringLiteral("exportLeftOutLine")).arg(name, amount, leftOut.reason);
}

// A null string for an empty list; otherwise the title followed by one bulleted line per payment.
QString ZVNExportChecks::leftOutDescription(const QList<LeftOut>& leftOut)
{
    if (leftOut.isEmpty())
        return QString();
    QStringList lines{localizedMiscString(QStringLiteral("exportLeftOutTitle"))};
    for (const LeftOut& entry : leftOut)
        lines << QStringLiteral("\u2022 ") + leftOutLine(entry);
    return lines.join(QLatin1Char('\n'));
}

// More than a query: payments with incomplete account fields are filled from their named account
// on the way. The first unknown account name ends the loop, so payments after it are neither
// checked nor filled.
bool ZVNExportChecks::doExportedMyAccountsExist()
{
    const QStringList names = data_.allMyAccountsNames();
    const QSet<QString> known(names.cbegin(), names.cend());
    for (const auto& payment : data_.paymentsWithStatusExportable()) {
        if (!known.contains(payment->myAccountName()))
            return false;
        if (!payment->areMyAccountFieldsCompleted())
            data_.debitAPaymentWithAccount(payment, payment->myAccountName());
    }
    return true;
}

bool ZVNExportChecks::areEzagSpecsForForeignPaymentsToBeExportedValid()
{
    static const QSet<QString> foreignPostal{QStringLiteral("PaymentEPM"), QStringLiteral("PaymentEPP"),
                                             QStringLiteral("PaymentEPB"), QStringLiteral("PaymentGIP")};
    bool valid = true;
    for (const auto& payment : data_.paymentsWithStatusExportable()) {
        if (!foreignPostal.contains(payment->className()))
            continue;
        auto* foreign = dynamic_cast<PaymentEPM*>(payment.get());
        // The loop goes on after a bad payment, so one call resets all of them. The answer stays
        // false even though they have been reset.
        if (foreign && !foreign->areEzagSpecsValid()) {
            foreign->resetForeignEzagData();
            valid = false;
        }
    }
    return valid;
}

QStringList ZVNExportChecks::myAccountsWithoutIBANs()
{
    return data_.myAccountsWithoutIBANs();
}

// Completes the debit side only when the IBAN or BIC is missing and the binder knows the account
// by name. The same pointer comes back, null included.
std::shared_ptr<Payment> ZVNExportChecks::zv4ImportedPaymentChecked(const std::shared_ptr<Payment>& payment)
{
    if (payment && (payment->myIBAN().isEmpty() || payment->myBIC().isEmpty()) &&
        data_.myAccountWithName(payment->myAccountName()))
        data_.debitAPaymentWithAccount(payment, payment->myAccountName());
    return payment;
}

// --- Schema ------------------------------------------------------------------------------------------------

QString ZVNExportChecks::msgIdInXml(const QString& xml)
{
    const auto document = XmlDocument::parseText(xml);
    if (!document)
        return QString();
    const QString id = document->firstText(QStringLiteral("//MsgId"));
    // An empty id is turned into a null string, because the caller tells a missing id by isNull.
    return id.isEmpty() ? QString() : id;
}

QString ZVNExportChecks::exportSafeFileName(const QString& name)
{
    // Names come from bank data and payments: never a path of their own.
    const QString last = plainLastPathComponent(name.trimmed()).trimmed();
    return last.isEmpty() ? QStringLiteral("???") : last;
}

// The output pointers are optional. The reason is set for a refusal or a missing schema, the
// rejected text and document payments only for a refusal; the failed list is cleared at the start.
ZVNExportChecks::Preflight
ZVNExportChecks::preflightPAIN001SchemaValidationForPayments(const PaymentList& payments, PaymentList* failed,
                                                             QString* reason, QString* rejectedText,
                                                             PaymentList* documentPayments)
{
    if (failed)
        failed->clear();
    PaymentList list;
    for (const auto& payment : payments) {
        if (payment && payment->isStatusExportable() && payment->wantsISO200022())
            list.append(payment);
    }
    // With no payment bound for this format the check passes, even when the schema is unavailable.
    if (list.isEmpty())
        return Preflight::Passed;
    // Asked before anything is written into a payment: without a schema there is no verdict on them.
    const XmlSchema& schema = schema_ ? *schema_ : XmlSchema::pain001();
    if (!schema.isAvailable()) {
        if (reason)
            *reason = XmlSchema::unavailableMessage();
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            XmlSchema::unavailableMessage(), exportChecksPreflightContext);
        return Preflight::SchemaUnavailable;
    }
    // The account is completed first, because the advice type is looked up by the IBAN this may
    // fill in. These changes remain on the payments whatever the verdict.
    for (const auto& payment : list) {
        zv4ImportedPaymentChecked(payment);
        payment->setPain001AdviceType(
            ZVNAppsPreferences::sharedAppsPreferences().pain001AdviceTypeForIban(payment->myIBAN()));
    }
    // A null document from the writer means refusal; the rejected text and the error come back
    // through the pointers.
    auto validated = [&schema](const PaymentList& payments, QString* rejected, QString* error) {
        ZVNPain001 writer(payments, true);
        writer.setSchema(&schema);
        return !writer.xmlStringNamed(QString(), rejected, error).isNull();
    };
    QString rejected;
    QString error;
    if (validated(list, &rejected, &error))
        return Preflight::Passed;

    // Written before any debit account is taken away, so the archived payments are still those
    // that were refused.
    writeFailedValidationFiles(list, rejected, error);
    // Only the payments the schema refuses on their own lose their debit account: the others were sound
    // and keep what the user gave them.
    PaymentList refused;
    // This list can end up empty although the document was refused, when each payment passes alone
    // and only the combination fails.
    for (const auto& payment : list) {
        QString alone;
        QString aloneError;
        if (!validated({payment}, &alone, &aloneError))
            refused.append(payment);
    }
    for (const auto& payment : refused)
        payment->doNotDebitPayment();
    if (failed)
        *failed = refused;
    if (reason)
        *reason = error;
    if (rejectedText)
        *rejectedText = rejected;
    if (documentPayments)
        *documentPayments = list;
    return Preflight::Refused;
}

// Leaves up to three files: the payments, the rejected XML and the error text. Each is tried even
// if another fails, and failures are only logged, so the preflight's verdict does not depend on
// them.
void ZVNExportChecks::writeFailedValidationFiles(const PaymentList& payments, const QString& rejected,
                                                 const QString& error)
{
    ZVNErrorsReporting& log = ZVNErrorsReporting::sharedErrorsReporting();
    const QString folder =
        failedFolder_.isEmpty() ? failedPain001ValidationUploadsFolderPath() : failedFolder_;
    QDir().mkpath(folder);
    const QDir dir(folder);
    QString writeError;
    QString archiveError;
    // An empty archive means that packing failed, and its own error is logged instead of writing
    // an empty file. The file name is fixed, so a later failure replaces the payments of an
    // earlier one in the same folder.
    const QByteArray archive = DraggedPayments::dataWithPayments(payments, &archiveError);
    if (archive.isEmpty())
        log.reportErrorDescriptionContext(archiveError, exportChecksPreflightContext);
    else if (!exportChecksWriteAtomically(dir.filePath(QStringLiteral("Payments.ZVDrag")), archive,
                                          &writeError))
        log.reportErrorDescriptionContext(writeError, exportChecksPreflightContext);

    QString msgId = msgIdInXml(rejected);
    // The last suffix is dropped before the new one is added: an id of A.B.1 gives A.B.xml and
    // A.B.txt.
    msgId = msgId.isNull() ? QStringLiteral("???") : QFileInfo(exportSafeFileName(msgId)).completeBaseName();
    // Run again because dropping the suffix can leave nothing: an id of .x has an empty base name
    // and becomes the placeholder.
    msgId = exportSafeFileName(msgId);
    if (!exportChecksWriteAtomically(dir.filePath(msgId + QStringLiteral(".xml")), rejected.toUtf8(),
                                     &writeError)) {
        log.reportErrorDescriptionContext(writeError, exportChecksPreflightContext);
        log.reportErrorDescriptionContext(
            QStringLiteral("XML schema validation failure\n\n%1").arg(writeError),
            exportChecksPreflightContext);
    }
    const QString description = QStringLiteral("XML schema validation failure\n\n%1").arg(error);
    if (!exportChecksWriteAtomically(dir.filePath(msgId + QStringLiteral(".txt")), description.toUtf8(),
                                     &writeError))
        log.reportErrorDescriptionContext(
            QStringLiteral("Could not write xml schema validation failure description\n\n%1").arg(writeError),
            exportChecksPreflightContext);
}
