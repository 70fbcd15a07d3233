// Postal order counters per day, account and currency: first raise, day keys of six and eight digits,
// survival across a restart (a new manager on the same file), old days dropped on a later day, and an
// unreadable file kept aside rather than overwritten.
#include "TestMain.h"
#include "foundation/PathUtilities.h"
#include "paymentfiles/EZAGOrderNumbersManager.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class EZAGOrderNumbersTest : public QObject
{
    Q_OBJECT

private slots:
    // Keeps the database path used by defaultFileIsInTheDatabase() inside the test's own root.
    void initTestCase() { zvtest::isolatedRoot(); }

    void countersSurviveARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("EZAGOrderNumbers"));
        // The manager takes its current day from this function, so the test fixes the date and
        // does not depend on the clock.
        const auto day = [] { return QDate(2026, 12, 14); };
        {
            // The block ends the first manager before the file is opened again, so the later
            // counts can come only from the file.
            EZAGOrderNumbersManager manager(path, day);
            // A counter never raised reads as 0 and not as an error.
            QCOMPARE(manager.lastEZAGOrderNumberForDateAccountCurrency(
                         QStringLiteral("20261214"), QStringLiteral("25-9876-7"), QStringLiteral("CHF")),
                     0);
            QVERIFY(manager.incrementEZAGOrderNumberForDateAccountCurrency(
                QStringLiteral("20261214"), QStringLiteral("25-9876-7"), QStringLiteral("CHF")));
            QCOMPARE(manager.lastEZAGOrderNumberForDateAccountCurrency(
                         QStringLiteral("20261214"), QStringLiteral("25-9876-7"), QStringLiteral("CHF")),
                     1);
            // The short day of the same date is the same counter; other currencies and accounts are not.
            QVERIFY(manager.incrementEZAGOrderNumberForDateAccountCurrency(
                QStringLiteral("261214"), QStringLiteral("25-9876-7"), QStringLiteral("CHF")));
            QVERIFY(manager.incrementEZAGOrderNumberForDateAccountCurrency(
                QStringLiteral("20261214"), QStringLiteral("25-9876-7"), QStringLiteral("EUR")));
            // A day after today may be counted in advance. This one stands at 1 and is raised
            // again after the restart.
            QVERIFY(manager.incrementEZAGOrderNumberForDateAccountCurrency(
                QStringLiteral("20261215"), QStringLiteral("30-1-1"), QStringLiteral("CHF")));
        }
        EZAGOrderNumbersManager reopened(path, day);
        // The count is 2 because "20261214" and "261214" each raised it once. The EUR counter
        // below was written with the long day and is read with the short one.
        QCOMPARE(reopened.lastEZAGOrderNumberForDateAccountCurrency(
                     QStringLiteral("20261214"), QStringLiteral("25-9876-7"), QStringLiteral("CHF")),
                 2);
        QCOMPARE(reopened.lastEZAGOrderNumberForDateAccountCurrency(
                     QStringLiteral("261214"), QStringLiteral("25-9876-7"), QStringLiteral("EUR")),
                 1);
        // A counter read from the file is raised like one made in memory.
        QVERIFY(reopened.incrementEZAGOrderNumberForDateAccountCurrency(
            QStringLiteral("20261215"), QStringLiteral("30-1-1"), QStringLiteral("CHF")));
        // A third manager reads the file while the second still exists, so a raise has to be on
        // disk when it returns and not only when its manager is destroyed.
        QCOMPARE(EZAGOrderNumbersManager(path, day).lastEZAGOrderNumberForDateAccountCurrency(
                     QStringLiteral("20261215"), QStringLiteral("30-1-1"), QStringLiteral("CHF")),
                 2);

        // On a later day the earlier days are gone, and the next raise writes the file without them.
        EZAGOrderNumbersManager later(path, [] { return QDate(2026, 12, 15); });
        QCOMPARE(later.lastEZAGOrderNumberForDateAccountCurrency(
                     QStringLiteral("20261214"), QStringLiteral("25-9876-7"), QStringLiteral("CHF")),
                 0);
        QVERIFY(later.incrementEZAGOrderNumberForDateAccountCurrency(
            QStringLiteral("20261216"), QStringLiteral("30-1-1"), QStringLiteral("CHF")));
        // Reads the file directly, as the manager would hide an old day that was still stored. The
        // layout is nested: day, then account, then currency. The 15th is today and not past, so
        // its count of 2 must survive the write.
        const std::optional<PlistValue> stored = PropertyList::readFile(path);
        QVERIFY(stored && stored->isDictionary());
        QVERIFY(!stored->contains(QStringLiteral("20261214")));
        QCOMPARE(stored->value(QStringLiteral("20261215"))
                     .value(QStringLiteral("30-1-1"))
                     .value(QStringLiteral("CHF"))
                     .toInt64(),
                 int64_t(2));
    }

    void dayKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("day");
        // Eight digits stay as they are, and six get "20" in front, so "261231" becomes
        // "20261231". "31.12.2026" contains dots and falls back to the fixed today.
        QTest::newRow("eight digits") << "20261231"
                                      << "20261231";
        QTest::newRow("six digits get the century") << "261231"
                                                    << "20261231";
        QTest::newRow("anything else is today") << "31.12.2026"
                                                << "20261214";
        QTest::newRow("empty is today") << ""
                                        << "20261214";
    }

    void dayKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, day);
        EZAGOrderNumbersManager manager(QString(), [] { return QDate(2026, 12, 14); });
        QCOMPARE(manager.normalizedDateStringFromString(text), day);
        // The same day as a number: year times 10000, plus month times 100, plus day.
        QCOMPARE(manager.today(), 20261214);
    }

    // The file sits in the database package, so a moved database takes its counters along.
    void defaultFileIsInTheDatabase()
    {
        EZAGOrderNumbersManager manager;
        // Without arguments the manager uses the file in the current database and the real date,
        // hence the day taken from the system clock below.
        QCOMPARE(manager.path(), QDir(currentDatabasePath()).filePath(QStringLiteral("EZAGOrderNumbers")));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QVERIFY(manager.incrementEZAGOrderNumberForDateAccountCurrency(today, QStringLiteral("A"),
                                                                       QStringLiteral("CHF")));
        QVERIFY(QFile::exists(manager.path()));
        // A second default manager finds the count, so both resolve to the same file.
        QCOMPARE(EZAGOrderNumbersManager().lastEZAGOrderNumberForDateAccountCurrency(
                     today, QStringLiteral("A"), QStringLiteral("CHF")),
                 1);
    }

    void unreadableFileIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("EZAGOrderNumbers"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a property list");
        file.close();
        EZAGOrderNumbersManager manager(path, [] { return QDate(2026, 12, 14); });
        QCOMPARE(manager.lastEZAGOrderNumberForDateAccountCurrency(
                     QStringLiteral("20261214"), QStringLiteral("A"), QStringLiteral("CHF")),
                 0);
        // The spoiled file was renamed and not deleted, so its bytes can still be looked at. The
        // counters start again from 0.
        QVERIFY(QFile::exists(path + QStringLiteral(".unreadable")));
        QVERIFY(manager.incrementEZAGOrderNumberForDateAccountCurrency(
            QStringLiteral("20261214"), QStringLiteral("A"), QStringLiteral("CHF")));
        // The raise has written a readable property list under the usual name again.
        QVERIFY(PropertyList::readFile(path));
    }
};

ZV_TEST_CLASS(EZAGOrderNumbersTest)
#include "tst_EZAGOrderNumbers.moc"
