// Applying pain.002 status reports to the payments of the current binder, telling the user, and handling
// the waiting copies of the sent files.
#include "statements/iso20022/ZVNISOManager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "platform/PropertyList.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNPain002Parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVariantMap>

namespace {

constexpr int pain002BankLogType = 38;

// Concatenates in the order given, so callers list the group first and the transaction last. The
// lists are taken by pointer to avoid copying them into the initializer list, so no pointer may be
// null.
QVariantList pain002Joined(std::initializer_list<const QVariantList*> lists)
{
    QVariantList joined;
    for (const QVariantList* list : lists)
        joined += *list;
    return joined;
}

// Sets what the report says on one payment. A rejected payment also gets its status recomputed, which
// makes an exported payment a refused one.
void pain002SetIsoStatus(const std::shared_ptr<Payment>& payment, int status, const QVariantList& reasons)
{
    // Callers pass null when a transaction has no end-to-end id or none of the payments carries
    // it.
    if (!payment)
        return;
    // The old status has to be read before the setter runs, because the index call below is given
    // both the old and the new value.
    const int old = payment->isoStatus();
    payment->setIsoStatus(status);
    // 4 is the number painStatusForString gives to "RJCT". The recomputation comes after
    // setIsoStatus so that it can see the new value.
    if (status == 4)
        payment->updateStatus();
    ISOIntakeServices::current().indexPaymentWithOldValueAndNewValueForAttribute(
        payment, QVariant(qlonglong(old)), QVariant(qlonglong(status)), QStringLiteral("isoStatus"));
    // An empty list is not handed on, so a report without reasons does not replace reasons set by
    // an earlier one.
    if (!reasons.isEmpty())
        payment->setIsoReasons(reasons);
}

// Identifiers from the report find payments only when they name something: the index files payments
// without an identifier under the empty value, and those were never sent.
QList<std::shared_ptr<Payment>> pain002PaymentsWithMsgId(const QString& msgId)
{
    return msgId.isEmpty() ? QList<std::shared_ptr<Payment>>()
                           : ISOIntakeServices::current().paymentsWithMsgId(msgId);
}

QList<std::shared_ptr<Payment>> pain002PaymentsWithPmtInfId(const QString& pmtInfId)
{
    return pmtInfId.isEmpty() ? QList<std::shared_ptr<Payment>>()
                              : ISOIntakeServices::current().paymentsWithPmtInfId(pmtInfId);
}

void pain002AppendToLog(QString& log, const QVariantList& reasons)
{
    // Reasons without text add neither a line nor a separator, so the log gets no blank lines from
    // levels that gave no reason.
    const QString text = ZVNISOManager::reasonForLogWithReasons(reasons);
    if (text.isEmpty())
        return;
    if (!log.isEmpty())
        log += QLatin1Char('\n');
    log += text;
}

} // namespace

bool ZVNISOManager::parsePAIN002GetError(ZVNError* error)
{
    // A copy: applying may register nothing, but the list must not move under the loop.
    const QList<DocumentRecord> reports = isoXmlDocuments_.value(keyForISOType(Pain002));
    // Stops at the first report that cannot be read. Reports before it have already been applied
    // and stay applied; those after it are not looked at. With no pain.002 documents the loop does
    // nothing and the result is true.
    for (const DocumentRecord& record : reports)
        if (!parsePAIN002GetError(record.xmlDocument, error))
            return false;
    return true;
}

bool ZVNISOManager::parsePAIN002GetError(const XmlDocument& document, ZVNError* error)
{
    QString queryError;
    // The report is read completely before anything is applied, so a failing query leaves
    // payments, log and files untouched.
    const std::optional<Pain002Report> report = ZVNPain002Parser(document).report(&queryError);
    if (!report) {
        if (error)
            *error = errorWithCodeAndDescription(1, queryError);
        return false;
    }
    applyPain002Report(*report);
    return true;
}

