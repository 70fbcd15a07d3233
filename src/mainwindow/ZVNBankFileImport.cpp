#include "mainwindow/ZVNBankFileImport.h"

#include "binder/ZVNDocument.h"
#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "model/Payment.h"
#include "platform/XmlDocument.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNISOManager.h"
#include "statements/iso20022/ZVNPain002Parser.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Every payment of the binder a report names, at any of its levels, each once.
QList<std::shared_ptr<Payment>> bankFileImportAnsweredPayments(const Pain002Report& report)
{
    const ISOIntakeServices& services = ISOIntakeServices::current();
    QList<std::shared_ptr<Payment>> answered;
    QSet<const Payment*> seen;
    const auto add = [&](const std::shared_ptr<Payment>& payment) {
        if (payment && !seen.contains(payment.get())) {
            seen.insert(payment.get());
            answered << payment;
        }
    };
    if (!report.msgId.isEmpty())
        for (const auto& payment : services.paymentsWithMsgId(report.msgId))
            add(payment);
    for (const Pain002Block& block : report.blocks) {
        if (!block.pmtInfId.isEmpty())
            for (const auto& payment : services.paymentsWithPmtInfId(block.pmtInfId))
                add(payment);
        for (const Pain002Transaction& transaction : block.transactions)
            if (!transaction.endToEndId.isEmpty())
                add(services.paymentWithEndToEndId(transaction.endToEndId));
    }
    return answered;
}

QString bankFileImportText(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

QString bankFileImportCounted(const char* key, qint64 count)
{
    return localizedMiscPluralString(QString::fromLatin1(key), count);
}

// One line per account of a statement: which account, and how many of its bookings were read.
QString bankFileImportAccountLines(const QList<QPair<QString, qsizetype>>& accounts)
{
    QString lines;
    for (const auto& [iban, count] : accounts)
        lines += QStringLiteral("\n    ") +
                 bankFileImportCounted("bankFileAccountLines", count).arg(formattedIBAN(iban)).arg(count);
    return lines;
}

} // namespace

QList<ZVNBankFileImport::FileResult> ZVNBankFileImport::importFiles(const QStringList& paths)
{
    QList<FileResult> results;
    for (const QString& path : paths)
        results << importFile(path);
    if (paymentsChanged_ && document_)
        saved_ = document_->saveWithWaitPanel();
    return results;
}

ZVNBankFileImport::FileResult ZVNBankFileImport::importFile(const QString& path)
{
    FileResult result;
    result.fileName = QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        result.text = bankFileImportText("bankFileRefused")
                          .arg(result.fileName, bankFileImportText("bankFileUnreadable"));
        return result;
    }
    const int type = ZVNISO20022Parser::isoTypeInDocumentAtPath(path);
    if (type == ZVNISOManager::Pain002)
        return importStatusReport(path, result);
    if (type == ZVNISOManager::Camt053)
        return importStatement(path, result);
    if (type == ZVNISOManager::Camt054)
        return importNotification(path, result);
    result.text = bankFileImportText("bankFileRefused")
                      .arg(result.fileName, bankFileImportText("bankFileNotABankFile"));
    return result;
}

ZVNBankFileImport::FileResult ZVNBankFileImport::importStatement(const QString& path, FileResult result)
{
    // An intake without bank files the statement under the bank of its account's IBAN, where the store
    // (and the data tree's repair) look for it.
    ZVNISOManager manager;
    bool read = false;
    const QString alert = manager.importCAMT053ManuallyFromPaths({path}, &read);
    if (!read) {
        result.text = bankFileImportText("bankFileRefused").arg(result.fileName, alert);
        return result;
    }
    const ZVNISOManager::Camt053Reading& reading = manager.lastCamt053Reading();
    result.entries = reading.entriesAdded;
    for (const auto& [account, count] : reading.entriesPerAccount)
        if (!account.isEmpty())
            result.accounts.append({account, count});
    if (reading.entriesHeld < reading.entriesRead) {
        result.text =
            bankFileImportText("bankFileRefused")
                .arg(result.fileName, bankFileImportCounted("bankFileStatementNotKept", reading.entriesRead)
                                          .arg(reading.entriesRead - reading.entriesHeld)
                                          .arg(reading.entriesRead));
    } else if (reading.entriesRead == 0) {
        result.outcome = FileOutcome::StatementNoNews;
        result.text = bankFileImportText("bankFileStatementNoEntries").arg(result.fileName);
    } else if (reading.entriesAdded == 0) {
        result.outcome = FileOutcome::StatementNoNews;
        result.text = bankFileImportCounted("bankFileStatementKnown", reading.entriesRead)
                          .arg(result.fileName)
                          .arg(reading.entriesRead);
    } else if (result.accounts.size() > 1) {
        // One account's name, count and balance would pass for the whole file's: the headline counts the
        // accounts, and the lines under it name each one with its bookings.
        result.outcome = FileOutcome::StatementRead;
        result.text = bankFileImportCounted("bankFileStatementsRead", reading.entriesAdded)
                          .arg(result.fileName)
                          .arg(result.accounts.size())
                          .arg(reading.entriesAdded);
    } else {
        result.outcome = FileOutcome::StatementRead;
        const QString balance =
            reading.balance ? reading.currency + QLatin1Char(' ') + formattedAmountString(*reading.balance)
                            : QStringLiteral("–");
        result.text = bankFileImportCounted("bankFileStatementRead", reading.entriesAdded)
                          .arg(result.fileName, formattedIBAN(reading.iban))
                          .arg(reading.entriesAdded)
                          .arg(balance);
    }
    result.text += bankFileImportAccountLines(result.accounts);
    // What the intake adds: the statement's accounts that are no active own account of this binder (their
    // bookings are stored, but this binder does not show them), or that the statement names no account.
    if (!alert.isNull())
        result.text += QLatin1Char('\n') + alert;
    return result;
}

