/*
 * Brings binders of another package into this one, with the bills, shared store records and
 * downloaded documents that belong to them. The run copies the bills first, because the names
 * found taken there decide which bill references importBinderAtPath must rewrite. Bank entries and
 * e-document records follow, then the binders, then the two document folders. Files and folders
 * are built under a hidden temporary name and renamed without replacing, so an item already here
 * keeps its name and content. Failures are gathered in one error list while the remaining items go
 * on, and the shared stores are touched only through the main thread.
 */
#include "database/ZVNImportBindersPass.h"

#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNData.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/ArchiveValue.h"
#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString& importHiddenBindersFolderName()
{
    static const QString name = QStringLiteral("Hidden Binders");
    return name;
}

// Puts the reason on after the argument is filled in, so a percent sign in the reason is not taken
// for a placeholder. "File %1 could not be copied" with /a/b.pdf and "not a plain file" gives
// "File /a/b.pdf could not be copied (not a plain file)".
ZVNError importError(int code, const QString& format, const QString& argument,
                     const QString& reason = QString())
{
    QString text = format.arg(argument);
    if (!reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(reason);
    return errorWithCodeAndDescription(code, text);
}

// The items of a folder of the other package that may be taken: plain names, no links, ".DS_Store" left out.
std::optional<QStringList> importListedNames(const QString& folder, QDir::Filters kind)
{
    QDir dir(folder);
    // No value means the folder could not be listed; an empty list means it holds nothing to take.
    // Callers report only the first.
    if (!dir.exists())
        return std::nullopt;
    const QStringList all =
        dir.entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    // entryList gives an empty list for an unreadable folder too, so readability is asked to tell
    // the two apart.
    if (all.isEmpty() && !QFileInfo(folder).isReadable())
        return std::nullopt;
    QStringList names;
    for (const QString& name : all) {
        // The bound counts the names kept, so entries skipped below use up none of it.
        if (names.size() >= ZVNImportBindersPass::maximumItemsPerFolder)
            break;
        if (isPlainFileName(name) && name != QLatin1String(".DS_Store") &&
            !AtomicFile::isTemporaryName(name.toUtf8()))
            names.append(name);
    }
    return names;
}

// isDir follows links, so a link to a folder must be ruled out separately; otherwise the import
// could read or write outside the package.
bool importIsRealDirectory(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// exists follows links and is false for a link whose target is gone. Such a link still occupies
// the name, so it counts as an item.
bool importItemExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A free temporary name in the destination's folder, hidden and marked as ours.
QByteArray importTemporaryPath(const QString& destination)
{
    const QFileInfo info(destination);
    // For /p/a.pdf this gives /p/.a.pdf.zvimport-XXXXXX. The X characters must stay last, since
    // mkostemp and mkdtemp replace them in place. Staying in the destination's folder lets the
    // later rename work within one file system.
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                             QStringLiteral(".zvimport-XXXXXX"));
}

// Puts the finished temporary in place under its final name, never replacing an item of that name.
bool importPutInPlace(const QByteArray& temporary, const QString& destination, QString* reason)
{
    const QByteArray target = QFile::encodeName(destination);
    // The check for a taken name and the rename are one step in the kernel, so no other process
    // can slip a file in between, as it could after a separate existence test.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL comes from a file system that does not know the flag, ENOSYS from a kernel without
    // the call. Other errors, a taken name among them, go straight to the reason.
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without the no-replace rename: a hard link fails the same way on a taken name.
        if (::link(temporary.constData(), target.constData()) == 0) {
            ::unlink(temporary.constData());
            // For a moment the file had both names; removing the temporary one leaves the content
            // under the final name.
            return true;
        }
    }
    *reason = QString::fromLocal8Bit(std::strerror(errno));
    // The temporary is still there after a failure, and the caller has to remove it.
    return false;
}

