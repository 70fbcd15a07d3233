// The rules every payment form shares, run on the form logic with a fake view and a data source over a real
// payment: amounts, the town following the postal code, the beneficiary label and accounting date filled
// from name and date, the own-account pop-up, the calendar, the post-account swap, and the promise that
// showing a payment writes nothing into it.
#include "SlipControllerFakes.h"
#include "TestMain.h"

#include "foundation/DateHelpers.h"
#include "model/AllPayments.h"
#include "platform/Decimal.h"
#include "platform/NotificationCenter.h"
#include "slips/SlipController.h"

#include <QtTest>

using namespace slipfakes;

namespace {

// The common rules alone, on the hand-entered QR-bill's fields (which hold every shared field).
class CommonFormUnderTest : public SlipController
{
public:
    // The suffix here and the text table suffix below name the same form; change them together.
    void setIdentifiersFileName() override { setIdentifiersFileNameSuffix(QStringLiteral("QRMANUAL")); }
    QString defaultTextTableSuffix() const override { return QStringLiteral("QRMANUAL"); }
};

// Builds a fresh payment for each fixture, so edits in one data row cannot reach the next. Tests
// below rely on these values: the amount 1949.75 must survive a refused entry, the date is where
// the calendar opens, and the postal code 8001 has exactly one town. No beneficiary label,
// accounting date or own account is set here.
std::shared_ptr<Payment> commonFormPayment()
{
    auto payment = Entry::create<PaymentQRMANUAL>();
    payment->setBenName(QStringLiteral("Robert Schneider AG"));
    payment->setBenZip(QStringLiteral("8001"));
    payment->setBenCity(QStringLiteral("Zürich"));
    payment->setAmount(*Decimal::fromString(QStringLiteral("1949.75")));
    payment->setDate(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    payment->setMemo(QStringLiteral("memo"));
    return payment;
}

// Gives text only for a variant that holds exactly a Decimal. A string or double that could merely
// be converted yields an empty string, so a form that wrote the wrong type fails the comparison in
// amounts().
QString decimalText(const QVariant& value)
{
    return value.canConvert<Decimal>() && value.metaType() == QMetaType::fromType<Decimal>()
               ? value.value<Decimal>().toString(2, Decimal::RoundingMode::Bankers)
               : QString();
}

} // namespace

// A Q_OBJECT class declared in a .cpp file needs the .moc include at the end of the file; without
// it the slots have no meta-object code and the test does not link.
class CommonSlipForm : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before amounts() and then calls amounts() once per row. The column names
    // and types must match the QFETCH lines there. A refused row leaves "stored" empty, since
    // nothing may be written.
    void amounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("smallest") << "0.01" << true << "0.01";
        QTest::newRow("largest of a QR-bill") << "999'999'999.99" << true << "999999999.99";
        QTest::newRow("beyond a QR-bill, within a payment file") << "1'000'000'000.00" << true << "1000000000.00";
        QTest::newRow("decimal comma, as the amount formatter reads it") << "1,50" << true << "1.50";
        QTest::newRow("cents after a comma") << "0,50" << true << "0.50";
        QTest::newRow("too many decimals") << "1.255" << false << "";
        QTest::newRow("zero") << "0.00" << false << "";
        QTest::newRow("negative") << "-5" << false << "";
        QTest::newRow("trailing letters") << "12abc" << false << "";
        // The point is read as the decimal mark, not as grouping: 1'000'000'000.00 passes above,
        // while 1.000,50 carries a second mark after the point and is refused.
        QTest::newRow("grouping in the decimals") << "1.000,50" << false << "";
    }
    // The field refuses what the amount formatter refuses, says why, and keeps the payment's amount.
    void amounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        f.form.updateFields();
        // Placed straight into the fake view, because checkAmountField() is given only the tag and
        // has to fetch the text itself.
        f.view.texts.insert(SlipController::TagAmount, typed);
        QCOMPARE(f.form.checkAmountField(SlipController::TagAmount), accepted);
        // Only an accepted text is then typed as a real edit, which has to succeed and produce the
        // write checked below. A refused one stops at the check.
        if (accepted)
            QVERIFY(f.view.type(SlipController::TagAmount, typed));
        if (accepted) {
            // Exactly one write, so accepting an amount may not touch any other property of the
            // payment.
            QCOMPARE(f.list.writtenIdentifiers(), QStringList{QStringLiteral("amount")});
            QCOMPARE(decimalText(f.list.writes.first().second), stored);
            QVERIFY(!f.view.refusals.contains(SlipController::TagAmount));
        } else {
            QVERIFY(f.list.writes.isEmpty());
            QVERIFY(!f.view.refusals.value(SlipController::TagAmount).isEmpty());
            QVERIFY(f.view.beeps > 0);
            // Compared as rounded text, to show that the refused entry left the amount set by
            // commonFormPayment().
            QCOMPARE(f.list.payment->amount()->toString(2, Decimal::RoundingMode::Bankers), QStringLiteral("1949.75"));
        }
    }

    // "choices" is the number of towns the form offers for the code. It is independent of the town
    // chosen: code 1000 offers four in both of its rows, yet one ends with Lausanne and the other
    // keeps Lausanne 27.
    void postalCodeFillsTown_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("townBefore");
        QTest::addColumn<QString>("townAfter");
        QTest::addColumn<int>("choices");
        QTest::newRow("empty town filled from a known code") << "8001"
                                                             << "" << QStringLiteral("Zürich") << 1;
        QTest::newRow("post-office-box code of a bill") << "1211"
                                                        << "" << QStringLiteral("Genève") << 1;
        QTest::newRow("numbered districts: the town, not a district") << "1000"
                                                                      << ""
                                                                      << "Lausanne" << 4;
        QTest::newRow("one of the districts kept") << "1000"
                                                   << "Lausanne 27"
                                                   << "Lausanne 27" << 4;
        // A typed town survives only if it belongs to the code. Zürich is not among the two towns
        // of 1268, so Begnins takes its place, whereas an unknown code has no towns to judge by
        // and leaves the text alone.
        QTest::newRow("town of another code replaced")
            << "1268" << QStringLiteral("Zürich") << "Begnins" << 2;
        QTest::newRow("unknown code keeps the typed town") << "0000"
                                                           << "Musterstadt"
                                                           << "Musterstadt" << 0;
    }
    void postalCodeFillsTown()
    {
        QFETCH(QString, zip);
        QFETCH(QString, townBefore);
        QFETCH(QString, townAfter);
        QFETCH(int, choices);
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        f.form.updateFields();
        // Sets only what the field shows. The payment still holds Zürich from commonFormPayment(),
        // so a town that reaches the payment below was written by the form.
        f.view.texts.insert(SlipController::TagCity, townBefore);
        QVERIFY(f.view.type(SlipController::TagZip, zip));
        QCOMPARE(f.view.fieldText(SlipController::TagCity), townAfter);
        QCOMPARE(f.view.towns.size(), choices);
        QCOMPARE(f.form.cityDataSource(), f.view.towns);
        // Both properties are expected in every row, also where the town text stays as it was:
        // Musterstadt was so far only in the view and has to be stored along with the code.
        QCOMPARE(f.list.writtenIdentifiers(), (QStringList{QStringLiteral("benCity"), QStringLiteral("benZip")}));
        QCOMPARE(f.list.payment->benZip(), zip);
        QCOMPARE(f.list.payment->benCity().isEmpty(), townAfter.isEmpty());
        if (!townAfter.isEmpty())
            QCOMPARE(f.list.payment->benCity(), townAfter);
    }

    void nameFillsEmptyBeneficiaryLabel_data()
    {
        QTest::addColumn<QString>("labelBefore");
        QTest::addColumn<QString>("labelAfter");
        QTest::newRow("empty label takes the name") << "" << "Muster AG";
        QTest::newRow("another label stays") << "Landlord" << "Landlord";
    }
    void nameFillsEmptyBeneficiaryLabel()
    {
        QFETCH(QString, labelBefore);
        QFETCH(QString, labelAfter);
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        f.form.updateFields();
        // The label goes into the view alone, and the payment was built without one. Finding
        // "Landlord" in the payment afterwards therefore shows that the form stores the label it
        // sees, even when it does not change it.
        f.view.texts.insert(SlipController::TagBeneficiary, labelBefore);
        f.view.type(SlipController::TagName, QStringLiteral("Muster AG"));
        QCOMPARE(f.view.fieldText(SlipController::TagBeneficiary), labelAfter);
        QCOMPARE(f.list.payment->beneficiary(), labelAfter);
        QCOMPARE(f.list.payment->benName(), QStringLiteral("Muster AG"));
    }

    void nameIsCutAtSeventyCharacters()
    {
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        f.form.updateFields();
        // The field's formatter cuts what is typed, as the text field shows it.
        QVariant cut;
        // The fake view does not run the formatter while typing, so the test does it: 80
        // characters go in and the shortened text comes out through the first argument, ready to
        // be typed.
        f.form.formatterForTag(SlipController::TagName)
            ->getObjectValueForStringErrorDescription(&cut, QString(80, QLatin1Char('x')), nullptr);
        f.view.type(SlipController::TagName, cut.toString());
        QCOMPARE(f.list.payment->benName().size(), 70);
    }

    void dateFillsAccountingDateAndRecurringDateFallsBackToToday()
    {
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        f.form.updateFields();
        // One edit must fill two fields. The payment keeps them in different forms: the date as a
        // date, the accounting date as dotted text.
        f.view.type(SlipController::TagDate, QStringLiteral("20.04.2026"));
        QCOMPARE(f.view.fieldText(SlipController::TagAccDate), QStringLiteral("20.04.2026"));
        QCOMPARE(f.list.payment->date().date(), QDate(2026, 4, 20));
        QCOMPARE(f.list.payment->accDate(), QStringLiteral("20.04.2026"));

        // Emptied: no date for a single payment, today for a recurring one.
        f.view.type(SlipController::TagDate, QString());
        QVERIFY(!f.list.payment->date().isValid());
        // The override makes the data source answer 2 for this property without changing the
        // payment, which turns the same payment into a recurring one for the next edit.
        f.list.overrides.insert(QStringLiteral("recurrenceType"), qlonglong(2));
        // The same empty text as before, so the different outcome comes from the recurrence alone.
        f.view.type(SlipController::TagDate, QString());
        QCOMPARE(f.view.fieldText(SlipController::TagDate), todayDottedString());
        QCOMPARE(f.list.payment->date().date(), QDate::currentDate());
        // Counted over all three date edits, so the two made as a single payment must not have
        // asked the host for an update.
        QCOMPARE(f.host.recurrenceUpdates, 1);
    }

    void ownAccountPopup()
    {
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        // True means the click was used up by opening the editor. Once there are accounts it
        // returns false and the number of openings stays at one.
        QVERIFY(f.form.popupWasClicked()); // nothing to choose from: the editor opens instead
        QCOMPARE(f.host.accountsWindowOpenings, 1);

        f.host.accounts = QStringList{QStringLiteral("Household"), QStringLiteral("Savings")};
        // Changing the host's list does nothing visible by itself; the form rebuilds the pop-up
        // when this notification arrives.
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"));
        // Two accounts make four items, because two entries stand before them. Household is
        // therefore index 2 and Savings index 3, which the selections below count on.
        QCOMPARE(f.view.accountItems.size(), 4);
        QCOMPARE(f.view.accountItems.at(3), QStringLiteral("Savings"));
        QVERIFY(!f.form.popupWasClicked());
        QCOMPARE(f.host.accountsWindowOpenings, 1);

        f.form.updateFields();
        f.view.selectMyAccountIndex(3);
        f.form.setMyAccount();
        QCOMPARE(f.list.payment->myAccountName(), QStringLiteral("Savings"));
        f.view.selectMyAccountIndex(0); // the default title stands for no account
        f.form.setMyAccount();
        QVERIFY(f.list.payment->myAccountName().isEmpty());

        f.list.payment->setMyAccountName(QStringLiteral("Household"));
        // A different notification from the one above: the list stays, and the selection is taken
        // again from the payment's account name.
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMyAccountHasChangedNotification"));
        QCOMPARE(f.view.myAccountIndex, 2);
        f.list.payment->setMyAccountName(QStringLiteral("Closed account"));
        f.form.updateFields();
        // Not 0, because that index is the default title and would look like a deliberate choice
        // of no account.
        QCOMPARE(f.view.myAccountIndex, -1); // a name no item carries selects nothing
    }

    void calendar()
    {
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        f.form.updateFields();
        QVERIFY(f.form.calendarIsHidden());
        f.form.showCalendar();
        // The calendar opens on the payment's own date, not on today.
        QCOMPARE(f.view.calendar, QDate(2026, 3, 15));
        f.view.calendar = QDate(2026, 5, 1);
        // Closing this way commits the picked day as if it had been typed, into both field and
        // payment, and hands the focus back to the date field.
        f.form.hideCalendar();
        QVERIFY(f.form.calendarIsHidden());
        QCOMPARE(f.view.fieldText(SlipController::TagDate), QStringLiteral("01.05.2026"));
        QCOMPARE(f.list.payment->date().date(), QDate(2026, 5, 1));
        QCOMPARE(f.view.focused, int(SlipController::TagDate));

        f.form.showCalendar();
        f.view.calendar = QDate(2027, 1, 1);
        // The other way out: 1 January 2027 is dropped and the date committed before stays.
        f.form.hideCalendarWithoutValidating();
        QCOMPARE(f.list.payment->date().date(), QDate(2026, 5, 1));
    }

    // The accounts differ only in the last digit, the check digit: 25-9876-7 is valid and belongs
    // to a red slip, 25-9876-8 belongs to no slip kind.
    void refusedPostAccountSwapsKind_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QStringList>("swaps");
        QTest::newRow("red-slip account on an orange slip") << "25-9876-7" << true << QStringList{"PaymentVP@0"};
        QTest::newRow("no post account") << "25-9876-8" << false << QStringList();
    }
    // A post account the form's own formatter refuses, but another slip kind takes, is kept and the
    // payment converted to that kind once the field is left; one no kind takes is refused for good.
    void refusedPostAccountSwapsKind()
    {
        QFETCH(QString, account);
        QFETCH(bool, remembered);
        QFETCH(QStringList, swaps);
        std::shared_ptr<Payment> orange = AllPayments::newPaymentOfClass(QStringLiteral("PaymentBP"));
        orange->setAmount(*Decimal::fromString(QStringLiteral("10")));
        FormFixture<CommonFormUnderTest> f(orange);
        f.form.updateFields();
        // The answer tells whether another kind takes the account. Nothing is converted yet; the
        // form only remembers it, which isSwapping() reports until the field is left.
        QCOMPARE(f.form.postAccountWasRefused(account), remembered);
        QCOMPARE(f.form.isSwapping(), remembered);
        // Leaving the field triggers the swap and must also forget the account, or the next end of
        // editing would convert the payment again.
        f.form.controlTextDidEndEditing(SlipController::TagPostAccount);
        QCOMPARE(f.host.swaps, swaps);
        QVERIFY(!f.form.isSwapping());
        QVERIFY(f.form.refusedPostAccount().isEmpty());
        f.form.controlTextDidEndEditing(SlipController::TagPostAccount); // once only
        QCOMPARE(f.host.swaps, swaps);
    }

    // Filling the form never writes, even when a widget reports an edit while it is being filled; every
    // field shows the payment's value.
    void showingNeverWrites()
    {
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        // Runs whenever the form sets a field, and makes the calls a real widget may cause when
        // its content changes. It has to be installed before updateFields(), since the filling
        // itself is what is tested.
        f.view.onSetValue = [&f](int tag) {
            f.form.controlTextShouldEndEditing(tag);
            f.form.validateField(tag);
        };
        f.form.updateFields();
        f.form.reloadData();
        // A third way to have the form refresh, besides updateFields() and reloadData(); it must
        // not write either.
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMyClearingHasChangedNotification"));
        // On failure the message lists the properties that were written, which points to the field
        // at fault.
        QVERIFY2(f.list.writes.isEmpty(), qPrintable(f.list.writtenIdentifiers().join(u',')));
        QCOMPARE(f.view.fieldText(SlipController::TagAmount), QStringLiteral("1'949.75"));
        QCOMPARE(f.view.fieldText(SlipController::TagDate), QStringLiteral("15.03.2026"));
        QCOMPARE(f.view.fieldText(SlipController::TagCity), QStringLiteral("Zürich"));
        QCOMPARE(f.view.towns, QStringList{QStringLiteral("Zürich")});
    }

    void archivedPaymentsAreReadOnlyAndNoSelectionLeavesTheForm()
    {
        FormFixture<CommonFormUnderTest> f(commonFormPayment());
        OnePaymentList archives(commonFormPayment());
        // The same list serves as both arguments here, as one object plays both roles for the
        // archive.
        f.form.setDonePaymentsDataSource(&archives, &archives);
        // With the current list switched off the form takes its payment from the archive and locks
        // the fields; switching back must unlock them.
        f.host.current = false;
        f.form.updateFields();
        QVERIFY(!f.view.fieldsEnabled);
        f.host.current = true;
        f.form.updateFields();
        QVERIFY(f.view.fieldsEnabled);

        f.list.row = -2; // several payments selected
        // Noted after the earlier updates, so the comparison measures only the update made without
        // a single selected row.
        const int clearings = f.view.clearings;
        f.form.updateFields();
        QCOMPARE(f.view.clearings, clearings);
        // With no single payment behind the form, an edit has nowhere to go and must not reach the
        // payment shown last.
        f.view.type(SlipController::TagMemo, QStringLiteral("new"));
        QVERIFY(f.list.writes.isEmpty());
    }
};

ZV_TEST_CLASS(CommonSlipForm)
#include "tst_CommonSlipForm.moc"
