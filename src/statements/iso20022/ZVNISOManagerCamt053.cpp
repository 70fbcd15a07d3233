// Filing camt.053 statements into their account's downloads folder and reading the registered statements.
#include "statements/iso20022/ZVNISOManager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNCamt053Parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The IBAN of the statement's account: the IBAN it gives, else the own account's IBAN for its other
// identification; null when there is none.
QString camt053StatementIban(const XmlDocument& document)
{
    const ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlDocument(document, QString()));
    bool isIBAN = false;
    QString registryIban;
    const QString account = reader.stmtAcctGetIsIBANGetIBAN(&isIBAN, &registryIban);
    const QString iban = isIBAN ? account : registryIban;
    return iban.isEmpty() ? QString() : iban;
}

} // namespace

QString ZVNISOManager::filingBankForIban(const QString& iban) const
{
    if (!bank_.isEmpty())
        return bank_;
    return bankShortForIBANFolder(iban);
}

bool ZVNISOManager::fileStatementDataNamed(const QByteArray& data, const QString& name, const QString& bank,
                                           const QString& account, QString* filedPath)
{
    filingFailure_.clear();
    const QString fileName = fileNameFromOutside(name);
    const QString folder =
        fileName.isNull() || bank.isEmpty() ? QString() : accountDownloadsFolderPath(bank, account);
    if (folder.isNull()) {
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoFolder")).arg(account);
        return false;
    }
    QString target = folder;
    if (bank == QLatin1String("PF")) {
        // The postal bank's statements each lie in a folder of their own (a download), where the store
        // reads the statement of the folder: a free folder, or the one that holds this very file.
        const QString base = QFileInfo(fileName).completeBaseName().isEmpty()
                                 ? fileName
                                 : QFileInfo(fileName).completeBaseName();
        target.clear();
        for (int n = 1; n <= 1000 && target.isNull(); ++n) {
            const QString candidate =
                QDir(folder).filePath(n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n));
            const QFileInfo info(candidate);
            if (!info.exists() && !info.isSymLink()) {
                if (FileSystem::makeFolder(candidate))
                    target = candidate;
                break;
            }
            QFile existing(QDir(candidate).filePath(fileName));
            if (info.isDir() && !info.isSymLink() && existing.size() == data.size() &&
                existing.open(QIODevice::ReadOnly) && existing.readAll() == data)
                target = candidate;
        }
        if (target.isNull()) {
            filingFailure_ =
                localizedMiscString(QStringLiteral("camt053FilingNoFreeName")).arg(account, fileName);
            return false;
        }
    }
    QString filedName;
    if (!fileDataInFolder(target, fileName, data, &filedName)) {
        if (filingFailure_.isEmpty())
            filingFailure_ =
                localizedMiscString(QStringLiteral("camt053FilingNoFreeName")).arg(account, fileName);
        return false;
    }
    if (filedPath)
        *filedPath = QDir(target).filePath(filedName);
    return true;
}

bool ZVNISOManager::saveCAMT053XmlNamed(const XmlDocument* document, const QString& name)
{
    filingFailure_.clear();
    return document && fileCamt053DocumentNamed(*document, name, nullptr);
}

bool ZVNISOManager::fileCamt053DocumentNamed(const XmlDocument& document, const QString& name,
                                             QList<DocumentRecord>* filed)
{
    filingFailure_.clear();
    // Each account's statements go into that account's folder: a message of several accounts is filed as
    // one document per account, each holding the message's header and its own statements.
    const QList<QByteArray> pieces = ZVNCamt053Parser::documentsByAccount(document);
    for (const QByteArray& piece : pieces) {
        std::optional<XmlDocument> part;
        if (pieces.size() > 1) {
            part = ZVNISO20022Parser::documentFromData(piece);
            if (!part) {
                filingFailure_ = localizedMiscString(QStringLiteral("camt053ImportFailure"));
                return false;
            }
        }
        const XmlDocument& statement = part ? *part : document;
        QString filedName;
        if (!fileCamt053Statement(statement, piece, name, &filedName))
            return false;
        if (filed)
            filed->append(DocumentRecord{statement, filedName, QStringList()});
    }
    return true;
}

