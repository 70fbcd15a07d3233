/*
 * Tests that a save through AtomicFile is all or nothing: the target shows its old content until
 * commit() and the whole new content after it, while a save that fails, is canceled or is dropped
 * leaves the old file and no temporary. The order of use is construct with a path, open, write,
 * commit. The tests build a folder of their own, prepare it with plain file calls, run the save
 * and then read back content, folder listing, mode or descriptors. Property lists, keyed archives
 * and gzip files are saved too, to see that they report errors the same way.
 */
#include "TestMain.h"
#include "platform/Archive.h"
#include "platform/ArchiveValue.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchiver.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns a marker instead of nothing when the file cannot be opened, so a missing file is not
// mistaken for an empty one in a failed comparison.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Uses a plain QFile, so preparing a test does not depend on the class being tested. The file is
// flushed and closed when the function returns.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets both the access and the modification time to the given number of seconds before now; 3600
// makes a file look an hour old. It must come after the last write, which would set the time to
// now again.
bool age(const QString& path, int seconds)
{
    const timespec then{::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Hidden entries are included because the temporaries of a save start with a dot, and sorting by
// name makes the list comparable with a literal.
QStringList itemsIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Limits the size of files this process may write, so writes fail with the system's own error (EFBIG)
// as they would on a full disk; restores the previous limit when it goes.
class FileSizeLimit
{
public:
    // The limit holds for the whole process and for whatever file it writes, so an object of this
    // class should span just the save under test. A failed setrlimit does not stop the
    // constructor; callers ask active().
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write return EFBIG instead, so this has to be in place before the limit drops.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous_;
        // Lowers the soft limit and leaves the hard one alone, because a process without
        // privileges may raise its soft limit again but not a lowered hard limit.
        limited.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        // The limit is lifted before the handler returns, so at no moment is a low limit in force
        // with the deadly default action.
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

using Save = std::function<bool(const QString& path, const QByteArray& payload, QString* error)>;

} // namespace

// Lets a save function travel as a column of test data through addColumn and QFETCH. The macro
// specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Save)

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesTheFileWhole()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("prefs.plist"));
        QVERIFY(writeFile(path, "old content"));
        // Private to its owner before the save, and expected as 0600 after it: replacing the file
        // must not widen who can read it.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

        AtomicFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        QCOMPARE(file.write("new "), 4);
        QCOMPARE(file.write("content"), 7);
        QCOMPARE(contentOf(path), QByteArray("old content")); // nothing visible before the commit
        // The folder lists just the target while the save is under way, hidden names included, so
        // the unfinished data has no visible name yet.
        QCOMPARE(itemsIn(folder.path()), QStringList{QStringLiteral("prefs.plist")});
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        // commit() also closes the device.
        QVERIFY(!file.isOpen());

        QCOMPARE(contentOf(path), QByteArray("new content"));
        struct stat status = {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
        // The mask drops the bits for the file type and keeps the permissions together with the
        // set-id and sticky bits.
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QCOMPARE(itemsIn(folder.path()), QStringList{QStringLiteral("prefs.plist")});
    }

    // What the save's file stood in place of: a large file is let go after the rename on a thread of its
    // own; a pipe is not waited for, and no descriptor stays open.
    void replacesWhatStoodInItsPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("small file") << "small";
        QTest::newRow("large file") << "large";
        QTest::newRow("large file with a second name") << "linked";
        QTest::newRow("link to a large file") << "symlink";
        QTest::newRow("pipe") << "fifo";
        QTest::newRow("nothing") << "none";
    }
    void replacesWhatStoodInItsPlace()
    {
        QFETCH(QString, before);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("SharedBankEntries"));
        const QString other = folder.filePath(QStringLiteral("other"));
        // 6 MiB, meant to count as a large file for the release on a separate thread.
        const QByteArray large(6 << 20, 'o');
        if (before == QLatin1String("small"))
            QVERIFY(writeFile(path, "old"));
        if (before == QLatin1String("large") || before == QLatin1String("linked"))
            QVERIFY(writeFile(path, large));
        // A second name for the same data. Renaming a new file over the first name must leave the
        // data reachable under this one.
        if (before == QLatin1String("linked"))
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        if (before == QLatin1String("symlink")) {
            QVERIFY(writeFile(other, large));
            QVERIFY(QFile::link(other, path));
        }
        // Opening a pipe normally blocks until the other end is opened too, and nobody does so
        // here, so a save that opened it that way would hang the test.
        if (before == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // Linux lists the open descriptors of the process in this folder. Equal counts before and
        // after the save mean that it left none open.
        const auto openDescriptors = [] {
            return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size();
        };
        // Counted after the preparation and before the AtomicFile exists, so whatever is added
        // later belongs to the save.
        const qsizetype descriptors = openDescriptors();

        AtomicFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        QCOMPARE(file.write("new content"), 11);
        QVERIFY2(file.commit(), qPrintable(file.errorString()));

        QCOMPARE(contentOf(path), QByteArray("new content"));
        // A link is written through (the large file it names is the one replaced); a second name keeps
        // what it named.
        QCOMPARE(QFileInfo(path).isSymLink(), before == QLatin1String("symlink"));
        if (before == QLatin1String("linked"))
            QCOMPARE(contentOf(other), large);
        // Tries again for up to ten seconds, because the old large file may still be held by the
        // thread that lets it go when commit() returns.
        QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(), descriptors, 10000);
    }

    // Synced as it goes (the writing thread of a large archive does so while it waits for more), the file
    // holds every byte in order, and nothing shows before the commit.
    void syncedAsItGoesCommitsWhole()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("SharedBankEntries"));
        QVERIFY(writeFile(path, "old"));
        QByteArray expected;
        AtomicFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Mixes tiny pieces with ones of several MiB, so the call to sync is made both with little
        // and with much newly written.
        for (const int size : {100, 9 << 20, 3 << 20, 6 << 20, 1}) {
            // The letter follows from the bytes written so far: 0 gives 'a', 100 % 26 = 22 gives
            // 'w', and the pieces after that get 'm', 'a' and 'c'. Neighbors differ, so a lost,
            // repeated or swapped piece changes the result.
            const QByteArray piece(size, char('a' + expected.size() % 26));
            QCOMPARE(file.write(piece), qint64(size));
            expected += piece;
            file.syncWrittenIfMany();
            // Syncing puts data on the disk but must not publish it: the target still reads as
            // before.
            QCOMPARE(contentOf(path), QByteArray("old"));
        }
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(contentOf(path), expected);
        QCOMPARE(itemsIn(folder.path()), QStringList{QStringLiteral("SharedBankEntries")});
    }

    void canceledOrAbandonedSavesChangeNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("binder.zvb"));
        QVERIFY(writeFile(path, "kept"));
        {
            AtomicFile canceled(path);
            QVERIFY(canceled.open(QIODevice::WriteOnly));
            canceled.write("lost");
            // After this the writes are void and commit() must return false, even though each
            // write may have succeeded.
            canceled.cancelWriting();
            QVERIFY(!canceled.commit());
            // This one is neither canceled nor committed; its destructor at the end of the block
            // has to discard it. The checks come after the block for that reason.
            AtomicFile abandoned(path);
            QVERIFY(abandoned.open(QIODevice::WriteOnly));
            abandoned.write("lost too");
        }
        QCOMPARE(contentOf(path), QByteArray("kept"));
        QCOMPARE(itemsIn(folder.path()), QStringList{QStringLiteral("binder.zvb")});
    }

    // Two processes (here: two devices) saving the same file: each commit is whole, the last one stays.
    void concurrentSavesEachLandWhole()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ErrorsReporting"));
        // Both are open at once on one path, so they must not share a temporary. If they did, the
        // shorter save could leave 50000 'b' followed by 50000 'a'.
        AtomicFile first(path);
        AtomicFile second(path);
        QVERIFY(first.open(QIODevice::WriteOnly));
        QVERIFY(second.open(QIODevice::WriteOnly));
        first.write(QByteArray(100000, 'a'));
        second.write(QByteArray(50000, 'b'));
        QVERIFY(second.commit());
        QCOMPARE(contentOf(path), QByteArray(50000, 'b'));
        // The save opened first commits last and wins: the order of the commits decides, not that
        // of the opens.
        QVERIFY(first.commit());
        QCOMPARE(contentOf(path), QByteArray(100000, 'a'));
        QCOMPARE(itemsIn(folder.path()), QStringList{QStringLiteral("ErrorsReporting")});
    }

    void errorsNameTheSystemsReason_data()
    {
        QTest::addColumn<Save>("save");
        QTest::newRow("device") << Save([](const QString& path, const QByteArray& payload, QString* error) {
            AtomicFile file(path);
            // Stops at the first step that fails, so commit() runs only after a full write, and
            // the error text is read while the object still exists.
            const bool saved =
                file.open(QIODevice::WriteOnly) && file.write(payload) == payload.size() && file.commit();
            *error = file.errorString();
            return saved;
        });
        // A caller that does not look at write()'s result still learns at the commit.
        QTest::newRow("device, write unchecked")
            << Save([](const QString& path, const QByteArray& payload, QString* error) {
                   // Here the results of open() and write() are dropped on purpose, so commit()
                   // itself has to remember the failed write and return false with the reason.
                   AtomicFile file(path);
                   file.open(QIODevice::WriteOnly);
                   file.write(payload);
                   const bool saved = file.commit();
                   *error = file.errorString();
                   return saved;
               });
        QTest::newRow("property list") << Save([](const QString& path, const QByteArray& payload,
                                                  QString* error) {
            return PropertyList::writeFile(path, PlistValue(payload), PropertyList::Format::Binary, error);
        });
        QTest::newRow("keyed archive")
            << Save([](const QString& path, const QByteArray& payload, QString* error) {
                   // Hex turns the bytes into plain text that a string can hold and doubles their
                   // number to 512 KiB, still far above the limit set by the test.
                   return KeyedArchiver::archiveRootObjectToFile(
                       ArchiveValue(QString::fromLatin1(payload.toHex())), path, error);
               });
        QTest::newRow("gzip") << Save([](const QString& path, const QByteArray& payload, QString* error) {
            Q_UNUSED(payload); // the test wrote it, as noise that does not compress, beside the target
            // The payload of equal letters would shrink to well below the limit and the save would
            // succeed, so this row packs the noise file instead.
            return Archive::gzipFile(path + QStringLiteral(".source"), path, error);
        });
    }

    // A save that cannot finish keeps the previous file and reports the system's reason: writes beyond
    // the process's file size limit fail as they do on a full disk, with an errno of their own.
    void errorsNameTheSystemsReason()
    {
        QFETCH(Save, save);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("target"));
        QVERIFY(writeFile(path, "previous"));
        const QByteArray payload(256 * 1024, 'x');
        QByteArray noise(payload.size(), Qt::Uninitialized);
        // Fills the array as 32-bit numbers, 65536 of them for 256 KiB, which needs a size
        // divisible by 4. The fixed seed gives the same noise on each run.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        // Written before the limit is in force, since at 256 KiB it would break the limit itself.
        QVERIFY(writeFile(path + QStringLiteral(".source"), noise));
        QString error;
        // Starts as true, so the check below passes only when the save itself reports failure.
        bool saved = true;
        {
            // A quarter of the payload. The block ends the limit before the checks, which may
            // themselves write output.
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.active());
            saved = save(path, payload, &error);
        }
        QVERIFY(!saved);
        // Compares with the system's own text for EFBIG rather than a literal, because the wording
        // depends on platform and language.
        QVERIFY2(error.contains(qt_error_string(EFBIG)), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("Unknown error")), qPrintable(error));
        QCOMPARE(contentOf(path), QByteArray("previous"));
        // Other items may stay, such as the source file; the point is that no entry carries a
        // temporary's name.
        for (const QString& item : itemsIn(folder.path()))
            QVERIFY2(!AtomicFile::isTemporaryName(QFile::encodeName(item)), qPrintable(item));
    }

    void missingFolderIsReported()
    {
        QTemporaryDir folder;
        AtomicFile file(folder.filePath(QStringLiteral("gone/file")));
        // The missing folder has to show when opening, not first at the commit after the caller
        // has written everything.
        QVERIFY(!file.open(QIODevice::WriteOnly));
        QCOMPARE(file.errorString(), qt_error_string(ENOENT));
    }

    // A leftover goes only if all conditions hold: its name fits, it is old and nobody has it
    // locked. The name has a leading dot, then the file's name, ".zvsave-" and eight letters or
    // digits. Apart from the two rows to be removed, each row misses one of these conditions or
    // has a foreign name.
    void staleTemporariesGoOnTheNextSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSecs");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("removed");
        // A writer killed between naming its temporary and the rename: complete, unlocked, old.
        QTest::newRow("left by a killed save") << ".prefs.plist.zvsave-Ab12Cd34" << 3600 << false << true;
        // The save is for prefs.plist, yet this leftover goes as well: cleaning covers the folder,
        // not just the file being saved.
        QTest::newRow("of another file in the folder") << ".other.zvsave-Zz99Yy88" << 3600 << false << true;
        QTest::newRow("writer still running") << ".prefs.plist.zvsave-Ab12Cd34" << 3600 << true << false;
        // Unlocked but new, so the age alone must protect it.
        QTest::newRow("just written") << ".prefs.plist.zvsave-Ab12Cd34" << 0 << false << false;
        QTest::newRow("not our pattern: no dot") << "prefs.plist.zvsave-Ab12Cd34" << 3600 << false << false;
        QTest::newRow("not our pattern: short") << ".prefs.plist.zvsave-Ab12" << 3600 << false << false;
        QTest::newRow("not our pattern: sign") << ".prefs.plist.zvsave-Ab12Cd3-" << 3600 << false << false;
        QTest::newRow("someone else's temporary") << "prefs.plist.Ab12Cd" << 3600 << false << false;
        QTest::newRow("the user's file") << "notes.txt" << 3600 << false << false;
    }

    void staleTemporariesGoOnTheNextSave()
    {
        QFETCH(QString, name);
        QFETCH(int, ageSecs);
        QFETCH(bool, locked);
        QFETCH(bool, removed);
        QTemporaryDir folder;
        const QString leftover = folder.filePath(name);
        QVERIFY(writeFile(leftover, "complete copy"));
        QVERIFY(age(leftover, ageSecs));
        int lockFd = -1;
        if (locked) {
            // flock() locks belong to the opening of a file, not to the process, so a lock held
            // through this descriptor blocks another open() in the same process just as a second
            // program would.
            lockFd = ::open(QFile::encodeName(leftover).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(lockFd >= 0 && ::flock(lockFd, LOCK_EX) == 0);
        }

        AtomicFile file(folder.filePath(QStringLiteral("prefs.plist")));
        const bool saved = file.open(QIODevice::WriteOnly) && file.write("new") == 3 && file.commit();
        // Released before the first check, because a failing check leaves the function at once and
        // would keep the descriptor open.
        if (lockFd >= 0)
            ::close(lockFd);
        QVERIFY2(saved, qPrintable(file.errorString()));
        // Whether the leftover was to go or to stay, the save itself must have succeeded.
        QCOMPARE(QFile::exists(leftover), !removed);
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("prefs.plist"))), QByteArray("new"));
    }

    // A batch of saves into a few folders: every file lands whole at its commit, and the folders' syncs
    // wait for the batch, one per folder, also when a batch nests in another; a batch of one thread leaves
    // the saves of another alone.
    void folderSyncsWaitForTheirBatch()
    {
        QTemporaryDir folder;
        const QString root = folder.path();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/a")) && QDir().mkpath(root + QStringLiteral("/b")));
        // The AtomicFile ends with each call, so what waits for the sync has to be kept by the
        // batch and not by the file.
        const auto save = [&](const QString& name, const QByteArray& bytes) {
            AtomicFile file(root + QLatin1Char('/') + name);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        };
        {
            AtomicFile::FolderSyncBatch batch;
            for (int i = 0; i < 20; ++i) {
                QVERIFY(save(QStringLiteral("a/%1.xml").arg(i), QByteArray::number(i)));
                QVERIFY(save(QStringLiteral("b/%1.xml").arg(i), QByteArray::number(i)));
            }
            // Forty saves went into two folders, and each folder counts once.
            QCOMPARE(batch.pendingFolderCount(), 2);
            {
                AtomicFile::FolderSyncBatch inner;
                QVERIFY(save(QStringLiteral("a/inner.xml"), "inner"));
                // The inner batch counts its own saves alone: one folder, although the outer one
                // already has two waiting.
                QCOMPARE(inner.pendingFolderCount(), 1);
            }
            // Ending the inner batch leaves the outer count at 2, as folder "a" was already in it.
            QCOMPARE(batch.pendingFolderCount(), 2);
            bool otherThreadSaved = false;
            // QThread::create() gives the thread to the caller and does not start it, hence the
            // owning pointer and the separate start().
            std::unique_ptr<QThread> other(
                QThread::create([&] { otherThreadSaved = save(QStringLiteral("b/other.xml"), "other"); }));
            other->start();
            // Waiting first makes it sound to read the plain bool that the other thread sets.
            QVERIFY(other->wait(10000));
            QVERIFY(otherThreadSaved);
            QCOMPARE(batch.pendingFolderCount(), 2);
        }
        // Read after the batch has ended, so closing it must not have disturbed files that were
        // already committed.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(contentOf(root + QStringLiteral("/b/%1.xml").arg(i)), QByteArray::number(i));
        QCOMPARE(contentOf(root + QStringLiteral("/a/inner.xml")), QByteArray("inner"));
        QCOMPARE(contentOf(root + QStringLiteral("/b/other.xml")), QByteArray("other"));
    }

    void linksAreWrittenThrough()
    {
        QTemporaryDir folder;
        const QString real = folder.filePath(QStringLiteral("real"));
        const QString link = folder.filePath(QStringLiteral("link"));
        QVERIFY(writeFile(real, "old"));
        QVERIFY(QFile::link(real, link));
        // Opened by the link's path. Renaming the new file onto that path would turn the link into
        // an ordinary file and leave "real" with its old content; the two checks at the end rule
        // out both.
        AtomicFile file(link);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("new") == 3 && file.commit());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contentOf(real), QByteArray("new"));
    }
};

// Must stay below the class, as must the moc include after it, since both need its full
// definition.
ZV_TEST_CLASS(TestAtomicFile)
#include "tst_AtomicFile.moc"