// Writes the bytes as a new file; nothing is written over.
bool importWriteNewFile(const QByteArray& bytes, const QString& destination, QString* reason)
{
    QByteArray temporary = importTemporaryPath(destination);
    // Creates the file exclusively and readable by its owner alone; the mode is widened further
    // down, once the content is written. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qint64 written = 0;
    // write may take fewer bytes than asked. With 10 bytes and a first write of 4, the next call
    // offers the 6 bytes from offset 4. Empty input skips the loop and yields an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero ends the loop as well, since going on without progress could spin
        // forever.
        if (n <= 0)
            break;
        written += n;
    }
    // The data is forced to disk before the rename, so that a crash does not leave the final name
    // on a file with missing content.
    const bool complete = written == bytes.size() && ::fsync(fd) == 0;
    if (!complete)
        *reason = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    ::fchmod(fd, 0644);
    ::close(fd);
    // Only a complete file gets the final name. An incomplete one, or one whose name was taken,
    // falls through to the removal of the temporary.
    if (complete && importPutInPlace(temporary, destination, reason))
        return true;
    ::unlink(temporary.constData());
    return false;
}

// Copies a regular file of the other package (not a link, within the size bound) as a new file.
bool importCopyFile(const QString& source, const QString& destination, QString* reason)
{
    if (QFileInfo(source).isSymLink() || !QFileInfo(source).isFile()) {
        *reason = QStringLiteral("not a plain file");
        return false;
    }
    QByteArray bytes;
    // The whole file is held in memory, which is why the size bound is applied while reading.
    switch (FileReading::readAtMost(source, ZVNImportBindersPass::maximumFileBytes, &bytes, reason)) {
    case FileReading::Outcome::Read:
        return importWriteNewFile(bytes, destination, reason);
    case FileReading::Outcome::TooLarge:
        *reason = QStringLiteral("larger than %1 bytes").arg(ZVNImportBindersPass::maximumFileBytes);
        return false;
    case FileReading::Outcome::Missing:
    case FileReading::Outcome::Unreadable:
        return false;
    }
    return false;
}

// Copies a folder of the other package whole: into a temporary folder beside the destination, put in place
// once complete. Links are left out, depth and item counts are bounded.
bool importCopyFolderContents(const QString& source, const QString& destination, int depth, int& budget,
                              QString* reason)
{
    // The top folder has depth 0, so it and six levels below it are accepted; a folder at depth 7
    // makes the whole copy fail.
    if (depth > 6) {
        *reason = QStringLiteral("folders nested too deep");
        return false;
    }
    const auto files = importListedNames(source, QDir::Files);
    const auto folders = importListedNames(source, QDir::Dirs);
    if (!files || !folders) {
        *reason = QStringLiteral("cannot be listed");
        return false;
    }
    for (const QString& name : *files) {
        // The budget is passed by reference and shared by all levels, so it limits the files of
        // the whole tree. With a budget of 3, three files bring it to 0 and the fourth to -1,
        // which fails. Folders do not draw on it.
        if (--budget < 0) {
            *reason = QStringLiteral("too many items");
            return false;
        }
        // The first failure ends the copy with no tidying here: the destination lies inside the
        // temporary folder, which importCopyFolder removes whole.
        if (!importCopyFile(source + QLatin1Char('/') + name, destination + QLatin1Char('/') + name, reason))
            return false;
    }
    for (const QString& name : *folders) {
        const QString to = destination + QLatin1Char('/') + name;
        if (!FileSystem::makeFolder(to) ||
            !importCopyFolderContents(source + QLatin1Char('/') + name, to, depth + 1, budget, reason))
            return false;
    }
    return true;
}

