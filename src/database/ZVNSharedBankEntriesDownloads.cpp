// The statement store's side of the Downloads tree: which files are read, how one file becomes entries, the
// record of files read, and the re-reading of one account or of the whole tree. The tree holds one folder
// per bank and account ("Downloads/<bank>/<IBAN>/"); PostFinance keeps each download in a sub-folder with
// its XML statement beside a signature file.
//
// Names listed from the tree are used only as components below the folder they were listed in; hidden
// items and links are never read. Background readers only read files: the store changes on the main
// thread.
#include "database/ZVNSharedBankEntries.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocumentHost.h"
#include "foundation/DataTreeLinks.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

void sbeDownloadsReport(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

// Visible items of a folder in name order, links left out: a link could lead the readers out of the tree.
// A folder reached through a link (a linked "Downloads" or bank folder) lists nothing.
QStringList sbeDownloadsItems(const QString& folder, QDir::Filters kind = QDir::Files | QDir::Dirs)
{
    // The callers count on an empty folder path giving an empty list: accountsInFilesForBank and
    // fixMisformedCSMT940FileNames pass on the bank's folder path without testing it first.
    if (folder.isEmpty() || !isLinkFreePathInDatabase(folder))
        return {};
    // NoSymLinks leaves out links among the items, while the test above covers the way to the
    // folder itself; both are needed. The list is taken once, so callers may rename or move files
    // while they walk it.
    QStringList names = QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    // The kept answers that were no statement are never read as statements.
    names.removeIf([](const QString& name) {
        return !isVisibleFileName(name) || isCorruptedDownloadsFolderName(name);
    });
    return names;
}

QString sbeDownloadsChild(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

void sbeDownloadsSortByValueDate(ZVNSharedBankEntries::EntryList& entries)
{
    // The sort is stable, so bookings of one value day keep the order in which they stood, which a
    // plain sort would not promise. With days 3, 1, 3 the entry of day 1 comes first and the two
    // of day 3 stay as they were to each other.
    std::stable_sort(entries.begin(), entries.end(), [](const ZVNBankEntryPtr& a, const ZVNBankEntryPtr& b) {
        return a->compareForDateValue(*b) < 0;
    });
}

// The statement files of the whole tree, as a full re-read gathers them: each item of an account folder,
// and in the sub-folders the XML files other than the signature.
QStringList sbeDownloadsAllStatementFiles()
{
    QStringList files;
    const QString downloads = downloadsFolderPath();
    for (const QString& bank : sbeDownloadsItems(downloads, QDir::Dirs)) {
        const QString bankFolder = sbeDownloadsChild(downloads, bank);
        for (const QString& account : sbeDownloadsItems(bankFolder, QDir::Dirs)) {
            const QString accountFolder = sbeDownloadsChild(bankFolder, account);
            for (const QString& item : sbeDownloadsItems(accountFolder)) {
                const QString path = sbeDownloadsChild(accountFolder, item);
                // A plain file is taken whatever its suffix; whether it can be read is settled
                // later, when a parser is looked for.
                if (!QFileInfo(path).isDir()) {
                    files << path;
                    continue;
                }
                // Only files are asked for here, so the walk ends one level below the account
                // folder. The suffix may be in either case: "a.xml" and "a.XML" are both taken.
                for (const QString& inner : sbeDownloadsItems(path, QDir::Files)) {
                    if (inner.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) &&
                        inner != QLatin1String("digitalSignature.xml"))
                        files << sbeDownloadsChild(path, inner);
                }
            }
        }
    }
    return files;
}

} // namespace

// --- Index look-ups ----------------------------------------------------------------------------------------

bool ZVNSharedBankEntries::hasIndexedValue(const QString& attribute, const QString& value) const
{
    const auto* found = indexed(attribute, value);
    return found && !found->empty();
}

// Answers how many entries addBankEntry took. An entry it refuses is not indexed either, so the
// index gains only entries that joined the store in this call.
int ZVNSharedBankEntries::addAndIndexBankEntries(const EntryList& entries)
{
    int added = 0;
    for (const ZVNBankEntryPtr& entry : entries) {
        if (!addBankEntry(entry))
            continue;
        indexBankEntry(entry);
        ++added;
    }
    // The flag is raised only when something was added: an empty or wholly refused batch must not
    // make the index look filled.
    if (added > 0) {
        std::lock_guard lock(indexingMutex_);
        hasIndexedEntries_ = true;
    }
    return added;
}

