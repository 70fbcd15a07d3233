// The bookkeeping travels with the binder file: saved, reopened, cloned and renamed with nothing lost (read
// back by our reader and by an independent walk with Python's plistlib and by plistutil), and a stored
// manager that cannot be read lets the binder open, is kept as it was and is told to the user.
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"
#include "platform/KeyedArchiver.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

class AlertsRecordingHost : public QuietDocumentHostFake
{
public:
    void showAlert(const QString& title, const QString& message) override
    {
        alerts.append(title + u'|' + message);
    }
    QStringList alerts;
};

// "ok" and the binder names the charts of the file are filed under, as Python reads them.
QString pythonReading(const QString& binderPath, const QString& managerOut = QString())
{
    QProcess python;
    QStringList arguments{QStringLiteral(ZV_SOURCE_DIR "/tests/paymentfiles/check_accounting_archive.py"),
                          binderPath};
    if (!managerOut.isEmpty())
        arguments.append(managerOut);
    python.start(QStringLiteral("python3"), arguments);
    if (!python.waitForStarted() || !python.waitForFinished(60000))
        return QStringLiteral("python3 did not run");
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

// A manager whose kept dictionary nests deeper than any stored manager does.
class DeepAccountingManager : public ArchiveObject
{
public:
    QString archiveClassName() const override { return QStringLiteral("ZVNAccountingManager"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        auto inner = ArchiveDictionary::make(true);
        for (int level = 0; level < 40; ++level) {
            auto outer = ArchiveDictionary::make(true);
            outer->insert(ArchiveValue(QStringLiteral("d")), ArchiveValue(inner));
            inner = outer;
        }
        coder.encodeObjectForKey(ArchiveValue(inner), "allAccountingAccountsByBinders");
    }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
};

} // namespace

class AccountingInBinderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
        ZVNDocumentHost::install(&host_);
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed");
    }
    void cleanupTestCase() { ZVNDocumentHost::install(nullptr); }
    void init() { host_.alerts.clear(); }

    void savedReopenedClonedAndRenamed()
    {
        QTemporaryDir folder;
        const QString first = folder.filePath(QStringLiteral("Firma.ZVda"));
        {
            ZVNDocument document;
            document.setFileURL(first);
            auto chart = std::make_shared<ZVNChartOfAccounts>();
            chart->createChartOfAccountFromTemplateForLanguage(QStringLiteral("de"));
            document.accountingManager()->setChartOfAccountsOfCurrentBinder(chart);
            document.accountingManager()->addAccountingEntriesForBinder(
                {ZVNAccountingEntry::
                     accountingEntryWithAmountCurrencyDateTextTextInAbstractEndToEndIdDebitAccountCreditAccount(
                         Decimal::fromString(QStringLiteral("1250.50")), QStringLiteral("CHF"),
                         QDateTime(QDate(2024, 4, 10), QTime(9, 0)), QStringLiteral("Miete April"), QString(),
                         QStringLiteral("E2E-7"), QStringLiteral("6000"), QStringLiteral("1020"))},
                document.currentBinderName());
            QVERIFY(document.saveDocument());
        }
        QCOMPARE(pythonReading(first), QStringLiteral("ok Firma"));

        // Reopened: the chart and the entry are there.
        ZVNDocument reopened;
        QVERIFY(reopened.readFromURL(first));
        auto manager = reopened.accountingManager();
        QCOMPARE(manager->nameOfAccountingAccountForNumber(QStringLiteral("1020")), QStringLiteral("Bank"));
        QCOMPARE(manager->allAccountingEntriesByBinders().value(QStringLiteral("Firma")).size(), size_t(1));

        // The clone is written under its own name, with the chart and entries filed under it in that save.
        const QString clone = folder.filePath(QStringLiteral("Firma 2025.ZVda"));
        QVERIFY(reopened.saveAsClone(clone));
        QCOMPARE(pythonReading(clone), QStringLiteral("ok Firma 2025"));
        QCOMPARE(pythonReading(first), QStringLiteral("ok Firma"));
        QCOMPARE(reopened.accountingManager()->nameOfAccountingAccountForNumber(QStringLiteral("6000")),
                 QStringLiteral("Raumaufwand"));

        // Renamed (the file moved, then opened under its new name): found at once, filed anew at the save.
        const QString renamed = folder.filePath(QStringLiteral("Holding.ZVda"));
        QVERIFY(QFile::rename(clone, renamed));
        ZVNDocument moved;
        QVERIFY(moved.readFromURL(renamed));
        QCOMPARE(moved.accountingManager()->nameOfAccountingAccountForNumber(QStringLiteral("1020")),
                 QStringLiteral("Bank"));
        QCOMPARE(moved.accountingManager()
                     ->allAccountingEntriesByBinders()
                     .value(QStringLiteral("Holding"))
                     .size(),
                 size_t(1));
        QVERIFY(moved.saveDocument());
        const QString managerBytes = folder.filePath(QStringLiteral("manager.plist"));
        QCOMPARE(pythonReading(renamed, managerBytes), QStringLiteral("ok Holding"));
        if (!QStandardPaths::findExecutable(QStringLiteral("plistutil")).isEmpty()) {
            QProcess plistutil;
            plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), managerBytes,
                                                          QStringLiteral("-f"), QStringLiteral("xml")});
            QVERIFY(plistutil.waitForFinished(30000));
            QCOMPARE(plistutil.exitCode(), 0);
            QVERIFY(plistutil.readAllStandardOutput().contains("ZVNAccountingManager"));
        }
        QVERIFY(host_.alerts.isEmpty());
    }

    // A binder whose manager is never asked for keeps the stored one as it is.
    void untouchedManagerIsWrittenBackAsItWas()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Verein.ZVda"));
        QByteArray stored;
        {
            ZVNDocument document;
            document.setFileURL(path);
            auto chart = std::make_shared<ZVNChartOfAccounts>();
            chart->importChartOfAccountsTabTextNameNumber(QStringLiteral("Kasse\t1000\n"));
            document.accountingManager()->setChartOfAccountsOfCurrentBinder(chart);
            QVERIFY(document.saveDocument());
            stored = document.zvnData().accountingManagerArchive();
        }
        ZVNDocument again;
        QVERIFY(again.readFromURL(path));
        QVERIFY(again.saveDocument());
        QCOMPARE(ZVNData::zvnDataWithContentsOfFile(path)->accountingManagerArchive(), stored);
    }

    void unreadableManagerIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("not a property list") << QByteArray("this is no archive");
        // A keyed archive whose root is a class the bookkeeping does not allow.
        auto data = std::make_shared<ZVNData>();
        QTest::newRow("a class outside the allow-list") << data->archivedData();
        QTest::newRow("nested past the limits") << KeyedArchiver::archivedDataWithRootObject(
            ArchiveValue(std::make_shared<DeepAccountingManager>()));
    }
    void unreadableManagerIsSetAside()
    {
        QFETCH(QByteArray, bad);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Alt.ZVda"));
        {
            ZVNData data;
            data.setAccountingManagerArchive(bad);
            QVERIFY(data.writeToFile(path));
        }
        ZVNDocument document;
        QVERIFY(document.readFromURL(path));
        const auto manager = document.accountingManager();
        QVERIFY(manager);
        QVERIFY(!manager->chartOfAccountsOfCurrentBinder());
        QCOMPARE(host_.alerts.size(), 1);
        QVERIFY(host_.alerts.first().contains(QLatin1String("Alt")));
        // The user fills a new chart; the save keeps the unreadable one beside it, unchanged.
        auto chart = std::make_shared<ZVNChartOfAccounts>();
        chart->importChartOfAccountsTabTextNameNumber(QStringLiteral("Bank\t1020\n"));
        manager->setChartOfAccountsOfCurrentBinder(chart);
        QVERIFY(document.saveDocument());
        const auto written = ZVNData::zvnDataWithContentsOfFile(path);
        QVERIFY(written);
        QCOMPARE(written->accountingManagerSetAside(), bad);
        ZVNDocument reopened;
        QVERIFY(reopened.readFromURL(path));
        QCOMPARE(reopened.accountingManager()->nameOfAccountingAccountForNumber(QStringLiteral("1020")),
                 QStringLiteral("Bank"));
        QCOMPARE(host_.alerts.size(), 1);
    }

private:
    AlertsRecordingHost host_;
};

ZV_TEST_CLASS(AccountingInBinderTest)
#include "tst_AccountingInBinder.moc"
