// Who may read the database: the real executable, started as a child process with its own home, makes a
// binder, adds a payment and remembers a bank login, then quits; the database folder, the logins ("PWM"),
// the binder and the folders of downloaded files must be its owner's alone, and another user id (root
// and setpriv: CI runs as root) can neither list the folder nor read a file of it. A database left open
// to others by an earlier edition is closed at the next start, and one its owner shared with a group at a
// chosen place stays shared with that group. The cases run in order on one home, as a user's starts do.
#include "TestMain.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int modesWait = 60000; // a bound for a hang, not a speed target
constexpr uid_t modesOtherUser = 65534;

struct ModesItem
{
    uint mode = 0;
    uint group = 0;
};

ModesItem modesOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {uint(info.st_mode & 07777), uint(info.st_gid)};
}

bool modesCanUseSecondUser()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

// True when the second user id may list the folder or read the file.
bool modesOtherUserReaches(const QString& path)
{
    QProcess process;
    const QString command = QFileInfo(path).isDir() ? QStringLiteral("ls") : QStringLiteral("cat");
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=%1").arg(modesOtherUser), QStringLiteral("--regid=%1").arg(modesOtherUser),
                   QStringLiteral("--clear-groups"), command, path});
    return process.waitForFinished(modesWait) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Gives every folder from `folder` up to the test run's root the right to be passed by others, so that
// only the database's own modes keep the second user out.
void modesOpenWayTo(const QString& folder)
{
    const QString top = QDir(zvtest::isolatedRoot()).canonicalPath();
    for (QString walked = QDir(folder).canonicalPath(); walked.startsWith(top);
         walked = QFileInfo(walked).absolutePath()) {
        ::chmod(QFile::encodeName(walked).constData(), 0755);
        if (walked == top)
            break;
    }
}

// The whole tree below `folder` as a umask of 022 leaves it: folders 0755, files 0644.
void modesOpenTree(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QDirIterator items(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QFileInfo item(items.next());
        if (!item.isSymLink())
            ::chmod(QFile::encodeName(item.filePath()).constData(), item.isDir() ? 0755 : 0644);
    }
}

// The tree below `folder` shared as a user shares it with a group: group-writable, the set-group-ID bit on
// the folders, every item given to `group`.
void modesShareTree(const QString& folder, gid_t group)
{
    const auto share = [group](const QString& path, bool isFolder) {
        const QByteArray native = QFile::encodeName(path);
        (void)::lchown(native.constData(), uid_t(-1), group);
        ::chmod(native.constData(), isFolder ? 02770 : 0660);
    };
    share(folder, true);
    QDirIterator items(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QFileInfo item(items.next());
        if (!item.isSymLink())
            share(item.filePath(), item.isDir());
    }
}

} // namespace

class DatabaseFileModes : public QObject
{
    Q_OBJECT

    QTemporaryDir home{zvtest::isolatedRoot() + QStringLiteral("/modes-XXXXXX")};

    QString supportFolder() const { return home.filePath(QStringLiteral(".local/share/Zolvan+")); }
    QString defaultDatabase() const { return supportFolder() + QStringLiteral("/Zolvan+_DB.ZVdc"); }
    QString sharedDatabase() const { return home.filePath(QStringLiteral("office/Zolvan+_DB.ZVdc")); }