// Builds the copy in a temporary folder, so the final name appears either with the full content or
// not at all.
bool importCopyFolder(const QString& source, const QString& destination, QString* reason)
{
    QByteArray temporary = importTemporaryPath(destination);
    // mkdtemp makes the folder accessible to its owner alone; the usual folder mode is set after
    // the content is in and before the rename.
    if (!::mkdtemp(temporary.data())) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QString temporaryPath = QFile::decodeName(temporary);
    int budget = ZVNImportBindersPass::maximumItemsPerFolder;
    if (importCopyFolderContents(source, temporaryPath, 0, budget, reason)) {
        ::chmod(temporary.constData(), 0755);
        if (importPutInPlace(temporary, destination, reason))
            return true;
    }
    // Reached when the content could not be copied and also when the final name was taken, so no
    // half-built tree stays behind.
    QDir(temporaryPath).removeRecursively();
    return false;
}

// The bills index of a binder: payments' serials <-> bill file names ("withPDF", both ways).
std::shared_ptr<ArchiveDictionary> importBillsIndex(ZVNData& data)
{
    const auto index = data.pdfOcrManager()->value(QStringLiteral("indexedPDFs")).toDictionary();
    // Null when the binder has no such index; importBinderAtPath then has no bill reference to
    // rewrite.
    return index ? index->value(ArchiveValue("withPDF")).toDictionary() : nullptr;
}

} // namespace

// The first path is the package imported into, the second the one only read from. Exchanging them
// would reverse the direction of the import.
ZVNImportBindersPass::ZVNImportBindersPass(const QString& packagePath, const QString& sourcePackagePath)
    : packagePath_(packagePath), sourcePackagePath_(sourcePackagePath)
{}

QStringList ZVNImportBindersPass::bindersInPackage(const QString& packagePath)
{
    QStringList paths;
    const QString suffix = QLatin1Char('.') + binderFileExtension();
    // The package's top folder comes first, then the hidden binders. A package without the hidden
    // folder is normal and gives no error.
    for (const QString& folder :
         {packagePath, packagePath + QLatin1Char('/') + importHiddenBindersFolderName()}) {
        if (!importIsRealDirectory(folder))
            continue;
        for (const QString& name : importListedNames(folder, QDir::Files).value_or(QStringList())) {
            // importListedNames lists hidden files too, so dot files carrying the binder suffix
            // are dropped here.
            if (name.endsWith(suffix) && !name.startsWith(QLatin1Char('.')))
                paths.append(folder + QLatin1Char('/') + name);
        }
    }
    return paths;
}

// Copies the bills whose names are free and returns the names that were already taken. If a.pdf is
// here and b.pdf is not, b.pdf is copied and the result is a.pdf alone, which importBinderAtPath
// then brings in under a new name for the binders that use it.
std::optional<QStringList> ZVNImportBindersPass::duplicateBillsPdfs(QList<ZVNError>& errors)
{
    const QString source = sourcePackagePath_ + QLatin1Char('/') + billsPDFFolderName();
    const QString destination = packagePath_ + QLatin1Char('/') + billsPDFFolderName();
    const auto names = importIsRealDirectory(source) ? importListedNames(source, QDir::Files) : std::nullopt;
    if (!names) {
        errors.append(importError(DirectoryNotListedError,
                                  QStringLiteral("Content of directory %1 could not be retrieved"), source));
        return std::nullopt;
    }
    const bool canCopy = importIsRealDirectory(destination) || FileSystem::makePath(destination);
    // Reported once for the folder; the loop below then copies nothing and adds no error per file.
    if (!canCopy)
        errors.append(
            importError(DirectoryNotCopiedError, QStringLiteral("Directory %1 could not be copied"), source));
    // Every name is looked at: a name taken here must be known even after a failed copy, or the imported
    // payment would point at this package's unrelated bill of that name.
    QStringList existing;
    for (const QString& name : *names) {
        const QString target = destination + QLatin1Char('/') + name;
        if (importItemExists(target)) {
            existing.append(name);
            continue;
        }
        QString reason;
        if (canCopy && !importCopyFile(source + QLatin1Char('/') + name, target, &reason))
            errors.append(importError(FileNotCopiedError, QStringLiteral("File %1 could not be copied"),
                                      source + QLatin1Char('/') + name, reason));
    }
    return existing;
}

