/*
 * Copies a package folder so that its new name gets the copy only once it is complete and
 * compared. copyPackage() lists the source, fills a temporary folder beside the destination, lists
 * that again to compare, and then swaps by two renames: the old package aside, the new one into
 * place. CopierRun carries the options and the result through these steps and keeps the first
 * failure; a step that returns false ends the copy. With a journal path, each stage is written
 * down before it begins, so that a later start can tell how far a killed run came.
 */
#include "database/ZVNPackageCopier.h"

#include "database/ZVNPackageSwapJournal.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class CopierKind { Folder, File, Link };

struct CopierItem
{
    QByteArray relative; // native, "/"-separated below the package
    CopierKind kind = CopierKind::File;
    // The listed size at first; copyFile() replaces it by the bytes really copied. Folders and
    // links keep 0, which the comparison at the end relies on.
    qint64 size = 0;
    // Used for folders only: a file takes its rights from the opened source.
    mode_t mode = 0;
    QByteArray linkTarget;
    bool vanished = false; // removed from the source between the listing and its copy
};

// Cancellation is looked at between chunks, so these sizes also bound how much is moved before a
// cancel takes effect.
constexpr size_t copierChunk = 8 * 1024 * 1024;
constexpr size_t copierBufferSize = 1024 * 1024;

QString copierErrno(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

QByteArray copierJoin(const QByteArray& root, const QByteArray& relative)
{
    return relative.isEmpty() ? root : root + '/' + relative;
}

// lstat() does not follow links, so a link whose target is missing still counts as something in
// the way.
bool copierExists(const QByteArray& path)
{
    struct stat status = {};
    return ::lstat(path.constData(), &status) == 0;
}

// A relative link target resolved from the link's folder stays below the package root.
bool copierLinkStaysInside(const QByteArray& relative, const QByteArray& target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    // Works on the text of the path alone. For the link "a/b/l" the walk starts with a, b: the
    // target "../../x" empties the list and adds x, which is inside, while "../../../x" meets ".."
    // with nothing left and is refused.
    QList<QByteArray> parts = relative.split('/');
    parts.removeLast();
    for (const QByteArray& part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
        } else {
            parts << part;
        }
    }
    return true;
}

class CopierRun
{
public:
    CopierRun(const ZVNPackageCopier::Options& options, ZVNPackageCopier::Result& result)
        : options_(options), result_(result)
    {}

    // Keeps the first failure, since later ones are often only its consequence. Returns false so
    // that a caller can fail and return in one statement.
    bool fail(ZVNPackageCopier::Failure failure, const QString& error)
    {
        if (result_.ok()) {
            result_.failure = failure;
            result_.error = error;
        }
        return false;
    }

    // Records the cancellation as the failure, so callers only have to return. Without a cancel
    // flag the copy cannot be canceled.
    bool canceled()
    {
        if (!options_.cancel || !options_.cancel->load())
            return false;
        fail(ZVNPackageCopier::Failure::Canceled, QStringLiteral("The copy was canceled."));
        return true;
    }