    // One run of the executable in the home; its standard error when it did not quit normally.
    QString run(const QString& actions)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("ZOLVAN_ROOT"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("ZOLVAN_TEST_ACTIONS"), actions);
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("ZV_SCREENSHOT_DIR"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), {});
        const bool quit = process.waitForFinished(modesWait) && process.exitStatus() == QProcess::NormalExit &&
                          process.exitCode() == 0;
        if (!quit) {
            process.kill();
            process.waitForFinished(modesWait);
            return QStringLiteral("no normal quit: ") + QString::fromUtf8(process.readAllStandardError());
        }
        return QString();
    }

    // The items of a run's database: the folder, the logins, the binder, the downloads' folders.
    static void itemsColumns()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<uint>("privateMode");
        QTest::newRow("database folder") << QString() << 0700u;
        QTest::newRow("logins") << QStringLiteral("PWM") << 0600u;
        QTest::newRow("binder") << QStringLiteral("Modes.ZVda") << 0600u;
        QTest::newRow("downloads") << QStringLiteral("Downloads") << 0700u;
        QTest::newRow("e-documents") << QStringLiteral("EDocuments") << 0700u;
    }

    void checkPrivate(const QString& database)
    {
        QFETCH(QString, item);
        QFETCH(uint, privateMode);
        const QString path = item.isEmpty() ? database : database + QLatin1Char('/') + item;
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        if (modesCanUseSecondUser()) { // else the modes alone are checked
            modesOpenWayTo(QFileInfo(database).absolutePath());
            QVERIFY2(!modesOtherUserReaches(path), qPrintable(path));
        }
        QCOMPARE(QString::number(modesOf(path).mode, 8), QString::number(privateMode, 8));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        const QString failed =
            run(QStringLiteral("first-binder=Modes,add-payments=1,change=bank-logins,quit"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void newDatabaseIsPrivate_data() { itemsColumns(); }
    void newDatabaseIsPrivate() { checkPrivate(defaultDatabase()); }

    void databaseLeftOpenIsClosedAtStart_data() { itemsColumns(); }
    void databaseLeftOpenIsClosedAtStart()
    {
        // Once for the table: the tree as an earlier edition left it, then a start.
        static bool started = false;
        if (!std::exchange(started, true)) {
            modesOpenTree(defaultDatabase());
            const QString failed = run(QStringLiteral("quit"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            QFile log(defaultDatabase() + QStringLiteral("/ErrorsReporting"));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QCOMPARE(log.readAll().count("could be read by other users"), 1);
        }
        checkPrivate(defaultDatabase());
    }

    // The owner moved the database to a folder of the office and shared it with the office's group: the
    // next start leaves its modes alone, what it makes there is the group's too, and a member of the group
    // (the second user id, given the group) reads the logins made afresh.
    void databaseSharedWithGroupStaysShared()
    {
        QVERIFY(QDir().mkpath(QFileInfo(sharedDatabase()).absolutePath()));
        QVERIFY(QDir().rename(defaultDatabase(), sharedDatabase()));
        const gid_t group = ::geteuid() == 0 ? gid_t(modesOtherUser) : ::getegid();
        modesShareTree(sharedDatabase(), group);
        QVERIFY(QFile::remove(sharedDatabase() + QStringLiteral("/PWM")));
        {
            ZVNAppsPreferences preferences(supportFolder());
            preferences.loadPreferences();
            preferences.setCustomDatabaseLocation(sharedDatabase());
            QVERIFY(preferences.savePreferencesToDisk());
        }
        const QString failed = run(QStringLiteral("change=bank-logins,quit"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        const QString logins = sharedDatabase() + QStringLiteral("/PWM");
        QVERIFY(QFileInfo::exists(logins));
        QCOMPARE(QString::number(modesOf(sharedDatabase()).mode, 8), QStringLiteral("2770"));
        QCOMPARE(QString::number(modesOf(logins).mode, 8), QStringLiteral("660"));
        QCOMPARE(modesOf(logins).group, uint(group));
        if (!modesCanUseSecondUser())
            QSKIP("the group's member needs root and setpriv; the modes were checked");
        modesOpenWayTo(QFileInfo(sharedDatabase()).absolutePath());
        QVERIFY(modesOtherUserReaches(sharedDatabase()));
        QVERIFY(modesOtherUserReaches(logins));
        QVERIFY(modesOtherUserReaches(sharedDatabase() + QStringLiteral("/Modes.ZVda")));
    }
};

ZV_TEST_CLASS(DatabaseFileModes)
#include "tst_DatabaseFileModes.moc"
