// The statements tab in the main window with a binder whose orders went out as a pain.001 file and came
// back booked in a camt.053 statement read through the statement intake: every debit shows its order, the
// search finds the debits by amount and steps through them, the comma-separated export writes the list as
// shown, Ctrl+P prints the statement to a PDF that reads back, and an empty list refuses to export.
#include "../panes/StatementBookingFixture.h"
#include "TestMain.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/Localization.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNPrintCommands.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "platform/TextEncoding.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// One slot carries the same binder, store and window through all steps; later steps depend on
// earlier ones, such as the alert list that must still be empty when the refused export is tested.
class StatementsTabInWindow : public QObject
{
    Q_OBJECT

private slots:
    // Comes before the test function, so the root is set up before the shared store is first used.
    void initTestCase() { zvtest::isolatedRoot(); }

    void readSearchMatchExportPrint()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        // The data is shared with the document later on, so it outlives the document and stays
        // valid until this function returns.
        std::shared_ptr<ZVNData> data = bookingtest::binder();
        const QDate day(2026, 11, 16);
        // Garage and Kiosk have the same amount, day and debtor account on purpose: amount and
        // date alone cannot tell which debit belongs to which payment. The rent comes first and is
        // looked up again as order.at(0).
        const QList<std::shared_ptr<Payment>> order{
            bookingtest::transfer(*data, QStringLiteral("Household"), QStringLiteral("Hausverwaltung"),
                                  QStringLiteral("1850.00"), day, QStringLiteral("4200")),
            bookingtest::transfer(*data, QStringLiteral("Household"), QStringLiteral("Garage"),
                                  QStringLiteral("980.10"), day),
            bookingtest::transfer(*data, QStringLiteral("Household"), QStringLiteral("Kiosk"),
                                  QStringLiteral("980.10"), day)};
        ZVNPain001 writer(order, false);
        QString rejected, error;
        // An empty result means failure, and the error text is then printed with the failed check.
        const QString pain001 = writer.xmlStringNamed(QStringLiteral("o.xml"), &rejected, &error);
        QVERIFY2(!pain001.isEmpty(), qPrintable(error));
        // The number 12 given here is the one expected later in the order column, the export and
        // the look-alike check.
        bookingtest::stampOrder(*data, order, 12);

        // The bank's statement, read by the intake's reader as a downloaded file is.
        const QString statement = folder.filePath(QStringLiteral("camt053.xml"));
        {
            // The inner block closes the file, and so flushes it, before the statement is parsed
            // below.
            QFile file(statement);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The bookings are built from the blocks of the generated pain.001 text, not from the
            // Payment objects, so the statement answers what was actually written to the file.
            file.write(bookingtest::camt053ForBlocks(bookingtest::blocksOfPain001(pain001), bookingtest::household,
                                                     false, 8));
        }
        ZVNSharedBankEntries& shared = ZVNSharedBankEntries::sharedBankEntries();
        // Saving stays off while the test fills the shared store, and is switched on again in the
        // last line because the store is a singleton.
        shared.setSkipSaving(true);
        const ZVNData* binder = data.get();
        ZVNSharedBankEntries::setCurrentDataProvider([binder] { return binder; });
        // The return value is the number of entries added, one for each of the three transfers.
        QCOMPARE(shared.addAndIndexBankEntries(ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(statement)), 3);

        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        // The prepared data replaces the document's own before any window controller is made, so
        // the window opens on this binder.
        document->setZvnData(data);
        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(document.get());
        window->resize(1440, 860);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* view = qobject_cast<ZVNMyAccountsAbstractsView*>(controller.myAccsAbstractsVC());
        QVERIFY(view);
        controller.tabActions().at(2)->trigger();
        QVERIFY(view->isVisible());
        // Row 0 is "all"; row 1 is the account the transfers were debited from, and row 2, used
        // later, is one without entries.
        view->drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"))->setCurrentRow(1);
        QTableView* table = view->entriesTableView();
        QCOMPARE(table->model()->rowCount(), 3);

        // Every debit shows its order, the two equal amounts included.
        const int orderColumn = table->model()->columnCount() - 1;
        for (int row = 0; row < 3; ++row)
            QCOMPARE(table->model()->index(row, orderColumn).data().toString(),
                     localizedMiscString(QStringLiteral("statementMatchOrder")).arg(12));

