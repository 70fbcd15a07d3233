// Deleting an exported order: its payments become current again (status, order number, identifiers, the
// binder's lists and indexes, graph counts, the pending upload file) as one undo step that restores every
// value exactly, and no payment ever stands in both the current and the archived list; the binder is saved
// at once and the current payments are shown. Replacing a current payment keeps its place and is found
// under the new payment's values; a read red bank slip replaced by a payment without its clearing asks the
// user to confirm the bank.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/DataTreePaths.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNOrderDeletion.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNOrdersWindowCommands.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentOpticalVB.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Builds one payment in memory without adding it to a binder; setAllPayments or a replacement does
// that later. An order number above zero gives an archived payment with status and identifiers,
// and zero gives a current one.
std::shared_ptr<Payment> orderDeletionTestPayment(const QString& benName, int cents, qint64 orderNumber)
{
    auto p = Entry::create<PaymentCH>();
    p->setBeneficiary(benName);
    p->setBenName(benName);
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setBenAccount(QStringLiteral("CH5300700001234567890"));
    p->setBenClearing(QStringLiteral("700"));
    // The amount is given in cents and scaled by the exponent -2, so 4050 becomes 40.50 and 880
    // becomes 8.80.
    p->setAmount(*Decimal::fromParts(Decimal::Mantissa(cents), -2, false));
    p->setMyCurrency(QStringLiteral("CHF"));
    p->setMyAccountName(QStringLiteral("Main"));
    p->setMyIBAN(QStringLiteral("CH5604835012345678009"));
    // The payment date is two days after the order date set below, so the later check that
    // deletion keeps the payment date cannot pass by picking up the order date.
    p->setDate(QDateTime(QDate(2026, 11, 20), QTime(10, 0)));
    if (orderNumber > 0) {
        p->setOrderNumber(orderNumber);
        p->setOrderDate(QDateTime(QDate(2026, 11, 18), QTime(9, 30)));
        p->setStatus(12);
        // The message identifier depends on the order number alone, so the payments of one order
        // share it and paymentsWithMsgId can be compared with the size of the order. The
        // end-to-end identifier also takes in the cents, which keeps it distinct within an order.
        p->setMsgId(QStringLiteral("MSG-%1").arg(orderNumber));
        p->setPmtInfId(QStringLiteral("PMT-%1").arg(orderNumber));
        p->setEndToEndId(QStringLiteral("E2E-%1-%2").arg(orderNumber).arg(cents));
    } else {
        p->setOrderNumber(0);
        p->updateStatus();
    }
    return p;
}

// A saved binder: three current payments, order 1 of two payments, order 2 (the last) of three with its
// pending upload file.
struct OrderDeletionFixture
{
    // Declared before the document on purpose: members are destroyed in reverse order, so the
    // folder holding the binder file is removed only after the document is gone.
    QTemporaryDir folder;
    ZVNDocument document;
    PaymentList payments;
    QString pendingUpload;

    OrderDeletionFixture()
    {
        // A deletion saves the binder at once, so the document needs a writable path before any
        // test deletes an order.
        document.setFileURL(folder.path() + QStringLiteral("/Firma.ZVda"));
        ZVNData& data = document.zvnData();
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Main"));
        account->setMyClearing(QStringLiteral("4835"));
        account->setMyAccount(QStringLiteral("12345678009"));
        account->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        data.allMyAccounts().append(account);
        data.indexMyAccounts(data.allMyAccounts());
        // Each pair is cents and order number. The orders are interleaved: in this list order 1
        // stands at positions 1 and 4, order 2 at 3, 5 and 7, and the current payments at 0, 2 and
        // 6. An undo that put an order back as one block would therefore show up as a changed
        // list. The amounts all differ, which also makes the beneficiary names unique.
        const QList<std::pair<int, qint64>> specs{{100, 0}, {20000, 1}, {300, 0}, {4050, 2},
                                                  {555, 1}, {6000, 2},  {700, 0}, {880, 2}};
        for (const auto& [cents, order] : specs)
            payments << orderDeletionTestPayment(QStringLiteral("Ben %1").arg(cents), cents, order);
        data.setAllPayments(payments);
        // The file name equals the message identifier of order 2, which ties the file to that
        // order. Opening it for writing creates it again for each fixture, so a test that had it
        // removed does not affect the next one.
        pendingUpload = QDir(temporaryPaymentsUploadsFolderPath()).filePath(QStringLiteral("MSG-2"));
        QFile file(pendingUpload);
        if (file.open(QIODevice::WriteOnly))
            file.write("<Document>pending</Document>");
    }
    ZVNData& data() { return document.zvnData(); }
    // Filters by the order number each payment has now, not the one it was built with. Call it
    // before a deletion to get the payments of an order; afterwards the same payments are found
    // under 0. A payment without an order number counts as 0 too.
    PaymentList inOrder(qint64 number) const
    {
        PaymentList list;
        for (const auto& payment : payments) {
            if (payment->orderNumber().value_or(0) == number)
                list << payment;
        }
        return list;
    }
};

