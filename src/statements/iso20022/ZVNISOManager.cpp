/*
 * Takes in delivered ISO 20022 data, one XML file or an archive, and handles each document by the
 * message type its namespace names. addIsoDataNamedGetError picks the branch by the name's suffix,
 * and both branches register a document in isoXmlDocuments_ before acting on it. Statements are
 * filed, status reports are applied and then entered in an index, and notifications give
 * references that collect in camt054References_ and are lent to statement entries at the end. In
 * an archive the images come first and the notifications last. A failure does not undo what was
 * handled before it.
 */
#include "statements/iso20022/ZVNISOManager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "statements/iso20022/ISOImagePdf.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNCamt054Parser.h"
#include "statements/iso20022/ZVNISO20022Parser.h"
#include "statements/iso20022/ZVNPain002Manager.h"
#include "statements/iso20022/ZVNPain002Parser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace {

ZVNError isoManagerXmlError(const QString& text)
{
    return errorWithCodeAndDescription(
        1, text.isEmpty() ? QStringLiteral("The XML document could not be read.") : text);
}

void isoManagerSetError(ZVNError* error, const ZVNError& value)
{
    if (error)
        *error = value;
}

bool isoManagerWriteAtomically(const QString& path, const QByteArray& bytes, QString* reason = nullptr)
{
    AtomicFile file(path);
    // The order matters: commit is reached only after the full number of bytes was written, so a
    // short write is not committed.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (reason)
        *reason = file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace

// --- Message types ---------------------------------------------------------------------------------------

int ZVNISOManager::isoTypeInXMLDocumentsNamespace(const XmlDocument* document)
{
    if (!document)
        return NotFound;
    const QString declarations = document->rootElement().namespaceDeclarations().join(QStringLiteral(" | "));
    // Indexed by the type value, so the order has to follow the enumeration from Pain001 to
    // Camt054. If the declarations hold several of these names, the first in this order wins.
    static const char* const markers[] = {"pain.001", "pain.002", "camt.053", "camt.054"};
    for (int type = Pain001; type <= Camt054; ++type)
        if (declarations.contains(QLatin1String(markers[type])))
            return type;
    return NotFound;
}

int ZVNISOManager::isoTypeInDocumentAtPath(const QString& path)
{
    // Parses the whole file, unlike the method of the same name in ZVNISO20022Parser, which scans
    // the first 64 KiB.
    const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromFile(path);
    return document ? isoTypeInXMLDocumentsNamespace(&*document) : NotFound;
}

int ZVNISOManager::isoTypeInDocumentAtURL(const QUrl& url)
{
    return url.isLocalFile() ? isoTypeInDocumentAtPath(url.toLocalFile()) : NotFound;
}

int ZVNISOManager::isoTypeInXMLData(const QByteArray& data)
{
    const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromData(data);
    return document ? isoTypeInXMLDocumentsNamespace(&*document) : NotFound;
}

QString ZVNISOManager::keyForISOType(int type)
{
    switch (type) {
    case Pain002:
        return QStringLiteral("ZVN_ISO_TYPE_PAIN002");
    case Camt053:
        return QStringLiteral("ZVN_ISO_TYPE_CAMT053");
    case Camt054:
        return QStringLiteral("ZVN_ISO_TYPE_CAMT054");
    // pain.001 has no case of its own and shares this key with documents of unknown type.
    default:
        return QStringLiteral("ZVN_ISO_TYPE_NOT_FOUND");
    }
}

// --- Intake ----------------------------------------------------------------------------------------------

QStringList ZVNISOManager::zipExtensions()
{
    return {QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("gz")};
}

Archive::Limits ZVNISOManager::defaultArchiveLimits()
{
    // A delivery holds a few statements and their voucher images: a statement may be large (the XML reader
    // takes up to 256 MiB), but thousands of members or more than twice the largest statement in all are
    // no delivery. The Archive layer also refuses an archive that unpacks to far more than its size.
    Archive::Limits limits;
    limits.maxMemberSize = qint64(256) << 20;
    limits.maxTotalSize = qint64(512) << 20;
    limits.maxMembers = 10000;
    limits.maxDepth = 16;
    return limits;
}

QString ZVNISOManager::temporaryFolder() const
{
    return temporaryFolder_.isEmpty() ? QDir::tempPath() : temporaryFolder_;
}

QString ZVNISOManager::fileNameFromOutside(const QString& name)
{
    QString last = name;
    // Backslashes are turned first so that a Windows path is cut as well: ..\in\a.xml is reduced
    // to a.xml. Otherwise the whole text would count as one name.
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.section(QLatin1Char('/'), -1).trimmed();
    const QString safe = pathSavyString(last);
    return safe.isEmpty() ? QString() : safe;
}

bool ZVNISOManager::addIsoDataNamedGetError(const QByteArray& data, const QString& name, ZVNError* error,
                                            QString* writtenPath)
{
    // Emptied at the start, or a path from an earlier call could be handed out as the one written
    // by this call.
    filedPaths_.clear();
    bool taken = false;
    if (data.isEmpty())
        isoManagerSetError(error, localizedErrorWithCode(112));
    else if (QFileInfo(name).suffix().toLower() == QLatin1String("xml"))
        taken = addXmlDataNamedGetError(data, name, error);
    else
        taken = addArchiveDataNamedGetError(data, name, error);
    // Set after a failure too, and to the first path alone when an intake filed several.
    if (writtenPath)
        *writtenPath = filedPaths_.isEmpty() ? QString() : filedPaths_.first();
    return taken;
}

bool ZVNISOManager::addXmlDataNamedGetError(const QByteArray& data, const QString& name, ZVNError* error)
{
    QString parseError;
    const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromData(data, &parseError);
    if (!document) {
        isoManagerSetError(error, isoManagerXmlError(parseError));
        return false;
    }
    int type = NotFound;
    // Registration comes before any handling: fileLastCamt053GetError and parsePAIN002GetError are
    // given no document below, so they depend on what the manager already holds.
    if (!addXmlDocumentNamedWithImagesGetTypeGetError(*document, name, {}, &type, error))
        return false;
    if (type == Camt053)
        return fileLastCamt053GetError(error);
    if (type == Pain002) {
        const QString msgId = document->lastText(QStringLiteral("////MsgId"));
        const QString created = document->lastText(QStringLiteral("//CreDtTm"));
        // A report delivered again stays registered and is applied only with the others of this intake.
        if (pain002Manager().hasFileBeenDownloadedWithMsgIdDatestamp(msgId, created))
            return true;
        // The report is applied before savePAIN002XmlNamed enters it in the index. The other way
        // round, a report that failed would count as known at its next delivery and be passed
        // over.
        if (!parsePAIN002GetError(error))
            return false;
        savePAIN002XmlNamed(&*document, name);
        return true;
    }
    // A notification: its references go to the statement entries of its bookings.
    const bool read = parseCAMT054GetError(*document, error);
    // Runs even when this notification failed, since references collected earlier can still be
    // lent. It leaves the error alone, so the failure set above stays.
    aggregateCAMT053AndCAMT054GetError(error);
    return read;
}

bool ZVNISOManager::addArchiveDataNamedGetError(const QByteArray& data, const QString& name, ZVNError* error)
{
    const QString fileName = fileNameFromOutside(name);
    if (fileName.isNull() || !zipExtensions().contains(QFileInfo(fileName).suffix()))
        return false;
    // Everything of this archive stays in a folder of our own (mode 0700), removed when the intake ends.
    QTemporaryDir privateFolder(QDir(temporaryFolder()).filePath(QStringLiteral("zvn-iso-XXXXXX")));
    if (!privateFolder.isValid()) {
        isoManagerSetError(error, errorWithCodeAndDescription(
                                      170, QStringLiteral("No private folder could be made in \"%1\": %2")
                                               .arg(temporaryFolder(), privateFolder.errorString())));
        return false;
    }
    // The archive is written inside the private folder, next to what is extracted from it, so both
    // go when that folder is removed.
    const QString archivePath = privateFolder.filePath(fileName);
    if (!isoManagerWriteAtomically(archivePath, data))
        return false;
    QString reason;
    const std::optional<QString> extracted =
        Archive::extractToNewFolder(archivePath, privateFolder.path(), &reason, archiveLimits_);
    if (!extracted) {
        isoManagerSetError(
            error, errorWithCodeAndDescription(
                       170, QStringLiteral("The archive \"%1\" was not opened: %2").arg(fileName, reason)));
        return false;
    }
    // The extracted files have to be used up within this call, because their folder is gone once
    // privateFolder goes out of scope.
    return takeExtractedFolderGetError(*extracted, error);
}

bool ZVNISOManager::takeExtractedFolderGetError(const QString& folder, ZVNError* error)
{
    const QDir root(folder);
    QStringList items;
    // Symbolic links are left out, so a link in an archive does not bring in a file that is not
    // part of the delivery.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext())
        items << root.relativeFilePath(walk.next());
    std::sort(items.begin(), items.end()); // a repeatable order, whatever the file system lists first

    QStringList xmlPaths;
    QStringList pdfNames;
    QList<XmlDocument> notifications;
    // The first pass turns images into PDFs and sets the XML paths aside, because each record made
    // in the second pass carries the full list of PDF names.
    for (const QString& relative : items) {
        // The path relative to the folder is tested, so the name of the temporary folder plays no
        // part.
        if (!isVisibleFileName(relative))
            continue;
        const QString path = root.filePath(relative);
        if (QFileInfo(relative).suffix().toLower() == QLatin1String("xml")) {
            xmlPaths << path;
            continue;
        }
        // Whatever is not XML is tried as an image; a null name means that no PDF was made, and
        // the file is passed over without an error.
        const QString pdfName = pdfFromImageAtPath(path);
        if (!pdfName.isNull())
            pdfNames << pdfName;
    }

    for (const QString& path : xmlPaths) {
        QByteArray bytes;
        // A file that is not read within the XML reader's own size limit is passed over, as is one
        // that does not parse; the rest of the delivery goes on.
        if (FileReading::readAtMost(path, XmlParseLimits().maxBytes, &bytes) != FileReading::Outcome::Read)
            continue;
        const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromData(bytes);
        if (!document)
            continue;
        const QString name = QFileInfo(path).fileName();
        int type = NotFound;
        // A document of another type, pain.001 included, ends the intake here. Statements filed
        // before it stay filed, and the notifications set aside so far are not read.
        if (!addXmlDocumentNamedWithImagesGetTypeGetError(*document, name, pdfNames, &type, error))
            return false;
        if (type == Pain002) {
            // Reports of an archive are applied whether or not the index knows them.
            if (!parsePAIN002GetError(error))
                return false;
            savePAIN002XmlNamed(&*document, name);
        } else if (type == Camt053 && !fileLastCamt053GetError(error)) {
            return false;
        } else if (type == Camt054) {
            notifications.append(*document);
        }
    }
    // The notifications last: one that cannot be read must not keep the statements of the delivery out.
    bool read = true;
    for (const XmlDocument& notification : notifications) {
        ZVNError failure;
        // The call stands before the test of the flag, so each notification is read even after a
        // failure, while the error keeps the first one.
        if (!parseCAMT054GetError(notification, &failure) && read) {
            read = false;
            isoManagerSetError(error, failure);
        }
    }
    if (!notifications.isEmpty())
        aggregateCAMT053AndCAMT054GetError(error);
    return read;
}

QString ZVNISOManager::pdfFromImageAtPath(const QString& path)
{
    const QString folder = camtPDFFolderPath();
    // completeBaseName drops just the last suffix: scan.1.png becomes scan.1.pdf.
    const QString name = fileNameFromOutside(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
    if (folder.isNull() || name.isNull())
        return QString();
    return ISOImagePdf::writeImageAsOnePagePdf(path, QDir(folder).filePath(name)) ? name : QString();
}

bool ZVNISOManager::addXmlDocumentNamedWithImagesGetTypeGetError(const XmlDocument& document,
                                                                 const QString& name,
                                                                 const QStringList& imageNames, int* type,
                                                                 ZVNError* error)
{
    const int found = isoTypeInXMLDocumentsNamespace(&document);
    if (type)
        *type = found;
    // The record names the statement as it is filed, which its entries then name as their file.
    const QString recordName = name.isNull() ? QString() : fileNameFromOutside(name);
    // Recorded before the type is checked, so a refused document is kept as well, under the key
    // for types not found. The caller gets its type too.
    isoXmlDocuments_[keyForISOType(found)].append(DocumentRecord{document, recordName, imageNames});
    if (found == Pain002 || found == Camt053 || found == Camt054)
        return true;
    isoManagerSetError(error, localizedErrorWithCode(111));
    return false;
}

ZVNPain002Manager& ZVNISOManager::pain002Manager()
{
    // One object shared by all users of this method in the process. load() runs at each access, so
    // it also comes before each look-up in the index and each addition made through here.
    static ZVNPain002Manager manager;
    manager.load();
    return manager;
}

bool ZVNISOManager::savePAIN002XmlNamed(const XmlDocument* document, const QString& name)
{
    if (!document)
        return false;
    const QString msgId = document->lastText(QStringLiteral("////MsgId"));
    const QString created = document->lastText(QStringLiteral("//CreDtTm"));
    // Entered in the index first, so a report without rejects is known although no file of it is
    // kept, and so is one whose file cannot be written.
    pain002Manager().addMsgIdDatestamp(msgId, created);
    if (!ZVNPain002Parser::hasRejectsInXMLDocument(*document))
        return true;
    const QString folder = pain002FilesFolderPath();
    const QString fileName = fileNameFromOutside(name);
    if (folder.isNull() || fileName.isNull())
        return false;
    QString reason;
    if (isoManagerWriteAtomically(QDir(folder).filePath(fileName), document->toXml(), &reason))
        return true;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("The status report %1 could not be kept: %2").arg(fileName, reason),
        "-[ZVNISOManager savePAIN002Xml:named:]");
    return false;
}

QString ZVNISOManager::errorStringForCode(const QString& code)
{
    if (code.isNull())
        return QStringLiteral("");
    return localizedStringFromTable(QStringLiteral("ISO20022ErrorStrings"), code);
}

void ZVNISOManager::refreshAbstracts()
{
    ISOIntakeServices::current().reloadBankEntriesTableView();
}

bool ZVNISOManager::parseCAMT054GetError(ZVNError* error)
{
    bool read = true;
    // Goes through the notifications registered so far, those of earlier intakes that are still
    // held included. Reading one again does no harm, as the overload below drops references it
    // already has.
    for (const DocumentRecord& record : isoXmlDocuments_.value(keyForISOType(Camt054))) {
        ZVNError failure;
        if (!parseCAMT054GetError(record.xmlDocument, &failure) && read) {
            read = false;
            isoManagerSetError(error, failure);
        }
    }
    return read;
}

bool ZVNISOManager::parseCAMT054GetError(const XmlDocument& document, ZVNError* error)
{
    const ZVNCamt054Parser reader(ZVNISO20022Parser::Source::xmlDocument(document, QString()));
    QString reason;
    const Camt054ReferencesList read = reader.referencesGetError(&reason);
    // A non-null reason is the sign of failure, even if its text is empty. Leaving before the loop
    // keeps a refused notification from adding a single reference.
    if (!reason.isNull()) {
        isoManagerSetError(error, errorWithCodeAndDescription(114, reason));
        return false;
    }
    for (const Camt054References& references : read) {
        // A notification read twice leaves one copy of each reference. addIsoDataNamedGetError
        // does not empty this list, so references of an earlier intake can still reach a statement
        // that arrives after them.
        const bool known = std::any_of(camt054References_.cbegin(), camt054References_.cend(),
                                       [&](const Camt054References& kept) { return kept.isEqual(references); });
        if (!known)
            camt054References_.append(references);
    }
    return true;
}

bool ZVNISOManager::aggregateCAMT053AndCAMT054GetError(ZVNError* error)
{
    Q_UNUSED(error);
    // The whole list is handed over, not just the newest references. An empty list skips the call
    // and sets 0, so the result of an earlier run does not linger.
    lastCamt054Lending_ =
        camt054References_.isEmpty() ? 0 : ISOIntakeServices::current().lendCamt054References(camt054References_);
    return true;
}

void ZVNISOManager::importPAIN002ManuallyFromPath(const QString& path)
{
    QString parseError;
    const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromFile(path, &parseError);
    ZVNError error;
    if (!document)
        error = isoManagerXmlError(parseError);
    // When the file could not be parsed, the second operand is not evaluated and the error keeps
    // the XML message. This method neither registers the document in isoXmlDocuments_ nor calls
    // savePAIN002XmlNamed, unlike the intake above.
    if (!document || !parsePAIN002GetError(*document, &error))
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Error:\n%1").arg(error.localizedDescription()),
            "-[ZVNISOManager importPAIN002Manually:]_block_invoke");
    // Runs after a failure as well, since the error was reported above and not returned.
    ISOIntakeServices::current().reloadArchivesTableView();
}