bool ZVNISOManager::fileCamt053Statement(const XmlDocument& document, const QByteArray& xml,
                                         const QString& name, QString* filedName)
{
    const QString account = camt053StatementIban(document);
    const QString fileName = fileNameFromOutside(name);
    if (account.isEmpty()) {
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoAccount"));
        return false;
    }
    // The statement's entries name the file by its bank folder, account folder and name: a file filed
    // elsewhere (or under another name) would leave them pointing nowhere, and the store drops such entries.
    const QString bank = filingBankForIban(account);
    if (bank.isEmpty()) {
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoBank")).arg(account);
        return false;
    }
    const QString folder = fileName.isNull() ? QString() : accountDownloadsFolderPath(bank, account);
    if (folder.isNull()) {
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoFolder")).arg(account);
        return false;
    }
    if (fileDataInFolder(folder, fileName, xml, filedName)) {
        filedPaths_ << QDir(folder).filePath(*filedName);
        return true;
    }
    if (filingFailure_.isEmpty())
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoFreeName")).arg(account, fileName);
    return false;
}

bool ZVNISOManager::fileDataInFolder(const QString& folder, const QString& fileName, const QByteArray& xml,
                                     QString* filedName)
{
    // Banks reuse member names from one delivery to the next: a name that holds another statement is
    // kept, and this one gets a name of its own ("name-2.xml"), since a later re-reading needs both. The
    // same statement delivered again finds itself and is not filed twice.
    const QFileInfo given(fileName);
    const QString suffix = given.suffix().isEmpty() ? QString() : QLatin1Char('.') + given.suffix();
    const QString base = given.suffix().isEmpty() ? fileName : given.completeBaseName();
    constexpr int kMaxNames = 1000;
    for (int n = 1; n <= kMaxNames; ++n) {
        const QString candidate =
            n == 1 ? fileName : QStringLiteral("%1-%2%3").arg(base, QString::number(n), suffix);
        const QString path = QDir(folder).filePath(candidate);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) {
            if (!info.isSymLink() && info.isFile() && info.size() == xml.size()) {
                QFile existing(path);
                if (existing.open(QIODevice::ReadOnly) && existing.readAll() == xml) {
                    *filedName = candidate;
                    return true;
                }
            }
            continue;
        }
        AtomicFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size() && file.commit()) {
            *filedName = candidate;
            return true;
        }
        filingFailure_ = file.errorString();
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The statement %1 could not be filed: %2").arg(candidate, file.errorString()),
            "-[ZVNISOManager saveCAMT053Xml:named:]");
        file.cancelWriting();
        return false;
    }
    return false; // no free name: the caller says so
}

bool ZVNISOManager::fileLastCamt053GetError(ZVNError* error)
{
    QList<DocumentRecord>& records = isoXmlDocuments_[keyForISOType(Camt053)];
    if (records.isEmpty())
        return false;
    const DocumentRecord registered = records.takeLast();
    QList<DocumentRecord> filed;
    if (!fileCamt053DocumentNamed(registered.xmlDocument, registered.fileName, &filed)) {
        records.append(registered);
        if (error)
            *error = camt053FilingError(filingFailure_);
        return false;
    }
    // The records name the statements as they were filed, which their entries then name as their file.
    for (DocumentRecord& record : filed) {
        record.imageNames = registered.imageNames;
        records.append(std::move(record));
    }
    return true;
}

ZVNError ZVNISOManager::camt053FilingError(const QString& reason)
{
    const QString text = localizedErrorWithCode(113).localizedDescription();
    return reason.isEmpty() ? localizedErrorWithCode(113)
                            : errorWithCodeAndDescription(113, text + QLatin1Char(' ') + reason);
}

