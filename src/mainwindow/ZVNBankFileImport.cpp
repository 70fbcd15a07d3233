#include "mainwindow/ZVNBankFileImport.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AmountHelpers.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/XmlDocument.h"
#include "rules/AccountRules.h"
#include "statements/StatementReader.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNISOManager.h"
#include "statements/iso20022/ZVNPain002Parser.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// Letters and digits of an account, upper case: "CRESCHZZ80A/CH93 0076 …" and "ch930076…" compare.
QString bankFileImportAccountKey(const QString& text)
{
    QString key;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            key += c.toUpper();
    return key;
}

// Whether a statement's entries or statements name the own account. An entry with an IBAN (the reader's,
// or the one it made of the account's number) names the account only by that IBAN: it is the folder the
// store looks for its file in. One without names it by its IBAN anywhere in the account it gives, or by
// its number, alone or after the bank's BIC ("BIC/number").
bool bankFileImportNamesAccount(const StatementReader& reader, const BankEntryRecords& entries,
                                const MyAccount& account)
{
    const QString iban = bankFileImportAccountKey(account.myIBAN());
    const QString number = bankFileImportAccountKey(account.myAccount());
    const auto names = [&](const QString& text) {
        const QString key = bankFileImportAccountKey(text);
        if (key.isEmpty())
            return false;
        if (!iban.isEmpty() && key.contains(iban))
            return true;
        const qsizetype before = key.size() - number.size();
        return !number.isEmpty() && key.endsWith(number) && (before == 0 || before == 8 || before == 11);
    };
    for (const BankEntryRecord& entry : entries) {
        if (!entry.iban.isEmpty() ? !iban.isEmpty() && bankFileImportAccountKey(entry.iban) == iban
                                  : names(entry.account))
            return true;
    }
    for (const StatementSummary& statement : reader.statements())
        if (names(statement.account))
            return true;
    return false;
}

// What a statement's reading did, said for its file: bookings stored (with the account's balance), bookings
// known before, none at all, or bookings the store did not keep; `alert` adds what the intake said.
ZVNBankFileImport::FileResult bankFileImportStatementResult(const ZVNISOManager::Camt053Reading& reading,
                                                            ZVNBankFileImport::FileResult result,
                                                            const QString& alert)
{
    using FileOutcome = ZVNBankFileImport::FileOutcome;
    result.entries = reading.entriesAdded;
    for (const auto& [account, count] : reading.entriesPerAccount)
        if (!account.isEmpty())
            result.accounts.append({account, count});
    // Entries the reader refused never reach the store: said with their number and reasons, never left
    // to the error log alone, and a file whose every entry was refused is no statement read.
    const QString refusedLine =
        reading.entriesRefused == 0
            ? QString()
            : bankFileImportCounted("bankFileEntriesRefused", reading.entriesRefused)
                  .arg(reading.entriesRefused)
                  .arg(reading.refusalReasons.join(QStringLiteral("; ")));
    if (reading.entriesRead == 0 && reading.entriesRefused > 0) {
        result.text = bankFileImportText("bankFileRefused").arg(result.fileName, refusedLine);
    } else if (reading.entriesHeld < reading.entriesRead) {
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
    if (!refusedLine.isNull() && reading.entriesRead > 0) {
        // Some bookings of the file are missing from what was stored: the file is not read as a whole.
        result.outcome = FileOutcome::Refused;
        result.text += QLatin1Char('\n') + refusedLine;
    }
    result.text += bankFileImportAccountLines(result.accounts);
    // What the intake adds: the statement's accounts that are no active own account of this binder (their
    // bookings are stored, but this binder does not show them), or that the statement names no account.
    if (!alert.isNull())
        result.text += QLatin1Char('\n') + alert;
    return result;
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
    return importBankStatement(path, result);
}

ZVNBankFileImport::FileResult ZVNBankFileImport::importBankStatement(const QString& path, FileResult result)
{
    const auto refused = [&result](const QString& reason) {
        result.text = bankFileImportText("bankFileRefused").arg(result.fileName, reason);
        return result;
    };
    // Asked before anything is read: a file beyond what any statement is never read into memory.
    const qint64 limit = XmlParseLimits().maxBytes;
    if (QFileInfo(path).size() > limit)
        return refused(localizedMiscString(QStringLiteral("camt053FileTooLarge")).arg(limit >> 20));
    if (!document_)
        return refused(bankFileImportText("bankFileNotABankFile"));
    // The statement's families are told apart by the bank's reader alone: each own account's bank reader
    // is asked in turn (each bank's once), and the first reading that names that account takes the file.
    bool readByABank = false;
    QHash<QString, std::shared_ptr<StatementReader>> readings; // by bank; null: the bank's reader refused
    for (const std::shared_ptr<MyAccount>& account : document_->zvnData().allMyAccounts()) {
        if (!account || account->isCashAccount())
            continue;
        const QString iban = account->myIBAN();
        const QString bank = iban.isEmpty() ? QString() : bankShortForIBANFolder(iban);
        if (bank.isEmpty())
            continue;
        if (!readings.contains(bank)) {
            std::shared_ptr<StatementReader> reader =
                ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(path, bank);
            readings.insert(bank, reader && reader->parse() ? reader : nullptr);
        }
        const std::shared_ptr<StatementReader> reader = readings.value(bank);
        if (!reader)
            continue;
        readByABank = true;
        if (!bankFileImportNamesAccount(*reader, reader->bankEntries(), *account))
            continue;
        // Filed where the store reads the account's statements again, and read from there, so that both
        // readings give the same entries, naming the filed file.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refused(bankFileImportText("bankFileUnreadable"));
        const QByteArray data = file.read(limit + 1);
        if (data.size() > limit)
            return refused(localizedMiscString(QStringLiteral("camt053FileTooLarge")).arg(limit >> 20));
        ZVNISOManager filing;
        QString filed;
        if (!filing.fileStatementDataNamed(data, result.fileName, bank, iban, &filed))
            return refused(filing.filingFailure());
        std::unique_ptr<StatementReader> filedReader =
            ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(filed, bank);
        if (!filedReader || !filedReader->parse())
            return refused(bankFileImportText("bankFileUnreadable"));
        ZVNSharedBankEntries::sharedBankEntries().indexParsedFileAtPath(filed);
        BankEntryRecords entries = filedReader->takeBankEntries();
        // A reader that names the account by its number (OFX) leaves the IBAN to the store's look-up of the
        // own accounts; the file is known to be this account's.
        for (BankEntryRecord& entry : entries)
            if (entry.iban.isEmpty())
                entry.iban = iban;
        ZVNISOManager::Camt053Reading reading;
        reading.entriesRead = entries.size();
        reading.entriesRefused = filedReader->refusedEntriesCount();
        reading.refusalReasons = filedReader->refusalReasons();
        reading.iban = iban;
        if (!entries.isEmpty()) {
            reading.entriesPerAccount.append({iban, entries.size()});
            reading.currency = entries.last().currency.isEmpty() ? account->myCurrency() : entries.last().currency;
            reading.balance = entries.last().balance;
        }
        const ISOIntakeServices::ImportedEntries stored =
            ISOIntakeServices::current().addImportedBankEntries(std::move(entries));
        reading.entriesAdded = stored.added;
        reading.entriesHeld = stored.held;
        return bankFileImportStatementResult(reading, std::move(result), QString());
    }
    return refused(bankFileImportText(readByABank ? "bankFileOtherAccount" : "bankFileNotABankFile"));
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
    return bankFileImportStatementResult(manager.lastCamt053Reading(), std::move(result), alert);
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