// True only when the bytes were read. A store file that does not exist is reported to the error
// log alone, since the other package may simply have none; the other failures also go into the
// list shown for the import.
bool ZVNImportBindersPass::readSharedStoreFile(const QString& name, const QString& what, const char* context,
                                               QByteArray* bytes, QList<ZVNError>& errors) const
{
    const QString path = sourcePackagePath_ + QLatin1Char('/') + name;
    const QFileInfo info(path);
    QString reason;
    // A link with a missing target is not treated as absent; it goes on to be refused as no plain
    // file.
    if (!info.exists() && !info.isSymLink()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Could not synchronize %1 at path: %2 (no such file)").arg(name, path), context);
        return false;
    }
    if (info.isSymLink() || !info.isFile())
        reason = QStringLiteral("not a plain file");
    else if (FileReading::readAtMost(path, maximumFileBytes, bytes, &reason) == FileReading::Outcome::Read)
        return true;
    else if (reason.isEmpty())
        reason = QStringLiteral("larger than %1 bytes").arg(maximumFileBytes);
    const QString text = QStringLiteral("The %1 %2 could not be read (%3)").arg(what, path, reason);
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
    errors.append(errorWithCodeAndDescription(SharedStoreNotMergedError, text));
    return false;
}

// The stores of the running program. A member left null makes run skip that store, so a caller can
// pass other stores or none.
ZVNImportBindersPass::SharedStores ZVNImportBindersPass::SharedStores::program()
{
    SharedStores stores;
    stores.takeBankEntries = &ZVNImportBindersPass::takeBankEntriesIntoSharedStore;
    stores.eDocuments = &ZVNEDocumentsManager::sharedEDocumentsManager();
    return stores;
}

// Returns an empty string on success and the reason otherwise; run calls it on the main thread.
QString ZVNImportBindersPass::takeBankEntriesIntoSharedStore(const QByteArray& archive)
{
    QString reason;
    const auto store = ZVNSharedBankEntries::bankEntriesWithArchivedData(archive, &reason);
    // The fallback text matters: an empty reason returned here would be read by run as success.
    if (!store)
        return reason.isEmpty() ? QStringLiteral("the archive holds no statement store") : reason;
    ZVNSharedBankEntries::EntryList entries;
    for (const auto& entry : store->allBankEntries())
        entries.append(entry);
    ZVNSharedBankEntries::handOverBankEntries(std::move(entries));
    return QString();
}

