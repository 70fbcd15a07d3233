#include "ConnectionClock.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNDatesForRequests2.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

class DatesAccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

void datesWriteFile(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

std::shared_ptr<MyAccount> datesAccount(const QString& iban, const QString& contract, bool active = true)
{
    auto account = MyAccount::create();
    account->setMyAccountName(iban.right(4));
    account->setMyClearing(QStringLiteral("230")); // a bank the connections serve
    account->setConnectionInterfaceIdentifier(1);
    account->setMyIBAN(iban);
    account->setMyTelebankingContract(contract);
    account->setWantsDownload(true);
    account->setIsInactive(!active);
    return account;
}

} // namespace

class TestDatesForRequests : public QObject
{
    Q_OBJECT
private slots:
    // A new account to download gets its folder, the initial date and a name from yesterday back to it;
    // one that has a folder already is left to the folders' own dates.
    void newAccountsOfTheSecondKind()
    {
        DatesAccountRules rules;
        AccountRulesProvider::install(&rules);
        zvtest::ConnectionClock clock(QDateTime(QDate(2024, 2, 5), QTime(12, 0)));
        const QString iban = QStringLiteral("CH5604835012345678009");
        QDir(bankDownloadsFolderPath(QStringLiteral("UBS"), false)).removeRecursively();
        ZVNDatesForRequests2 dates(QStringLiteral("UBS"), {}, QStringLiteral("C"),
                                   QStringLiteral("yyyy-MM-dd"));
        dates.addAccountsToDownload({QVariantMap{{QStringLiteral("account"), iban}}});
        AccountRulesProvider::install(nullptr);
        const QDateTime initial = QDateTime(QDate(2024, 2, 5), QTime(12, 0)).addSecs(-96000000);
        QVERIFY(
            QDir(bankDownloadsFolderPath(QStringLiteral("UBS"), false) + QLatin1Char('/') + iban).exists());
        QCOMPARE(dates.toDateForFile(), QStringLiteral("20240204"));
        QCOMPARE(dates.accountsToDownload(), QStringList{iban});
        QCOMPARE(dates.toDateForRequest(), QStringLiteral("2024-02-04"));
        QCOMPARE(dates.requestFormattedDate(initial), initial.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // The dates of one contract's accounts found from the binder's folders: the newest statement's to-date
    // of a folder, the initial date for an empty folder and for an account wanting downloads that has no
    // folder yet, nothing for a folder of names without dates, another contract's folder or an inactive
    // account, and a link in place of an account folder is not read (its account starts afresh).
    void setUpFromTheBindersFolders()
    {
        DatesAccountRules rules;
        AccountRulesProvider::install(&rules);
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        const auto cleanUp = qScopeGuard([&manager] {
            manager.closeAllDocuments();
            AccountRulesProvider::install(nullptr);
        });
        manager.closeAllDocuments();
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Dates")));
        const QString bank = MyAccountBankTables::shortNameOfConnectionInterfaceID(1);
        QVERIFY(MyAccountBankTables::banksImplementedForConnectionShortNames().contains(bank));

        const QString dated = QStringLiteral("CH9300762011623852957");
        const QString noFolder = QStringLiteral("CH5604835012345678009");
        const QString otherContract = QStringLiteral("CH7600230230123456789");
        const QString undated = QStringLiteral("CH6900700110001234567");
        const QString empty = QStringLiteral("CH4431999123000889012");
        const QString inactive = QStringLiteral("CH9009000000250098767");
        const QString linked = QStringLiteral("CH3908704016075473007");
        ZVNData& data = manager.currentDocument()->zvnData();
        data.allMyAccounts() = {datesAccount(dated, "C"),         datesAccount(noFolder, "C"),
                                datesAccount(otherContract, "X"), datesAccount(undated, "C"),
                                datesAccount(empty, "C"),         datesAccount(inactive, "C", false),
                                datesAccount(linked, "C")};
        data.indexMyAccounts(data.allMyAccounts());

        const QString downloads = downloadsFolderPath() + QLatin1Char('/') + bank + QLatin1Char('/');
        datesWriteFile(downloads + dated + QStringLiteral("/2024013120240101-1.STA"));
        datesWriteFile(downloads + dated + QStringLiteral("/2024022920240201-1.STA"));
        datesWriteFile(downloads + dated + QStringLiteral("/short"));
        datesWriteFile(downloads + otherContract + QStringLiteral("/2024022920240201-1.STA"));
        datesWriteFile(downloads + undated + QStringLiteral("/readme.txt"));
        QVERIFY(QDir().mkpath(downloads + empty));
        QTemporaryDir outside;
        datesWriteFile(outside.filePath(QStringLiteral("2024022820240201-1.STA")));
        QVERIFY(QFile::link(outside.path(), downloads + linked));
        // E-documents are kept apart: their folder has a newer date for the first account.
        datesWriteFile(eDocumentsFolderPath() + QLatin1Char('/') + bank + QLatin1Char('/') + dated +
                       QStringLiteral("/2024030120240201-1.pdf"));

        const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
        zvtest::ConnectionClock clock(now);
        const QDateTime initial = now.addSecs(-96000000);
        ZVNDatesForRequests dates(bank, {}, QStringLiteral("C"));
        dates.setupFromDatesForRequestForAbstractsAndEDocuments();
        QCOMPARE(dates.fromDateForAccount(dated)->date(), QDate(2024, 2, 29));
        QCOMPARE(dates.eDocumentsFromDateForAccount(dated)->date(), QDate(2024, 2, 29));
        QCOMPARE(dates.fromDateForAccount(noFolder), initial);
        QCOMPARE(dates.fromDateForAccount(empty), initial);
        QCOMPARE(dates.fromDateForAccount(linked), initial);
        QVERIFY(!dates.fromDateForAccount(otherContract));
        QVERIFY(!dates.fromDateForAccount(undated));
        QVERIFY(!dates.fromDateForAccount(inactive));
        QCOMPARE(dates.foundDatesCount(), 4);
        QCOMPARE(dates.accountsToDownloadAbstracts(), (QStringList{linked, empty, noFolder, dated}));

        // The kept date is yesterday: nothing to ask for. A new account is asked from the initial date.
        QVERIFY(!dates.isRequestNeededForAccount(dated, false));
        QVERIFY(dates.fromDateForRequestForAccount(dated).isNull());
        QDateTime from;
        QDateTime to;
        QVERIFY(dates.isRequestNeededForAccount(noFolder, false, &from, &to));
        QCOMPARE(from, initial);
        QCOMPARE(to, now.addSecs(-86400));
        clock.advanceDays(2);
        ZVNDatesForRequests later(bank, {}, QStringLiteral("C"));
        later.setupFromDatesForRequestIsForEDocuments(false);
        QCOMPARE(later.fromDateForRequestForAccount(dated), QStringLiteral("29.02.2024"));
        QCOMPARE(later.toDateForRequest(), QStringLiteral("02.03.2024"));
        later.setupFromDatesForRequestIsForEDocuments(true);
        QCOMPARE(later.eDocumentsFromDateForAccount(dated)->date(), QDate(2024, 3, 1));
        QCOMPARE(later.eDocumentsFromDateForAVALOQRequestForAccount(dated), QStringLiteral("2024-03-01"));
        // Nothing was made where the link points.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("2024022820240201-1.STA")});
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("file");
        QTest::newRow("dotted") << "01.02.2024"
                                << "20240201";
        QTest::newRow("soap") << "2024-02-01T00:00:00"
                              << "20240201";
        QTest::newRow("already") << "20240201"
                                 << "20240201";
        QTest::newRow("short dotted") << "1.2.2024" << QString();
        QTest::newRow("impossible") << "31.02.2024" << QString();
        QTest::newRow("avaloq") << "2024-02-01" << QString();
    }
    void conversions()
    {
        QFETCH(QString, request);
        QFETCH(QString, file);
        QCOMPARE(ZVNDatesForRequests::dateWithFileRepresentationFromDateWithRequestRepresentation(request),
                 file);
    }

    void possibleDates_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("possible");
        QTest::newRow("one day ago") << -1 << false;
        QTest::newRow("three days ago") << -3 << true;
        QTest::newRow("three days ahead") << 3 << true;
        QTest::newRow("now") << 0 << false;
    }
    void possibleDates()
    {
        QFETCH(int, days);
        QFETCH(bool, possible);
        const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
        zvtest::ConnectionClock clock(now);
        QCOMPARE(ZVNDatesForRequests::isDatePossible(now.addDays(days)), possible);
    }

    void lastDates()
    {
        QStringList names{QStringLiteral("2024022920240201-1.STA"), QStringLiteral("short"),
                          QStringLiteral("2024013120240101-1.STA")};
        QCOMPARE(ZVNDatesForRequests::lastDateInFileNames(names)->date(), QDate(2024, 2, 29));
        std::stable_sort(names.begin(), names.end(), ZVNDatesForRequests::fileNameLessThan);
        QCOMPARE(names.first(), QStringLiteral("short"));
        QCOMPARE(ZVNDatesForRequests::lastToDateInFileNames(names)->date(), QDate(2024, 2, 29));
        QVERIFY(!ZVNDatesForRequests::lastDateInFileNames({QStringLiteral("readme.txt")}));
    }

    // The day's numbers are taken from the shared file at each name: two connections of one day (two date
    // objects alive at once) never make the same name, and the next day starts again at 1.
    void namesOfOneDayNeverRepeat()
    {
        QFile::remove(datesForRequestsIncrementPath());
        zvtest::ConnectionClock clock(QDateTime(QDate(2024, 2, 1), QTime(9, 0)));
        ZVNDatesForRequests first(QStringLiteral("BKB"), {}, QStringLiteral("C1"));
        ZVNDatesForRequests second(QStringLiteral("ZKB"), {}, QStringLiteral("C2"));
        QSet<QString> names;
        names << first.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                      QStringLiteral("31.01.2024"), false);
        names << second.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                       QStringLiteral("31.01.2024"), false);
        names << first.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                      QStringLiteral("31.01.2024"), true);
        QCOMPARE(names, (QSet<QString>{QStringLiteral("2024013120240101-1.STA"),
                                       QStringLiteral("2024013120240101-2.STA"),
                                       QStringLiteral("2024013120240101-3.zip")}));
        clock.advanceDays(1);
        ZVNDatesForRequests later(QStringLiteral("BKB"), {}, QStringLiteral("C1"));
        QCOMPARE(later.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                      QStringLiteral("31.01.2024"), false),
                 QStringLiteral("2024013120240101-1.STA"));
    }

    // The same with two processes taking numbers at once.
    void namesOfTwoProcessesNeverRepeat()
    {
        QFile::remove(datesForRequestsIncrementPath());
        const QString self = QCoreApplication::applicationFilePath();
        QList<QProcess*> children;
        for (int i = 0; i < 2; ++i) {
            auto* child = new QProcess(this);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZV_CONNECTION_CHILD"), QStringLiteral("names"));
            environment.insert(QStringLiteral("ZV_CONNECTION_CHILD_ROOT"), zvtest::isolatedRoot());
            child->setProcessEnvironment(environment);
            child->start(self, {QStringLiteral("TestConnectionChild")});
            children << child;
        }
        QStringList all;
        for (QProcess* child : children) {
            QVERIFY(child->waitForFinished(120000));
            QCOMPARE(child->exitCode(), 0);
            for (const QString& line :
                 QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("NAME:")))
                    all << line.mid(5);
            }
        }
        QCOMPARE(all.size(), 100);
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 100);
    }
};

ZV_TEST_CLASS(TestDatesForRequests)
#include "tst_DatesForRequests.moc"
