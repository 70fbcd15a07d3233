// Copies a database package to another place so that nothing is lost at any moment: the copy is written
// under a temporary name beside the destination, compared with what was copied (every item and every
// file's size) and checked by the caller (the binders read), and only then renamed to the destination. A
// package already at the destination is set aside first and removed only once the new one is in place; any
// failure removes the temporary copy and puts the set-aside package back. A journal (ZVNPackageSwapJournal)
// names each step, so a start after a kill finishes or undoes the swap.
//
// What the copy leaves out: the lock files ("Locks", "Locks.guard": the copy is used by nobody), the
// top-level items the caller names (the PDF folders of a backup without PDFs), symbolic links that point out
// of the package (absolute ones, or relative ones that climb out) and special files. Regular files keep their
// mode and times.
//
// Runs on any thread and touches no model object; progress is reported from the copying thread and a
// cancel flag is checked between items and between chunks of large files.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class ZVNPackageCopier
{
public:
    // Failures a test brings about where the system cannot be made to fail on its own (the tests run as
    // root, who reads every file; disks are not filled for a test).
    struct Faults
    {
        qint64 freeBytes = -1;     // the free space the check before the copy sees
        qint64 writableBytes = -1; // writes fail with "No space left on device" past this many bytes
        QString unreadableItem;    // path relative to the source whose opening fails as with no right
        QString failingRename;     // "aside" or "place": that rename fails
    };

    enum class Failure {
        None,
        Canceled,
        SourceMissing,
        NoSpace,
        Unreadable,
        DestinationInTheWay,
        WriteFailed,
        Different,    // the copy does not hold what was copied
        CheckRefused, // the caller's check of the copy refused it
    };

    struct Options
    {
        // Top-level items of the source that are not copied (besides the lock files).
        QStringList leftOut;
        // Items copied so far and the number expected; from the copying thread.
        std::function<void(qint64 done, qint64 total)> progress;
        const std::atomic<bool>* cancel = nullptr;
        // Reads the complete temporary copy (the binders); false with a reason refuses it.
        std::function<bool(const QString& copyPath, QString* error)> check;
        // The journal file; none when empty.
        QString journalPath;
        QString operation; // named in the journal
        // A move: once in place the journal goes on at its step Storing (the caller stores the location and
        // removes the source) instead of being removed.
        bool journalContinuesAsMove = false;
        // Where a package at the destination waits until the copy is in place; made unique beside the
        // destination when empty ("<name>-backup.<extension>").
        QString asidePath;
        Faults faults;
    };

    struct Result
    {
        Failure failure = Failure::None;
        QString error;
        // Links that were not copied because they point out of the package.
        QStringList linksLeftOut;
        qint64 itemsCopied = 0;
        qint64 bytesCopied = 0;
        bool ok() const { return failure == Failure::None; }
    };

    // The top-level items every copy leaves out.
    static QStringList lockFileNames();
    // The folders a backup without PDFs leaves out, in the order they are named.
    static QStringList pdfFolderNames();
    // The temporary name of a copy to `destination`, and the name a package there is set aside under.
    static QString temporaryPathFor(const QString& destination);
    static QString asidePathFor(const QString& destination);

    // Copies `source` (a folder) to `destination`, replacing what is there only once the copy is proven.
    static Result copyPackage(const QString& source, const QString& destination, const Options& options);

    // Every item below the path, counted recursively (links not followed).
    static qint64 itemsCount(const QString& path);
};
