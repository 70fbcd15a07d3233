#include "ExportTestSupport.h"
#include "TestKinds.h"
#include "TestMain.h"
#include "foundation/DateHelpers.h"
#include "model/PaymentsOrder.h"

#include <QTest>
#include <QThread>

namespace {

std::shared_ptr<Payment> paymentOf(const QString& amount)
{
    auto payment = Entry::create<PaymentTestKind>();
    if (!amount.isNull())
        payment->setAmount(Decimal::fromString(amount));
    return payment;
}

std::shared_ptr<MyAccount> accountNamed(const QString& name, const QString& clearing)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(clearing);
    account->setMyBankNameShortUserDefined(QStringLiteral("ZKB"));
    account->setMyIBAN(QStringLiteral("CH4400700110001112222"));
    return account;
}

} // namespace

class TestPaymentsOrder : public QObject
{
    Q_OBJECT
    std::unique_ptr<ZVNClearingsManager> m_directory;

private slots:
    void initTestCase()
    {
        m_directory = exporttest::installFixtureDirectory();
        QVERIFY(m_directory);
    }
    void cleanupTestCase() { MyAccount::setClearingsManager(nullptr); }

    // Each amount is whole cents from the moment it is set (half a cent to the even cent); the total adds
    // those cents exactly, so it never drifts from the sum of the amounts written in the file.
    void totalsInCents_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("extra"); // one more payment, or null
        QTest::addColumn<QString>("total"); // cents