// Copies the PDF a record refers to and, if it had to take another name, changes the record to
// match. The record must therefore be added to the store only after this returns true.
bool ZVNImportBindersPass::bringEDocumentPdf(ZVNEDocument& record, QString* reason) const
{
    const QString bank = record.bank();
    const QString account = record.accountForBankConnectionAsDirectory();
    const QString file = record.file();
    // These three come out of the other package's archive and are joined into paths below, so each
    // must be one plain name that cannot lead into another folder.
    if (!isPlainFileName(bank) || !isPlainFileName(account) || !isPlainFileName(file)) {
        *reason = QStringLiteral("no plain folder or file name");
        return false;
    }
    const QString relative = QLatin1Char('/') + bank + QLatin1Char('/') + account;
    const QString from = sourcePackagePath_ + QLatin1Char('/') + eDocumentsFolderName() + relative;
    const QString folder = packagePath_ + QLatin1Char('/') + eDocumentsFolderName() + relative;
    QByteArray theirs;
    if (QFileInfo(from + QLatin1Char('/') + file).isSymLink() ||
        !QFileInfo(from + QLatin1Char('/') + file).isFile()) {
        *reason = QStringLiteral("its PDF %1 is missing").arg(from + QLatin1Char('/') + file);
        return false;
    }
    // Read once and used both for the comparison and for the write, so what is compared is exactly
    // what is stored.
    if (FileReading::readAtMost(from + QLatin1Char('/') + file, maximumFileBytes, &theirs, reason) !=
        FileReading::Outcome::Read)
        return false;
    if (!FileSystem::makePath(folder) || !importIsRealDirectory(folder)) {
        *reason = QStringLiteral("the folder %1 could not be made").arg(folder);
        return false;
    }
    // A file of that name here is this record's PDF only when it holds the same bytes.
    QString target = folder + QLatin1Char('/') + file;
    // Equal content means the PDF is already here: nothing is written and the record keeps its
    // file name. Different content, a link or an unreadable item sends the loop below looking for
    // another name.
    if (importItemExists(target)) {
        QByteArray ours;
        if (!QFileInfo(target).isSymLink() &&
            FileReading::readAtMost(target, maximumFileBytes, &ours) == FileReading::Outcome::Read &&
            ours == theirs)
            return true;
    }
    // Another process may take the free name first: the rename refuses, and the next free name is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString name = importItemExists(target) ? uniqueFileNameInFolder(file, folder) : file;
        if (importWriteNewFile(theirs, folder + QLatin1Char('/') + name, reason)) {
            // The name may differ from the one the record came with, and the record would
            // otherwise open the unrelated file of that name.
            record.setFile(name);
            return true;
        }
        target = folder + QLatin1Char('/') + name;
        // If the name is still free, the write failed for another reason, such as a full disk, and
        // a further attempt would not help. If it is taken now, the next round asks for a new one.
        if (!importItemExists(target))
            return false;
    }
    return false;
}

// Works in three steps: read the records and the ids already held, copy the PDFs of the new ones,
// then add those records in one go. The store is reached only inside the two main thread calls, so
// its thread is not held up by the file copying.
void ZVNImportBindersPass::synchronizeWithSharedEDocuments(ZVNEDocumentsManager& store,
                                                           QList<ZVNError>& errors)
{
    const char* context = "-[ZVNImportBindersSheetController synchronizeWithSharedEDocumentsAtPath:]";
    QByteArray archive;
    if (!readSharedStoreFile(QStringLiteral("SharedEDocuments"), QStringLiteral("e-documents list"), context,
                             &archive, errors))
        return;
    // The records are read and compared on the main thread, which owns the store; the PDFs are copied here.
    std::optional<ZVNEDocumentsManager::EDocumentList> records;
    QString reason;
    QSet<QString> held;
    // The lambda fills local variables by reference, which is sound because this call waits for it
    // to finish.
    MainThread::runAndWait([&] {
        records = ZVNEDocumentsManager::eDocumentsInArchivedData(archive, &reason);
        for (const auto& [id, record] : store.eDocuments())
            held.insert(id);
    });
    const auto fail = [&](const QString& text) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
        errors.append(errorWithCodeAndDescription(SharedStoreNotMergedError, text));
    };
    if (!records) {
        fail(QStringLiteral("The e-documents list %1/SharedEDocuments could not be read (%2)")
                 .arg(sourcePackagePath_, reason));
        return;
    }
    ZVNEDocumentsManager::EDocumentList coming;
    for (const ZVNEDocumentPtr& record : *records) {
        // A record whose id the store already holds is passed over silently; the record here wins.
        if (!record || held.contains(record->uniqueIDFromBank()))
            continue;
        // Asked before the PDF is copied, so a record the store cannot take leaves no stray file
        // behind.
        if (const QString why = ZVNEDocumentsManager::whyNotIndexable(*record); !why.isNull()) {
            fail(QStringLiteral("The e-document %1 could not be imported: %2").arg(record->file(), why));
            continue;
        }
        QString copyReason;
        if (!bringEDocumentPdf(*record, &copyReason)) {
            fail(QStringLiteral("The e-document %1 could not be imported: %2")
                     .arg(record->file(), copyReason));
            continue;
        }
        coming.append(record);
    }
    // Nothing new means no call to the store and so no needless save.
    if (coming.isEmpty())
        return;
    QString saveError;
    // By now the PDF of each record is in place, so the list never shows a record whose file is
    // still to come.
    MainThread::runAndWait([&] { store.addEDocumentsTakenIn(coming, &saveError); });
    if (!saveError.isEmpty())
        fail(QStringLiteral("The e-documents of %1 could not be saved: %2")
                 .arg(sourcePackagePath_, saveError));
}

