// The current payments list: the due-date ranges, what a refresh selects, deletion as one undo step that
// brings the payments back at their places and in the binder's indexes, copy and paste through the
// application's clipboard (off-screen), cut and duplicate, a refused paste, Option-clicks and which
// commands the selection allows.
#include "QRBillSample.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentQR.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// The list is handed this moment through setFixedNow, and the due dates of the fixture's rows are
// counted from it. The ranges therefore give the same rows on whatever day the tests run.
const QDateTime currentListNow(QDate(2026, 6, 1), QTime(12, 0));

// The name goes into both beneficiary and benName, because the tests recognise a payment by it.
// The amount is 100 plus the length of the name, so "Rent" comes to 104, the CHF 104.00 that the
// summary test expects. Renaming a payment changes its amount.
std::shared_ptr<PaymentQR> currentListPayment(const QString& beneficiary, const QDateTime& date)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setBenName(beneficiary);
    payment->setMyCurrency(QStringLiteral("CHF"));
    payment->setAmount(Decimal(int64_t(100 + beneficiary.size())));
    payment->setDate(date);
    return payment;
}

// The order of the members matters: list is built on a reference to model, so model has to come
// before it and, since members are destroyed in reverse, outlive it. The folder comes first and
// goes last, after everything that was given a path inside it.
struct CurrentListFixture
{
    QTemporaryDir folder;
    ZVNDocument document;
    PaymentsTableModel model{PaymentsTableModel::Kind::CurrentPayments};
    ZVNCurrentPVC list{model};
    // Stands in for the stored range. The list reads and writes it through the two lambdas of
    // setDateRangeStore, so a test can set it beforehand and see afterwards what the list put
    // there.
    int range = 0;
    // Goes up by one with each call of the saveDocumentFast hook, which saves nothing here.
    int backups = 0;

    // "Past", "Soon" (in 10 days), "Edge" (exactly 31 days on), "Later" (45 days), "Undated", "Far" (100).
    CurrentListFixture()
    {
        // The order here is the binder's order, and tests rely on it: at(1) is "Soon" and at(5) is
        // "Far". "Edge" lies 31 × 86400 = 2678400 seconds ahead, right on a boundary: the first
        // range leaves it out, the second shows it.
        const QList<std::pair<const char*, QDateTime>> rows = {{"Past", currentListNow.addDays(-3)},
                                                               {"Soon", currentListNow.addDays(10)},
                                                               {"Edge", currentListNow.addSecs(2678400)},
                                                               {"Later", currentListNow.addDays(45)},
                                                               {"Undated", QDateTime()},
                                                               {"Far", currentListNow.addDays(100)}};
        PaymentList payments;
        for (const auto& [name, date] : rows)
            payments.append(currentListPayment(QString::fromLatin1(name), date));
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        model.setColumns(PaymentColumns::defaultTableColumns());
        document.zvnData().setAllPayments(payments);
        list.setDocument(&document);
        list.setFixedNow(currentListNow);
        // Both lambdas capture the fixture itself, so the list may use them only while the fixture
        // lives. Changing range from a test shows no effect until the list is refreshed and reads
        // it again.
        list.setDateRangeStore([this] { return range; }, [this](int r) { range = r; });
        ZVNViewController::Hooks hooks;
        hooks.saveDocumentFast = [this](ZVNDocument&) { ++backups; };
        // Both paths lie in the temporary folder, so what copying writes for the PDF references
        // goes away with the fixture.
        hooks.temporaryFolder = folder.filePath(QStringLiteral("tmp"));
        hooks.pdfReferenceClipboardPath = folder.filePath(QStringLiteral("PDFRefClipboard"));
        list.setHooks(std::move(hooks));
        // The clock, the range store and the hooks are set by now, so this refresh works with
        // them. It leaves nothing selected, which validateActions counts on for its first check.
        list.updateTableViewWithoutSelection();
    }
    // Sorted, so comparisons don't depend on the table's sort order. Expected lists must be
    // written in alphabetical order for the same reason.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto& payment : model.paymentsDatasourceArray())
            names.append(payment->beneficiary());
        names.sort();
        return names;
    }
    // Left in the binder's order, unlike shownNames, because the undo test has to see that
    // payments return to their old places.
    QStringList binderNames() const
    {
        QStringList names;
        for (const auto& payment : document.zvnData().allPayments())
            names.append(payment->beneficiary());
        return names;
    }
    // Walks the rows rather than the names, so the order of the names makes no difference. A name
    // that the current range hides is passed over silently, and one borne by several payments
    // selects them all.
    void selectNames(const QStringList& names)
    {
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            if (names.contains(model.paymentAtRow(row)->beneficiary()))
                rows.append(row);
        list.selectRows(rows);
    }
    QStringList selectedNames() const
    {
        QStringList names;
        for (const auto& payment : list.selectedPayments())
            names.append(payment->beneficiary());
        return names;
    }
};

} // namespace