// --- File tests and readers --------------------------------------------------------------------------------

bool ZVNSharedBankEntries::isFileBlackListed(const QString& fileName)
{
    // Compares the bare file name, case included, so callers must cut the folders off first. A
    // full path would never match.
    return fileName == QLatin1String("_Syno_BkpMetadata.db");
}

// The parser is chosen with the bank taken from the path, so a file must lie in its bank's folder
// for this to work. The answer is null when no parser is found, and each call makes a new reader
// that belongs to the caller.
std::unique_ptr<StatementReader> ZVNSharedBankEntries::mt940SwiftParserForFileAtPath(const QString& path)
{
    const QString bank = bankFolderNameOfDownloadedFile(path);
    return ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(path, bank);
}

// Changes none of the store's members, so the worker in reloadAllBankEntriesInThreadIsLaunching
// can call it. Any write to the store or to parsedFiles_ belongs in parsedEntriesAtPath instead.
ZVNSharedBankEntries::EntryList ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(const QString& path)
{
    static const char* const context = "-[ZVNSharedBankEntries parsedEntriesAtPathNoIndex:]";
    const QString name = QFileInfo(path).fileName();
    if (isFileBlackListed(name)) {
        sbeDownloadsReport(QStringLiteral("Zolvan: file at path %1 is blacklisted").arg(path), context);
        return {};
    }
    std::unique_ptr<StatementReader> reader = mt940SwiftParserForFileAtPath(path);
    if (!reader) {
        const QString bank = bankFolderNameOfDownloadedFile(path);
        sbeDownloadsReport(
            bank.isEmpty()
                ? QStringLiteral("Zolvan: MT940 files could not be parsed at path %1").arg(path)
                : QStringLiteral("Zolvan: parsing MT940 files has not yet been implemented for bank %1")
                      .arg(bank),
            context);
        return {};
    }
    // The result of parse() is not looked at here: whatever entries the reader holds afterwards
    // are taken. parseDownloadedMT940FileAtPath differs, as it takes entries only when parse()
    // answers true.
    reader->parse();
    EntryList entries;
    BankEntryRecords records = reader->takeBankEntries();
    entries.reserve(qsizetype(records.size()));
    for (BankEntryRecord& record : records)
        entries.append(ZVNBankEntry::bankEntryWithRecord(std::move(record)));
    // entriesKeptOfFilesRead takes the first and last entry of each file as its earliest and
    // latest day, so the list must leave here sorted.
    sbeDownloadsSortByValueDate(entries);
    return entries;
}

ZVNSharedBankEntries::EntryList ZVNSharedBankEntries::parsedEntriesAtPath(const QString& path)
{
    // Tested here as well as in parsedEntriesAtPathNoIndex: that method would only answer an empty
    // list, and the file could then still be recorded as read further down.
    if (isFileBlackListed(QFileInfo(path).fileName())) {
        sbeDownloadsReport(QStringLiteral("Zolvan: file at path %1 is blacklisted").arg(path),
                           "-[ZVNSharedBankEntries parsedEntriesAtPath:]");
        return {};
    }
    // This reader is made only to learn whether there is one; the call below makes its own. The
    // test keeps a file without a parser out of the record.
    if (!mt940SwiftParserForFileAtPath(path))
        return parsedEntriesAtPathNoIndex(path); // reports, answers nothing, records nothing
    EntryList entries = parsedEntriesAtPathNoIndex(path);
    // A file with a parser is recorded even when it gave no entries.
    indexParsedFileAtPath(path);
    return entries;
}