// Goes from the general to the particular: an accepted group settles the whole message, a rejected
// group without blocks rejects the whole message, and otherwise the blocks and their transactions
// decide. Along the way it collects two flags and the log text, and these select one message to
// the user at most and what happens to the waiting copy.
ZVNISOManager::Pain002Outcome ZVNISOManager::applyPain002Report(const Pain002Report& report)
{
    Pain002Outcome outcome;
    const QString& msgId = report.msgId;
    const QVariantList& groupReasons = report.reasons;

    // 1 is "ACCP". The blocks are not examined, the user is not told, and the waiting copy is
    // removed as no longer needed.
    if (report.status == 1) {
        for (const auto& payment : pain002PaymentsWithMsgId(msgId))
            pain002SetIsoStatus(payment, 1, groupReasons);
        dealAcceptedFileWithMessageID(msgId);
        return outcome;
    }
    // Only a rejection without blocks is applied to the message as a whole. When blocks are
    // present, they say which payments are meant, and the loop below handles them.
    if (report.blocks.isEmpty() && report.status == 4) {
        for (const auto& payment : pain002PaymentsWithMsgId(msgId))
            pain002SetIsoStatus(payment, 4, groupReasons);
        outcome.failed = true;
        pain002AppendToLog(outcome.logText, groupReasons);
        reportFailed(outcome.logText);
        dealRejectedFile(msgId);
        return outcome;
    }

    for (const Pain002Block& block : report.blocks) {
        // Group reasons come first and apply to the payments of the block too, since a bank may
        // give the reason only at the higher level.
        const QVariantList blockReasons = pain002Joined({&groupReasons, &block.reasons});
        if (block.status == 1) {
            for (const auto& payment : pain002PaymentsWithPmtInfId(block.pmtInfId))
                pain002SetIsoStatus(payment, 1, blockReasons);
            continue; // the transactions of an accepted block are not examined
        }
        // Without transactions only a rejection is carried down to the payments of the block. For
        // example, a block with "PART" (2) and no transactions names no payment that differs, so
        // its payments keep their status.
        if (block.transactions.isEmpty()) {
            if (block.status != 4)
                continue;
            for (const auto& payment : pain002PaymentsWithPmtInfId(block.pmtInfId))
                pain002SetIsoStatus(payment, 4, blockReasons);
            pain002AppendToLog(outcome.logText, groupReasons);
            pain002AppendToLog(outcome.logText, block.reasons);
            outcome.failed = true;
            continue;
        }
        for (const Pain002Transaction& transaction : block.transactions) {
            // An empty id is not looked up, as it could match payments that have no identifier.
            // The null result is accepted by pain002SetIsoStatus.
            const std::shared_ptr<Payment> payment =
                transaction.endToEndId.isEmpty()
                    ? nullptr
                    : ISOIntakeServices::current().paymentWithEndToEndId(transaction.endToEndId);
            // The transaction's own status is used here, not that of its block. The flags and the
            // log below do not depend on a payment being found: a rejected transaction unknown to
            // this binder still marks the outcome as failed.
            pain002SetIsoStatus(payment, transaction.status,
                                pain002Joined({&groupReasons, &block.reasons, &transaction.reasons}));
            // 2 is "PART" and 3 is "ACWC". The other codes, such as 1 or 5, do not count as a
            // change the user has to hear about.
            if (transaction.status == 2 || transaction.status == 3)
                outcome.changed = true;
            if (transaction.status == 4)
                outcome.failed = true;
            // The three levels are added separately for each transaction, whatever its status. Two
            // transactions under one group reason therefore put that reason into the log twice,
            // each time ahead of the transaction's own.
            pain002AppendToLog(outcome.logText, groupReasons);
            pain002AppendToLog(outcome.logText, block.reasons);
            pain002AppendToLog(outcome.logText, transaction.reasons);
        }
    }

    // A rejection outweighs a change: with one transaction at 4 and another at 3, the user gets a
    // single combined message and the copy goes to the rejected files. If neither flag is set, the
    // copy is removed without a message.
    if (outcome.failed && outcome.changed) {
        reportChangedAndFailed(outcome.logText);
        dealRejectedFile(msgId);
    } else if (outcome.failed) {
        reportFailed(outcome.logText);
        dealRejectedFile(msgId);
    } else if (outcome.changed) {
        reportChanged(outcome.logText);
        dealAcceptedFileWithMessageID(msgId);
    } else {
        dealAcceptedFileWithMessageID(msgId);
    }
    return outcome;
}

// Gives one line per reason, the code ahead of the additional information. The maps use the keys
// set by ZVNPain002Parser::reasonsOf, which leaves out absent parts and drops empty reasons.
QString ZVNISOManager::reasonForLogWithReasons(const QVariantList& reasons)
{
    QString text;
    for (const QVariant& item : reasons) {
        const QVariantMap reason = item.toMap();
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        const QString code = reason.value(QStringLiteral("reasonCode")).toString();
        const QString info = reason.value(QStringLiteral("additionalInfo")).toString();
        if (!code.isEmpty())
            text += code;
        if (!info.isEmpty())
            text += info;
    }
    return text;
}