        QTest::newRow("10.005 and 10.015: 1000 + 1002") << "10.005" << 1 << "10.015"
                                                        << "2002";
        QTest::newRow("1,000 x 0.005: each 0 cents") << "0.005" << 1000 << QString() << "0";
        QTest::newRow("1,000 x 0.015: each 2 cents") << "0.015" << 1000 << QString() << "2000";
        QTest::newRow("1,000 x 0.025: each 2 cents") << "0.025" << 1000 << QString() << "2000";
        QTest::newRow("1,000 x 0.035: each 4 cents") << "0.035" << 1000 << QString() << "4000";
        QTest::newRow("1,000 x 0.10: no binary drift") << "0.10" << 1000 << QString() << "10000";
        QTest::newRow("large amounts stay exact") << "99999999.99" << 1000 << QString() << "9999999999000";
        QTest::newRow("a payment without amount counts 0") << QString() << 3 << "1.00"
                                                           << "100";
    }
    void totalsInCents()
    {
        QFETCH(QString, amount);
        QFETCH(int, count);
        QFETCH(QString, extra);
        QFETCH(QString, total);
        PaymentsOrder order;
        for (int i = 0; i < count; ++i)
            order.addPayment(paymentOf(amount));
        if (!extra.isNull())
            order.addPayment(paymentOf(extra));
        QCOMPARE(order.totalPayments(), *Decimal::fromString(total));
        QCOMPARE(order.numberOfPayments(), count + (extra.isNull() ? 0 : 1));
    }

    void addPayment()
    {
        PaymentsOrder order;
        order.addPayment(nullptr);
        QCOMPARE(order.numberOfPayments(), 0);
        QVERIFY(order.totalPayments().isZero());
        auto undated = paymentOf(QStringLiteral("1"));
        undated->setDate(QDateTime());
        const QDateTime fixed(QDate(2026, 3, 2), QTime(10, 0));
        auto dated = paymentOf(QStringLiteral("2"));
        dated->setDate(fixed);
        order.addPayment(undated);
        order.addPayment(dated);
        QCOMPARE(undated->date().date(), QDate::currentDate());
        QCOMPARE(dated->date(), fixed);
        QCOMPARE(order.payments().first(), undated);
    }

    void flagsFollowTheAccountInTheBinder()
    {
        exporttest::RecordingBinderData binder;
        auto inBinder = accountNamed(QStringLiteral("Main"), QStringLiteral("700"));
        inBinder->setWantsUpload(true);
        inBinder->setIsBusinessAccount(true);
        binder.accounts.insert(QStringLiteral("Main"), inBinder);
        auto referenced = accountNamed(QStringLiteral("Main"), QStringLiteral("700")); // another object
        PaymentsOrder order;
        order.setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
            referenced, &binder, QStringLiteral("Binder"), 7, false);
        QVERIFY(inBinder->wantsUpload());
        QVERIFY(order.wantsUpload());
        QVERIFY(order.isBusinessAccount());
        order.setOverridesWantsUpload(true);
        QVERIFY(!order.wantsUpload());
        inBinder->setWantsUpload(false);
        order.setOverridesWantsUpload(false);
        QVERIFY(!order.wantsUpload());
    }

    void summary()
    {
        auto account = accountNamed(QStringLiteral("Main"), QStringLiteral("700"));
        PaymentsOrder order;
        order.setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
            account, nullptr, QStringLiteral("Binder"), 42, false);
        order.setPain001AdviceType(5);
        order.setWantsPain001ExpressHandling(true);
        order.addPayment(paymentOf(QStringLiteral("12.34")));
        const QVariantMap summary = order.paymentsSummary();
        QCOMPARE(summary.value(QStringLiteral("wantsPain001ExpressHandling")).toBool(), false);
        QCOMPARE(summary.value(QStringLiteral("pain001AdviceType")).toInt(), account->pain001AdviceType());
        QCOMPARE(summary.value(QStringLiteral("orderTotal")).value<Decimal>(), Decimal(1234));
        QCOMPARE(summary.value(QStringLiteral("orderNumber")).toLongLong(), 42);
        QCOMPARE(summary.value(QStringLiteral("pain001FileName")).toString(), QStringLiteral(""));
        QCOMPARE(summary.value(QStringLiteral("myAccountName")).toString(), QStringLiteral("Main"));
    }

    void names()
    {
        auto account = accountNamed(QStringLiteral("Main"), QStringLiteral("700"));
        PaymentsOrder order;
        order.setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
            account, nullptr, QStringLiteral("Binder"), 42, false);
        const QDateTime day(QDate(2026, 12, 13), QTime(9, 30));
        QCOMPARE(order.pdfOrderFileName(day), QStringLiteral("13.12.2026 - 42 - Main"));
        order.setExportDirectory(zvtest::isolatedRoot());
        QVERIFY(order.fullPathForOrderAsPdf().endsWith(QStringLiteral("/") + order.pdfOrderFileName() +
                                                       QStringLiteral(".pdf")));
        // A name typed by the user never adds a folder to the path.
        account->setMyAccountName(QStringLiteral("../Main/x"));
        QVERIFY(!order.pdfOrderFileName(day).contains(QLatin1Char('/')));

        exporttest::RecordingServices services;
        exporttest::ScopedExportServices scope(&services);
        QCOMPARE(PaymentsOrder::orderNameAsInInterfaceWithMyAccountNameOrderNumberOrderDate(
                     QStringLiteral("Main"), 42, day),
                 QStringLiteral("13.12.2026 Main"));
        services.showsOrderNumbers = true;
        QCOMPARE(PaymentsOrder::orderNameAsInInterfaceWithMyAccountNameOrderNumberOrderDate(
                     QStringLiteral("Main"), 42, day),
                 QStringLiteral("42 | 13.12.2026 Main"));
    }

    void pdfDocumentForThePreview()
    {
        PaymentsOrder order;
        order.setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
            accountNamed(QStringLiteral("Main"), QStringLiteral("700")), nullptr, QStringLiteral("Binder"), 7,
            false);
        order.addPayment(paymentOf(QStringLiteral("10.00")));
        order.addPayment(paymentOf(QStringLiteral("20.00")));
        QString error;
        QVERIFY(order.orderAsPdfDocument(&error).isEmpty()); // no print controller installed
        QVERIFY(!error.isEmpty());

        exporttest::RecordingServices services;
        exporttest::ScopedExportServices scope(&services);
        const QByteArray document = order.orderAsPdfDocument();
        QCOMPARE(services.pdfTitles, QStringList{order.pdfOrderTitle()});
        QCOMPARE(document, QStringLiteral("%PDF-1.4 Binder %1 2").arg(order.pdfOrderTitle()).toUtf8());
    }

    // The print titles are the localized formats filled with name, number and date, never the bare keys.
    void printTitles()
    {
        const QDateTime day(QDate(2026, 12, 13), QTime(9, 30));
        const QString numbered =
            PaymentsOrder::printTitleWithMyAccountNameOrderNumberOrderDate(QStringLiteral("Main"), 42, day);
        QVERIFY2(numbered.contains(QLatin1String("Main")) && numbered.contains(QLatin1String("42")) &&
                     numbered.contains(QLatin1String("13.12.2026")) && !numbered.contains(u'%'),
                 qPrintable(numbered));
        const QString plain =
            PaymentsOrder::printTitleWithMyAccountNameOrderDate(QStringLiteral("Main"), day);
        QVERIFY2(plain.contains(QLatin1String("Main")) && plain.contains(QLatin1String("13.12.2026")) &&
                     !plain.contains(u'%'),
                 qPrintable(plain));
        PaymentsOrder unvalidated;
        const QString title =
            unvalidated.paymentsSummaryForPrinting().value(QStringLiteral("myAccountName")).toString();
        QVERIFY(!title.isEmpty());
        QVERIFY(title != QLatin1String("notValidatedPaymentsTitelForPrint"));
    }

    void finalizeExportStampsEveryPayment()
    {
        exporttest::RecordingBinderData binder;
        exporttest::RecordingServices services;
        exporttest::ScopedExportServices scope(&services);
        PaymentsOrder order;
        order.setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
            accountNamed(QStringLiteral("Main"), QStringLiteral("700")), &binder, QStringLiteral("Binder"),
            17, false);
        for (int i = 0; i < 3; ++i) {
            auto payment = paymentOf(QStringLiteral("5"));
            payment->setStatus(2);
            order.addPayment(payment);
        }
        QVERIFY(order.finalizeExport());
        const QDateTime date = order.payments().first()->orderDate();
        QVERIFY(date.isValid());
        for (const auto& payment : order.payments()) {
            QCOMPARE(payment->status(), std::optional<int>(12));
            QCOMPARE(payment->orderNumber(), std::optional<qint64>(17));
            QCOMPARE(payment->orderDate(), date);
        }
        QCOMPARE(binder.indexCalls.size(), 3 * 5);
        QCOMPARE(binder.indexCalls.at(2).attribute, QStringLiteral("status"));
        QCOMPARE(binder.indexCalls.at(2).oldValue.toInt(), 2);
        QCOMPARE(binder.indexCalls.at(2).newValue.toInt(), 12);
        QCOMPARE(binder.yearsIndexed, 3);
        QCOMPARE(services.buttonBarUpdates, 1);
        QCOMPARE(services.accountingExports, 1);
    }

    void finalizeExportFromAnotherThreadRunsOnTheMainThread()
    {
        exporttest::RecordingBinderData binder;
        exporttest::RecordingServices services;
        exporttest::ScopedExportServices scope(&services);
        PaymentsOrder order;
        order.setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
            accountNamed(QStringLiteral("Main"), QStringLiteral("700")), &binder, QStringLiteral("Binder"), 3,
            false);
        order.addPayment(paymentOf(QStringLiteral("1")));
        std::unique_ptr<QThread> worker(QThread::create([&order] { order.finalizeExport(); }));
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
        QCOMPARE(order.payments().first()->status(), std::optional<int>(12));
        QVERIFY(!binder.indexCalls.isEmpty());
        for (const auto& call : binder.indexCalls)
            QVERIFY(call.onMainThread);
        QCOMPARE(services.buttonBarUpdates, 1);
    }
};

ZV_TEST_CLASS(TestPaymentsOrder)
#include "tst_PaymentsOrder.moc"
