/*
 * Keeps a table of which user, computer and process has which binder open, stored as one keyed
 * archive next to the binders in the database folder. Locking and unlocking take the file guard,
 * read the table afresh, change it and write it back before the guard goes, so copies of the
 * program that take the same guard do not overwrite each other's records. When the file cannot be
 * guarded or read, the object holds no records but remembers that it cannot tell, and the
 * questions then answer as if the binders were in use. A record counts as foreign by user name,
 * host and, on this computer, by whether the process that took it still runs.
 */
#include "database/ZVNLock.h"

#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "foundation/ModifierKeys.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/SharedFileGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <signal.h>
#include <unistd.h>

namespace {

// The one identity shared by the whole process. Fields left empty are filled in by
// processIdentity(), so an untouched override means the real user, host and process number.
ZVNLock::Identity& lockIdentityOverride()
{
    static ZVNLock::Identity identity;
    return identity;
}

void lockLog(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

// When a process of this computer started, from the kernel's process table; none when it cannot be told.
std::optional<QDateTime> lockProcessStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile system(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name in parentheses may hold spaces: the fields are counted after its closing one; the start
    // (in clock ticks after the boot) is the 22nd field, the 20th after the name.
    const QByteArray line = stat.read(4096);
    // Skipping two characters past the last ')' drops the bracket and the blank, so for "812 (a b)
    // S 1 ..." the list begins with "S", the third field of the line. Index 19 is therefore field
    // 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ticksRead = false;
    // A line with too few fields gives an empty value here, which fails to convert and leaves
    // ticksRead false.
    const qint64 ticks = fields.value(19).toLongLong(&ticksRead);
    // Stays negative when no "btime" line turns up, which the check below takes as unknown.
    qint64 boot = -1;
    for (const QByteArray& item : system.read(1 << 16).split('\n')) {
        if (item.startsWith("btime "))
            boot = item.mid(6).trimmed().toLongLong();
    }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticksRead || boot < 0 || perSecond <= 0)
        return std::nullopt;
    // Multiplying before dividing keeps the fraction of a second: boot 1000 s, 250 ticks at 100
    // per second gives 1000000 + 2500 ms.
    return QDateTime::fromMSecsSinceEpoch(boot * 1000 + ticks * 1000 / perSecond, Qt::UTC);
}

// A lock record of another process of this computer that still runs and took the lock: another copy of the
// program, which saves the binder over this one's. A record whose process has ended (a crash) is not,
// nor one whose process number a later process has taken (it started after the lock was taken).
bool lockHeldByLiveProcess(const ZVNLock::Record& record)
{
    if (record.host != hostName())
        return false; // a process of another computer cannot be looked at
    bool isNumber = false;
    const qint64 pid = record.securitySessionID.toLongLong(&isNumber);
    // Zero and negative numbers would make kill() address process groups instead of one process,
    // and our own number is not another copy.
    if (!isNumber || pid <= 1 || pid == QCoreApplication::applicationPid())
        return false;
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means that it does
    // but belongs to another user, so it still counts as running.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // The boot time is known in whole seconds only, hence the second of tolerance below. With a
    // lock taken at 12:00:00, a process started at 12:00:01 still counts as its holder, one
    // started at 12:00:05 has merely been given the same number. A record without a valid date
    // cannot be compared and counts as held.
    const std::optional<QDateTime> started = lockProcessStart(pid);
    // Alive but its start unknown: taken as the holder (the lock panel offers to remove the locks).
    return !started || !record.date.isValid() || *started <= record.date.addSecs(1);
}

} // namespace

// --- Archive -------------------------------------------------------------------------------------------

void ZVNLock::encodeWithCoder(KeyedArchiver& coder) const
{
    auto dictionary = ArchiveDictionary::make(true);
    for (auto it = locks_.cbegin(); it != locks_.cend(); ++it) {
        auto record = ArchiveDictionary::make(true);
        const Record& r = it.value();
        if (r.date.isValid())
            record->insert(ArchiveValue("date"), ArchiveValue::fromDateTime(r.date));
        record->insert(ArchiveValue("securitySessionID"), ArchiveValue(r.securitySessionID));
        record->insert(ArchiveValue("name"), ArchiveValue(r.name));
        record->insert(ArchiveValue("host"), ArchiveValue(r.host));
        record->insert(ArchiveValue("document"), ArchiveValue(r.document));
        dictionary->insert(ArchiveValue(it.key()), ArchiveValue(record));
    }
    coder.encodeObjectForKey(ArchiveValue(dictionary), "locks");
}

