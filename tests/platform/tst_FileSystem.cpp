/*
 * Runs the file helpers against real files in a temporary folder and checks what is left on disk.
 * All tests share that folder, so each works under names of its own, while initTestCase() first
 * makes the items that the look-up test expects. Permissions are set and read through direct
 * system calls, which keeps the checks independent of the helpers under test. The environment and
 * the umask belong to the whole process, so the tests that change them for a while restore them
 * through scope objects, even when a check fails halfway.
 */
#include "TestMain.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Uses lstat, so a link would report its own mode and not that of its target. The mask 07777 keeps
// the set-group-ID and sticky bits along with the permissions. A path that cannot be read gives 0,
// which none of the expected modes equals.
uint fileSystemModeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? uint(info.st_mode & 07777) : 0;
}

// Unlike creating a file, chmod is not subject to the umask, so the tests get exactly the mode
// they ask for. It follows links.
bool fileSystemChmod(const QString& path, uint mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Succeeds when all five bytes were taken and the commit went through. The steps are chained, so a
// failed open or a short write leaves the file uncommitted.
bool fileSystemSave(const QString& path)
{
    AtomicFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("saved") == 5 && file.commit();
}

// The umask of a user who never changed it, for the length of a scope.
struct FileSystemUsualUmask
{
    // umask() can be read only by setting it: the call installs 022 and returns the old value,
    // which the destructor puts back. The mask applies to the whole process.
    mode_t previous = ::umask(022);
    ~FileSystemUsualUmask() { ::umask(previous); }
};

} // namespace

class TestFileSystem : public QObject
{
    Q_OBJECT
    QTemporaryDir work;