// The reasons go only into the bank log, below the title. The notification carries the title and a
// general localized message, so the user finds the details in the log.
void ZVNISOManager::tellUser(const char* titleKey, const char* messageKey, const QString& logText) const
{
    const QString title = localizedMiscString(QString::fromLatin1(titleKey));
    const QString message = localizedMiscString(QString::fromLatin1(messageKey));
    const ISOIntakeServices& services = ISOIntakeServices::current();
    services.logBankMessageOfTypeForBank(title + QLatin1Char('\n') + logText, pain002BankLogType, bank_);
    services.deliverUserNotification(title, message);
}

void ZVNISOManager::reportChanged(const QString& logText) const
{
    tellUser("pain002PaymentsModifiedTitle", "pain002PaymentsModifiedMessage", logText);
}

void ZVNISOManager::reportFailed(const QString& logText) const
{
    tellUser("pain002PaymentsRejectedTitle", "pain002PaymentsRejectedMessage", logText);
}

void ZVNISOManager::reportChangedAndFailed(const QString& logText) const
{
    tellUser("pain002PaymentsRejectedAndModifiedTitle", "pain002PaymentsRejectedAndModifiedMessage", logText);
}

QString ZVNISOManager::waitingCopyName(const QString& msgId)
{
    // A null string means "no copy" to both callers, which test it with isNull.
    if (msgId.isEmpty())
        return QString();
    // Only the part after the last dot is dropped: "M12.3" gives "M12.xml", "M12.3.4" gives
    // "M12.3.xml", and "M12" without a dot gives "M12.xml".
    const qsizetype dot = msgId.lastIndexOf(QLatin1Char('.'));
    const QString name = (dot < 0 ? msgId : msgId.left(dot)) + QStringLiteral(".xml");
    // The copies are named after our own message identifications; a name from a report that would be
    // anything but one file of the folder names no copy of ours.
    return pathSavyString(name) == name ? name : QString();
}

void ZVNISOManager::dealAcceptedFileWithMessageID(const QString& msgId) const
{
    const QString name = waitingCopyName(msgId);
    if (name.isNull())
        return;
    const QString folder = paymentsUploadedNotValidatedFolderPath();
    if (folder.isNull())
        return;
    QFile copy(QDir(folder).filePath(name));
    // A copy that is already gone is not an error here, since removing it was the aim.
    // dealRejectedFile differs: there a missing copy makes the rename fail and is reported.
    if (!copy.exists())
        return;
    if (!copy.remove())
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            copy.errorString(), "-[ZVNISOManager dealAcceptedFileWithMessageID:]");
}

// Moves the waiting copy to the folder of rejected files. Except for an empty message id, whatever
// prevents the move is reported, and the payments keep the status already set.
void ZVNISOManager::dealRejectedFile(const QString& msgId) const
{
    if (msgId.isEmpty())
        return; // no message identification: no copy can be named
    const QString name = waitingCopyName(msgId);
    const QString rejected = rejectedPaymentsFilesFolderPath();
    const QString waiting = paymentsUploadedNotValidatedFolderPath();
    // Stays null as long as nothing went wrong. The branches below run in order, so paths are
    // built only from a valid name and two known folders.
    QString reason;
    if (name.isNull())
        reason = QStringLiteral("\"%1\" names no file of ours").arg(msgId);
    else if (rejected.isNull() || waiting.isNull())
        reason = QStringLiteral("the folders of the sent files are missing");
    else if (QFile copy(QDir(waiting).filePath(name)); !copy.rename(QDir(rejected).filePath(name)))
        reason = QStringLiteral("%1: %2").arg(name, copy.errorString());
    if (!reason.isNull())
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            reason, "-[ZVNISOManager dealRejectedFile:]");
}

QString ZVNISOManager::statusDescriptionForStatusCode(const QString& code)
{
    // Language code -> reason code -> text; read once.
    static const QHash<QString, QHash<QString, QString>> table = [] {
        // If the resource cannot be read or is not a dictionary, the table stays empty for the
        // life of the process and lookups give the empty text.
        QHash<QString, QHash<QString, QString>> texts;
        const std::optional<PlistValue> plist =
            PropertyList::readFile(QStringLiteral(":/ISO20022StatusReasonCodes.plist"));
        if (plist && plist->isDictionary())
            for (const auto& [language, codes] : plist->entries())
                for (const auto& [reason, text] : codes.entries())
                    texts[language].insert(reason, text.toString());
        return texts;
    }();
    // An unknown language yields an empty inner table and an unknown code a null string. Both end
    // as a non-null empty string, so callers need no null check.
    const QString text = table.value(interfaceLanguageCode()).value(code);
    return text.isNull() ? QStringLiteral("") : text;
}
