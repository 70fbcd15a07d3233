// Filing camt.053 statements into their account's downloads folder and reading the registered statements.
#include "statements/iso20022/ZVNISOManager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/AtomicFile.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNCamt053Parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool ZVNISOManager::saveCAMT053XmlNamed(const XmlDocument* document, const QString& name)
{
    filingFailure_.clear();
    if (!document)
        return false;
    const QString iban = camt053StatementIban(*document);
    const QString fileName = fileNameFromOutside(name);
    if (iban.isEmpty()) {
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoAccount"));
        return false;
    }
    // The statement's entries name the file by its bank folder, account folder and name: a file filed
    // elsewhere (or under another name) would leave them pointing nowhere, and the store drops such entries.
    const QString bank = filingBankForIban(iban);
    if (bank.isEmpty()) {
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoBank")).arg(iban);
        return false;
    }
    const QString folder = fileName.isNull() ? QString() : accountDownloadsFolderPath(bank, iban);
    if (folder.isNull()) {
        filingFailure_ = localizedMiscString(QStringLiteral("camt053FilingNoFolder")).arg(iban);
        return false;
    }
    AtomicFile file(QDir(folder).filePath(fileName));
    const QByteArray xml = document->toXml();
    if (file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size() && file.commit())
        return true;
    filingFailure_ = file.errorString();
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("The statement %1 could not be filed: %2").arg(fileName, file.errorString()),
        "-[ZVNISOManager saveCAMT053Xml:named:]");
    file.cancelWriting();
    return false;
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
        BankEntryRecords read = reader.takeBankEntries();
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
        QFile file(path);
        ZVNError error;
        const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