// On success importedName gets the name the binder has here, which may differ from its old one; on
// failure error says why and no binder file is written.
bool ZVNImportBindersPass::importBinderAtPath(const QString& binderPath, const QStringList& existingBills,
                                              ZVNError* error, QString* importedName)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = importError(BinderNotImportedError, QStringLiteral("Binder %1 could not be imported"),
                                 binderPath, reason);
        return false;
    };
    const QFileInfo info(binderPath);
    if (info.isSymLink() || !info.isFile() || !isPlainFileName(info.fileName()))
        return fail(QStringLiteral("not a plain file"));
    QByteArray bytes;
    QString reason;
    if (FileReading::readAtMost(binderPath, maximumFileBytes, &bytes, &reason) != FileReading::Outcome::Read)
        return fail(reason.isEmpty() ? QStringLiteral("too large") : reason);
    // The archive is decoded even when no bill needs renaming, so a file that is no readable
    // binder is refused instead of copied.
    const std::shared_ptr<ZVNData> data = ZVNData::zvnDataWithArchivedData(bytes, &reason);
    if (!data)
        return fail(reason);

    // Bills that have a namesake here come in under a new name, and the copy refers to that.
    if (!existingBills.isEmpty()) {
        const auto index = importBillsIndex(*data);
        bool changed = false;
        const QString billsHere = packagePath_ + QLatin1Char('/') + billsPDFFolderName();
        const QString billsThere = sourcePackagePath_ + QLatin1Char('/') + billsPDFFolderName();
        for (const QString& billName : existingBills) {
            // A nil serial means this binder does not refer to the bill, so the name clash does
            // not concern it.
            const ArchiveValue serial = index ? index->value(ArchiveValue(billName)) : ArchiveValue();
            if (!index || serial.isNil() || !isPlainFileName(billName))
                continue;
            QString newName;
            QString copyReason = QStringLiteral("name taken");
            for (int attempt = 0; attempt < 5; ++attempt) {
                newName = uniqueFileNameInFolder(billName, billsHere);
                if (importCopyFile(billsThere + QLatin1Char('/') + billName,
                                   billsHere + QLatin1Char('/') + newName, &copyReason))
                    break;
                newName.clear();
                if (!importItemExists(billsHere + QLatin1Char('/') +
                                      uniqueFileNameInFolder(billName, billsHere)))
                    break;
            }
            // One bill that cannot be brought over stops the whole binder, since its payment would
            // otherwise point at this package's unrelated bill.
            if (newName.isEmpty())
                return fail(QStringLiteral("bill %1: %2").arg(billName, copyReason));
            // The index holds both directions, so both must change together. With a.pdf and serial
            // 17, renamed to b.pdf, the entry a.pdf goes, b.pdf leads to 17, and 17 now leads to
            // b.pdf instead of a.pdf.
            index->remove(ArchiveValue(billName));
            index->insert(ArchiveValue(newName), serial);
            index->insert(serial, ArchiveValue(newName));
            changed = true;
        }
        // An unchanged binder is written with the very bytes that were read; only a changed index
        // calls for archiving again.
        if (changed) {
            bytes = data->archivedData(&reason);
            if (bytes.isEmpty())
                return fail(reason);
        }
    }

    // completeBaseName drops only the last suffix, so a binder called Home.Old plus its extension
    // keeps Home.Old.
    const QString baseName = ZVNDocumentsManager::safeBinderName(info.completeBaseName());
    if (baseName.isEmpty())
        return fail(QStringLiteral("no usable name"));
    const QString suffix = QLatin1Char('.') + binderFileExtension();
    // Another process may take the free name first: the rename refuses, and the next free name is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QString name = uniqueFileNameInFolder(baseName + suffix, packagePath_);
        const QString hidden = packagePath_ + QLatin1Char('/') + importHiddenBindersFolderName();
        // The name must be free among the hidden binders too. If Home is hidden there, Home 1 is
        // asked for next; each round adds to the name, so the search moves on.
        while (importItemExists(hidden + QLatin1Char('/') + name))
            name = uniqueFileNameInFolder(QFileInfo(name).completeBaseName() + QStringLiteral(" 1") + suffix,
                                          packagePath_);
        if (importWriteNewFile(bytes, packagePath_ + QLatin1Char('/') + name, &reason)) {
            if (importedName)
                *importedName = QFileInfo(name).completeBaseName();
            return true;
        }
        // The name is still free, so the write failed for a reason other than a clash, and that
        // reason is reported below.
        if (!importItemExists(packagePath_ + QLatin1Char('/') + name))
            break;
    }
    return fail(reason);
}