bool ZVNISOManager::parseCAMT053GetDebitedAccountsGetError(QStringList* accounts, ZVNError* error)
{
    lastCamt053Reading_ = Camt053Reading();
    Camt053Reading reading;
    QStringList found;
    BankEntryRecords entries;
    for (const DocumentRecord& record : isoXmlDocuments_.value(keyForISOType(Camt053))) {
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlDocument(record.xmlDocument, record.fileName),
                                record.imageNames);
        // Read as the store reads the filed file again (by its bank folder), so that both readings give
        // equal entries that name the filed file.
        reader.setBank(filingBankForIban(camt053StatementIban(record.xmlDocument)));
        if (!reader.parse()) {
            if (error)
                *error =
                    errorWithCodeAndDescription(113, reader.xmlParserError().isEmpty()
                                                         ? localizedErrorWithCode(113).localizedDescription()
                                                         : reader.xmlParserError());
            return false; // nothing is handed on
        }
        for (const QString& account : {ZVNCamt053Parser::debitedAccountInDocument(record.xmlDocument),
                                       ZVNCamt053Parser::debitedIbanInDocument(record.xmlDocument)})
            if (!account.isEmpty() && !found.contains(account))
                found << account;
        reading.entriesRefused += reader.refusedEntriesCount();
        for (const QString& reason : reader.refusalReasons())
            if (!reading.refusalReasons.contains(reason))
                reading.refusalReasons << reason;
        BankEntryRecords read = reader.takeBankEntries();
        for (const BankEntryRecord& entry : read) {
            const QString account = entry.iban.isEmpty() ? entry.account : entry.iban;
            auto counted = std::find_if(reading.entriesPerAccount.begin(), reading.entriesPerAccount.end(),
                                        [&](const auto& known) { return known.first == account; });
            if (counted == reading.entriesPerAccount.end())
                reading.entriesPerAccount.append({account, 1});
            else
                ++counted->second;
        }
        if (!read.isEmpty()) {
            const BankEntryRecord& last = read.last();
            reading.iban = last.iban.isEmpty() ? last.account : last.iban;
            reading.currency = last.currency;
            reading.balance = last.balance;
        }
        entries += std::move(read);
        const QString msgId = reader.messageIDGetError();
        if (!msgId.isEmpty())
            dealAcceptedFileWithMessageID(msgId);
    }
    if (accounts)
        *accounts = found;
    reading.entriesRead = entries.size();
    const ISOIntakeServices::ImportedEntries stored =
        ISOIntakeServices::current().addImportedBankEntries(std::move(entries));
    reading.entriesAdded = stored.added;
    reading.entriesHeld = stored.held;
    lastCamt053Reading_ = reading;
    return true;
}

bool ZVNISOManager::addCamt053FileAtPathGetError(const QString& path, ZVNError* error)
{
    QString parseError;
    const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromFile(path, &parseError);
    if (!document) {
        if (error)
            *error = errorWithCodeAndDescription(1, parseError);
        return false;
    }
    isoXmlDocuments_[keyForISOType(Camt053)].append(
        DocumentRecord{*document, QFileInfo(path).fileName(), QStringList()});
    return parseCAMT053GetDebitedAccountsGetError(nullptr, error);
}

QString ZVNISOManager::importCAMT053ManuallyFromPaths(const QStringList& paths, bool* read)
{
    if (read)
        *read = false;
    for (const QString& path : paths) {
        // What the file is and how large is asked before it is opened: a device or pipe would block the
        // reading, and a file beyond what any statement reading takes is not read into memory for nothing.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            return localizedMiscString(QStringLiteral("bankFileUnreadable"));
        const qint64 limit = std::max<qint64>(XmlParseLimits().maxBytes, archiveLimits_.maxMemberSize);
        if (info.size() > limit)
            return localizedMiscString(QStringLiteral("camt053FileTooLarge")).arg(limit >> 20);
        QFile file(path);
        ZVNError error;
        QByteArray data;
        if (file.open(QIODevice::ReadOnly)) {
            // In pieces, up to the limit: the file may have grown since it was looked at.
            while (data.size() <= limit) {
                const QByteArray piece = file.read(qint64(1) << 20);
                if (piece.isEmpty())
                    break;
                data += piece;
            }
            if (data.size() > limit)
                return localizedMiscString(QStringLiteral("camt053FileTooLarge")).arg(limit >> 20);
        }
        if (!addIsoDataNamedGetError(data, QFileInfo(path).fileName(), &error))
            return error.isNull() ? localizedMiscString(QStringLiteral("camt053ImportFailure"))
                                  : error.localizedDescription();
    }
    QStringList accounts;
    if (!parseCAMT053GetDebitedAccountsGetError(&accounts))
        return localizedMiscString(QStringLiteral("camt053ImportFailure"));
    if (read)
        *read = true;
    if (accounts.isEmpty())
        return localizedMiscString(QStringLiteral("noAccountInCAMT053"));
    QStringList inactive;
    for (const QString& account : accounts)
        if (!ISOIntakeServices::current().isMyAccountWithAnyRepresentationActive(account))
            inactive << account;
    if (inactive.isEmpty())
        return QString();
    return localizedMiscString(QStringLiteral("accountInCAMT053NotInActiveInBinder")) + QLatin1Char('\n') +
           inactive.join(QLatin1Char('\n'));
}