    // The items below `root` in walking order (a folder before what it holds); top-level items left out
    // when `leaveOut` is set.
    bool list(const QByteArray& root, const QByteArray& relative, bool leaveOut,
              std::vector<CopierItem>& items, qint64* bytes)
    {
        const QByteArray folder = copierJoin(root, relative);
        DIR* dir = ::opendir(folder.constData());
        if (!dir) {
            // Saved at once, because building the message may change errno.
            const int number = errno;
            // The folder's own item is already in the list, so the copy gets an empty folder in
            // its place. Only a missing root is a failure.
            if (number == ENOENT && !relative.isEmpty())
                return true; // a folder removed since it was seen
            return fail(number == ENOENT ? ZVNPackageCopier::Failure::SourceMissing
                                         : ZVNPackageCopier::Failure::Unreadable,
                        QStringLiteral("%1: %2").arg(QFile::decodeName(folder), copierErrno(number)));
        }
        // The names are gathered and the folder closed before going deeper, so however deep the
        // package is, one folder is open at a time.
        std::vector<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (relative.isEmpty() && leaveOut && leftOutAtTop(QFile::decodeName(name)))
                continue;
            // A save in progress elsewhere: its file is copied once it has its name.
            if (leaveOut && AtomicFile::isTemporaryName(name))
                continue;
            names.push_back(name);
        }
        ::closedir(dir);
        for (const QByteArray& name : names) {
            const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
            const QByteArray path = copierJoin(root, child);
            struct stat status = {};
            if (::lstat(path.constData(), &status) != 0)
                continue; // went meanwhile
            CopierItem item;
            item.relative = child;
            item.mode = status.st_mode & 07777;
            if (S_ISDIR(status.st_mode)) {
                item.kind = CopierKind::Folder;
                // Added before its contents: walking the list forwards creates a folder before
                // filling it, and walking it backwards reaches the contents first.
                items.push_back(item);
                if (!list(root, child, leaveOut, items, bytes))
                    return false;
            } else if (S_ISREG(status.st_mode)) {
                item.kind = CopierKind::File;
                item.size = status.st_size;
                *bytes += status.st_size;
                items.push_back(item);
            } else if (S_ISLNK(status.st_mode)) {
                char target[4096];
                // readlink() writes no terminating zero, hence the explicit length below. A result
                // that fills the buffer may be cut short, so such a link is passed over.
                const ssize_t length = ::readlink(path.constData(), target, sizeof target);
                if (length <= 0 || size_t(length) >= sizeof target)
                    continue;
                item.kind = CopierKind::Link;
                item.linkTarget = QByteArray(target, int(length));
                if (!copierLinkStaysInside(child, item.linkTarget)) {
                    // Reported for the source listing only; counting items and listing the
                    // finished copy pass with leaveOut false.
                    if (leaveOut)
                        result_.linksLeftOut << QFile::decodeName(child);
                    continue;
                }
                items.push_back(item);
            }
            // Sockets, pipes and devices are no part of a package.
        }
        return true;
    }

    // The lock files stay behind whatever the options say: they tell who uses the source package,
    // not the copy.
    bool leftOutAtTop(const QString& name) const
    {
        return ZVNPackageCopier::lockFileNames().contains(name) || options_.leftOut.contains(name);
    }

    // Copies content, rights and times of one file. A source that is gone also returns true, with
    // item.vanished set and nothing written, and the comparison then leaves it out.
    bool copyFile(const QByteArray& source, const QByteArray& destination, CopierItem& item)
    {
        const bool injectedUnreadable = !options_.faults.unreadableItem.isEmpty() &&
                                        QFile::decodeName(item.relative) == options_.faults.unreadableItem;
        // O_NOFOLLOW makes the open fail if the file was replaced by a link since the listing,
        // instead of copying what the link points to.
        const int in =
            injectedUnreadable ? -1 : ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0 && !injectedUnreadable && errno == ENOENT) {
            // Replaced or removed since the listing (an atomic save, a removed crash backup): not copied.
            item.vanished = true;
            return true;
        }
        if (in < 0) {
            const int number = injectedUnreadable ? EACCES : errno;
            return fail(ZVNPackageCopier::Failure::Unreadable,
                        QStringLiteral("%1: %2").arg(QFile::decodeName(source), copierErrno(number)));
        }
        // Asked of the open file, not the path, so rights and times belong to the content being
        // read even if the path gets another file meanwhile.
        struct stat status = {};
        ::fstat(in, &status);
        // O_EXCL refuses to write into anything already there. The file is private to its owner
        // until its content is complete and the source's rights are set.
        const int out = ::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            const int number = errno;
            ::close(in);
            return writeFailure(number, destination);
        }
        qint64 copied = 0;
        const bool ok = transfer(in, out, source, destination, &copied);
        if (ok) {
            ::fchmod(out, status.st_mode & 07777);
            // Set after the last write, which would otherwise move the modification time.
            const timespec times[2] = {status.st_atim, status.st_mtim};
            ::futimens(out, times);
        }
        // Some file systems report a failed write only on close, so its result decides too. The
        // error number is saved before the source is closed.
        const bool closed = ::close(out) == 0;
        const int closeError = errno;
        ::close(in);
        if (!ok)
            return false;
        if (!closed)
            return writeFailure(closeError, destination);
        // The manifest holds what was copied: a file that grew or shrank meanwhile is compared as copied.
        item.size = copied;
        result_.bytesCopied += copied;
        return true;
    }

    bool transfer(int in, int out, const QByteArray& source, const QByteArray& destination, qint64* copied)
    {
        // The limit on writable bytes is counted in writeAll(), so with one set the copy inside
        // the kernel is not used.
        bool useRange = options_.faults.writableBytes < 0;
        std::vector<char> buffer;
        for (;;) {
            if (canceled())
                return false;
            ssize_t moved = -1;
            if (useRange) {
                // With null offsets both files' own positions advance, so a later switch to read
                // and write goes on exactly where this stopped. If each call moves all it is asked
                // for, 20 MiB take calls of 8, 8 and 4 MiB and a last one returning 0.
                moved = ::copy_file_range(in, nullptr, out, nullptr, copierChunk, 0);
                // These errors are taken to mean that this pair of files cannot be copied this
                // way, not that the copy failed; the same position is tried again through the
                // buffer.
                if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                  errno == EOPNOTSUPP || errno == EPERM)) {
                    useRange = false;
                    continue;
                }
                if (moved < 0) {
                    const int number = errno;
                    // One call reads and writes, so the error does not name the side: EIO is put
                    // down to the source, everything else to the destination.
                    if (number != EIO)
                        return writeFailure(number, destination);
                    return fail(ZVNPackageCopier::Failure::Unreadable,
                                QStringLiteral("%1: %2").arg(QFile::decodeName(source), copierErrno(number)));
                }
            } else {
                if (buffer.empty())
                    buffer.resize(copierBufferSize);
                const ssize_t read = ::read(in, buffer.data(), buffer.size());
                if (read < 0) {
                    const int number = errno;
                    if (number == EINTR)
                        continue;
                    return fail(ZVNPackageCopier::Failure::Unreadable,
                                QStringLiteral("%1: %2").arg(QFile::decodeName(source), copierErrno(number)));
                }
                moved = read;
                if (!writeAll(out, buffer.data(), size_t(read), destination))
                    return false;
            }
            // Zero means the end of the source for both ways of copying. The size from the listing
            // plays no part, so a file that has grown is copied to its present end.
            if (moved == 0)
                return true;
            *copied += moved;
        }
    }

    // write() may take fewer bytes than offered, so the loop goes on with the rest until all are
    // written.
    bool writeAll(int out, const char* data, size_t size, const QByteArray& destination)
    {
        while (size > 0) {
            size_t allowed = size;
            const qint64 limit = options_.faults.writableBytes;
            if (limit >= 0) {
                // With a limit of 1500000 and full buffers of 1048576 bytes, the first write
                // passes whole, the second is cut to 451424, and the next attempt fails as a full
                // disk would.
                if (written_ >= limit)
                    return writeFailure(ENOSPC, destination);
                allowed = size_t(std::min<qint64>(qint64(size), limit - written_));
            }
            const ssize_t done = ::write(out, data, allowed);
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                return writeFailure(errno, destination);
            }
            written_ += done;
            data += done;
            size -= size_t(done);
        }
        return true;
    }

    // An exhausted quota counts as no space, like a full disk. Takes the error number as an
    // argument because callers may have closed files since the error.
    bool writeFailure(int number, const QByteArray& destination)
    {
        const bool full = number == ENOSPC || number == EDQUOT;
        return fail(full ? ZVNPackageCopier::Failure::NoSpace : ZVNPackageCopier::Failure::WriteFailed,
                    QStringLiteral("%1: %2").arg(QFile::decodeName(destination), copierErrno(number)));
    }

