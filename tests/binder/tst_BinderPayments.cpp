// Payments and orders of a binder: adding at a place, replacing, order numbers, cancelling an order (and
// finding none of its payments by a former identifier afterwards), the previous archive year and the
// administrator of a protected binder.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AllPayments.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentQR.h"

#include <QTest>

namespace {

std::shared_ptr<Payment> qrPayment(qint64 orderNumber, const QString& beneficiary = QStringLiteral("Rent"))
{
    auto p = Entry::create<PaymentQR>();
    p->setBeneficiary(beneficiary);
    p->setAmount(Decimal(100));
    p->setDate(QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
    p->setOrderNumber(orderNumber);
    if (orderNumber > 0) {
        p->setOrderDate(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        p->setMyAccountName(QStringLiteral("Main"));
        p->setMsgId(QStringLiteral("MSG-%1").arg(orderNumber));
        p->setEndToEndId(QStringLiteral("E2E-%1").arg(p->serial()));
    }
    return p;
}

} // namespace

class BinderPayments : public QObject
{
    Q_OBJECT

private slots:
    void orangeSlipAccount_data();
    void orangeSlipAccount();
    void addAtPosition_data();
    void addAtPosition();
    void replaceKeepsPlace();
    void highestOrderNumber_data();
    void highestOrderNumber();
    void cancelOrder();
    void cancelNothing_data();
    void cancelNothing();
    void previousYear_data();
    void previousYear();
    void administrator_data();
    void administrator();
};

void BinderPayments::orangeSlipAccount_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("kept");
    QTest::newRow("reference account kept") << "01-162-8" << "01-162-8";
    QTest::newRow("account without reference cleared") << "25-9876-7" << "";
}

void BinderPayments::orangeSlipAccount()
{
    QFETCH(QString, account);
    QFETCH(QString, kept);
    auto p = Entry::create<PaymentBP>();
    p->setBenAccount(account);
    ZVNData data;
    data.addPayment(p);
    QCOMPARE(p->storedBenAccount(), kept);
    QCOMPARE(data.allPayments(), PaymentList{p});
}

void BinderPayments::addAtPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("added");
    QTest::newRow("first") << 0 << true;
    QTest::newRow("last existing place") << 1 << true;
    QTest::newRow("past the end") << 2 << false;
    QTest::newRow("negative") << -1 << false;
}

void BinderPayments::addAtPosition()
{
    QFETCH(int, position);
    QFETCH(bool, added);
    ZVNData data;
    data.setAllPayments({qrPayment(0), qrPayment(0)});
    auto p = qrPayment(0);
    ZVNErrorsReporting::sharedErrorsReporting().clear();
    QCOMPARE(data.addPaymentAtIndex(p, position), added);
    QCOMPARE(data.allPayments().size(), added ? 3 : 2);
    if (added) {
        QCOMPARE(data.allPayments().at(position), p);
        QCOMPARE(data.currentPaymentsArray().at(position), p);
    } else {
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().contains("addPayment:atIndex:"));
    }
}

void BinderPayments::replaceKeepsPlace()
{
    const PaymentList payments{qrPayment(0), qrPayment(0), qrPayment(0)};
    ZVNData data;
    data.setAllPayments(payments);
    auto replacement = qrPayment(0, QStringLiteral("Other"));
    data.replacePaymentWithPayment(payments.at(0), replacement);
    QCOMPARE(data.allPayments(), (PaymentList{replacement, payments.at(1), payments.at(2)}));
    QCOMPARE(data.currentPaymentsArray().last(), replacement);
    QVERIFY(data.allPaymentsWithBeneficiary(QStringLiteral("Rent")).size() == 2);
    QVERIFY(!data.allIndexedPayments().contains(PaymentAttributeIndex::addressOf(payments.at(0).get())));
}

void BinderPayments::highestOrderNumber_data()
{
    QTest::addColumn<QList<qint64>>("orders");
    QTest::addColumn<qint64>("highest"); // -1: none
    QTest::newRow("no payment") << QList<qint64>{} << qint64(-1);
    QTest::newRow("only current") << QList<qint64>{0, 0} << qint64(0);
    QTest::newRow("numeric order") << QList<qint64>{3, 12, 0, 3} << qint64(12);
}

void BinderPayments::highestOrderNumber()
{
    QFETCH(QList<qint64>, orders);
    QFETCH(qint64, highest);
    PaymentList payments;
    for (const qint64 order : orders)
        payments.append(qrPayment(order));
    ZVNData data;
    data.setAllPayments(payments);
    QCOMPARE(data.highestOrderNumber().value_or(-1), highest);
}