// Adds the entries of one file straight to the store but leaves the index alone, so the caller
// must call reIndexBankEntries after its last file. Both full reloads do so once, after their
// loops.
bool ZVNSharedBankEntries::parseDownloadedMT940FileAtPath(const QString& path)
{
    const QFileInfo info(path);
    // isFile also turns down folders and paths that do not exist. These cases answer false without
    // a report and leave no record.
    if (isFileBlackListed(info.fileName()) || !info.isFile() || !info.isReadable())
        return false;
    // Recorded before the parser is looked for, so a file that has no parser or fails to parse
    // counts as read too, unlike in parsedEntriesAtPath.
    indexParsedFileAtPath(path);
    std::unique_ptr<StatementReader> reader = mt940SwiftParserForFileAtPath(path);
    if (!reader)
        return false;
    const bool parsed = reader->parse();
    if (parsed) {
        for (BankEntryRecord& record : reader->takeBankEntries())
            addBankEntry(ZVNBankEntry::bankEntryWithRecord(std::move(record)));
    }
    return parsed;
}

QStringList ZVNSharedBankEntries::mt940PathsForBankAccount(const QString& bank, const QString& account) const
{
    MT940Utilities utilities;
    return utilities.fixedMT940PathsForBankAccount(bank, account);
}

QStringList ZVNSharedBankEntries::abstractFilesPathsForBankAccount(const QString& bank,
                                                                   const QString& account) const
{
    MT940Utilities utilities;
    return utilities.abstractFilesPathsForBankAccount(bank, account);
}

bool ZVNSharedBankEntries::doesFileExistForBank(const QString& fileName, const QString& bank)
{
    // The name is joined to a path below, so it must be a single component. "." and ".." would
    // also exist in any account folder and make the answer true for no real file.
    if (fileName.isEmpty() || bank.isEmpty() || fileName.contains(QLatin1Char('/')) ||
        fileName == QLatin1String("..") || fileName == QLatin1String("."))
        return false;
    const QString bankFolder = bankDownloadsFolderPath(bank, false);
    if (bankFolder.isEmpty())
        return false;
    for (const QString& account : sbeDownloadsItems(bankFolder, QDir::Dirs)) {
        // A folder of that name counts as well, so a download's sub-folder is found by its name,
        // but a file inside such a sub-folder is not.
        if (QFileInfo::exists(sbeDownloadsChild(sbeDownloadsChild(bankFolder, account), fileName)))
            return true;
    }
    return false;
}

// Reads the files in full to learn which accounts they name. The entries are dropped afterwards
// and never join the store, but parsedEntriesAtPath still records the files as read.
QStringList ZVNSharedBankEntries::accountsInFilesForBank(const QString& bank)
{
    QStringList accounts;
    const QString bankFolder = bankDownloadsFolderPath(bank, false);
    for (const QString& account : sbeDownloadsItems(bankFolder, QDir::Dirs)) {
        const QString folder = sbeDownloadsChild(bankFolder, account);
        for (const QString& file : sbeDownloadsItems(folder)) {
            for (const ZVNBankEntryPtr& entry : parsedEntriesAtPath(sbeDownloadsChild(folder, file))) {
                // Accounts are kept once each, in the order in which they are first met; entries
                // that name no account are passed over.
                if (!entry->account().isEmpty() && !accounts.contains(entry->account()))
                    accounts << entry->account();
            }
        }
    }
    return accounts;
}

// --- The record of files read ------------------------------------------------------------------------------

void ZVNSharedBankEntries::indexParsedFileAtPath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString bank = bankFolderNameOfDownloadedFile(path);
    const QString account = accountFolderNameOfDownloadedFile(path);
    // A record needs both folder names as its keys. A path that does not give them is reported and
    // left out rather than filed under an empty key.
    if (bank.isEmpty() || account.isEmpty()) {
        report(QStringLiteral("Bank or account was nil for path: %1").arg(path),
               "-[ZVNSharedBankEntries indexParsedFileAtPath:]");
        return;
    }
    // The missing levels are made on first use, and the set makes a second reading of the same
    // file harmless. A file "a.sta" in "Downloads/CS/<IBAN>/" ends up as "a.sta" under "CS" and
    // that IBAN.
    parsedFiles_[bank][account].insert(QFileInfo(path).fileName());
}

void ZVNSharedBankEntries::clearParsedFilesIndex()
{
    parsedFiles_.clear();
    isoAndNoIsoIndex_ = ArchiveValue(ArchiveDictionary::make(true));
}