private:
    const ZVNPackageCopier::Options& options_;
    ZVNPackageCopier::Result& result_;
    // Runs on over all files of the copy, so the limit holds for the whole package, not for each
    // file.
    qint64 written_ = 0;
};

// Puts the folder under its new name in one step, without copying its contents. An injected
// failure touches nothing and reports EBUSY.
bool copierRename(const QString& from, const QString& to, bool injectedFailure, QString* error)
{
    if (!injectedFailure &&
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("Could not rename %1 to %2: %3")
                 .arg(from, to, copierErrno(injectedFailure ? EBUSY : errno));
    return false;
}

// A path counts as below itself. The added slash keeps "/d/base2" from passing as below "/d/base".
bool copierIsBelow(const QString& path, const QString& folder)
{
    const QString clean = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(folder);
    return clean == base || clean.startsWith(base + QLatin1Char('/'));
}

} // namespace

QStringList ZVNPackageCopier::lockFileNames()
{
    return {QStringLiteral("Locks"), QStringLiteral("Locks.guard")};
}

QStringList ZVNPackageCopier::pdfFolderNames()
{
    return {QStringLiteral("EDocuments"), QStringLiteral("EBills"), QStringLiteral("Deleted_EBills"),
            QStringLiteral("Bills-PDF"), QStringLiteral("Temporary_Bills")};
}

