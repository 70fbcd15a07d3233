// The infos sheet on its logic: the values several payments share, the boxes that say what OK applies,
// archived payments' locks, the bookkeeping date following the execution date, strict reading of typed
// amounts and dates, the own account only when chosen in this opening, and OK as one undo step that
// leaves each payment's status as its fields make it.
#include "TestMain.h"

#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentVP.h"
#include "platform/Decimal.h"
#include "slips/ZVNInfosSheetController.h"

#include <QUndoStack>
#include <QtTest>

using Sheet = ZVNInfosSheetController;

namespace {

std::shared_ptr<Payment> infosPayment(const QString& amount, const QString& memo = QString())
{
    auto payment = Entry::create<PaymentVP>();
    if (!amount.isEmpty())
        payment->setAmount(Decimal::fromString(amount));
    payment->setMemo(memo);
    return payment;
}

// Whether the payment's amount is the one the text stands for.
bool amountIs(const std::shared_ptr<Payment>& payment, const QString& amount)
{
    const QVariant value = payment->valueForKey(QStringLiteral("amount"));
    return value.metaType() == QMetaType::fromType<Decimal>() &&
           value.value<Decimal>() == *Decimal::fromString(amount);
}

} // namespace

class InfosSheetTest : public QObject
{
    Q_OBJECT
private slots:
    void sharedValues_data()
    {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("memos");
        QTest::addColumn<QString>("amountShown");
        QTest::addColumn<QString>("memoShown");
        QTest::addColumn<bool>("memoCommon");
        QTest::newRow("amounts differ") << QStringList{"10", "10", "20"} << QStringList{"a", "a", "a"} << ""
                                        << "a" << true;
        QTest::newRow("amounts agree") << QStringList{"10", "10"} << QStringList{"", ""} << "10.00"
                                       << "" << true;
        // The first payment has no memo to compare: the memo counts as shared, and shows the first's (none).
        QTest::newRow("first without memo") << QStringList{"10", "10"} << QStringList{"", "m"} << "10.00"
                                            << "" << true;
        QTest::newRow("second without memo") << QStringList{"10", "10"} << QStringList{"m", ""} << "10.00"
                                             << "" << false;
    }
    void sharedValues()
    {
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, memos);
        QFETCH(QString, amountShown);
        QFETCH(QString, memoShown);
        QFETCH(bool, memoCommon);
        QList<std::shared_ptr<Payment>> payments;
        for (qsizetype i = 0; i < amounts.size(); ++i)
            payments << infosPayment(amounts.at(i), memos.at(i));
        QCOMPARE(Sheet::commonIdentifiers(payments, nullptr).contains(QStringLiteral("memo")), memoCommon);
        Sheet sheet;
        sheet.setupUI(payments, false, {}, false);
        QCOMPARE(QString(sheet.text(Sheet::Amount)).remove(u'\''), amountShown);
        QCOMPARE(sheet.text(Sheet::Memo), memoShown);
        QVERIFY(sheet.checkBoxesShown());
        for (int field = 0; field < Sheet::fieldsCount; ++field)
            QVERIFY(!sheet.isChecked(Sheet::Field(field)));
    }

    // Typing a shared amount ticks its box; OK sets every payment to it, one change each.
    void typedAmountAppliesToAll()
    {
        QList<std::shared_ptr<Payment>> payments{infosPayment("10"), infosPayment("10"), infosPayment("20")};
        Sheet sheet;
        sheet.setupUI(payments, false, {}, false);
        sheet.fieldEdited(Sheet::Amount, QStringLiteral("15"));
        QVERIFY(sheet.isChecked(Sheet::Amount));
        const auto result = sheet.changes(nullptr);
        QVERIFY(result);
        QCOMPARE(result->changes.size(), 3);
        Sheet::applyChanges(result->changes, false);
        for (const auto& payment : payments)
            QVERIFY(amountIs(payment, QStringLiteral("15")));
    }

    void amountsAreReadStrictly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("applied"); // empty: refused
        // Read as the amount fields read it: a lone comma is the decimal mark, never dropped.
        QTest::newRow("decimal comma") << "1,50"
                                       << "1.5";
        QTest::newRow("marks that are no grouping") << "1,5,0"
                                                    << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "";
        QTest::newRow("letters") << "12a"
                                 << "";
        QTest::newRow("point") << "1.50"
                               << "1.5";
        QTest::newRow("apostrophes") << "1'234.50"
                                     << "1234.5";
    }
    // A text the amount field's rule refuses stops the OK with its reason, nothing applied (not read as
    // the number its digits make).
    void amountsAreReadStrictly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, applied);
        auto payment = infosPayment("10");
        Sheet sheet;
        sheet.setupUI({payment}, false, {}, false);
        sheet.fieldEdited(Sheet::Amount, typed);
        QString refusal;
        const auto result = sheet.changes(&refusal);
        QCOMPARE(bool(result), !applied.isEmpty());
        if (!result) {
            QVERIFY(!refusal.isEmpty());
            return;
        }
        Sheet::applyChanges(result->changes, false);
        QVERIFY(amountIs(payment, applied));
    }

    // The own account chosen in one opening is not applied by the next one, where it was not chosen.
    void ownAccountOnlyWhenChosenNow()
    {
        auto payment = infosPayment("10");
        Sheet sheet;
        sheet.setupUI({payment}, false, {"Savings", "Private"}, false);
        sheet.chooseMyAccount(QStringLiteral("Savings"));
        QCOMPARE(sheet.changes(nullptr)->debitAccount, std::optional<QString>(QStringLiteral("Savings")));
        sheet.setupUI({payment}, false, {"Savings", "Private"}, false);
        QVERIFY(!sheet.changes(nullptr)->debitAccount.has_value());
        // Its title stands for no account: debiting with none clears it.
        sheet.chooseMyAccount(sheet.myAccountItems().first());
        QCOMPARE(sheet.changes(nullptr)->debitAccount, std::optional<QString>(QString()));
    }

    // Archived payments keep their amount, date and own account; their bookkeeping, label and memo apply.
    void archivedPaymentsLockTheirPaying()
    {
        auto payment = infosPayment("10");
        Sheet sheet;
        sheet.setupUI({payment}, true, {"Savings"}, false);
        QVERIFY(!sheet.isFieldEnabled(Sheet::Amount));
        QVERIFY(sheet.isFieldEnabled(Sheet::Memo));
        sheet.fieldEdited(Sheet::Amount, QStringLiteral("99"));
        sheet.chooseMyAccount(QStringLiteral("Savings"));
        sheet.fieldEdited(Sheet::Memo, QStringLiteral("paid"));
        sheet.fieldEdited(Sheet::AccText, QStringLiteral("rent"));
        const auto result = sheet.changes(nullptr);
        QVERIFY(result);
        QStringList identifiers;
        for (const auto& change : result->changes)
            identifiers << change.identifier;
        QCOMPARE(identifiers, (QStringList{"memo", "accText"}));
        QVERIFY(!result->debitAccount);
    }

    // While linked, a typed execution date is also the bookkeeping date, both ticked and both written.
    void bookkeepingDateFollowsTheDate()
    {
        QList<std::shared_ptr<Payment>> payments{infosPayment("10"), infosPayment("20")};
        Sheet sheet;
        sheet.setupUI(payments, false, {}, true);
        sheet.fieldEdited(Sheet::Date, QStringLiteral("31.12.2024"));
        QVERIFY(sheet.isChecked(Sheet::AccDate));
        QCOMPARE(sheet.text(Sheet::AccDate), QStringLiteral("31.12.2024"));
        const auto result = sheet.changes(nullptr);
        QVERIFY(result);
        Sheet::applyChanges(result->changes, false);
        for (const auto& payment : payments) {
            QCOMPARE(payment->valueForKey(QStringLiteral("date")).toDateTime().date(), QDate(2024, 12, 31));
            QCOMPARE(payment->valueForKey(QStringLiteral("accDate")).toString(),
                     QStringLiteral("31.12.2024"));
        }
        sheet.fieldEdited(Sheet::Date, QStringLiteral("32.12.2024"));
        QVERIFY(!sheet.changes(nullptr));
    }

    void emptiedDate_data()
    {
        QTest::addColumn<bool>("recurring");
        QTest::newRow("recurring: today") << true;
        QTest::newRow("otherwise: none") << false;
    }
    void emptiedDate()
    {
        QFETCH(bool, recurring);
        auto payment = infosPayment("10");
        payment->setDate(QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
        Sheet sheet;
        sheet.setRecurrenceTest([recurring](const Payment&) { return recurring; });
        sheet.setupUI({payment}, false, {}, false);
        sheet.fieldEdited(Sheet::Date, QString());
        Sheet::applyChanges(sheet.changes(nullptr)->changes, false);
        QCOMPARE(payment->valueForKey(QStringLiteral("date")).toDateTime().date(),
                 recurring ? QDate::currentDate() : QDate());
    }

    // A kind without a message among the payments closes the message; several renamed labels are told once
    // each with the name they had.
    void messagesAndRenamedLabels()
    {
        auto qr = Entry::create<PaymentQR>();
        auto vp = infosPayment("10");
        vp->setBeneficiary(QStringLiteral("Old"));
        Sheet sheet;
        sheet.setupUI({vp, qr}, false, {}, false);
        if (!qr->respondsToAttribute(QStringLiteral("benCommunications")))
            QVERIFY(!sheet.isCheckBoxEnabled(Sheet::Communications));
        sheet.fieldEdited(Sheet::Beneficiary, QStringLiteral("New"));
        const auto result = sheet.changes(nullptr);
        QCOMPARE(result->renamedBeneficiaries.size(), 2);
        QCOMPARE(result->renamedBeneficiaries.first().second, QStringLiteral("Old"));
        sheet.fieldEdited(Sheet::Beneficiary, QString());
        QVERIFY(!sheet.isChecked(Sheet::Beneficiary));
    }

    // OK is one undo step; every write, done or undone, leaves the status as the fields make it.
    void okIsOneUndoStepKeepingTheStatus()
    {
        QList<std::shared_ptr<Payment>> payments{infosPayment("10"), infosPayment("20")};
        for (const auto& payment : payments)
            payment->setStatus(12345); // stale on purpose
        Sheet sheet;
        sheet.setupUI(payments, false, {}, false);
        sheet.fieldEdited(Sheet::Amount, QStringLiteral("15"));
        sheet.fieldEdited(Sheet::Memo, QStringLiteral("m"));
        QUndoStack stack;
        int runs = 0;
        stack.push(new ZVNInfosSheetCommand(sheet.changes(nullptr)->changes, QStringLiteral("Infos"),
                                            [&runs] { ++runs; }));
        QCOMPARE(stack.count(), 1);
        for (const auto& payment : payments) {
            QVERIFY(amountIs(payment, QStringLiteral("15")));
            QCOMPARE(payment->status(), std::optional<int>(payment->calculatedStatus()));
        }
        stack.undo();
        QVERIFY(amountIs(payments.at(0), QStringLiteral("10")));
        QVERIFY(amountIs(payments.at(1), QStringLiteral("20")));
        QVERIFY(payments.at(0)->memo().isEmpty());
        for (const auto& payment : payments)
            QCOMPARE(payment->status(), std::optional<int>(payment->calculatedStatus()));
        QCOMPARE(runs, 2);
    }
};

ZV_TEST_CLASS(InfosSheetTest)
#include "tst_InfosSheet.moc"
