#include "TestMain.h"
#include "connection/ZVNDownloadedFiles.h"
#include "platform/Archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class TestDownloadedFiles : public QObject
{
    Q_OBJECT

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // A bank's name never leaves the account folder, never hides the file and never overflows the file
    // system's name limit.
    void storesUnderPlainNames_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "20240131.STA"
                               << "20240131.STA";
        QTest::newRow("climbing") << "../../x"
                                  << "x";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("backslashes") << "..\\..\\win.ini"
                                     << "win.ini";
        QTest::newRow("nul") << (QStringLiteral("a") + QChar(0) + QStringLiteral("b.xml")) << "ab.xml";
        QTest::newRow("hidden") << ".profile"
                                << "profile";
        // Dots and spaces in turn: stripping the dots once, then trimming, left a hidden name.
        QTest::newRow("dots between spaces") << ". . . .statement.xml"
                                             << "statement.xml";
        QTest::newRow("only dots") << ".."
                                   << "fallback.dat";
        QTest::newRow("empty") << ""
                               << "fallback.dat";
        QTest::newRow("trailing slash") << "dir/"
                                        << "fallback.dat";
        QTest::newRow("control") << "a\nb.txt"
                                 << "a_b.txt";
        QTest::newRow("long") << QString(300, QLatin1Char('n')) + QStringLiteral(".STA")
                              << QString(196, QLatin1Char('n')) + QStringLiteral(".STA");
    }
    void storesUnderPlainNames()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, stored);
        QCOMPARE(ZVNDownloadedFiles::plainDownloadName(proposed, QStringLiteral("fallback.dat")), stored);
        if (stored == QLatin1String("fallback.dat"))
            return; // store() then names the file by the time
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Downloads/BANK/CH9300762011623852957"));
        QString error;
        const QString path = ZVNDownloadedFiles::store("content", folder, proposed, &error);
        QVERIFY2(!path.isNull(), qPrintable(error));
        QCOMPARE(path, folder + QLatin1Char('/') + stored);
        QCOMPARE(readAll(path), QByteArray("content"));
        // Only the stored file is there: nothing above the account folder, nothing left while storing.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{stored});
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Downloads")});
    }

    // A second file of the same name, or a name a stored statement has, gets a numbered name: the stored
    // statement keeps its bytes.
    void neverReplacesAStoredFile()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("acct"));
        const QString first = ZVNDownloadedFiles::store("first", folder, QStringLiteral("2024.STA"));
        const QString second = ZVNDownloadedFiles::store("second", folder, QStringLiteral("2024.STA"));
        const QString third = ZVNDownloadedFiles::store("third", folder, QStringLiteral("../2024.STA"));
        QCOMPARE(first, folder + QStringLiteral("/2024.STA"));
        QCOMPARE(second, folder + QStringLiteral("/2024-2.STA"));
        QCOMPARE(third, folder + QStringLiteral("/2024-3.STA"));
        QCOMPARE(readAll(first), QByteArray("first"));
        QCOMPARE(readAll(second), QByteArray("second"));
    }

    // Keeping the same bytes: a file served again stays the one stored (also when it went under a numbered
    // name), other bytes of the name get the next free number, a folder of the name is never taken for it.
    void keepsAFileServedAgain_data()
    {
        QTest::addColumn<QStringList>("stored"); // contents stored before, in turn, under "a.STA"
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("answered");
        QTest::addColumn<bool>("kept");
        QTest::newRow("new name") << QStringList() << QByteArray("x") << "a.STA" << false;
        QTest::newRow("same bytes") << QStringList{"x"} << QByteArray("x") << "a.STA" << true;
        QTest::newRow("other bytes") << QStringList{"x"} << QByteArray("y") << "a-2.STA" << false;
        QTest::newRow("same as the numbered one") << QStringList{"x", "y"} << QByteArray("y") << "a-2.STA" << true;
        QTest::newRow("longer bytes") << QStringList{"x"} << QByteArray("xx") << "a-2.STA" << false;
        QTest::newRow("empty against empty") << QStringList{""} << QByteArray() << "a.STA" << true;
    }
    void keepsAFileServedAgain()
    {
        QFETCH(QStringList, stored);
        QFETCH(QByteArray, served);
        QFETCH(QString, answered);
        QFETCH(bool, kept);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("acct"));
        for (const QString& content : stored)
            QVERIFY(!ZVNDownloadedFiles::store(content.toUtf8(), folder, QStringLiteral("a.STA")).isNull());
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        bool wasKept = !kept;
        const QString path = ZVNDownloadedFiles::store(served, folder, QStringLiteral("a.STA"), nullptr,
                                                       ZVNDownloadedFiles::NameInUse::KeepSameBytes, &wasKept);
        QCOMPARE(path, folder + QLatin1Char('/') + answered);
        QCOMPARE(wasKept, kept);
        QCOMPARE(readAll(path), served);
        const QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(after.size(), before.size() + (kept ? 0 : 1));
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(readAll(folder + (i == 0 ? QStringLiteral("/a.STA") : QStringLiteral("/a-%1.STA").arg(i + 1))),
                     stored.at(i).toUtf8());
    }

    // An archive the unpacker refuses stores nothing; a good one stores each member by its plain name.
    void archivesStoreOnlyCompleteMembers()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("acct"));
        QString error;
        QVERIFY(ZVNDownloadedFiles::storeZipMembers("PK\x03\x04 broken", folder, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(ZVNDownloadedFiles::storeGunzipped(QByteArray("\x1f\x8b\x08\x00garbage", 12), folder,
                                                   QStringLiteral("x.STA.gz"), &error)
                    .isNull());
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

        const std::optional<QByteArray> zip = Archive::zipData("statement", QStringLiteral("inner/../s.STA"));
        if (zip) {
            const QStringList stored = ZVNDownloadedFiles::storeZipMembers(*zip, folder, &error);
            // The unpacker refuses climbing members; either nothing or the plain name, never outside.
            for (const QString& path : stored)
                QVERIFY(path.startsWith(folder + QLatin1Char('/')));
        }
        const std::optional<QByteArray> good = Archive::zipData("statement", QStringLiteral("s.STA"));
        QVERIFY(good);
        const QStringList stored = ZVNDownloadedFiles::storeZipMembers(*good, folder, &error);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(readAll(stored.first()), QByteArray("statement"));
    }

    // An archive is one download: a member that cannot be stored, wherever it comes in the archive, fails
    // the whole archive with its name and reason, and what was stored of it before goes again, never a file
    // that was there already. The account folder lies so deep that a member's long name passes the
    // system's path limit while short names still fit: a real refusal, for root too.
    void archiveFailsWholeWhenAMemberCannotBeStored_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("refused");
        const QString refused = QString(150, QLatin1Char('r')) + QStringLiteral(".STA");
        QTest::newRow("first") << QStringList{QStringLiteral("0-") + refused, QStringLiteral("a.STA"),
                                              QStringLiteral("b.STA")}
                               << QStringLiteral("0-") + refused;
        QTest::newRow("middle") << QStringList{QStringLiteral("a.STA"), QStringLiteral("b-") + refused,
                                               QStringLiteral("c.STA")}
                                << QStringLiteral("b-") + refused;
        QTest::newRow("last") << QStringList{QStringLiteral("a.STA"), QStringLiteral("b.STA"),
                                             QStringLiteral("c-") + refused}
                              << QStringLiteral("c-") + refused;
    }
    void archiveFailsWholeWhenAMemberCannotBeStored()
    {
        QFETCH(QStringList, members);
        QFETCH(QString, refused);
        QTemporaryDir root;
        QString folder = root.path();
        while (folder.size() < 3990)
            folder +=
                QLatin1Char('/') + QString(std::min<qsizetype>(240, 3989 - folder.size()), QLatin1Char('d'));
        QVERIFY2(QDir().mkpath(folder), qPrintable(folder));
        // A statement stored earlier under the name of the archive's first member.
        QVERIFY(!ZVNDownloadedFiles::store("earlier", folder, QStringLiteral("a.STA")).isNull());

        const QString content = root.filePath(QStringLiteral("delivery"));
        QVERIFY(QDir().mkpath(content));
        for (const QString& member : std::as_const(members)) {
            QFile file(content + QLatin1Char('/') + member);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(member.toUtf8()) > 0);
        }
        const QString zipPath = root.filePath(QStringLiteral("delivery.zip"));
        QString error;
        QVERIFY2(Archive::createZip(content, zipPath, &error), qPrintable(error));

        const QStringList stored = ZVNDownloadedFiles::storeZipMembers(readAll(zipPath), folder, &error);
        QCOMPARE(stored, QStringList());
        QVERIFY2(error.contains(refused) && error.contains(QStringLiteral("too long")), qPrintable(error));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.STA")});
        QCOMPARE(readAll(folder + QStringLiteral("/a.STA")), QByteArray("earlier"));
    }
};

ZV_TEST_CLASS(TestDownloadedFiles)
#include "tst_DownloadedFiles.moc"