// Cleaning drops a trailing slash, so "/d/base/" gives "/d/base.partial-copy", a sibling and not
// something inside. The name is the same on every run, which lets the next one find and remove a
// leftover.
QString ZVNPackageCopier::temporaryPathFor(const QString& destination)
{
    return QDir::cleanPath(destination) + QStringLiteral(".partial-copy");
}

QString ZVNPackageCopier::asidePathFor(const QString& destination)
{
    // The suffix goes before the extension, so the kind of package stays recognizable: "Data.ext"
    // becomes "Data-backup.ext" or, if that exists, "Data-backup-2.ext".
    const QFileInfo info(QDir::cleanPath(destination));
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral("-backup"));
    QString aside = base + extension;
    // A "-backup" the user keeps is never taken for ours.
    for (int n = 2; copierExists(QFile::encodeName(aside)); ++n)
        aside = base + QStringLiteral("-%1").arg(n) + extension;
    return aside;
}

// Counts lock files and temporary files too, which copyPackage() leaves out. A missing folder
// gives 0, and an unreadable one ends the count with what was found before it.
qint64 ZVNPackageCopier::itemsCount(const QString& path)
{
    Options options;
    Result result;
    CopierRun run(options, result);
    std::vector<CopierItem> items;
    qint64 bytes = 0;
    run.list(QFile::encodeName(QDir::cleanPath(path)), QByteArray(), false, items, &bytes);
    return qint64(items.size());
}

