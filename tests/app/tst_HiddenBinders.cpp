// Hiding and showing binders in a temporary package: the table read from the disk, the moves both ways,
// and the refusals that keep every file as it was: a binder of the same name at the other place (never
// replaced), the binder shown, a binder another user has open, a hidden folder that cannot be made, and a
// file appearing at the target between the check and the move.
#include "TestMain.h"
#include "app/ZVNHiddenBinders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using ZVNHiddenBinders::Row;

namespace {

struct HiddenBindersPackage
{
    QTemporaryDir dir;
    QString package() const { return dir.filePath(QStringLiteral("Zolvan+_DB.ZVdc")); }
    QString hidden() const { return QDir(package()).filePath(QStringLiteral("Hidden Binders")); }
    QString shownFile(const QString& name) const
    {
        return QDir(package()).filePath(name + QStringLiteral(".ZVda"));
    }
    QString hiddenFile(const QString& name) const
    {
        return QDir(hidden()).filePath(name + QStringLiteral(".ZVda"));
    }
    void write(const QString& path, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

} // namespace

class HiddenBinders : public QObject
{
    Q_OBJECT

private slots:
    void tableShowsTheDisk()
    {
        HiddenBindersPackage disk;
        disk.write(disk.shownFile(QStringLiteral("Private")), "p");
        disk.write(disk.shownFile(QStringLiteral("Club")), "c");
        disk.write(disk.hiddenFile(QStringLiteral("Archive 2019")), "a");
        disk.write(QDir(disk.package()).filePath(QStringLiteral("Locks")), "l");
        QCOMPARE(ZVNHiddenBinders::rowsOnDisk(disk.package(), disk.hidden()),
                 (QList<Row>{{QStringLiteral("Club"), true},
                             {QStringLiteral("Private"), true},
                             {QStringLiteral("Archive 2019"), false}}));
        // No hidden folder yet: only the visible ones.
        QDir(disk.hidden()).removeRecursively();
        QCOMPARE(ZVNHiddenBinders::rowsOnDisk(disk.package(), disk.hidden()).size(), 2);
    }

    void movesBothWays()
    {
        HiddenBindersPackage disk;
        disk.write(disk.shownFile(QStringLiteral("Private")), "p");
        disk.write(disk.shownFile(QStringLiteral("Club")), "c");
        disk.write(disk.hiddenFile(QStringLiteral("Archive")), "a");
        const auto outcome = ZVNHiddenBinders::applyVisibility(
            {{QStringLiteral("Private"), true},
             {QStringLiteral("Club"), false},
             {QStringLiteral("Archive"), true}},
            disk.package(), disk.hidden(), QStringLiteral("Private"), [](const QString&) { return false; });
        QCOMPARE(outcome.failures, QStringList());
        QCOMPARE(outcome.moved, (QStringList{QStringLiteral("Club"), QStringLiteral("Archive")}));
        QCOMPARE(disk.read(disk.hiddenFile(QStringLiteral("Club"))), QByteArray("c"));
        QCOMPARE(disk.read(disk.shownFile(QStringLiteral("Archive"))), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(disk.shownFile(QStringLiteral("Club"))));
        QVERIFY(!QFileInfo::exists(disk.hiddenFile(QStringLiteral("Archive"))));
    }

    // Each refusal is told in one line, and both files stay exactly as they were.
    void refusalsKeepEveryFile_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("alsoAtTheOtherPlace");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("usedElsewhere");
        QTest::addColumn<bool>("told");
        QTest::newRow("hiding over a hidden binder of the same name")
            << true << true << false << false << true;
        QTest::newRow("showing over a binder of the same name") << false << true << false << false << false;
        QTest::newRow("hiding the binder shown") << true << false << true << false << true;
        QTest::newRow("hiding a binder another user has open") << true << false << false << true << true;
    }

    void refusalsKeepEveryFile()
    {
        QFETCH(bool, hide);
        QFETCH(bool, alsoAtTheOtherPlace);
        QFETCH(bool, shown);
        QFETCH(bool, usedElsewhere);
        QFETCH(bool, told);
        HiddenBindersPackage disk;
        const QString name = QStringLiteral("Club");
        const QString from = hide ? disk.shownFile(name) : disk.hiddenFile(name);
        const QString to = hide ? disk.hiddenFile(name) : disk.shownFile(name);
        disk.write(from, "moving");
        QDir().mkpath(disk.hidden());
        if (alsoAtTheOtherPlace)
            disk.write(to, "staying");
        QStringList asked;
        const auto outcome = ZVNHiddenBinders::applyVisibility(
            {{name, !hide}}, disk.package(), disk.hidden(), shown ? name : QStringLiteral("Private"),
            [&asked, usedElsewhere](const QString& binder) {
                asked << binder;
                return usedElsewhere;
            });
        QCOMPARE(outcome.moved, QStringList());
        QCOMPARE(outcome.failures.size(), told ? 1 : 0);
        if (told)
            QVERIFY(outcome.failures.first().contains(name));
        QCOMPARE(disk.read(from), QByteArray("moving"));
        QCOMPARE(disk.read(to), alsoAtTheOtherPlace ? QByteArray("staying") : QByteArray("<missing>"));
    }

    void hiddenFolderThatCannotBeMade()
    {
        HiddenBindersPackage disk;
        disk.write(disk.shownFile(QStringLiteral("Club")), "c");
        disk.write(disk.hidden(), "a file where the folder goes");
        const auto outcome = ZVNHiddenBinders::applyVisibility({{QStringLiteral("Club"), false}},
                                                               disk.package(), disk.hidden(), QString(), {});
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(disk.read(disk.shownFile(QStringLiteral("Club"))), QByteArray("c"));
    }

    void moveNeverReplaces()
    {
        QTemporaryDir dir;
        HiddenBindersPackage disk;
        disk.write(dir.filePath(QStringLiteral("a")), "first");
        disk.write(dir.filePath(QStringLiteral("b")), "second");
        QString error;
        QVERIFY(!ZVNHiddenBinders::moveWithoutReplacing(dir.filePath(QStringLiteral("a")),
                                                        dir.filePath(QStringLiteral("b")), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(disk.read(dir.filePath(QStringLiteral("a"))), QByteArray("first"));
        QCOMPARE(disk.read(dir.filePath(QStringLiteral("b"))), QByteArray("second"));
        QVERIFY(ZVNHiddenBinders::moveWithoutReplacing(dir.filePath(QStringLiteral("a")),
                                                       dir.filePath(QStringLiteral("c")), &error));
        QCOMPARE(disk.read(dir.filePath(QStringLiteral("c"))), QByteArray("first"));
    }
};

ZV_TEST_CLASS(HiddenBinders)
#include "tst_HiddenBinders.moc"