void BinderPayments::cancelOrder()
{
    const PaymentList order{qrPayment(12), qrPayment(12), qrPayment(12)};
    const auto current = qrPayment(0);
    const auto other = qrPayment(3);
    ZVNData data;
    auto main = MyAccount::create();
    main->setMyAccountName(QStringLiteral("Main"));
    data.allMyAccounts() = {main};
    data.indexMyAccounts(data.allMyAccounts());
    data.setAllPayments({order.at(0), current, order.at(1), other, order.at(2)});
    QCOMPARE(data.paymentsWithMsgId("MSG-12").size(), 3);
    QCOMPARE(data.paymentsInOrder(-1)->size(), 4);
    QCOMPARE(data.itemsForGraphs().paymentsYear.value("2024"), 4);
    ZVNData::OrderSummary summary;
    QVERIFY(data.forOrderNumber(12, &summary));
    QCOMPARE(summary.year, QStringLiteral("2024"));
    const QString endToEnd = order.at(1)->endToEndId();
    QCOMPARE(data.paymentWithEndToEndId(endToEnd), order.at(1));

    data.deleteOrderWithNumber(12);
    QCOMPARE(data.currentPaymentsArray(), (PaymentList{current, order.at(0), order.at(1), order.at(2)}));
    QVERIFY(!data.paymentsInOrder(12));
    QCOMPARE(data.highestOrderNumber().value_or(-1), 3);
    for (const auto& p : order) {
        QCOMPARE(p->orderNumber().value_or(-1), 0);
        QVERIFY(p->myAccountName().isEmpty());
    }
    // A later status report names the former identifiers: it must reach none of the current payments.
    QVERIFY(data.paymentsWithMsgId("MSG-12").isEmpty());
    QVERIFY(!data.paymentWithEndToEndId(endToEnd));
    QVERIFY(data.paymentsDebitedFromMyAccount("Main") == PaymentList{other});
    QCOMPARE(data.itemsForGraphs().paymentsYear.value("2024"), 1);
    QVERIFY(!data.forOrderNumber(12, &summary));
    QCOMPARE(summary.account, QStringLiteral("all"));
    QCOMPARE(summary.year, QStringLiteral("all"));
    QCOMPARE(summary.quarter, QStringLiteral("all"));
    // The account keeps the number among its orders.
    QVERIFY(data.allIndexedPaymentsByMyAccountNamesForOrderNumbers().value("Main").contains(12));
    QCOMPARE(data.lastOrderNumberForAccount("Main").value_or(-1), 12);
}

void BinderPayments::cancelNothing_data()
{
    QTest::addColumn<qint64>("number");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-5);
    QTest::newRow("unknown") << qint64(99);
}

void BinderPayments::cancelNothing()
{
    QFETCH(qint64, number);
    ZVNData data;
    const PaymentList payments{qrPayment(0), qrPayment(7)};
    data.setAllPayments(payments);
    data.deleteOrderWithNumber(number);
    QCOMPARE(data.currentPaymentsArray(), PaymentList{payments.at(0)});
    QCOMPARE(data.paymentsInOrder(7)->size(), 1);
}

void BinderPayments::previousYear_data()
{
    QTest::addColumn<QStringList>("years");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("previous");
    QTest::newRow("later year") << QStringList{"2022", "2023", "2024"} << "2024" << "2023";
    QTest::newRow("earliest year") << QStringList{"2022", "2023"} << "2022" << " ";
    QTest::newRow("all") << QStringList{"2022", "2023"} << "all" << " ";
    QTest::newRow("single year") << QStringList{"2023"} << "2023" << " ";
    QTest::newRow("unset") << QStringList{"2022", "2023"} << "" << " ";
}

void BinderPayments::previousYear()
{
    QFETCH(QStringList, years);
    QFETCH(QString, current);
    QFETCH(QString, previous);
    PaymentList payments;
    for (const QString& year : years) {
        auto p = qrPayment(0);
        p->setDate(QDateTime(QDate(year.toInt(), 6, 1), QTime(10, 0), Qt::UTC));
        payments.append(p);
    }
    ZVNData data;
    data.setAllPayments(payments);
    data.setCurrentYear(current);
    QCOMPARE(data.previousYear(), previous);
}

void BinderPayments::administrator_data()
{
    QTest::addColumn<bool>("protectedBinder");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<QString>("currentUser");
    QTest::addColumn<bool>("isAdmin");
    QTest::newRow("unprotected, equal names") << false << "Ann" << "Ann" << false;
    QTest::newRow("admin") << true << "Ann" << "Ann" << true;
    QTest::newRow("other user") << true << "Ann" << "Bob" << false;
    QTest::newRow("no administrator named") << true << "" << "" << false;
}

void BinderPayments::administrator()
{
    QFETCH(bool, protectedBinder);
    QFETCH(QString, admin);
    QFETCH(QString, currentUser);
    QFETCH(bool, isAdmin);
    ZVNData data;
    QVariantMap users;
    if (protectedBinder)
        users.insert("users", QVariantList{QVariant("Ann"), QVariant("Bob")});
    if (!admin.isEmpty())
        users.insert("admin", admin);
    if (!currentUser.isEmpty())
        users.insert("currentUser", currentUser);
    data.setUsers(users);
    QCOMPARE(data.isDocumentProtected(), protectedBinder);
    QCOMPARE(data.isUserAdmin(), isAdmin);
}

ZV_TEST_CLASS(BinderPayments)
#include "tst_BinderPayments.moc"
