// Filing camt.053 statements into their account's downloads folder and reading the registered statements.
#include "statements/iso20022/ZVNISOManager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/AtomicFile.h"
#include "statements/iso20022/ISOIntakeServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The IBAN of the statement's account: the IBAN it gives, else the own account its other identification
// names.
QString camt053StatementIban(const XmlDocument& document)
{
    const XmlNode account = document.firstNode(QStringLiteral("//Stmt[1]/Acct/Id"));
    const QString iban = account.firstText(QStringLiteral("IBAN")).trimmed();
    if (!iban.isEmpty())
        return iban;
    const QString other = account.firstText(QStringLiteral("Othr/Id")).trimmed();
    return other.isEmpty() ? QString() : myIBANForAccount(other, QString());
}

} // namespace

bool ZVNISOManager::saveCAMT053XmlNamed(const XmlDocument* document, const QString& name)
{
    if (!document)
        return false;
    const QString iban = camt053StatementIban(*document);
    const QString fileName = fileNameFromOutside(name);
    if (iban.isEmpty() || fileName.isNull())
        return false;
    const QString folder = accountDownloadsFolderPath(bank_, iban);
    if (folder.isNull())
        return false;
    AtomicFile file(QDir(folder).filePath(fileName));
    const QByteArray xml = document->toXml();
    if (file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size() && file.commit())
        return true;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("The statement %1 could not be filed: %2").arg(fileName, file.errorString()),
        "-[ZVNISOManager saveCAMT053Xml:named:]");
    file.cancelWriting();
    return false;
}

bool ZVNISOManager::parseCAMT053GetDebitedAccountsGetError(QStringList* accounts, ZVNError* error)
{
    Q_UNUSED(error);
    QStringList found;
    for (const DocumentRecord& record : isoXmlDocuments_.value(keyForISOType(Camt053))) {
        const QString iban = camt053StatementIban(record.xmlDocument);
        if (!iban.isEmpty() && !found.contains(iban))
            found << iban;
        const QString msgId = record.xmlDocument.firstText(QStringLiteral("//GrpHdr/MsgId"));
        if (!msgId.isEmpty())
            dealAcceptedFileWithMessageID(msgId);
    }
    if (accounts)
        *accounts = found;
    return true;
}

bool ZVNISOManager::addCamt053FileAtPathGetError(const QString& path, ZVNError* error)
{
    QString parseError;
    const std::optional<XmlDocument> document = XmlDocument::parseFile(path, &parseError);
    if (!document) {
        if (error)
            *error = errorWithCodeAndDescription(1, parseError);
        return false;
    }
    isoXmlDocuments_[keyForISOType(Camt053)].append(
        DocumentRecord{*document, QFileInfo(path).fileName(), QStringList()});
    return parseCAMT053GetDebitedAccountsGetError(nullptr, error);
}

QString ZVNISOManager::importCAMT053ManuallyFromPaths(const QStringList& paths)
{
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
