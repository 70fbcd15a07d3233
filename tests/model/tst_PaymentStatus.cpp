#include "FreshPreferencesFake.h"
#include "TestKinds.h"
#include "TestMain.h"
#include "foundation/AppPreferencesProvider.h"
#include "model/PaymentStatus.h"
#include "platform/NotificationCenter.h"

#include <QTest>

namespace {

// Counts the notifications of one name while it lives.
class NotificationCounter
{
public:
    explicit NotificationCounter(const QString& name)
    {
        token_ = NotificationCenter::defaultCenter().addObserver(
            name, nullptr, nullptr, [this](const Notification& n) { received.append(n); });
    }
    ~NotificationCounter() { NotificationCenter::defaultCenter().removeObserver(token_); }
    QList<Notification> received;

private:
    NotificationCenter::Token token_;
};

class Preferences : public FreshPreferencesFake
{
public:
    bool saveBeneficiaries = true;
    bool wantsNewPaymentsSavedAsBeneficiaries() const override { return saveBeneficiaries; }
};

std::shared_ptr<PaymentTestKind> completePayment()
{
    auto payment = Entry::create<PaymentTestKind>();
    payment->setBenName(QStringLiteral("Muster AG"));
    payment->setAmount(Decimal(10));
    payment->setBenClearing(QStringLiteral("762"));
    return payment;
}

} // namespace