        // Ctrl+F opens the search; an amount finds both debits of that size.
        QTest::keySequence(window.get(), QKeySequence(QKeySequence::Find));
        QVERIFY(view->isSearchShown());
        QVERIFY(view->searchField()->hasFocus());
        // The amount is typed with a decimal comma and no sign, yet it has to find the rows shown
        // as "-980.10". The summary reads "1 / 2" as soon as typing ends, so the first hit is
        // already current.
        QTest::keyClicks(view->searchField(), QStringLiteral("980,10"));
        QCOMPARE(view->foundSummaryField()->text(), QStringLiteral("1 / 2"));
        // Return steps to the next hit and Shift+Return goes back, so the summary moves from "1 /
        // 2" to "2 / 2" and back again. Only the current hit is selected, not every match.
        QTest::keyClick(view->searchField(), Qt::Key_Return);
        QCOMPARE(view->foundSummaryField()->text(), QStringLiteral("2 / 2"));
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(table->model()->index(selected.first().row(), 3).data().toString(), QStringLiteral("-980.10"));
        QTest::keyClick(view->searchField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(view->foundSummaryField()->text(), QStringLiteral("1 / 2"));
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTest::qWait(150);
            window->grab().save(QDir(shots).filePath(QStringLiteral("statements-search-matched.png")));
        }