ZVNBankFileImport::FileResult ZVNBankFileImport::importNotification(const QString& path, FileResult result)
{
    // Through the intake's road for a delivered file: read, and the references handed to the store.
    QFile file(path);
    const qint64 limit = XmlParseLimits().maxBytes;
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.read(limit + 1);
    if (data.size() > limit) {
        result.text = bankFileImportText("bankFileRefused")
                          .arg(result.fileName, localizedMiscString(QStringLiteral("camt053FileTooLarge")).arg(limit >> 20));
        return result;
    }
    ZVNISOManager manager;
    ZVNError error;
    if (!manager.addIsoDataNamedGetError(data, result.fileName, &error)) {
        result.text = bankFileImportText("bankFileRefused")
                          .arg(result.fileName, error.isNull() ? bankFileImportText("bankFileUnreadable")
                                                               : error.localizedDescription());
        return result;
    }
    result.outcome = FileOutcome::NotificationRead;
    result.entries = manager.lastCamt054Lending();
    const qsizetype bookings = manager.camt054References().size();
    result.text = bookings == 0 ? bankFileImportText("bankFileNotificationNoReferences").arg(result.fileName)
                                : bankFileImportCounted("bankFileNotificationRead", bookings)
                                      .arg(result.fileName)
                                      .arg(bookings);
    return result;
}

ZVNBankFileImport::FileResult ZVNBankFileImport::importStatusReport(const QString& path, FileResult result)
{
    QString error;
    const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromFile(path, &error);
    std::optional<Pain002Report> report;
    if (document)
        report = ZVNPain002Parser(*document).report(&error);
    if (!report) {
        result.text =
            bankFileImportText("bankFileRefused")
                .arg(result.fileName, error.isEmpty() ? bankFileImportText("bankFileUnreadable") : error);
        return result;
    }
    const QList<std::shared_ptr<Payment>> answered = bankFileImportAnsweredPayments(*report);
    if (answered.isEmpty()) {
        // Nothing to apply: a report of another binder, or of a file another program sent.
        result.outcome = FileOutcome::ReportUnmatched;
        result.text = bankFileImportText("bankFileReportUnmatched").arg(result.fileName);
        return result;
    }
    QList<QPair<int, std::optional<int>>> before;
    for (const auto& payment : answered)
        before.append({payment->isoStatus(), payment->status()});
    ZVNISOManager manager;
    manager.applyPain002Report(*report);
    for (qsizetype i = 0; i < answered.size(); ++i)
        if (before.at(i) != qMakePair(answered.at(i)->isoStatus(), answered.at(i)->status()))
            ++result.payments;
    result.outcome = FileOutcome::ReportApplied;
    if (result.payments == 0) {
        // The same report read again: the payments already say what it says.
        result.text = bankFileImportText("bankFileReportAlreadyApplied").arg(result.fileName);
        return result;
    }
    paymentsChanged_ = true;
    result.text = bankFileImportCounted("bankFileReportApplied", result.payments)
                      .arg(result.fileName)
                      .arg(result.payments);
    return result;
}

QString ZVNBankFileImport::summaryText(const QList<FileResult>& results)
{
    QStringList lines;
    for (const FileResult& result : results)
        lines << result.text;
    return lines.join(QLatin1Char('\n'));
}

bool ZVNBankFileImport::allRead(const QList<FileResult>& results)
{
    for (const FileResult& result : results)
        if (result.outcome == FileOutcome::Refused)
            return false;
    return !results.isEmpty();
}