// Merges the downloads folder when isAbstracts is true, else the e-documents folder, over three
// levels: bank, account, file. A branch missing here is copied whole; one present on both sides is
// descended into. If bank X has accounts 1 and 2 there but only 1 here, 2 is copied whole and 1 is
// compared file by file.
void ZVNImportBindersPass::importAbstractsOrEdocuments(bool isAbstracts, QList<ZVNError>& errors)
{
    const QString folderName = isAbstracts ? downloadsFolderName() : eDocumentsFolderName();
    const QString source = sourcePackagePath_ + QLatin1Char('/') + folderName;
    const QString destination = packagePath_ + QLatin1Char('/') + folderName;
    // The other package need not have this folder, so its absence is no error.
    if (!importIsRealDirectory(source))
        return;
    QString reason;
    const auto copyWhole = [&](const QString& from, const QString& to) {
        if (!importCopyFolder(from, to, &reason))
            errors.append(importError(DirectoryNotCopiedError,
                                      QStringLiteral("Directory %1 could not be copied"), from, reason));
    };
    if (!importItemExists(destination)) {
        copyWhole(source, destination);
        return;
    }
    // The name is taken by a file or a link, and nothing is written through it.
    if (!importIsRealDirectory(destination)) {
        errors.append(importError(NotADirectoryError, QStringLiteral("%1 is not a directory"), destination));
        return;
    }
    // A folder that cannot be listed adds an error and counts as empty, so the loops simply move
    // on to the next one.
    const auto listed = [&](const QString& folder) {
        const auto names = importListedNames(folder, QDir::Dirs | QDir::Files);
        if (!names)
            errors.append(importError(DirectoryNotListedError,
                                      QStringLiteral("Content of directory %1 could not be retrieved"),
                                      folder));
        return names.value_or(QStringList());
    };
    for (const QString& bank : listed(source)) {
        const QString bankFrom = source + QLatin1Char('/') + bank;
        const QString bankTo = destination + QLatin1Char('/') + bank;
        // Only folders are merged at this level and at the account level; loose files there are
        // passed over.
        if (!importIsRealDirectory(bankFrom))
            continue;
        if (!importItemExists(bankTo)) {
            copyWhole(bankFrom, bankTo);
            continue;
        }
        if (!importIsRealDirectory(bankTo)) {
            errors.append(importError(NotADirectoryError, QStringLiteral("%1 is not a directory"), bankTo));
            continue;
        }
        for (const QString& account : listed(bankFrom)) {
            const QString accountFrom = bankFrom + QLatin1Char('/') + account;
            const QString accountTo = bankTo + QLatin1Char('/') + account;
            if (!importIsRealDirectory(accountFrom))
                continue;
            if (!importItemExists(accountTo)) {
                copyWhole(accountFrom, accountTo);
                continue;
            }
            if (!importIsRealDirectory(accountTo)) {
                errors.append(
                    importError(NotADirectoryError, QStringLiteral("%1 is not a directory"), accountTo));
                continue;
            }
            for (const QString& file : listed(accountFrom)) {
                const QString fileFrom = accountFrom + QLatin1Char('/') + file;
                const QString fileTo = accountTo + QLatin1Char('/') + file;
                // A file of the same name here is kept, without comparing content and without an
                // error.
                if (importItemExists(fileTo))
                    continue;
                // An entry below an account can itself be a folder; it is copied whole when its
                // name is free.
                const bool copied = importIsRealDirectory(fileFrom)
                                        ? importCopyFolder(fileFrom, fileTo, &reason)
                                        : importCopyFile(fileFrom, fileTo, &reason);
                if (!copied)
                    errors.append(importError(
                        FileNotCopiedError, QStringLiteral("File %1 could not be copied"), fileFrom, reason));
            }
        }
    }
}