        // The list as shown, in Windows-1252.
        QStringList alerts;
        // This handler stays installed after the export, and the same list later has to hold
        // exactly one message, the one for the empty list.
        view->setAlertHandler([&alerts](const QString& message) { alerts << message; });
        const QString csv = folder.filePath(QStringLiteral("list"));
        // Stands in for the file dialog. It returns the path without an extension, and the export
        // adds ".csv" itself. For another extension or an empty suggested name it returns an empty
        // path, so the checks on the written file would fail.
        view->setSavePathChooser([&](const QString&, const QString& name, const QString& extension) {
            return extension == u"csv" && !name.isEmpty() ? csv : QString();
        });
        QVERIFY(view->exportAbstractsToCSV());
        QFile written(csv + QStringLiteral(".csv"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // A failed decode becomes an empty string, which splits into a single piece and so fails
        // the line count.
        const QString text = TextEncoding::decode(written.readAll(), TextEncoding::Encoding::Windows1252).value_or(QString());
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // split() keeps empty pieces, so a line break at the very end of the file would count as
        // one of the four.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(text.count(QStringLiteral("\"-980.10\"")), 2);
        QCOMPARE(text.count(QStringLiteral("\"-1'850.00\"")), 1);
        // The closing quote is left out of the search text, so the cell may go on after the
        // order's name.
        QVERIFY(text.contains(QStringLiteral("\"") + localizedMiscString(QStringLiteral("statementMatchOrder")).arg(12)));
        QVERIFY(alerts.isEmpty());

        // Ctrl+P prints the statement.
        const QString pdf = folder.filePath(QStringLiteral("statement.pdf"));
        ZVNPrintCommands* commands = ZVNPrintCommands::of(controller);
        QVERIFY(commands);
        int asked = 0;
        // Takes the place of the print dialog: it directs the printer to a PDF file and returns
        // true to go ahead. The counter shows that one key press asks once.
        commands->setPrinterChooser([&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        bar->revalidate();
        QVERIFY(bar->registry().action(QStringLiteral("printOrders:"))->isEnabled());
        QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_P));
        // Checked without waiting, so the shortcut must have reached the chooser by the time
        // keySequence() returns.
        QCOMPARE(asked, 1);
        if (!shots.isEmpty())
            QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("statements-printed.pdf")));
        // The tool is optional; where it is not installed, the printed text is not examined and
        // the test goes on.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (!pdftotext.isEmpty()) {
            QProcess process;
            process.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(process.waitForFinished(30000));
            const QString printed = QString::fromUtf8(process.readAllStandardOutput());
            QVERIFY2(printed.contains(QStringLiteral("-1'850.00")), qPrintable(printed));
            QCOMPARE(printed.count(QStringLiteral("-980.10")), 2);
            QVERIFY(printed.contains(QStringLiteral("16.11.2026")));
        }

        // Alt-click marks the clicked entry, a second one takes the mark off; a plain click only selects.
        const QPoint firstRow = table->visualRect(table->model()->index(0, 2)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::AltModifier, firstRow);
        QVERIFY(table->model()->index(0, 0).data().toString().endsWith(QStringLiteral("\u25CB")));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, firstRow);
        // The plain click in between must leave the mark alone; otherwise the second Alt-click
        // would set it again instead of taking it off.
        QVERIFY(table->model()->index(0, 0).data().toString().endsWith(QStringLiteral("\u25CB")));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::AltModifier, firstRow);
        QVERIFY(!table->model()->index(0, 0).data().toString().contains(QStringLiteral("\u25CB")));

        // Escape closes the search; an empty list refuses to export, with a message.
        view->searchField()->setFocus();
        QTest::keyClick(view->searchField(), Qt::Key_Escape);
        QVERIFY(!view->isSearchShown());
        view->drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"))->setCurrentRow(2);
        QCOMPARE(table->model()->rowCount(), 0);
        // The refusal has two parts: the export returns false, and exactly one message is added to
        // the list that was empty until now.
        QVERIFY(!view->exportAbstractsToXML());
        QCOMPARE(alerts, QStringList{localizedMiscString(QStringLiteral("abstractsExportEmpty"))});

        // "Show Order" in the context menu: the archives show the entry's order, its payment selected.
        view->drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"))->setCurrentRow(1);
        // The rent is found by its displayed amount, so the test does not depend on how the list
        // is sorted. The value stays -1 if no row matches.
        int rent = -1;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 3).data().toString() == QStringLiteral("-1'850.00"))
                rent = row;
        QVERIFY(rent >= 0);
        table->selectRow(rent);
        auto* showOrder = table->findChild<QAction*>(QStringLiteral("showOrderAction"));
        // Being a child of the table is not enough: the action must also be among the table's own
        // actions.
        QVERIFY(showOrder && table->actions().contains(showOrder));
        showOrder->trigger();
        QCOMPARE(controller.selectedTabIdentifier(), ZVNTabViewController5::donePaymentsIdentifier());
        QCOMPARE(controller.interfacePersistence().selectedArchiveType(), 2);
        auto* archived = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        QVERIFY(archived);
        QCOMPARE(archived->model()->rowCount(), 3);
        // The archive shows all three payments of the order, but only the rent is selected,
        // because the action was triggered from its row.
        QCOMPARE(archived->selectedPayments(), PaymentList{order.at(0)});

        // A card debit of the rent's amount on the rent's day names no order: the rent went to the debit
        // that carries its identifier, and "Show Order" on the look-alike shows nothing.
        {
            // Same account, day and amount as the rent, but no reference to any order is filled
            // in, so nothing except the look of the entry speaks for a match.
            BankEntryRecord card;
            card.creationDate = card.date = card.dateValue = day.startOfDay();
            card.amount = Decimal::fromString(QStringLiteral("-1850.00"));
            card.currency = QStringLiteral("CHF");
            card.text = card.detailedText = QStringLiteral("Card purchase furniture");
            card.account = card.iban = bookingtest::household;
            card.bank = QStringLiteral("UBS");
            QCOMPARE(shared.addAndIndexBankEntries({ZVNBankEntry::bankEntryWithRecord(card)}), 1);
        }
        // "Show Order" has left the window on the archives, so the test returns to the statements
        // tab first.
        controller.tabActions().at(2)->trigger();
        // Setting the row that is already current emits no change signal in QListWidget. Going to
        // row 2 and back to row 1 makes the selection really change, so that the list takes in the
        // added entry.
        view->drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"))->setCurrentRow(2);
        view->drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"))->setCurrentRow(1);
        QCOMPARE(table->model()->rowCount(), 4);
        QStringList rentOrders;
        int lookAlike = -1;
        for (int row = 0; row < 4; ++row) {
            // Two rows pass this filter, the booked rent and the card debit; the one with an empty
            // order cell is remembered as the look-alike.
            if (table->model()->index(row, 3).data().toString() != QStringLiteral("-1'850.00"))
                continue;
            const QString shown = table->model()->index(row, orderColumn).data().toString();
            rentOrders << shown;
            if (shown.isEmpty())
                lookAlike = row;
        }
        rentOrders.sort();
        // An empty string sorts first, so the expected pair is the empty cell followed by the
        // order text. This shows that the order is given to one of the two debits and not to both.
        QCOMPARE(rentOrders,
                 (QStringList{QString(), localizedMiscString(QStringLiteral("statementMatchOrder")).arg(12)}));
        table->selectRow(lookAlike);
        controller.tabActions().at(2)->trigger();
        showOrder->trigger();
        // The tab has not changed, which is how the test sees that the action found no order to
        // show.
        QCOMPARE(controller.selectedTabIdentifier(), ZVNTabViewController5::accountsAbstractsIdentifier());

        // The window goes before the document its controller points to. The store is emptied while
        // saving is still off, and only then is saving switched on again.
        window.reset();
        document.reset();
        ZVNSharedBankEntries::setCurrentDataProvider({});
        shared.resetAllBankEntries();
        shared.setSkipSaving(false);
    }
};

ZV_TEST_CLASS(StatementsTabInWindow)
#include "tst_StatementsTabInWindow.moc"