    // Empties a file that is already there. A failing QVERIFY leaves this helper but not its
    // caller, which carries on with the test marked as failed.
    void touch(const QString& path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

private slots:
    void initTestCase()
    {
        // The Trash lies in the isolated data folder, never in the real home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(StandardFolders::userDataPath()));
        QDir().mkpath(StandardFolders::userDataPath());
        // The lower-case folder and the mixed-case file name are what
        // findsItemsIgnoringCase_data() builds its rows on, so renaming either means changing that
        // table.
        QDir().mkpath(work.filePath(QStringLiteral("db/downloads")));
        touch(work.filePath(QStringLiteral("db/Exact.txt")));
    }

    // Things put "on the desktop" (a rejects list, an error report) go into the home folder when the user
    // has no desktop folder, instead of failing.
    void desktopOfAHomeWithoutOne()
    {
        const QByteArray root = qgetenv("ZOLVAN_ROOT");
        const QByteArray home = qgetenv("HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        const auto put = [](const char* name, const QByteArray& value) {
            // qgetenv() returns a null array for a variable that is not set. Such a variable is
            // removed again, since setting it to an empty text would not restore the earlier
            // state.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        // A failed QCOMPARE returns from the test at once, so the restoring is left to a guard.
        // Without it the later tests would run with a home folder that has been deleted.
        const auto restore = qScopeGuard([&] {
            put("ZOLVAN_ROOT", root);
            put("HOME", home);
            put("XDG_CONFIG_HOME", config);
        });
        QTemporaryDir user;
        qunsetenv("ZOLVAN_ROOT");
        qputenv("HOME", QFile::encodeName(user.path()));
        // Points into the empty home, so that the desktop configured for the real user is not
        // picked up.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.filePath(QStringLiteral(".config"))));
        QCOMPARE(StandardFolders::desktopPath(), QDir::cleanPath(user.path()));
        // The same question must get a new answer once the folder exists, so the path may not be
        // remembered from the first call.
        QVERIFY(QDir().mkpath(user.filePath(QStringLiteral("Desktop"))));
        QCOMPARE(StandardFolders::desktopPath(), QDir::cleanPath(user.filePath(QStringLiteral("Desktop"))));
    }

    void findsItemsIgnoringCase_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("wrongCase");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<QString>("found");
        // wrongCase is set when the item is there but not spelt as asked. The found path then
        // carries the spelling on disk, which is the one to open.
        QTest::newRow("only lower-case folder") << "db/Downloads" << true << true << true << "db/downloads";
        QTest::newRow("exact folder") << "db/downloads" << true << false << true << "db/downloads";
        QTest::newRow("exact file") << "db/Exact.txt" << true << false << false << "db/Exact.txt";
        QTest::newRow("file in other case") << "db/EXACT.TXT" << true << true << false << "db/Exact.txt";
        // For an absent item the path comes back as it was asked, and a missing parent folder is
        // treated the same way.
        QTest::newRow("absent") << "db/Other" << false << false << false << "db/Other";
        QTest::newRow("absent parent") << "nowhere/x" << false << false << false << "nowhere/x";
    }
    void findsItemsIgnoringCase()
    {
        QFETCH(QString, asked);
        QFETCH(bool, exists);
        QFETCH(bool, wrongCase);
        QFETCH(bool, isDirectory);
        QFETCH(QString, found);
        const FileSystem::CaseLookup lookup = FileSystem::lookUpIgnoringCase(work.filePath(asked));
        QCOMPARE(lookup.exists, exists);
        QCOMPARE(lookup.wrongCase, wrongCase);
        QCOMPARE(lookup.isDirectory, isDirectory);
        QCOMPARE(lookup.foundPath, work.filePath(found));
    }

    void firstCaseInsensitiveItem()
    {
        const QStringList names{"a", "Downloads", "downloads"};
        // Two names match here, and the order of the list decides: Downloads stands before
        // downloads.
        QCOMPARE(FileSystem::firstCaseInsensitiveItemFound("DOWNLOADS", names), QStringLiteral("Downloads"));
        // No match is told by a null string.
        QVERIFY(FileSystem::firstCaseInsensitiveItemFound("b", names).isNull());
    }

    void movesIntoFolderWithoutReplacing()
    {
        const QString target = work.filePath(QStringLiteral("target"));
        QDir().mkpath(target);
        touch(work.filePath(QStringLiteral("report.txt")));
        QString error;
        QVERIFY2(FileSystem::moveIntoFolder(work.filePath("report.txt"), target, &error), qPrintable(error));
        QVERIFY(QFile::exists(target + "/report.txt"));
        // Makes the source anew, so that the second move meets a file of the same name in the
        // target.
        touch(work.filePath(QStringLiteral("report.txt")));
        QVERIFY(!FileSystem::moveIntoFolder(work.filePath("report.txt"), target, &error));
        // A refused move must leave the source where it was, or the user's file would be lost.
        QVERIFY(QFile::exists(work.filePath("report.txt")));
        QVERIFY(!FileSystem::moveIntoFolder(work.filePath("missing.txt"), target, &error));
    }

    void movesToTheTrash()
    {
        // The name has a blank in it and must arrive in the Trash unchanged.
        const QString item = work.filePath(QStringLiteral("old statement.xml"));
        touch(item);
        QString error;
        QVERIFY2(FileSystem::moveToTrash(item, &error), qPrintable(error));
        QVERIFY(!QFile::exists(item));
        QVERIFY(QFile::exists(StandardFolders::trashPath() + QStringLiteral("/old statement.xml")));
        // The item has already gone, and trashing something absent is an error.
        // FileSystem::removeItem() differs here: it reports success for an absent path.
        QVERIFY(!FileSystem::moveToTrash(item, &error));
    }

    // What is made in a folder takes its mode from that folder, whatever the umask: private in a private
    // folder, the group's bits in a folder shared with its group, the umask's choice anywhere else. A
    // file replaced by a save keeps its mode, but not the bits a private folder makes meaningless.
    void newItemsTakeTheirFolderMode_data()
    {
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<uint>("fileMode");
        QTest::addColumn<uint>("subfolderMode");
        QTest::addColumn<uint>("privateFolderMode");
        QTest::addColumn<uint>("existingBefore");
        QTest::addColumn<uint>("existingAfter");
        // A private folder allows nothing to group or others, so new files get 0600, and the
        // existing 0644 file drops to 0600 when it is saved.
        QTest::newRow("private") << 0700u << 0600u << 0700u << 0700u << 0644u << 0600u;
        // Subfolders take over the set-group-ID bit too, so that whatever is made deeper down
        // stays with the same group. Even the folder made as private is open to the group here.
        QTest::newRow("group shared, set-group-ID") << 02770u << 0660u << 02770u << 02770u << 0660u << 0660u;
        // New files get 0660, but the existing one keeps its 0640: a save does not widen a mode.
        QTest::newRow("group shared") << 0770u << 0660u << 0770u << 0770u << 0640u << 0640u;
        // The group cannot write here, so the folder does not count as shared and the umask
        // decides: 0666 without 022 is 0644, and 0777 without 022 is 0755.
        QTest::newRow("group may only read") << 0750u << 0644u << 0755u << 0700u << 0644u << 0644u;
        QTest::newRow("ordinary") << 0755u << 0644u << 0755u << 0700u << 0644u << 0644u;
        // Write access for everybody, as in a temporary folder with the sticky bit, does not count
        // as sharing with the group. New items follow the umask.
        QTest::newRow("everybody writes") << 01777u << 0644u << 0755u << 0700u << 0664u << 0664u;
    }
    void newItemsTakeTheirFolderMode()
    {
        QFETCH(uint, folderMode);
        QFETCH(uint, fileMode);
        QFETCH(uint, subfolderMode);
        QFETCH(uint, privateFolderMode);
        QFETCH(uint, existingBefore);
        QFETCH(uint, existingAfter);
        // The row's name becomes the folder's name, so the rows do not meet each other's files.
        const QString folder = work.filePath(QStringLiteral("modes/") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // Set afterwards, because mkpath() creates the folder under the umask in force and would
        // not give these exact bits.
        QVERIFY(fileSystemChmod(folder, folderMode));
        const QString existing = folder + QStringLiteral("/existing");
        touch(existing);
        QVERIFY(fileSystemChmod(existing, existingBefore));
        QFile written(folder + QStringLiteral("/written"));
        {
            // Needs a name: an unnamed temporary would put the old mask back at the end of this
            // line, before anything is created.
            const FileSystemUsualUmask umask;
            QVERIFY(fileSystemSave(folder + QStringLiteral("/saved")));
            QVERIFY(fileSystemSave(existing));
            QVERIFY(written.open(QIODevice::WriteOnly));
            // Works on the open descriptor. The folder is passed along because its mode decides
            // the file's.
            FileSystem::applyNewFileMode(written.handle(), folder);
            // Creates two levels in one call. Both are checked below, since the level in between
            // must get the folder's mode as well.
            QVERIFY(FileSystem::makePath(folder + QStringLiteral("/a/b")));
            QVERIFY(FileSystem::makeFolder(folder + QStringLiteral("/once")));
            // A folder that exists already is reported as a failure, so a caller can tell whether
            // it made the folder itself.
            QVERIFY(!FileSystem::makeFolder(folder + QStringLiteral("/once")));
            QVERIFY(FileSystem::makePrivateFolder(folder + QStringLiteral("/package")));
        }
        QCOMPARE(fileSystemModeOf(folder + QStringLiteral("/saved")), fileMode);
        QCOMPARE(fileSystemModeOf(written.fileName()), fileMode);
        QCOMPARE(fileSystemModeOf(existing), existingAfter);
        QCOMPARE(fileSystemModeOf(folder + QStringLiteral("/a")), subfolderMode);
        QCOMPARE(fileSystemModeOf(folder + QStringLiteral("/a/b")), subfolderMode);
        QCOMPARE(fileSystemModeOf(folder + QStringLiteral("/once")), subfolderMode);
        QCOMPARE(fileSystemModeOf(folder + QStringLiteral("/package")), privateFolderMode);
        QVERIFY(fileSystemChmod(folder, 0700));
    }

    // A tree left open to others is closed item by item; what a link points to is not the tree's.
    void closesATreeToOthers()
    {
        const QString tree = work.filePath(QStringLiteral("open tree"));
        const QString outside = work.filePath(QStringLiteral("outside.txt"));
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/sub")));
        touch(tree + QStringLiteral("/PWM"));
        touch(tree + QStringLiteral("/sub/statement.xml"));
        touch(outside);
        // The link leads out of the tree. Since chmod follows links, changing the mode through it
        // would close a file that lies elsewhere.
        QVERIFY(QFile::link(outside, tree + QStringLiteral("/link")));
        for (const auto& [path, mode] : {std::pair{tree, 0755u}, {tree + QStringLiteral("/sub"), 0755u},
                                         {tree + QStringLiteral("/PWM"), 0644u},
                                         {tree + QStringLiteral("/sub/statement.xml"), 0640u},
                                         {outside, 0644u}})
            QVERIFY(fileSystemChmod(path, mode));
        QCOMPARE(FileSystem::restrictTreeToOwner(tree), 3);
        QCOMPARE(fileSystemModeOf(tree), 0700u);
        QCOMPARE(fileSystemModeOf(tree + QStringLiteral("/sub")), 0700u);
        QCOMPARE(fileSystemModeOf(tree + QStringLiteral("/PWM")), 0600u);
        QCOMPARE(fileSystemModeOf(tree + QStringLiteral("/sub/statement.xml")), 0600u);
        QCOMPARE(fileSystemModeOf(outside), 0644u);
        // A second pass finds nothing left to change and returns 0, while a missing tree returns
        // -1. Callers can thus tell "nothing to do" from "could not look".
        QCOMPARE(FileSystem::restrictTreeToOwner(tree), 0);
        QCOMPARE(FileSystem::restrictTreeToOwner(work.filePath(QStringLiteral("no such tree"))), -1);
    }

    void removesItems()
    {
        const QString folder = work.filePath(QStringLiteral("gone"));
        QDir().mkpath(folder + "/a");
        touch(folder + "/a/b");
        QVERIFY(FileSystem::removeItem(folder));
        QVERIFY(!QFile::exists(folder));
        // Removing what is no longer there counts as success, so callers need not check for the
        // item first.
        QVERIFY(FileSystem::removeItem(folder));
    }
};

ZV_TEST_CLASS(TestFileSystem)
#include "tst_FileSystem.moc"
