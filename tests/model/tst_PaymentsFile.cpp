#include "ExportTestSupport.h"
#include "FreshPreferencesFake.h"
#include "TestKinds.h"
#include "TestMain.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/PathUtilities.h"
#include "model/PaymentsFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

namespace {

class ExportFolderPreferences : public FreshPreferencesFake
{
public:
    mutable QString folder;
    QString paymentsExportDirectory() const override { return folder; }
    void setPaymentsExportDirectory(const QString& path) const override { folder = path; }
};

struct ScopedPreferences
{
    explicit ScopedPreferences(const AppPreferencesProvider* provider)
    {
        AppPreferencesProvider::install(provider);
    }
    ~ScopedPreferences() { AppPreferencesProvider::install(nullptr); }
};

std::shared_ptr<MyAccount> account(const QString& name, const QString& bankShort, const QString& contract,
                                   qint64 interface = 0)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(QStringLiteral("762"));
    account->setMyAccount(name == QLatin1String("Second") ? QStringLiteral("222") : QStringLiteral("111"));
    account->setMyBankNameShortUserDefined(bankShort);
    account->setMyTelebankingContract(contract);
    account->setConnectionInterfaceIdentifier(interface);
    return account;
}

std::shared_ptr<PaymentsOrder> orderFor(const std::shared_ptr<MyAccount>& account, qint64 number,
                                        int payments = 2)
{
    auto order = std::make_shared<PaymentsOrder>();
    order->setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
        account, nullptr, QStringLiteral("Binder"), number, false);
    for (int i = 0; i < payments; ++i) {
        auto payment = Entry::create<PaymentTestKind>();
        payment->setAmount(Decimal(10));
        payment->setStatus(2);
        order->addPayment(payment);
    }
    return order;
}

bool anyFinalised(const PaymentsFile& file)
{
    for (const auto& payment : file.allPaymentsForPaymentsFile())
        if (payment->orderNumber().value_or(0) != 0 || payment->status() == std::optional<int>(12))
            return true;
    return false;
}

} // namespace

class TestPaymentsFile : public QObject
{
    Q_OBJECT
    std::unique_ptr<ZVNClearingsManager> m_directory;
    ExportFolderPreferences m_preferences;
    std::unique_ptr<ScopedPreferences> m_scopedPreferences;
    QString m_base;

private slots:
    void initTestCase()
    {
        m_directory = exporttest::installFixtureDirectory();
        QVERIFY(m_directory);
        m_scopedPreferences = std::make_unique<ScopedPreferences>(&m_preferences);
    }
    void cleanupTestCase()
    {
        m_scopedPreferences.reset();
        MyAccount::setClearingsManager(nullptr);
    }
    void init()
    {
        static int run = 0;
        m_base = zvtest::isolatedRoot() + QStringLiteral("/exports-%1").arg(++run);
        m_preferences.folder = m_base;
    }