void ZVNSharedBankEntries::clearParsedFilesIndexForBank(const QString& bank)
{
    parsedFiles_.remove(bank);
    clearIsoAndNoIsoIndexForBank(bank);
}

// Only this account's file names go, but the other index is keyed by bank alone, so its part is
// cleared for the whole bank.
void ZVNSharedBankEntries::clearParsedFilesIndexForBankAccount(const QString& bank, const QString& account)
{
    const auto found = parsedFiles_.find(bank);
    // The test with contains comes first because the subscript would otherwise add an empty record
    // for an account that was never read.
    if (found != parsedFiles_.end() && found->contains(account))
        (*found)[account].clear();
    clearIsoAndNoIsoIndexForBank(bank);
}

void ZVNSharedBankEntries::clearIsoAndNoIsoIndexForBank(const QString& bank)
{
    if (bank.isNull())
        return;
    const auto dictionary = isoAndNoIsoIndex_.toDictionary();
    // "all" stands for every bank here. A stored value that is not a dictionary is replaced by an
    // empty one in the same way, since nothing could be removed from it.
    if (bank == QLatin1String("all") || !dictionary) {
        isoAndNoIsoIndex_ = ArchiveValue(ArchiveDictionary::make(true));
        return;
    }
    auto& entries = dictionary->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&bank](const auto& entry) { return entry.first.toString() == bank; }),
                  entries.end());
}