ZVNPackageCopier::Result ZVNPackageCopier::copyPackage(const QString& sourcePath,
                                                       const QString& destinationPath, const Options& options)
{
    Result result;
    CopierRun run(options, result);
    const QString source = QDir::cleanPath(sourcePath);
    const QString destination = QDir::cleanPath(destinationPath);
    const QString temporary = temporaryPathFor(destination);
    // Settled before anything is written, so every journal entry names the same place for the old
    // package.
    const QString aside = options.asidePath.isEmpty() ? asidePathFor(destination) : options.asidePath;
    const ZVNPackageSwapJournal journal(options.journalPath);
    ZVNPackageSwapJournal::Entry entry{
        ZVNPackageSwapJournal::Step::Copying, options.operation, source, temporary, destination, aside};
    QString error;

    // isDir() follows links, so a link to a folder has to be refused separately.
    if (!QFileInfo(source).isDir() || QFileInfo(source).isSymLink()) {
        run.fail(Failure::SourceMissing, QStringLiteral("%1 is no database package").arg(source));
        return result;
    }
    // A copy into the package itself would copy itself without end; a destination holding the package
    // would take it along when set aside.
    if (copierIsBelow(destination, source) || copierIsBelow(source, destination) ||
        !QFileInfo(QFileInfo(destination).absolutePath()).isDir()) {
        run.fail(Failure::DestinationInTheWay,
                 QStringLiteral("%1 cannot take the copy of %2").arg(destination, source));
        return result;
    }

    std::vector<CopierItem> items;
    qint64 bytes = 0;
    // The run has put the reason into the result. Nothing is written yet, so a plain return is
    // enough up to the journal's first entry.
    if (!run.list(QFile::encodeName(source), QByteArray(), true, items, &bytes))
        return result;

    // A negative value means not known. If the volume cannot be asked either, the check is skipped
    // and a full disk shows up while writing.
    qint64 freeBytes = options.faults.freeBytes;
    if (freeBytes < 0) {
        struct statvfs volume = {};
        if (::statvfs(QFile::encodeName(QFileInfo(destination).absolutePath()).constData(), &volume) == 0)
            freeBytes = qint64(volume.f_bavail) * qint64(volume.f_frsize);
    }
    if (freeBytes >= 0 && freeBytes < bytes) {
        run.fail(Failure::NoSpace, QStringLiteral("%1 bytes are needed at %2, %3 are free")
                                       .arg(bytes)
                                       .arg(QFileInfo(destination).absolutePath())
                                       .arg(freeBytes));
        return result;
    }

    // A temporary copy a killed run left without journal is ours by its name.
    FileSystem::removeItem(temporary);
    // Written before the temporary folder is made, so a run killed during the copy leaves a record
    // of its paths.
    if (!options.journalPath.isEmpty() && !journal.write(entry, &error)) {
        run.fail(Failure::WriteFailed, error);
        return result;
    }
    // Ends a copy that failed after the journal's first entry. The failure must be recorded before
    // the call, and the destination must be as it was found, because removing the journal entry
    // gives up any later recovery.
    const auto abandon = [&] {
        FileSystem::removeItem(temporary);
        if (!options.journalPath.isEmpty())
            journal.remove();
        return result;
    };

    const QByteArray sourceRoot = QFile::encodeName(source);
    const QByteArray temporaryRoot = QFile::encodeName(temporary);
    if (::mkdir(temporaryRoot.constData(), 0700) != 0) {
        run.writeFailure(errno, temporaryRoot);
        return abandon();
    }
    const qint64 total = qint64(items.size());
    for (CopierItem& item : items) {
        // Folders and links do not pass through transfer(), so cancellation is checked for each
        // item here too.
        if (run.canceled())
            return abandon();
        const QByteArray from = copierJoin(sourceRoot, item.relative);
        const QByteArray to = copierJoin(temporaryRoot, item.relative);
        switch (item.kind) {
        case CopierKind::Folder:
            if (::mkdir(to.constData(), 0700) != 0) {
                run.writeFailure(errno, to);
                return abandon();
            }
            break;
        case CopierKind::File:
            if (!run.copyFile(from, to, item))
                return abandon();
            break;
        case CopierKind::Link:
            if (::symlink(item.linkTarget.constData(), to.constData()) != 0) {
                run.writeFailure(errno, to);
                return abandon();
            }
            break;
        }
        // A vanished file counts as well, so the progress still reaches the total.
        ++result.itemsCopied;
        if (options.progress)
            options.progress(result.itemsCopied, total);
    }
    // Folders get their own rights last, deepest first, so a folder without write right was still filled.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind == CopierKind::Folder)
            ::chmod(copierJoin(temporaryRoot, it->relative).constData(), it->mode);
    // The package folder itself is not among the items, so its rights are set separately.
    struct stat rootStatus = {};
    if (::stat(sourceRoot.constData(), &rootStatus) == 0)
        ::chmod(temporaryRoot.constData(), rootStatus.st_mode & 07777);

    // The copy must hold exactly what was copied: every item, of its kind, every file of its size.
    std::vector<CopierItem> copied;
    qint64 copiedBytes = 0;
    // Listed with nothing left out, so an extra file in the copy is noticed as well.
    if (!run.list(temporaryRoot, QByteArray(), false, copied, &copiedBytes))
        return abandon();
    // Maps each path to its kind and size: a file of 120 bytes is {1, 120}, a folder {0, 0}. A
    // path that was not expected gives {-1, -1}, which matches no item. Paths do not repeat within
    // a listing, so equal counts and a match for each copied item mean that nothing is missing
    // either.
    QHash<QByteArray, QPair<int, qint64>> expected;
    qsizetype expectedCount = 0;
    for (const CopierItem& item : items) {
        if (item.vanished)
            continue;
        expected.insert(item.relative, {int(item.kind), item.size});
        ++expectedCount;
    }
    bool same = qsizetype(copied.size()) == expectedCount;
    for (const CopierItem& item : copied)
        same =
            same && expected.value(item.relative, {-1, -1}) == QPair<int, qint64>(int(item.kind), item.size);
    if (!same) {
        run.fail(Failure::Different,
                 QStringLiteral("The copy at %1 does not hold what was copied").arg(temporary));
        return abandon();
    }
    // The caller judges the temporary copy while the destination is still untouched, so a refusal
    // costs nothing but the copy.
    if (options.check && !options.check(temporary, &error)) {
        run.fail(Failure::CheckRefused, error);
        return abandon();
    }
    // The last point at which a cancel is heeded; the swap is then carried through or taken back.
    if (run.canceled())
        return abandon();

    // The swap: from here a start after a kill finishes it.
    entry.step = ZVNPackageSwapJournal::Step::Swapping;
    if (!options.journalPath.isEmpty() && !journal.write(entry, &error)) {
        run.fail(Failure::WriteFailed, error);
        return abandon();
    }
    // Remembered because both the way back and the cleaning depend on it: with no old package
    // there is nothing to set aside, restore or remove.
    const bool targetThere = copierExists(QFile::encodeName(destination));
    // The old package has to move away first, since rename() does not replace a folder that holds
    // anything. If this fails it still stands in its place, and only the copy is dropped.
    if (targetThere &&
        !copierRename(destination, aside, options.faults.failingRename == QLatin1String("aside"), &error)) {
        run.fail(Failure::DestinationInTheWay, error);
        return abandon();
    }
    if (!copierRename(temporary, destination, options.faults.failingRename == QLatin1String("place"),
                      &error)) {
        // Recorded before the way back is tried, which may overwrite the error text with its own.
        run.fail(Failure::DestinationInTheWay, error);
        // The package set aside goes back; should even that fail, the complete copy and the journal stay
        // for the next start, which finishes the swap.
        if (targetThere && !copierRename(aside, destination, false, &error))
            return result;
        return abandon();
    }
    // The new package is in place, so all that is left of the swap is removing the old one.
    entry.step = ZVNPackageSwapJournal::Step::Cleaning;
    if (!options.journalPath.isEmpty())
        journal.write(entry);
    // A report or a guard file another thread was writing by the old path as the package went aside can
    // land in it while it is removed: a second pass takes that too. A leftover is removed by the next
    // start's recovery.
    if (targetThere && !FileSystem::removeItem(aside)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FileSystem::removeItem(aside);
    }
    if (options.journalPath.isEmpty())
        return result;
    // For a move the journal stays, now at the Storing step, because the work it describes goes on
    // after this function returns.
    if (options.journalContinuesAsMove) {
        entry.step = ZVNPackageSwapJournal::Step::Storing;
        journal.write(entry);
    } else if (!copierExists(QFile::encodeName(aside))) {
        // Removed only when the old package is really gone; otherwise the entry stays, as it names
        // the leftover's path.
        journal.remove();
    }
    return result;
}