// An archive without a "locks" value is an empty table and succeeds. On false the table may be
// partly filled, so the caller must drop the object, as reload() does by copying the records only
// after a full read.
bool ZVNLock::initWithCoder(KeyedUnarchiver& coder)
{
    locks_.clear();
    const ArchiveValue value = coder.decodeObjectForKey("locks");
    if (value.isNilOrNull())
        return true;
    const auto dictionary = value.toDictionary();
    if (!dictionary)
        return false;
    for (const auto& [key, entry] : dictionary->entries) {
        const auto record = entry.toDictionary();
        // One malformed entry rejects the whole archive: skipping it would make a locked binder
        // look free.
        if (key.toString().isNull() || !record)
            return false;
        Record r;
        r.date = record->value(ArchiveValue("date")).toDateTime();
        r.securitySessionID = record->value(ArchiveValue("securitySessionID")).toString();
        r.name = record->value(ArchiveValue("name")).toString();
        r.host = record->value(ArchiveValue("host")).toString();
        r.document = record->value(ArchiveValue("document")).toString();
        locks_.insert(key.toString(), r);
    }
    return true;
}

// Must cover the classes encodeWithCoder() writes, since the unarchiver is handed this set when
// the file is read back.
const ArchiveClassSet& ZVNLock::secureCodingClasses()
{
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNLock>().addFoundation(
        {QStringLiteral("NSNull"), QStringLiteral("NSString"), QStringLiteral("NSMutableDictionary"),
         QStringLiteral("NSDate")});
    return classes;
}

// --- Files ---------------------------------------------------------------------------------------------

QString ZVNLock::lockFilePath()
{
    return currentDatabasePath() + QStringLiteral("/Locks");
}

// The mere existence of this file is a state: while it is there reload() fails for every copy
// using this database, until resetLocks() removes it.
QString ZVNLock::unreadableLockFilePath()
{
    return lockFilePath() + QStringLiteral(".unreadable");
}

// Replaces the table in memory with the one on disk; to be called with the guard held, as
// reloadOrFailClosed() ensures. A missing file is a database without locks and succeeds, and every
// false leaves the table empty.
bool ZVNLock::reload()
{
    locks_.clear();
    if (QFileInfo::exists(unreadableLockFilePath()))
        return false; // a damaged file waits for the user to clear the locks
    const QString path = lockFilePath();
    ArchiveLimits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    limits.maxDepth = 8;
    QByteArray data;
    QString error;
    switch (FileReading::readAtMost(path, limits.maxBytes, &data, &error)) {
    case FileReading::Outcome::Missing:
        return true;
    case FileReading::Outcome::Unreadable:
        // Also a FIFO or folder under the name: it is left for the user to clear with the locks.
        lockLog(QStringLiteral("The lock file cannot be read: %1").arg(error), "+[ZVNLock locks]");
        return false;
    case FileReading::Outcome::TooLarge:
        data.clear(); // set aside below like any other damaged file
        break;
    case FileReading::Outcome::Read:
        break;
    }
    auto read = KeyedUnarchiver::unarchivedObjectOfClass<ZVNLock>(secureCodingClasses(), data, &error, limits);
    if (!read) {
        // QFile::rename does not replace an existing file, so the target name is cleared first.
        QFile::remove(unreadableLockFilePath());
        QFile::rename(path, unreadableLockFilePath());
        lockLog(QStringLiteral("The lock file could not be read (%1); it was set aside and the database counts "
                               "as used until all locks are cleared")
                    .arg(error),
                "+[ZVNLock locks]");
        return false;
    }
    locks_ = read->locks_;
    return true;
}