    void twoAccountsOfOneContractShareOneFile()
    {
        exporttest::RecordingServices services;
        exporttest::ScopedExportServices scope(&services);
        exporttest::FakePain001Writer writer;
        exporttest::ScopedWriter scopedWriter(&writer);

        PaymentsFile file;
        const QString stamp = PaymentsFile::firstDateStamp(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
        QCOMPARE(stamp, QStringLiteral("261214093005"));
        file.setDateStamp(stamp);
        auto first =
            orderFor(account(QStringLiteral("Main"), QStringLiteral("BCV"), QStringLiteral("1234")), 1);
        auto second =
            orderFor(account(QStringLiteral("Second"), QStringLiteral("BCV"), QStringLiteral("1234")), 2);
        file.addOrder(first);
        file.setDateStamp(PaymentsFile::nextDateStamp(file.dateStamp()));
        QCOMPARE(file.dateStamp(), QStringLiteral("261214093006"));
        file.addOrder(second);

        const QString expectedName = QStringLiteral("A-261214093005-BCV") + first->myType();
        QCOMPARE(file.fileName(), expectedName);
        QVERIFY(expectedName.endsWith(QLatin1String(".xml")) || expectedName.endsWith(QLatin1String(".dta")));
        QCOMPARE(first->fileName(), expectedName);
        QCOMPARE(second->fileName(), expectedName);
        QCOMPARE(file.fileDirectoryPath(), m_base + QStringLiteral("/BCV-1234"));
        QCOMPARE(file.allPaymentsForPaymentsFile().size(), 4);
        QCOMPARE(file.myAccounts(), (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
        QCOMPARE(services.dateStamps.first(), stamp);

        QString error;
        QVERIFY2(file.writePaymentsFileAndFinalizeOrders(&error), qPrintable(error));
        QFile written(m_base + QStringLiteral("/BCV-1234/") + expectedName);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(),
                 QStringLiteral("<Document name=\"%1\" payments=\"4\"/>\n").arg(expectedName).toUtf8());
        for (const auto& payment : file.allPaymentsForPaymentsFile())
            QCOMPARE(payment->status(), std::optional<int>(12));
        QCOMPARE(first->payments().first()->orderNumber(), std::optional<qint64>(1));
        QCOMPARE(second->payments().first()->orderNumber(), std::optional<qint64>(2));
        QCOMPARE(services.bankLog.size(), 1);
        QCOMPARE(services.bankLog.first().type, 31);
        QVERIFY(
            services.bankLog.first().message.startsWith(expectedName + QStringLiteral(" -?\?\?,?\?\?- (")));
    }

    void contractFolderNames_data()
    {
        QTest::addColumn<QString>("bankShort");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("folder");
        QTest::newRow("contract") << "zkb"
                                  << "1234"
                                  << "ZKB-1234";
        QTest::newRow("no contract") << "zkb" << QString() << "ZKB";
        QTest::newRow("slashes stay in one component") << "a/b"
                                                       << "1/../2"
                                                       << "A|B-1|..|2";
        QTest::newRow("leading dots cannot climb") << ".." << QString() << "__";
    }
    void contractFolderNames()
    {
        QFETCH(QString, bankShort);
        QFETCH(QString, contract);
        PaymentsFile file;
        file.addOrder(orderFor(account(QStringLiteral("Main"), bankShort, contract), 1));
        QTEST(file.myTelebankingContractDirectoryName(), "folder");
        QCOMPARE(QFileInfo(file.fileDirectoryPath()).dir().absolutePath(), QDir(m_base).absolutePath());
    }

    void desktopTakesEveryContract()
    {
        m_preferences.folder = desktopPath();
        PaymentsFile file;
        file.addOrder(
            orderFor(account(QStringLiteral("Main"), QStringLiteral("zkb"), QStringLiteral("1234")), 1));
        QCOMPARE(file.fileDirectoryPath(), desktopPath());
    }

    void fileNameOfUserTextIsOneComponent()
    {
        PaymentsFile file;
        file.setDateStamp(QStringLiteral("261214093005"));
        file.addOrder(orderFor(account(QStringLiteral("Main"), QStringLiteral("../../etc"), QString()), 1));
        QVERIFY(!file.fileName().contains(QLatin1Char('/')));
        QVERIFY(file.fileName().startsWith(QLatin1String("A-261214093005-__|..|etc")));
    }

    void ubsNamesDifferWithinOneSecond()
    {
        PaymentsFile first;
        first.addOrder(orderFor(account(QStringLiteral("Main"), QStringLiteral("UBS"), QString(), 1), 1));
        PaymentsFile second;
        second.addOrder(orderFor(account(QStringLiteral("Main"), QStringLiteral("UBS"), QString(), 1), 2));
        const QRegularExpression form(QStringLiteral("^A\\d{11}-UBS\\.(xml|dta)$"));
        QVERIFY2(form.match(first.fileName()).hasMatch(), qPrintable(first.fileName()));
        QVERIFY2(form.match(second.fileName()).hasMatch(), qPrintable(second.fileName()));
        QVERIFY(first.fileName() != second.fileName());
    }

    void listsOfOrders()
    {
        PaymentsFile file;
        QCOMPARE(file.bank(), QStringLiteral("???"));
        for (int code : {3, 5, 2}) {
            auto order = orderFor(account(QStringLiteral("Main"), QStringLiteral("BSP"), QString()), code);
            order->setPain001AdviceType(code);
            file.addOrder(order);
        }
        QCOMPARE(file.adviceTypes(), QStringLiteral("NOA,CND,???"));
        QCOMPARE(file.bank(), QStringLiteral("Beispielbank"));
        QVERIFY(file.hasOrders());
        file.removeOrder(file.orders().first());
        QCOMPARE(file.orders().size(), 2);
    }

    // A failed write leaves nothing behind, finalises no payment and says why.
    void failedWritesFinaliseNothing_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a file in place of the contract folder") << "file-for-folder";
        QTest::newRow("a folder in place of the file") << "folder-for-file";
        QTest::newRow("the writer makes no text") << "writer-fails";
        QTest::newRow("no writer installed") << "no-writer";
    }
    void failedWritesFinaliseNothing()
    {
        QFETCH(QString, obstacle);
        exporttest::RecordingServices services;
        exporttest::ScopedExportServices scope(&services);
        exporttest::FakePain001Writer writer;
        writer.fails = obstacle == QLatin1String("writer-fails");
        std::unique_ptr<exporttest::ScopedWriter> scopedWriter;
        if (obstacle != QLatin1String("no-writer"))
            scopedWriter = std::make_unique<exporttest::ScopedWriter>(&writer);

        PaymentsFile file;
        file.setDateStamp(QStringLiteral("261214093005"));
        file.addOrder(
            orderFor(account(QStringLiteral("Main"), QStringLiteral("BCV"), QStringLiteral("1234")), 9));
        QVERIFY(QDir().mkpath(m_base));
        const QString folder = m_base + QStringLiteral("/BCV-1234");
        if (obstacle == QLatin1String("file-for-folder")) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
        }
        if (obstacle == QLatin1String("folder-for-file"))
            QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + file.fileName()));

        QString error;
        QVERIFY(!file.writePaymentsFileAndFinalizeOrders(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!anyFinalised(file));
        QVERIFY(!QFileInfo(folder + QLatin1Char('/') + file.fileName()).isFile());
        const bool textMade =
            obstacle == QLatin1String("file-for-folder") || obstacle == QLatin1String("folder-for-file");
        // A write that failed is in the bank log; a text that could not be made is not.
        QCOMPARE(services.bankLog.size(), textMade ? 1 : 0);
        if (textMade)
            QCOMPARE(services.bankLog.first().type, 6);
    }

    void failedRewriteKeepsTheEarlierFile()
    {
        exporttest::FakePain001Writer writer;
        exporttest::ScopedWriter scopedWriter(&writer);
        PaymentsFile file;
        file.setDateStamp(QStringLiteral("261214093005"));
        file.addOrder(orderFor(account(QStringLiteral("Main"), QStringLiteral("BCV"), QString()), 1));
        QVERIFY(file.writePaymentsFile());
        const QString path = file.fileDirectoryPath() + QLatin1Char('/') + file.fileName();
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        before.close();
        writer.fails = true;
        QString error;
        QVERIFY(!file.writePaymentsFile(&error));
        QCOMPARE(error, QStringLiteral("A payment has no valid beneficiary account."));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), content);
    }
};

ZV_TEST_CLASS(TestPaymentsFile)
#include "tst_PaymentsFile.moc"