// Each test builds its own fixture or window, so binder, selection and undo stack start fresh. The
// clipboard belongs to the whole process, though, and a test that pastes has to fill it first.
class CurrentPaymentsList : public QObject
{
    Q_OBJECT

private slots:
    // Each range keeps the undated and the past payments and those due strictly within its seconds; a
    // stored range outside 0..3 shows all.
    void dueDateRanges_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"Edge", "Far", "Later", "Past", "Soon", "Undated"};
        QTest::newRow("all") << 0 << all;
        // "Edge" is missing although it is due at exactly 31 days: the limit itself is outside the
        // range. "Past" and "Undated" stay in whatever the range.
        QTest::newRow("30 days") << 1 << QStringList{"Past", "Soon", "Undated"};
        QTest::newRow("60 days") << 2 << QStringList{"Edge", "Later", "Past", "Soon", "Undated"};
        // The same rows as for 60 days, since no payment falls between the two limits. "Far", at
        // 100 days, is still outside.
        QTest::newRow("90 days") << 3 << QStringList{"Edge", "Later", "Past", "Soon", "Undated"};
        QTest::newRow("4 is all") << 4 << all;
        QTest::newRow("-1 is all") << -1 << all;
    }
    void dueDateRanges()
    {
        QFETCH(int, range);
        QFETCH(QStringList, shown);
        CurrentListFixture f;
        f.range = range;
        f.list.displayPayments();
        QCOMPARE(f.shownNames(), shown);
        // After the refresh the store has to hold what the model makes of the raw number, so that
        // the range shown and the range remembered agree even for 4 or -1.
        QCOMPARE(f.range, PaymentsTableModel::dueDateRangeForStoredValue(range));
    }

    // A payment added while a range is in force is selected only when the range shows it; several added at
    // once bring all payments back, the given one selected.
    void refreshSelection()
    {
        CurrentListFixture f;
        f.range = 1;
        f.list.updateTableView(f.document.zvnData().allPayments().at(1)); // "Soon"
        QCOMPARE(f.selectedNames(), QStringList{"Soon"});
        // "Far" is due in 100 days and has no row under range 1. The selection must end up empty
        // rather than stay on "Soon" from the call before.
        f.list.updateTableView(f.document.zvnData().allPayments().at(5)); // "Far": filtered out
        QVERIFY(f.selectedNames().isEmpty());
        // Here the payment asked for is hidden too, but the list sets the range back to 0 through
        // the store, so all six rows appear and "Far" can be selected.
        f.list.updateTableViewAfterManyPastes(f.document.zvnData().allPayments().at(5));
        QCOMPARE(f.range, 0);
        QCOMPARE(f.selectedNames(), QStringList{"Far"});
        QCOMPARE(f.shownNames().size(), 6);
    }

    // Delete takes the selected payments out of the binder and its indexes in one undo step; undo puts them
    // back where they stood, in the indexes, shows all payments and selects the last of them; redo and a
    // second undo do the same again.
    void deleteAndUndo()
    {
        CurrentListFixture f;
        const QStringList before = f.binderNames();
        // The two are deliberately apart, at places 1 and 3 of the binder, so undo has to fill two
        // separate gaps.
        f.selectNames({"Soon", "Later"});
        f.list.deletePayments();
        QCOMPARE(f.binderNames(), (QStringList{"Past", "Edge", "Undated", "Far"}));
        QCOMPARE(f.shownNames(), (QStringList{"Edge", "Far", "Past", "Undated"}));
        const ZVNData& data = f.document.zvnData();
        // Asks the binder's index by attribute instead of scanning the payments, as an entry left
        // behind in the index would not show in binderNames.
        QVERIFY(
            data.paymentsForAttributeValue(QStringLiteral("beneficiary"), QStringLiteral("Soon")).isEmpty());
        QVERIFY(f.selectedNames().isEmpty());
        // At least one save is asked for; the exact number is left open.
        QVERIFY(f.backups >= 1);

        f.range = 1; // undo shows all payments whatever the range
        f.document.undoStack().undo();
        // The order of reinsertion counts. From Past, Edge, Undated, Far, putting "Soon" back at 1
        // and then "Later" at 3 gives the old order. Taking "Later" first would give Past, Soon,
        // Edge, Undated, Later, Far.
        QCOMPARE(f.binderNames(), before);
        QCOMPARE(data.paymentsForAttributeValue(QStringLiteral("beneficiary"), QStringLiteral("Soon")).size(),
                 1);
        QCOMPARE(
            data.paymentsForAttributeValue(QStringLiteral("beneficiary"), QStringLiteral("Later")).size(), 1);
        QCOMPARE(f.range, 0);
        QCOMPARE(f.shownNames().size(), 6);
        QCOMPARE(f.selectedNames().size(), 1);

        // Redo has to find the same two payments again after undo has put them back, and the undo
        // after it must restore the same order, so the step can be run back and forth.
        f.document.undoStack().redo();
        QCOMPARE(f.binderNames(), (QStringList{"Past", "Edge", "Undated", "Far"}));
        f.document.undoStack().undo();
        QCOMPARE(f.binderNames(), before);

        // Nothing selected: nothing deleted, and no empty step to undo.
        const int steps = f.document.undoStack().count();
        f.list.deselectAll();
        f.list.deletePayments();
        QCOMPARE(f.binderNames(), before);
        QCOMPARE(f.document.undoStack().count(), steps);
    }

    // Copy puts the payments on the application's clipboard; paste adds copies with new serials (no bills
    // here: an empty references list), selects the last one and keeps the range.
    void copyPasteRoundTrip()
    {
        CurrentListFixture f;
        f.selectNames({"Soon", "Past"});
        QVERIFY(f.list.copy());
        // The clipboard owns this object; the pointer is good only until the clipboard's content
        // changes, so it is used up before the paste.
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime && mime->hasFormat(QStringLiteral("ZVNPaymentPBType")));
        // The payments travel as plain text as well, beside the application's own format, so other
        // programs can take them.
        QVERIFY(mime->text().contains(QStringLiteral("Soon")));
        QVERIFY(QFile::exists(f.list.pdfReferenceClipboardPath()));

        QString error;
        QVERIFY2(f.list.paste(&error), qPrintable(error));
        QCOMPARE(f.binderNames().count(QStringLiteral("Soon")), 2);
        QCOMPARE(f.binderNames().count(QStringLiteral("Past")), 2);
        QCOMPARE(f.binderNames().size(), 8);
        // Eight payments with eight different serials: the six of the fixture and the two copies.
        // A copy that kept its original's serial would make the set smaller than the binder.
        QSet<qint64> serials;
        for (const auto& payment : f.document.zvnData().allPayments())
            serials.insert(payment->serial());
        QCOMPARE(serials.size(), 8);
        // Two payments came in, but a single one is selected. The range is 0 throughout, so both
        // copies also have rows, which makes eight.
        QCOMPARE(f.selectedNames().size(), 1);
        QCOMPARE(f.model.rowCount(), 8);
    }

    // Cut leaves the payments on the clipboard, paste brings copies back; duplicate adds copies at once.
    void cutAndDuplicate()
    {
        CurrentListFixture f;
        f.selectNames({"Far"});
        QVERIFY(f.list.cut());
        // Cut has to take the payment out of the binder. The count of 1 after the paste therefore
        // means the copy alone, where copy and paste would give 2.
        QCOMPARE(f.binderNames().count(QStringLiteral("Far")), 0);
        QVERIFY(f.list.paste());
        QCOMPARE(f.binderNames().count(QStringLiteral("Far")), 1);

        f.selectNames({"Edge", "Undated"});
        // The copies are checked in the binder straight after the call, with no paste in between.
        // "Undated" is included because a payment without a date must be duplicated as well.
        f.list.duplicate();
        QCOMPARE(f.binderNames().count(QStringLiteral("Edge")), 2);
        QCOMPARE(f.binderNames().count(QStringLiteral("Undated")), 2);
    }

    // Foreign data on the clipboard adds nothing and says why.
    void pasteRefusesForeignData()
    {
        CurrentListFixture f;
        auto* mime = new QMimeData;
        // The format name is the right one and only the content is wrong, so the refusal has to
        // come from reading the data, not from looking at the type.
        mime->setData(QStringLiteral("ZVNPaymentPBType"), QByteArray("bplist00 not payments"));
        // The clipboard takes ownership of mime. It must not be deleted here, nor used once other
        // content is set.
        QGuiApplication::clipboard()->setMimeData(mime);
        QString error;
        QVERIFY(!f.list.paste(&error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(f.binderNames().size(), 6);
        // Now the payments format is absent altogether. Only the result and the binder are checked
        // this time, because error may still hold the text of the first refusal.
        QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
        QVERIFY(!f.list.paste(&error));
        QCOMPARE(f.binderNames().size(), 6);
    }

    // Option-click flips the export flag of every selected payment (and no other), once.
    void optionClickFlipsExportFlags()
    {
        CurrentListFixture f;
        // All flags start as true, so a flipped payment shows as false and an untouched one as
        // true. Two flips would bring back true and fail the test too.
        for (const auto& payment : f.document.zvnData().allPayments())
            payment->setIsExportable(true);
        f.selectNames({"Soon", "Later"});
        int balances = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, &context,
            [&balances](const Notification&) { ++balances; });
        // A plain click must announce no change of balances; the second argument tells an
        // Option-click from it.
        f.list.clickedInRow(0, false);
        QCOMPARE(balances, 0);
        f.list.clickedInRow(0, true);
        // One notification for the whole click, although two payments changed.
        QCOMPARE(balances, 1);
        QCOMPARE(f.list.selectedPayments().size(), 2);
        for (const auto& payment : f.list.selectedPayments())
            QVERIFY(!payment->isExportable());
        // "Past" was not selected and speaks for the payments that have to keep their flag.
        for (const auto& payment : f.document.zvnData().allPayments())
            if (payment->beneficiary() == QLatin1String("Past"))
                QVERIFY(payment->isExportable());
    }

    // withNone is the answer expected with no selection, withSome the one with a payment selected.
    // Commands that act on payments need a selection; paste and new payment do not. The clipboard
    // is not prepared here, so paste is judged without regard to its content.
    void validateActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("withNone");
        QTest::addColumn<bool>("withSome");
        QTest::newRow("delete") << "deletePayments:" << false << true;
        QTest::newRow("cut") << "cut:" << false << true;
        QTest::newRow("copy") << "copy:" << false << true;
        QTest::newRow("duplicate") << "duplicate:" << false << true;
        QTest::newRow("paste") << "paste:" << true << true;
        QTest::newRow("new payment") << "newPaymentFromMenu:" << true << true;
        // A name the list does not handle is refused in both states, rather than allowed by
        // default.
        QTest::newRow("unknown") << "selectAll:" << false << false;
    }
    void validateActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, withNone);
        QFETCH(bool, withSome);
        CurrentListFixture f;
        QCOMPARE(f.list.validateAction(action), withNone);
        f.selectNames({"Soon"});
        QCOMPARE(f.list.validateAction(action), withSome);
    }

    // A bill read from its QR code is counted in the bill's currency in the window's summary, while it
    // waits to be confirmed, beside a payment in CHF.
    void readBillsSummedInTheirCurrency_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("summary");
        // Amounts in different currencies are never added up: 104.00 for "Rent" and 1'949.75 for
        // the bill stand side by side. With the bill in CHF they make one sum, 104.00 + 1'949.75 =
        // 2'053.75.
        QTest::newRow("EUR bill") << "EUR"
                                  << "2 payments CHF 104.00, EUR 1'949.75";
        QTest::newRow("CHF bill") << "CHF"
                                  << "2 payments CHF 2'053.75";
    }
    void readBillsSummedInTheirCurrency()
    {
        QFETCH(QString, currency);
        QFETCH(QString, summary);
        QStringList lines = qrbilltest::qrrLines();
        // Entry 19, counted from 0, is the currency in the sample's lines. It is replaced before
        // the lines are joined, so the bill is read from the text as if its code had carried that
        // currency. The image can be empty because the decoded text is passed in.
        lines[19] = currency;
        const auto read =
            PaymentOpticalQR::initWithQrCodeDecodedString(QImage(), lines.join(QLatin1Char('\n')));
        QVERIFY(read && read->paymentQr());
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        document.zvnData().setAllPayments({currentListPayment(QStringLiteral("Rent"), currentListNow), read});
        window->controller()->setDocument(&document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* view = qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 2);
        // Waits for the text, since the summary may be filled only once events have been
        // processed.
        QTRY_COMPARE(view->summaryField()->text(), summary);
        // The document is declared after the window and so is destroyed before it. Detaching it
        // here keeps the window from holding a document that no longer exists.
        window->controller()->setDocument(nullptr);
    }

    // In the main window the current list answers for its rows as data source, drags its rows as
    // payments, and copies, pastes and undoes on the desktop's key chords.
    void windowListKeysAndDrag()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        document.zvnData().setAllPayments({currentListPayment(QStringLiteral("Rent"), currentListNow),
                                           currentListPayment(QStringLiteral("Garage"), currentListNow)});
        window->controller()->setDocument(&document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* view = qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
        QVERIFY(view);
        auto* list = qobject_cast<ZVNCurrentPVC*>(paymentsListController(view));
        QVERIFY(list);
        QVERIFY(paymentsListController(window->controller()->donePaymentsVC()));
        QCOMPARE(list->document(), &document);

        ZVNTableView* table = view->tableView();
        table->setFocus();
        table->selectRow(0);
        // The payment is kept from before the edit, so the check of its amount does not depend on
        // where its row stands afterwards.
        const auto chosen = view->selectedPayments().first();
        QVERIFY(list->slipControllerSetObjectValueForIdentifierRow(nullptr, QStringLiteral("99.50"),
                                                                   QStringLiteral("amount"), 0));
        QCOMPARE(chosen->amountAsDecimalNumber().toString(2, Decimal::RoundingMode::Bankers),
                 QStringLiteral("99.50"));
        // The summary has to speak of the selected payment alone. The total of both would be 99.50
        // plus 104 or 106, thus 203.50 or 205.50, and neither contains "99.50".
        QVERIFY(view->summaryField()->text().contains(QStringLiteral("99.50")));

        // The model hands over a new object that the caller has to delete, hence the unique_ptr.
        std::unique_ptr<QMimeData> dragged(view->model()->mimeData({view->model()->index(0, 0)}));
        QVERIFY(dragged && dragged->hasFormat(QStringLiteral("ZVNPaymentPBType")));
        QCOMPARE(dragged->urls().size(), 1);

        // The keys go to the table, which has the focus and a selected row to copy. The paste
        // brings the payments from 2 to 3, and the undo takes back that last step alone, so 2
        // remain.
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(document.zvnData().currentPaymentsArray().size(), 3);
        QCOMPARE(view->model()->rowCount(), 3);
        QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(document.zvnData().currentPaymentsArray().size(), 2);
        QCOMPARE(view->model()->rowCount(), 2);
        // As in the summary test, the document goes before the window and must be detached first.
        window->controller()->setDocument(nullptr);
    }

    // Each account name comes once and in alphabetical order: "Postkonto" is set on two payments
    // but listed once, after "Bank". The three payments without an account add no empty name. The
    // list holds pointers, so setting the names here changes the document's own payments.
    void debitedAccountNames()
    {
        CurrentListFixture f;
        const PaymentList payments = f.document.zvnData().allPayments();
        payments.at(0)->setMyAccountName(QStringLiteral("Postkonto"));
        payments.at(1)->setMyAccountName(QStringLiteral("Bank"));
        payments.at(2)->setMyAccountName(QStringLiteral("Postkonto"));
        QCOMPARE(f.list.allDebitedMyAccountNames(), (QStringList{"Bank", "Postkonto"}));
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so the moc output has to be included below it
// for its slots to be found and linked.
ZV_TEST_CLASS(CurrentPaymentsList)
#include "tst_CurrentPaymentsList.moc"