ZVNImportBindersPass::Result ZVNImportBindersPass::run(const QStringList& binderPaths,
                                                       const SharedStores& stores)
{
    Result result;
    // With no binder chosen nothing is imported at all, the shared stores and document folders
    // included.
    if (binderPaths.isEmpty())
        return result;
    // Has to come before the binders, which need the taken names. When the bills could not be
    // listed, the error is already recorded and the binders go on with an empty list.
    const std::optional<QStringList> existing = duplicateBillsPdfs(result.errors);
    if (stores.takeBankEntries) {
        const char* context = "-[ZVNImportBindersSheetController synchronizeWithSharedBankEntriesAtPath:]";
        QByteArray entries;
        if (readSharedStoreFile(QStringLiteral("SharedBankEntries"), QStringLiteral("statement entries"),
                                context, &entries, result.errors)) {
            QString reason;
            // Waiting here keeps the local bytes alive while the main thread reads them and gives
            // the reason back before it is tested.
            MainThread::runAndWait([&] { reason = stores.takeBankEntries(entries); });
            if (!reason.isEmpty()) {
                const QString text = QStringLiteral("The statement entries %1/SharedBankEntries could not be "
                                                    "read (%2)")
                                         .arg(sourcePackagePath_, reason);
                ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
                result.errors.append(errorWithCodeAndDescription(SharedStoreNotMergedError, text));
            }
        }
    }
    if (stores.eDocuments)
        synchronizeWithSharedEDocuments(*stores.eDocuments, result.errors);
    for (const QString& path : binderPaths) {
        QString name;
        ZVNError binderError;
        // Each binder stands alone: a failed one adds its error and the next is still tried.
        if (importBinderAtPath(path, existing.value_or(QStringList()), &binderError, &name))
            result.importedBinders.append(name);
        else
            result.errors.append(binderError);
    }
    importAbstractsOrEdocuments(true, result.errors);
    // Runs after the e-document records were taken in, so PDFs already brought over for them are
    // found by name and left as they are.
    importAbstractsOrEdocuments(false, result.errors);
    return result;
}

// Writes the program's name and version, then each error's text followed by a blank line. False
// means the report was not stored.
bool ZVNImportBindersPass::saveErrorsToDesktop(const QList<ZVNError>& errors, const QString& desktopFolder)
{
    QString text = applicationNameAndVersion() + QStringLiteral("\n\n\n");
    for (const ZVNError& error : errors)
        text += error.localizedDescription() + QStringLiteral("\n\n");
    // QSaveFile writes beside the target and replaces it only on commit, so an earlier report
    // survives a failed write.
    QSaveFile file(desktopFolder + QLatin1Char('/') + errorFileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here, because a failed write makes commit return false.
    file.write(text.toUtf8());
    return file.commit();
}