// Every payment of the binder stands in exactly one of the two lists, once.
bool orderDeletionEachPaymentInOnePlace(ZVNData& data)
{
    const PaymentList current = data.currentPaymentsArray();
    const PaymentList done = data.donePaymentsArray();
    // The sum catches what the loop cannot see: a payment still listed as current or archived
    // though the binder no longer holds it. The fixture starts with 3 + 5 = 8.
    if (current.size() + done.size() != data.allPayments().size())
        return false;
    for (const auto& payment : data.allPayments()) {
        if (current.count(payment) + done.count(payment) != 1)
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row. Each run builds its own fixture, so no binder is carried
// from one row to the next.
class OrderDeletion : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, so the root is set up before a fixture first asks for the
    // uploads folder.
    void initTestCase() { zvtest::isolatedRoot(); }

    void deletedOrderReturnsToCurrentAndUndoRestores_data()
    {
        QTest::addColumn<bool>("last");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("hasPendingFile");
        // This row goes through deleteLastOrder, so the 2 is not passed in but is the number that
        // call is expected to find. The other row names order 1, which has no pending file of its
        // own.
        QTest::newRow("last order") << true << qint64(2) << true;
        QTest::newRow("order chosen in the archives") << false << qint64(1) << false;
    }

    void deletedOrderReturnsToCurrentAndUndoRestores()
    {
        QFETCH(bool, last);
        QFETCH(qint64, number);
        QFETCH(bool, hasPendingFile);
        OrderDeletionFixture fixture;
        ZVNData& data = fixture.data();
        const PaymentList order = fixture.inOrder(number);
        // The values are copied now because the deletion changes these same payment objects; after
        // the undo each one is compared with its copy.
        QList<QVariantMap> before;
        for (const auto& payment : order)
            before << payment->archiveValues();
        const PaymentList archivedBefore = data.donePaymentsArray();
        const qsizetype currentBefore = data.currentPaymentsArray().size();
        // This has to be a copy, since the counts in the binder change with the deletion and are
        // compared with this state twice.
        const auto countsBefore = data.itemsForGraphs().paymentsYear;
        const QString msgId = QStringLiteral("MSG-%1").arg(number);
        QCOMPARE(data.paymentsWithMsgId(msgId).size(), order.size());
        QVERIFY(orderDeletionEachPaymentInOnePlace(data));

        bool showedCurrent = false;
        ZVNOrderDeletion deletion([&fixture] { return &fixture.document; });
        ZVNOrderDeletion::Hooks hooks;
        // Answers as if the archives were shown, so the deletion has a reason to call
        // selectCurrentPayments.
        hooks.isCurrentPaymentsViewSelected = [] { return false; };
        hooks.selectCurrentPayments = [&showedCurrent] { showedCurrent = true; };
        deletion.setHooks(hooks);
        // Zero is no valid order number, so a signal that never came would fail the comparison
        // below. The receiver lives in the same thread, so the slot has run by the time the
        // deleting call returns.
        qint64 announced = 0;
        connect(&deletion, &ZVNOrderDeletion::orderDeleted, this, [&announced](qint64 n) { announced = n; });

        QVERIFY(last ? deletion.deleteLastOrder() : deletion.deleteOrderWithNumber(number));
        QCOMPARE(announced, number);
        QVERIFY(showedCurrent);
        QCOMPARE(fixture.document.undoStack().count(), 1);
        QVERIFY(orderDeletionEachPaymentInOnePlace(data));
        QCOMPARE(data.allPayments().size(), fixture.payments.size());
        // Three payments were current before: deleting order 2 gives 3 + 3 = 6, deleting order 1
        // gives 3 + 2 = 5.
        QCOMPARE(data.currentPaymentsArray().size(), currentBefore + order.size());
        // The lookup may answer with no list or with an empty one; value_or accepts both as an
        // order that is gone.
        QVERIFY(data.paymentsInOrder(number).value_or(PaymentList()).isEmpty());
        QVERIFY(data.paymentsWithMsgId(msgId).isEmpty());
        for (const auto& payment : order) {
            QCOMPARE(payment->orderNumber().value_or(0), qint64(0));
            QVERIFY(payment->status().value_or(0) != 12);
            QVERIFY(!payment->isStatusExportable()); // flagged anew before it goes out again
            QCOMPARE(payment->date(), QDateTime(QDate(2026, 11, 20), QTime(10, 0)));
            QVERIFY(data.currentPaymentsArray().contains(payment));
            QVERIFY(!data.paymentsForAttributeValue(QStringLiteral("status"), 12).contains(payment));
        }
        // All payments of the fixture are dated 2026, so the count of that year must fall by
        // exactly the size of the order, 3 or 2.
        QCOMPARE(data.itemsForGraphs().paymentsYear.value(QStringLiteral("2026")),
                 countsBefore.value(QStringLiteral("2026")) - order.size());
        // Only the file of the deleted order may go. When order 1 is deleted, the file of order 2
        // must still be there.
        QCOMPARE(QFile::exists(fixture.pendingUpload), !hasPendingFile);
        // Saved at once: the file read back holds the payments as current.
        QString error;
        const auto saved = ZVNData::zvnDataWithContentsOfFile(fixture.document.fileURL(), &error);
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(saved->currentPaymentsArray().size(), currentBefore + order.size());

        fixture.document.undoStack().undo();
        QVERIFY(orderDeletionEachPaymentInOnePlace(data));
        for (qsizetype i = 0; i < order.size(); ++i)
            QCOMPARE(order[i]->archiveValues(), before[i]);
        // Compares the sequence as well as the content, so the payments must return to their
        // former positions among those of the other order.
        QCOMPARE(data.donePaymentsArray(), archivedBefore);
        QCOMPARE(data.currentPaymentsArray().size(), currentBefore);
        QCOMPARE(data.paymentsInOrder(number).value_or(PaymentList()).size(), order.size());
        QCOMPARE(data.paymentsWithMsgId(msgId).size(), order.size());
        QCOMPARE(data.itemsForGraphs().paymentsYear, countsBefore);
        // Holds for both rows: the file of order 2 is written again by the undo, and when order 1
        // was deleted it was never removed.
        QVERIFY(QFile::exists(fixture.pendingUpload));

        fixture.document.undoStack().redo();
        QVERIFY(orderDeletionEachPaymentInOnePlace(data));
        QCOMPARE(data.currentPaymentsArray().size(), currentBefore + order.size());
        QVERIFY(data.paymentsWithMsgId(msgId).isEmpty());
    }

    void nothingToDeleteMakesNoStep_data()
    {
        QTest::addColumn<qint64>("number");
        // Zero matters most here, because the three current payments carry order number 0 and a
        // plain search for that number would find them.
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-1);
        QTest::newRow("unknown") << qint64(9);
    }

    void nothingToDeleteMakesNoStep()
    {
        QFETCH(qint64, number);
        OrderDeletionFixture fixture;
        ZVNOrderDeletion deletion([&fixture] { return &fixture.document; });
        QVERIFY(!deletion.deleteOrderWithNumber(number));
        QCOMPARE(fixture.document.undoStack().count(), 0);
        QCOMPARE(fixture.data().currentPaymentsArray().size(), qsizetype(3));
        // The document is asked for through a callback, which may return null when no binder is
        // open; the deletion must then answer false.
        ZVNOrderDeletion noBinder([] { return static_cast<ZVNDocument*>(nullptr); });
        QVERIFY(!noBinder.deleteLastOrder());
    }

    // The alerts: only the second button deletes; with no order selected the user is told so.
    void askingBeforeDeleting_data()
    {
        QTest::addColumn<bool>("lastOrder");
        QTest::addColumn<int>("selected"); // -1: no row selected
        QTest::addColumn<bool>("answer");
        // The text the confirm hook is expected to receive; empty means that no question may be
        // asked.
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("informed");
        QTest::addColumn<int>("deletedOrder");
        QTest::newRow("last, first button") << true << -1 << false << "42"
                                            << "" << 0;
        QTest::newRow("last, second button") << true << -1 << true << "42"
                                             << "" << 2;
        QTest::newRow("selected, first button") << false << 1 << false << "312"
                                                << "" << 0;
        QTest::newRow("selected, second button") << false << 1 << true << "312"
                                                 << "" << 1;
        // The answer is set to true although nothing may be asked, so a deletion that went ahead
        // without a selection would be noticed.
        QTest::newRow("none selected") << false << -1 << true << ""
                                       << "349" << 0;
    }

    void askingBeforeDeleting()
    {
        QFETCH(bool, lastOrder);
        QFETCH(int, selected);
        QFETCH(bool, answer);
        QFETCH(QString, asked);
        QFETCH(QString, informed);
        QFETCH(int, deletedOrder);
        OrderDeletionFixture fixture;
        ZVNOrderDeletion deletion([&fixture] { return &fixture.document; });
        QString wasAsked;
        QString wasInformed;
        ZVNOrderDeletion::Hooks hooks;
        hooks.confirm = [&](const QString& prefix) {
            wasAsked = prefix;
            return answer;
        };
        hooks.inform = [&](const QString& prefix) { wasInformed = prefix; };
        deletion.setHooks(hooks);
        // The table cannot hold a missing value in an int column, so -1 stands for it and becomes
        // an empty optional here.
        const bool deleted =
            lastOrder
                ? deletion.deleteLastOrderAsking()
                : deletion.deleteOrderAsking(selected < 0 ? std::nullopt : std::optional<qint64>(selected));
        QCOMPARE(wasAsked, asked);
        QCOMPARE(wasInformed, informed);
        QCOMPARE(deleted, deletedOrder > 0);
        if (deletedOrder > 0) {
            // Read after the deletion, so this list holds the three original current payments and
            // the returned ones: six after order 2, five after order 1.
            for (const auto& payment : fixture.inOrder(0))
                QVERIFY(fixture.data().currentPaymentsArray().contains(payment));
            QVERIFY(fixture.data().paymentsInOrder(deletedOrder).value_or(PaymentList()).isEmpty());
        } else {
            QCOMPARE(fixture.data().currentPaymentsArray().size(), qsizetype(3));
        }
    }

    // In the window: deleting an order while the archives are shown switches to the current payments,
    // where the order's payments are listed again.
    void deletionInTheWindowShowsCurrentPayments()
    {
        // Created first and so destroyed last: the document outlives the window and the
        // preferences even if a failed check leaves the test early.
        OrderDeletionFixture fixture;
        QTemporaryDir prefsFolder;
        ZVNAppsPreferences preferences(prefsFolder.path() + QStringLiteral("/prefs"));
        auto window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&fixture.document);
        // Starts from the archives, as otherwise the switch to the current payments could not be
        // observed.
        controller.tabsController().selectDonePayments();
        QVERIFY(controller.isArchivesPaymentsViewSelected());
        auto* current = qobject_cast<PaymentsTableView*>(controller.currentPaymentsVC());
        QVERIFY(current);
        QCOMPARE(current->model()->rowCount(), 3);
        ZVNOrderDeletion* deletion = ZVNOrdersWindowCommands::orderDeletion(controller);
        QVERIFY(deletion);
        QVERIFY(deletion->deleteOrderWithNumber(1));
        QVERIFY(controller.isCurrentPaymentsViewSelected());
        // Polls while events are processed, because the table may be refreshed only after the
        // deletion has returned. The three rows grow by the two payments of order 1.
        QTRY_COMPARE(current->model()->rowCount(), 5);
        fixture.document.undoStack().undo();
        QTRY_COMPARE(current->model()->rowCount(), 3);
        // Detaches the document from the window while both still exist.
        controller.setDocument(nullptr);
    }

    // The replacement takes the old payment's place in the current list and in the binder, is found under
    // its own values, and the old one is nowhere; an undo puts the old one back at the same place.
    void replacedPaymentKeepsItsPlace_data()
    {
        // The index within the current payments, which is not the index in the whole binder: the
        // middle current payment is the third of the fixture's eight. The test therefore checks
        // both places separately.
        QTest::addColumn<int>("position");
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last") << 2;
    }

    void replacedPaymentKeepsItsPlace()
    {
        QFETCH(int, position);
        OrderDeletionFixture fixture;
        ZVNData& data = fixture.data();
        const PaymentList current = data.currentPaymentsArray();
        // Holds its own reference, so the old payment can still be searched for by serial and name
        // after the binder has let go of it.
        const auto old = current[position];
        const qsizetype place = data.allPayments().indexOf(old);
        auto replacement = orderDeletionTestPayment(QStringLiteral("Replacement AG"), 4242, 0);
        ZVNOrderDeletion deletion([&fixture] { return &fixture.document; });
        deletion.replacePaymentWithPaymentAtIndex(old, replacement, position);
        PaymentList expected = current;
        expected[position] = replacement;
        QCOMPARE(data.currentPaymentsArray(), expected);
        QCOMPARE(data.allPayments().indexOf(replacement), place);
        QVERIFY(!data.allPayments().contains(old));
        QCOMPARE(data.paymentWithSerial(replacement->serial()), replacement);
        QVERIFY(!data.paymentWithSerial(old->serial()));
        QCOMPARE(data.allPaymentsWithBenName(QStringLiteral("Replacement AG")), PaymentList{replacement});
        // Works because no other payment shares the name: the old one is called, for example, Ben
        // 300, and nothing else may be found under it.
        QVERIFY(data.allPaymentsWithBenName(old->benName()).isEmpty());
        QVERIFY(orderDeletionEachPaymentInOnePlace(data));
        QCOMPARE(fixture.document.undoStack().count(), 1);

        fixture.document.undoStack().undo();
        QCOMPARE(data.currentPaymentsArray(), current);
        QCOMPARE(data.allPayments().indexOf(old), place);
        QVERIFY(data.allPaymentsWithBenName(QStringLiteral("Replacement AG")).isEmpty());
        QVERIFY(orderDeletionEachPaymentInOnePlace(data));
    }

    void clearingToConfirmAfterReplacing_data()
    {
        QTest::addColumn<bool>("scannedRedBankSlip");
        QTest::addColumn<QString>("oldClearing");
        QTest::addColumn<QString>("newClearing");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("scanned, new without clearing") << true << "762"
                                                       << ""
                                                       << "762";
        // The bank to confirm is the one read from the old slip, 762, and not the 700 of the
        // replacement.
        QTest::newRow("scanned, another clearing") << true << "762"
                                                   << "700"
                                                   << "762";
        QTest::newRow("scanned, same clearing") << true << "762"
                                                << "762" << QString();
        QTest::newRow("scanned without clearing") << true << ""
                                                  << "" << QString();
        // Same clearings as in the first row, but the old payment is of another class, so the type
        // alone decides that nothing is asked.
        QTest::newRow("not a scanned slip") << false << "762"
                                            << "" << QString();
    }

    void clearingToConfirmAfterReplacing()
    {
        QFETCH(bool, scannedRedBankSlip);
        QFETCH(QString, oldClearing);
        QFETCH(QString, newClearing);
        QFETCH(QString, confirm);
        OrderDeletionFixture fixture;
        std::shared_ptr<Payment> old;
        if (scannedRedBankSlip)
            old = Entry::create<PaymentOpticalVB>();
        else
            old = Entry::create<PaymentCH>();
        // The table delivers an empty string for a missing clearing; it is turned into a null
        // string so that the payment is left without one.
        old->setBenClearing(oldClearing.isEmpty() ? QString() : oldClearing);
        fixture.document.addPayment(old);
        auto replacement = Entry::create<PaymentCH>();
        replacement->setBenClearing(newClearing.isEmpty() ? QString() : newClearing);
        // Checks the rule on its own first; the replacement below then shows that its result
        // reaches the hook that opens the clearing window.
        QCOMPARE(ZVNOrderDeletion::clearingToConfirmAfterReplacing(*old, *replacement), confirm);

        QString opened;
        ZVNOrderDeletion deletion([&fixture] { return &fixture.document; });
        ZVNOrderDeletion::Hooks hooks;
        hooks.openClearingWindowWithClearing = [&opened](const QString& clearing) { opened = clearing; };
        deletion.setHooks(hooks);
        // Called without a position, unlike in the test above, so replacing must also work when
        // the caller gives none.
        deletion.replacePaymentWithPaymentAtIndex(old, replacement);
        QCOMPARE(opened, confirm.isNull() ? QString() : confirm);
        QVERIFY(fixture.data().allPayments().contains(replacement));
        QVERIFY(!fixture.data().allPayments().contains(old));
    }
};

ZV_TEST_CLASS(OrderDeletion)
#include "tst_OrderDeletion.moc"