class TestPaymentStatus : public QObject
{
    Q_OBJECT

private slots:
    void calculatedStatus_data()
    {
        QTest::addColumn<bool>("deprecated");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("salary");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("orderNumber");
        QTest::addColumn<int>("isoStatus");
        QTest::addColumn<int>("accFlag");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        //                                 depr   compl  salary marked order iso acc stored expected
        QTest::newRow("incomplete") << false << false << false << false << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("incomplete marked") << false << false << false << true << 0 << 0 << 0 << 2 << 0;
        QTest::newRow("complete") << false << true << false << false << 0 << 0 << 0 << 0 << 1;
        QTest::newRow("exportable") << false << true << false << true << 0 << 0 << 0 << 1 << 2;
        QTest::newRow("salary incomplete") << false << false << true << true << 0 << 0 << 0 << 0 << 6;
        QTest::newRow("salary complete") << false << true << true << false << 0 << 0 << 0 << 0 << 7;
        QTest::newRow("salary exportable") << false << true << true << true << 0 << 0 << 0 << 0 << 8;
        QTest::newRow("exported keeps stored") << false << true << false << false << 5 << 0 << 3 << 13 << 13;
        QTest::newRow("exported incomplete keeps")
            << false << false << false << false << 5 << 0 << 0 << 12 << 12;
        QTest::newRow("refused booked") << false << true << false << false << 5 << 4 << 3 << 13 << 15;
        QTest::newRow("refused") << false << true << false << false << 5 << 4 << 0 << 12 << 14;
        QTest::newRow("deprecated") << true << true << false << true << 0 << 0 << 0 << 2 << 16;
        QTest::newRow("deprecated exported") << true << true << false << false << 5 << 4 << 0 << 12 << 16;
        QTest::newRow("faulty QR kept") << true << false << false << false << 0 << 0 << 0 << 27 << 27;
    }
    void calculatedStatus()
    {
        QFETCH(bool, deprecated);
        QFETCH(bool, complete);
        QFETCH(bool, salary);
        QFETCH(bool, marked);
        QFETCH(int, orderNumber);
        QFETCH(int, isoStatus);
        QFETCH(int, accFlag);
        QFETCH(int, stored);
        QFETCH(int, expected);
        std::shared_ptr<PaymentTestKind> payment =
            deprecated ? std::shared_ptr<PaymentTestKind>(Entry::create<PaymentTestDeprecated>())
                       : completePayment();
        if (deprecated) {
            payment->setBenName(QStringLiteral("x"));
            payment->setAmount(Decimal(1));
            payment->setBenClearing(QStringLiteral("762"));
        }
        if (!complete)
            payment->setAmount(Decimal(0));
        payment->setIsSalary(salary);
        payment->setIsExportable(marked);
        payment->setOrderNumber(orderNumber);
        payment->setIsoStatus(isoStatus);
        payment->setIsAccExported(accFlag);
        payment->setStatus(stored);
        QCOMPARE(payment->calculatedStatus(), expected);
        // Computing (and sorting by) the status changes nothing.
        QCOMPARE(payment->status(), std::optional<int>(stored));
        QCOMPARE(payment->isExportable(), marked);
        auto other = completePayment();
        payment->compareForStatus(*other);
        QCOMPARE(payment->status(), std::optional<int>(stored));
        QCOMPARE(payment->isExportable(), marked);
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(expected));
    }

    void sortingByStatusLeavesAZeroClearingAlone()
    {
        auto payment = completePayment();
        payment->setBenClearing(QStringLiteral("0"));
        payment->setIsExportable(true);
        NotificationCounter clearing(QStringLiteral("ZVNMyClearingHasChangedNotification"));
        QCOMPARE(payment->compareForStatus(*completePayment()), -1); // 0 sorts before 1
        QCOMPARE(payment->calculatedStatus(), 0);
        QCOMPARE(payment->benClearing(), QStringLiteral("0"));
        QVERIFY(clearing.received.isEmpty());
        // Only the update applies the consequences, and the status it stores is that of the payment as
        // they left it.
        payment->updateStatus();
        QVERIFY(payment->benClearing().isNull());
        QCOMPARE(payment->status(), std::optional<int>(payment->calculatedStatus()));
        QCOMPARE(clearing.received.size(), 1);
        QCOMPARE(clearing.received[0].object, nullptr);
    }

    void missingRequestedValueClearsTheExportMark()
    {
        auto payment = completePayment();
        payment->setIsExportable(true);
        payment->setBenName(QStringLiteral(""));
        QVERIFY(!payment->isCompletedWithoutChanges());
        QVERIFY(payment->isExportable());
        QVERIFY(!payment->isCompleted());
        QVERIFY(!payment->isExportable());
        QVERIFY(Entry::create<Payment>()->isCompleted()); // no requested fields: always complete
    }

    void updatePostsIndexingAndBeneficiaryNotificationsOnce()
    {
        Preferences preferences;
        AppPreferencesProvider::install(&preferences);
        auto payment = completePayment();
        payment->setIsSalary(true);
        NotificationCounter index(QStringLiteral("ZVNPaymentShouldBeIndexedNotification"));
        NotificationCounter beneficiaries(
            QStringLiteral("ZVNShouldAddPaymentToBeneficiariesIfNeededNotification"));
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(7));
        QCOMPARE(index.received.size(), 1);
        QCOMPARE(index.received[0].userInfo.value(QStringLiteral("attribute")).toString(),
                 QStringLiteral("status"));
        QCOMPARE(index.received[0].userInfo.value(QStringLiteral("oldValue")).toInt(), 0);
        QCOMPARE(index.received[0].userInfo.value(QStringLiteral("newValue")).toInt(), 7);
        QVERIFY(beneficiaries.received.isEmpty());
        payment->setIsExportable(true);
        payment->updateStatus();
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(8));
        QCOMPARE(index.received.size(), 2);
        QCOMPARE(beneficiaries.received.size(), 1);
        preferences.saveBeneficiaries = false;
        payment->setIsSalary(false);
        payment->updateStatus();
        QCOMPARE(payment->status(), std::optional<int>(2));
        QCOMPARE(beneficiaries.received.size(), 1);
        AppPreferencesProvider::install(nullptr);
    }

    void accountingFlagAndGroups()
    {
        auto payment = completePayment();
        payment->setStatus(2);
        QVERIFY(payment->isStatusExportable());
        payment->flagAsAccExported(true);
        QCOMPARE(payment->status(), std::optional<int>(13));
        QCOMPARE(payment->isAccExported(), std::optional<int>(3));
        QVERIFY(payment->hasCounterpartBeenAccExported());
        payment->setStatus(14);
        QVERIFY(payment->barred());
        payment->flagAsAccExported(true);
        QCOMPARE(payment->status(), std::optional<int>(15));
        payment->flagAsAccExported(false);
        QCOMPARE(payment->status(), std::optional<int>(14));
        payment->setStatus(12);
        QVERIFY(payment->isAccExportable());
        for (int status : {2, 5, 8, 11})
            QVERIFY(PaymentStatus::isExportable(status));
        for (int status : {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 14, 15, 16, 27})
            QVERIFY(!PaymentStatus::isExportable(status));
        QCOMPARE(PaymentStatus::salaryMapped(1, true), 7);
        QCOMPARE(PaymentStatus::salaryMapped(8, false), 2);
        QCOMPARE(PaymentStatus::salaryMapped(12, true), 12);
    }

    void adviceType_data()
    {
        QTest::addColumn<int>("accountType");
        QTest::addColumn<bool>("salary");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("batchAfter");
        QTest::newRow("mandatory single advice") << 1 << false << false << 6 << 1 << false;
        QTest::newRow("user choice stored") << 2 << false << true << 6 << 6 << true;
        QTest::newRow("batch, single becomes collective") << 0 << false << true << 4 << 5 << true;
        QTest::newRow("batch, no advice") << 0 << false << true << 3 << 3 << true;
        QTest::newRow("single default") << 0 << false << false << 0 << 4 << false;
        QTest::newRow("single no advice") << 0 << false << false << 3 << 3 << false;
        QTest::newRow("salary") << 0 << true << false << 0 << 5 << true;
        QTest::newRow("salary no advice") << 0 << true << false << 3 << 3 << true;
        QTest::newRow("mandatory 4 ignores set") << 4 << false << false << 3 << 4 << false;
    }
    void adviceType()
    {
        QFETCH(int, accountType);
        QFETCH(bool, salary);
        QFETCH(bool, batch);
        QFETCH(int, set);
        QFETCH(int, expected);
        QFETCH(bool, batchAfter);
        FakeModelServices services;
        services.adviceTypes.insert(QStringLiteral("Main"), accountType);
        ScopedModelServices scope(&services);
        auto payment = completePayment();
        payment->setMyAccountName(QStringLiteral("Main"));
        payment->setIsSalary(salary);
        payment->setWantsPain001BatchBooking(batch);
        payment->setPain001AdviceType(set);
        QCOMPARE(payment->pain001AdviceType(), expected);
        QCOMPARE(payment->wantsPain001BatchBooking(), batchAfter);
        payment->clearPain001TemporarySettings();
        QVERIFY(!payment->wantsPain001BatchBooking() && !payment->wantsPain001ExpressHandling());
    }

    void refusalTexts()
    {
        FakeModelServices services;
        ScopedModelServices scope(&services);
        auto payment = completePayment();
        payment->setStatus(12);
        QVERIFY(payment->pain002Reasons().isNull());
        payment->setStatus(14);
        QVERIFY(!payment->pain002Reasons().isEmpty()); // the generic refusal text
        payment->setIsoReasons(
            QVariantList{QVariantMap{{QStringLiteral("reasonCode"), QStringLiteral("AC01")},
                                     {QStringLiteral("additionalInfo"), QStringLiteral("closed")}},
                         QVariantMap{{QStringLiteral("reasonCode"), QStringLiteral("XX99")},
                                     {QStringLiteral("additionalInfo"), QStringLiteral("")}}});
        QCOMPARE(payment->pain002Reasons(), QStringLiteral("Account number invalid\nclosed"));
    }
};

ZV_TEST_CLASS(TestPaymentStatus)
#include "tst_PaymentStatus.moc"
