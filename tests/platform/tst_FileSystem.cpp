#include "TestMain.h"
#include "platform/FileSystem.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFileSystem : public QObject
{
    Q_OBJECT
    QTemporaryDir work;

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
        QDir().mkpath(work.filePath(QStringLiteral("db/downloads")));
        touch(work.filePath(QStringLiteral("db/Exact.txt")));
    }

    void findsItemsIgnoringCase_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("wrongCase");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<QString>("found");
        QTest::newRow("only lower-case folder") << "db/Downloads" << true << true << true << "db/downloads";
        QTest::newRow("exact folder") << "db/downloads" << true << false << true << "db/downloads";
        QTest::newRow("exact file") << "db/Exact.txt" << true << false << false << "db/Exact.txt";
        QTest::newRow("file in other case") << "db/EXACT.TXT" << true << true << false << "db/Exact.txt";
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
        QCOMPARE(FileSystem::firstCaseInsensitiveItemFound("DOWNLOADS", names), QStringLiteral("Downloads"));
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
        touch(work.filePath(QStringLiteral("report.txt")));
        QVERIFY(!FileSystem::moveIntoFolder(work.filePath("report.txt"), target, &error));
        QVERIFY(QFile::exists(work.filePath("report.txt")));
        QVERIFY(!FileSystem::moveIntoFolder(work.filePath("missing.txt"), target, &error));
    }

    void movesToTheTrash()
    {
        const QString item = work.filePath(QStringLiteral("old statement.xml"));
        touch(item);
        QString error;
        QVERIFY2(FileSystem::moveToTrash(item, &error), qPrintable(error));
        QVERIFY(!QFile::exists(item));
        QVERIFY(QFile::exists(StandardFolders::trashPath() + QStringLiteral("/old statement.xml")));
        QVERIFY(!FileSystem::moveToTrash(item, &error));
    }

    void removesItems()
    {
        const QString folder = work.filePath(QStringLiteral("gone"));
        QDir().mkpath(folder + "/a");
        touch(folder + "/a/b");
        QVERIFY(FileSystem::removeItem(folder));
        QVERIFY(!QFile::exists(folder));
        QVERIFY(FileSystem::removeItem(folder));
    }
};

ZV_TEST_CLASS(TestFileSystem)
#include "tst_FileSystem.moc"