// Judges by the entries in the store, through the index on their file names, and not by
// parsedFiles_. It therefore answers false while the index is empty, or for a file that gave no
// entries.
bool ZVNSharedBankEntries::hasFileBeenParsedOldStyle(const QString& path) const
{
    const QFileInfo info(path);
    QString name = info.fileName();
    if (bankFolderNameOfDownloadedFile(path) == QLatin1String("PF")) {
        if (info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
            return false;
        // For this bank the sub-folder is part of the name looked up: ".../PF/<IBAN>/d1/s.xml" is
        // sought as "d1/s.xml".
        name = info.dir().dirName() + QLatin1Char('/') + name;
    }
    const auto* found = indexed(QStringLiteral("fileName"), name);
    return found && !found->empty();
}

// --- Removing and re-reading -------------------------------------------------------------------------------

void ZVNSharedBankEntries::removeEntriesForAccountNoIndex(const QString& account,
                                                         const QSet<QString>& keptFileNames)
{
    if (account.isEmpty())
        return;
    // Walked over the set, not the index: the index may be empty while the store is being re-read, and
    // the account may be named without a binder open (the registry then gives its IBAN).
    const ZVNData* data = currentData();
    // The account's IBAN is sought in three steps: the open binder, then the registry, then the
    // given text itself if it is accepted as an IBAN. If all three fail, only entries with exactly
    // the given account text are removed.
    QString iban = data ? data->myIBANForAccountWithAnyRepresentation(account) : QString();
    if (iban.isEmpty())
        iban = DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(account, QString());
    if (iban.isEmpty() && !bankShortForIBANFolder(account).isEmpty())
        iban = account;
    // Collected first and erased afterwards, because erasing from the set inside the range loop
    // would invalidate the iterator the loop stands on.
    std::vector<ZVNBankEntryPtr> leaving;
    for (const ZVNBankEntryPtr& entry : entries_) {
        // Without the test for an empty IBAN, an account that could not be resolved would match
        // every entry that has no IBAN. Entries from the kept file names stay even when the
        // account matches.
        if ((entry->account() == account ||
             (!iban.isEmpty() && (entry->iban() == iban || entry->account() == iban))) &&
            !keptFileNames.contains(entry->fileName()))
            leaving.push_back(entry);
    }
    for (const ZVNBankEntryPtr& entry : leaving)
        entries_.erase(entry);
    // The index points into the set: it is rebuilt by the caller, never left holding removed entries.
    clearIndexedBankEntries();
}

void ZVNSharedBankEntries::removeEntriesForAccount(const QString& account)
{
    removeEntriesForAccountNoIndex(account);
    reIndexBankEntries();
}

// Empties the entries, their index and the view's selection. The record in parsedFiles_ is left as
// it is; the clearParsedFilesIndex methods look after that.
void ZVNSharedBankEntries::resetAllBankEntries()
{
    entries_.clear();
    clearIndexedBankEntries();
    displayed_.clear();
    currentMyAccount_.clear();
}

void ZVNSharedBankEntries::reloadDeletedMT940FilesForBankAccount(const QString& bank, const QString& account)
{
    const QStringList paths = mt940PathsForBankAccount(bank, account);
    // The record must be cleared before the files are read, because parsedEntriesAtPath fills it
    // again for each one. Clearing it afterwards would lose what was just noted.
    clearParsedFilesIndexForBankAccount(bank, account);
    removeEntriesForAccountNoIndex(account);
    EntryList gathered;
    for (const QString& path : paths)
        gathered.append(parsedEntriesAtPath(statementFileForDownloadPath(path)));
    // Everything is added without indexing and the index is then built once. This method does not
    // save, whereas reparseForBankAccount does.
    addBankEntriesNoIndex(gathered);
    reIndexBankEntries();
}

void ZVNSharedBankEntries::reloadAbstractsFilesForIBAN(const QString& iban)
{
    const QString bank = bankShortForIBANFolder(iban);
    if (bank.isEmpty())
        return;
    // Files put back from the cache may overlap newer downloads in the other format.
    if (cachedFilesForAccount_.remove(iban)) {
        reparseForBankAccount(bank, iban);
        return;
    }
    reloadDeletedMT940FilesForBankAccount(bank, iban);
}

void ZVNSharedBankEntries::reloadAllBankEntries()
{
    if (MainThread::isMainThread()) {
        reloadAllBankEntriesNoThread();
        return;
    }
    // Only posts the work and returns, so a caller on another thread must not expect the new
    // entries to be there yet. The store is looked up again when the work runs.
    MainThread::post([] { sharedBankEntries().reloadAllBankEntriesNoThread(); });
}

// Reads the folders that the open binder lists. reloadAllBankEntriesFromFiles walks the Downloads
// tree instead and so needs no binder.
void ZVNSharedBankEntries::reloadAllBankEntriesNoThread()
{
    const ZVNData* data = currentData();
    const QStringList folders = data ? data->bankDownloadsDirectories() : QStringList();
    resetAllBankEntries();
    for (const QString& folder : folders) {
        for (const QString& item : sbeDownloadsItems(folder))
            parseDownloadedMT940FileAtPath(statementFileForDownloadPath(sbeDownloadsChild(folder, item)));
    }
    // parseDownloadedMT940FileAtPath adds without indexing, so until this call look-ups would miss
    // the entries just read. It must also come after the last file.
    reIndexBankEntries();
    save();
}

void ZVNSharedBankEntries::reloadAllBankEntriesFromFiles()
{
    QStringList folders;
    const QString downloads = downloadsFolderPath();
    for (const QString& bank : sbeDownloadsItems(downloads, QDir::Dirs)) {
        for (const QString& account : sbeDownloadsItems(sbeDownloadsChild(downloads, bank), QDir::Dirs))
            folders << sbeDownloadsChild(sbeDownloadsChild(downloads, bank), account);
    }
    resetAllBankEntries();
    for (const QString& folder : folders) {
        for (const QString& item : sbeDownloadsItems(folder))
            parseDownloadedMT940FileAtPath(statementFileForDownloadPath(sbeDownloadsChild(folder, item)));
    }
    reIndexBankEntries();
    save();
}

void ZVNSharedBankEntries::reloadAllBankEntriesInThreadIsLaunching(bool launching,
                                                                   const std::function<void()>& endRun)
{
    // The reading is meant for a worker, which later waits for the main thread to take over the
    // entries. The assertion checks this in debug builds only.
    Q_ASSERT(!MainThread::isMainThread());
    ZVNDocumentHost& host = ZVNDocumentHost::current();
    host.startWaitPanelWithMessage(localizedMiscString(QStringLiteral("rebuildingAbstracts")));
    // All paths are gathered before the first file is read, so the panel can show a total.
    const QStringList files = sbeDownloadsAllStatementFiles();
    const QString counted = localizedMiscString(QStringLiteral("rebuildingAbstractsCounted"));
    EntryList gathered;
    int counter = 1;
    for (const QString& path : files) {
        if (isFileBlackListed(QFileInfo(path).fileName()))
            continue;
        host.startWaitPanelWithMessage(counted.arg(counter).arg(files.size()));
        // The variant without a record is used because parsedFiles_ belongs to the main thread.
        // This rebuild therefore leaves the record of files read unchanged.
        gathered.append(parsedEntriesAtPathNoIndex(path));
        ++counter;
    }
    host.startWaitPanelWithMessage(localizedMiscString(QStringLiteral("reindexingInProgressMessage")));
    // The store belongs to the main thread: the entries replace its own there, and this worker waits.
    MainThread::runAndWait([&gathered] {
        ZVNSharedBankEntries& store = sharedBankEntries();
        store.resetAllBankEntries();
        for (const ZVNBankEntryPtr& entry : gathered)
            store.addBankEntry(entry);
        store.reIndexBankEntries();
        store.save();
    });
    host.closeWaitPanel();
    // At launch the run ends here: no alert is shown and endRun is not called.
    if (launching)
        return;
    host.showAlert(localizedAlertString(QStringLiteral("705a")),
                   localizedAlertString(QStringLiteral("705b")));
    // Runs on this worker, after the store was saved and the alert asked for. Calling an empty
    // std::function would throw, hence the test.
    if (endRun)
        endRun();
}

void ZVNSharedBankEntries::reparseForBankAccount(const QString& bank, const QString& account)
{
    const ZVNData* data = currentData();
    // Without an open binder this is false, and then entriesKeptOfFilesRead leaves nothing out.
    const bool isISO = data && data->doesMyAccountWithAnyRepresentationWantISO20022(account);
    const QStringList paths = abstractFilesPathsForBankAccount(bank, account);
    clearParsedFilesIndexForBankAccount(bank, account);
    removeEntriesForAccountNoIndex(account);

    // The entries stay grouped by file, because entriesKeptOfFilesRead needs the kind and the
    // first and last day of each file.
    QList<EntryList> files;
    for (const QString& path : paths)
        files.append(parsedEntriesAtPath(statementFileForDownloadPath(path)));
    addBankEntriesNoIndex(entriesKeptOfFilesRead(files, isISO));
    reIndexBankEntriesNoNotification();
    save();
}

ZVNSharedBankEntries::EntryList ZVNSharedBankEntries::entriesKeptOfFilesRead(const QList<EntryList>& files,
                                                                             bool isISO)
{
    EntryList gathered;
    QDateTime isoStart;
    QDateTime mt940End;
    bool metISO = false;
    bool metOther = false;
    for (const EntryList& entries : files) {
        // A file without entries has no first or last one to look at and says nothing about either
        // kind.
        if (entries.isEmpty())
            continue;
        gathered.append(entries);
        // The last entry decides the kind for the whole file. The two dates then widen over the
        // files: isoStart becomes the earliest first day of the camt.053 files, mt940End the
        // latest last day of the others. Invalid dates are passed over.
        if (entries.last()->isISOEntry()) {
            metISO = true;
            const QDateTime first = entries.first()->dateValue();
            if (first.isValid() && (!isoStart.isValid() || first < isoStart))
                isoStart = first;
        } else {
            metOther = true;
            const QDateTime last = entries.last()->dateValue();
            if (last.isValid() && (!mt940End.isValid() || last > mt940End))
                mt940End = last;
        }
    }
    // Where both kinds cover the same days, the camt.053 statements win from their first value day.
    if (isISO && metISO && metOther && isoStart.isValid() && mt940End.isValid() && mt940End >= isoStart) {
        sbeDownloadsSortByValueDate(gathered);
        gathered.removeIf([&isoStart](const ZVNBankEntryPtr& entry) {
            // A camt.053 entry always stays. Another entry stays only with a valid day before
            // isoStart, so one without a valid value day is dropped too.
            return !entry->isISOEntry() && !(entry->dateValue().isValid() && entry->dateValue() < isoStart);
        });
    }
    return gathered;
}

void ZVNSharedBankEntries::fixMisformedCSMT940FileNames()
{
    const QString bankFolder = bankDownloadsFolderPath(QStringLiteral("CS"), false);
    for (const QString& account : sbeDownloadsItems(bankFolder, QDir::Dirs)) {
        const QString folder = sbeDownloadsChild(bankFolder, account);
        for (const QString& name : sbeDownloadsItems(folder)) {
            // A two-digit year in front ("240131-..."): the century goes before it.
            if (name.indexOf(QLatin1Char('-')) != 6)
                continue;
            const QString target = sbeDownloadsChild(folder, QStringLiteral("20") + name);
            // A file that already has the longer name is never replaced; the one with the short
            // name then stays as it is.
            if (!QFileInfo::exists(target))
                QFile::rename(sbeDownloadsChild(folder, name), target);
        }
    }
}

void ZVNSharedBankEntries::fixAndReparseEntriesForBank(const QString& bank)
{
    static const char* const context = "-[ZVNSharedBankEntries fixAndReparseEntriesForBank:]";
    // Only reports. Each caller decides whether to stop, as for the bank's folder, or to go on
    // with the next file.
    const auto fail = [&bank](const QString& reason) {
        report(QStringLiteral("Could not fix and reparse the entries for bank %1. The error is:\n%2")
                   .arg(bank, reason),
               context);
    };
    const QString bankFolder = bankDownloadsFolderPath(bank, false);
    if (bankFolder.isEmpty() || !QFileInfo(bankFolder).isDir()) {
        fail(QStringLiteral("the folder of the bank could not be listed"));
        return;
    }
    // The folder computed for an account a statement names, remembered for the run.
    static QHash<QString, QString> folderOfAccount;
    // The remembered folders are shared by all calls, so each access is locked. The lock is let go
    // while the folder name is worked out, and two threads may then compute the same one.
    static std::mutex folderOfAccountMutex;
    int moved = 0;
    for (const QString& account : sbeDownloadsItems(bankFolder, QDir::Dirs)) {
        const QString folder = sbeDownloadsChild(bankFolder, account);
        // Only files directly in the account folder are looked at; sub-folders stay where they
        // are.
        for (const QString& file : sbeDownloadsItems(folder, QDir::Files)) {
            const QString path = sbeDownloadsChild(folder, file);
            const EntryList entries = parsedEntriesAtPath(path);
            if (entries.isEmpty())
                continue;
            // The first entry speaks for the whole file, with its IBAN preferred to its account
            // text. The entries serve only to find the right folder and are not added to the store
            // here.
            const QString named =
                entries.first()->iban().isEmpty() ? entries.first()->account() : entries.first()->iban();
            QString target;
            {
                std::lock_guard lock(folderOfAccountMutex);
                target = folderOfAccount.value(named);
            }
            if (target.isEmpty()) {
                target = accountFolderNameForAccount(named);
                // An empty answer is not remembered, so the same account is asked for again at the
                // next file.
                if (!target.isEmpty()) {
                    std::lock_guard lock(folderOfAccountMutex);
                    folderOfAccount.insert(named, target);
                }
            }
            // Only a folder named by an IBAN the rules accept: text from a file never names a path.
            if (target.isEmpty() || target == account || bankShortForIBANFolder(target).isEmpty())
                continue;
            const QString targetFolder = sbeDownloadsChild(bankFolder, target);
            if (ensureDirectoryInDatabase(targetFolder).isNull()) {
                fail(QStringLiteral("the folder %1 could not be made").arg(targetFolder));
                continue;
            }
            // A file of the same name in the target folder is never overwritten: the case is
            // reported and the file stays in its present folder.
            if (QFileInfo::exists(sbeDownloadsChild(targetFolder, file))) {
                fail(QStringLiteral("File already exists in target directory"));
                continue;
            }
            QString reason;
            if (!FileSystem::moveIntoFolder(path, targetFolder, &reason)) {
                fail(reason);
                continue;
            }
            ++moved;
        }
    }
    // The store is read anew only if a file changed folders. On a worker thread this reload is
    // merely posted and may finish after this method returns.
    if (moved > 0)
        reloadAllBankEntries();
}