// Reading goes through here so that a failure is never mistaken for "no locks": the table is
// emptied and cannotTell_ set, which a later successful call on the same object takes back.
bool ZVNLock::reloadOrFailClosed(const SharedFileGuard& guard)
{
    if (!guard.held())
        lockLog(QStringLiteral("The locks cannot be taken: %1").arg(guard.errorString()), "+[ZVNLock locks]");
    if (guard.held() && reload()) {
        cannotTell_ = false;
        return true;
    }
    locks_.clear();
    cannotTell_ = true;
    return false;
}

bool ZVNLock::writeFile()
{
    // Wraps this object in a shared pointer whose deleter does nothing, because the archiver takes
    // its root that way. The pointer owns nothing and must not be kept beyond this call.
    const std::shared_ptr<const ZVNLock> handle(this, [](const ZVNLock*) {});
    QString error;
    if (KeyedArchiver::archiveRootObjectToFile(ArchiveValue(std::const_pointer_cast<ZVNLock>(handle)),
                                               lockFilePath(), &error))
        return true;
    lockLog(error, "-[ZVNLock save]");
    return false;
}

// Loads the table and drops records whose binder is no longer in the package. The result is never
// null; after a failure it is an object that cannot tell. The guard lives until the return, so
// reading, pruning and writing are one step for others that take it.
std::shared_ptr<ZVNLock> ZVNLock::locks()
{
    auto object = std::make_shared<ZVNLock>();
    SharedFileGuard guard(lockFilePath());
    if (!object->reloadOrFailClosed(guard))
        return object;
    const QStringList present = documentNamesInBundleWithoutFileExtension();
    // A missing lock file counts as a change, so an empty one is written even when nothing was
    // pruned.
    bool changed = !QFileInfo::exists(lockFilePath());
    for (auto it = object->locks_.begin(); it != object->locks_.end();) {
        if (!present.contains(it.key())) {
            // erase() already returns the next entry, so the iterator must not be advanced as
            // well.
            it = object->locks_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // A table that could not be written is not relied on either: the object falls back to the same
    // state as after a failed read.
    if (changed && !object->writeFile()) {
        object->locks_.clear();
        object->cannotTell_ = true;
    }
    return object;
}

void ZVNLock::resetLocks()
{
    // Also when the guard cannot be taken: this is the way out of a guard nobody can lock any more (one
    // left unwritable for others by an earlier edition, or a copy of the program that hangs). The next
    // guard is created afresh with the package folder's permissions.
    SharedFileGuard guard(lockFilePath());
    // Removing the lock file alone would not do, as reload() keeps failing while the set-aside
    // file exists. Lock objects already in memory keep their state until they next reload.
    QFile::remove(lockFilePath());
    QFile::remove(unreadableLockFilePath());
    QFile::remove(SharedFileGuard::guardPath(lockFilePath()));
}

// The reset needs all three modifier keys held at the moment of the call and then a yes from
// `confirm`; a missing callback counts as no. True means that the reset was run.
bool ZVNLock::checkShoulResetLocks(const std::function<bool()>& confirm)
{
    if (!(isOptionKeyDown() && isCommandKeyDown() && isControlKeyDown()))
        return false;
    if (!confirm || !confirm())
        return false;
    resetLocks();
    return true;
}

// The names must be cut exactly as documentsNameWithoutExtension() cuts them, or locks() would
// prune records of binders that exist. completeBaseName() removes the last suffix only:
// "Rent.2024.ZVda" gives "Rent.2024".
QStringList ZVNLock::documentNamesInBundleWithoutFileExtension()
{
    QStringList names;
    const QFileInfoList items = QDir(currentDatabasePath()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& item : items) {
        if (item.suffix() == QLatin1String("ZVda"))
            names << item.completeBaseName();
    }
    return names;
}

// --- Identity ------------------------------------------------------------------------------------------

ZVNLock::Identity ZVNLock::processIdentity()
{
    // Each field falls back on its own. The session is the process number in decimal, which
    // lockHeldByLiveProcess() parses back; an override that is not a number is never seen as a
    // running copy.
    Identity identity = lockIdentityOverride();
    if (identity.userName.isEmpty())
        identity.userName = loginUserName();
    if (identity.host.isEmpty())
        identity.host = hostName();
    if (identity.securitySessionID.isEmpty())
        identity.securitySessionID = QString::number(QCoreApplication::applicationPid());
    return identity;
}

void ZVNLock::setProcessIdentity(const Identity& identity)
{
    lockIdentityOverride() = identity;
}

QString ZVNLock::userName() const
{
    return processIdentity().userName;
}

QString ZVNLock::host() const
{
    return processIdentity().host;
}

QString ZVNLock::securitySessionID() const
{
    return processIdentity().securitySessionID;
}

// --- Questions and changes -----------------------------------------------------------------------------

QString ZVNLock::documentsNameWithoutExtension(const QString& name)
{
    // Record keys have no extension, so names pass through here before a lookup. "Home.ZVda" and
    // "Home" both give "Home"; the comparison is case-sensitive and 5 is the length of ".ZVda".
    return name.endsWith(QLatin1String(".ZVda")) ? name.chopped(5) : name;
}

bool ZVNLock::isMine(const Record& record) const
{
    // A copy that crashed does not lock its own user out; another copy of the same user that still runs
    // does: both would save the binder over each other's payments.
    const Identity me = processIdentity();
    // The session may differ: a record of this user and host from process 4120 is ours again once
    // that process has ended.
    return record.name == me.userName && record.host == me.host && !isHeldByAnotherCopy(record);
}

// Our own session is ruled out first, so the process table is consulted only for records of other
// sessions.
bool ZVNLock::isHeldByAnotherCopy(const Record& record)
{
    return record.securitySessionID != processIdentity().securitySessionID && lockHeldByLiveProcess(record);
}

// Answers whether this copy may use the document, so a document with no record, or one without a
// user name, gives true as well. lockDocument() relies on that to take a free binder.
bool ZVNLock::isMeUsingDocument(const QString& name) const
{
    if (cannotTell_)
        return false;
    const auto it = locks_.constFind(documentsNameWithoutExtension(name));
    if (it == locks_.cend() || it->name.isNull())
        return true;
    return isMine(*it);
}

bool ZVNLock::lockDocument(const QString& rawName)
{
    static const char* context = "-[ZVNLock lockDocument:]";
    const QString name = documentsNameWithoutExtension(rawName);
    const Identity me = processIdentity();
    // Checked after the extension is cut, so a raw name of just ".ZVda" is refused too. A record
    // lacking one of the identity fields could not be recognised as ours later.
    if (name.isEmpty() || me.userName.isEmpty() || me.host.isEmpty() || me.securitySessionID.isEmpty()) {
        lockLog(QStringLiteral("Error locking document in <- (void)lockDocument:(NSString *)docsName>"), context);
        return false;
    }
    SharedFileGuard guard(lockFilePath());
    // The decision must rest on the file as it is now, not on what this object read earlier, and
    // the guard has to stay held until the new table is written.
    if (!reloadOrFailClosed(guard))
        return false;
    if (!isMeUsingDocument(name))
        return false;
    // Replaces an earlier record of the same name, so locking again renews date and session, and a
    // record left by a crashed copy passes to this process.
    locks_.insert(name, Record{QDateTime::currentDateTimeUtc(), me.securitySessionID, me.userName, me.host, name});
    return writeFile();
}

// True means that the table was read and written back, not that a record was removed: a foreign
// one stays in place and a missing one is no error.
bool ZVNLock::unlockDocument(const QString& rawName)
{
    const QString name = documentsNameWithoutExtension(rawName);
    SharedFileGuard guard(lockFilePath());
    if (!reloadOrFailClosed(guard))
        return false;
    const auto it = locks_.constFind(name);
    if (it != locks_.cend()) {
        const Identity me = processIdentity();
        // A null user or host in the record does not make it foreign, so incomplete records can be
        // removed; a running other copy of the same user does.
        const bool foreign = (!it->name.isNull() && it->name != me.userName) ||
                             (!it->host.isNull() && it->host != me.host) || isHeldByAnotherCopy(*it);
        if (!foreign)
            locks_.remove(name);
    }
    return writeFile();
}

// Changes the table in memory only; save() brings it to the file.
void ZVNLock::clearLock(const QString& name)
{
    locks_.remove(documentsNameWithoutExtension(name));
}

bool ZVNLock::save()
{
    // After a failed read the table is empty, and writing it would wipe out locks that were never
    // seen. Otherwise the table goes out as this object holds it, without reading the file again.
    if (cannotTell_)
        return false;
    SharedFileGuard guard(lockFilePath());
    return guard.held() && writeFile();
}

QStringList ZVNLock::documentNamesWithoutExtensionInLocks() const
{
    return locks_.keys();
}

QStringList ZVNLock::documentNamesWithoutExtensionInLocksNotSetByMe() const
{
    QStringList names;
    for (const Record& record : locks_) {
        if (!isMine(record))
            names << record.document;
    }
    return names;
}

// Answers two questions from one pass: the return value is about the whole database,
// `isBinderUsed` (may be null) about the one binder. When the locks cannot be told, both are true.
bool ZVNLock::isDatabaseUsedBySomebodyElseGetIsBinderUsedForBinder(bool* isBinderUsed, const QString& binder) const
{
    if (cannotTell_) {
        if (isBinderUsed)
            *isBinderUsed = true;
        return true;
    }
    const QStringList others = documentNamesWithoutExtensionInLocksNotSetByMe();
    if (isBinderUsed)
        *isBinderUsed = others.contains(documentsNameWithoutExtension(binder));
    return !others.isEmpty();
}

bool ZVNLock::isDatabaseUsedBySomebodyElse() const
{
    // The empty name is never looked at, because the binder is compared only when there is a
    // pointer to answer into.
    return isDatabaseUsedBySomebodyElseGetIsBinderUsedForBinder(nullptr, QString());
}

bool ZVNLock::isBinderUsedBySomebodyElse(const QString& name) const
{
    bool used = false;
    isDatabaseUsedBySomebodyElseGetIsBinderUsedForBinder(&used, name);
    return used;
}

// Compares the session itself, unlike isMine(), so a record left by a crashed copy is not taken
// for the binder open here. Gives the first match, or a null string when this process holds no
// lock.
QString ZVNLock::currentlyLockedDocumentNameWithExtension() const
{
    const Identity me = processIdentity();
    for (const Record& record : locks_) {
        if (record.name == me.userName && record.securitySessionID == me.securitySessionID &&
            record.host == me.host)
            return record.document + QStringLiteral(".ZVda");
    }
    return QString();
}

QString ZVNLock::userOfDocumentInLocks(const QString& name) const
{
    // A name without a record yields a default one, hence a null string; the host and date lookups
    // below work the same way, the date being invalid then.
    return locks_.value(documentsNameWithoutExtension(name)).name;
}

QString ZVNLock::hostOfDocumentInLocks(const QString& name) const
{
    return locks_.value(documentsNameWithoutExtension(name)).host;
}

QDateTime ZVNLock::dateOfLockForDocument(const QString& name) const
{
    return locks_.value(documentsNameWithoutExtension(name)).date;
}

// The order of the cases matters: an unreadable table has no record to quote, and for another
// running copy of the same user the process number tells more than the user's own name. What
// remains is described by user, date and host.
QString ZVNLock::messageForUsedDocument(const QString& rawName) const
{
    const QString name = documentsNameWithoutExtension(rawName);
    if (cannotTell_)
        return localizedMiscString(QStringLiteral("lockMessageUnreadable"));
    const auto it = locks_.constFind(name);
    if (it != locks_.cend() && it->name == userName() && it->host == host() && isHeldByAnotherCopy(*it))
        return localizedMiscString(QStringLiteral("lockMessageOtherCopy"))
            .arg(name, it->securitySessionID,
                 it->date.toLocalTime().toString(QStringLiteral("dd'-'MM'-'yyyy' 'hh':'mm")));
    return localizedMiscString(QStringLiteral("lockMessage"))
        .arg(name, userOfDocumentInLocks(name),
             dateOfLockForDocument(name).toLocalTime().toString(QStringLiteral("dd'-'MM'-'yyyy' 'hh':'mm")),
             hostOfDocumentInLocks(name));
}
