// The chart-of-accounts window off-screen: a binder without a chart opens empty, the template fills it and
// Cancel leaves the binder without one while OK files it; both imports through the open panel, the tag-3
// item, a file that is not UTF-8, the minus button following the selection, adding with Ctrl+N, numbers
// kept digits-only and unique, undo, and the export read back by the import.
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/ZVNDocument.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"
#include "paymentfiles/accounting/ZVNChartOfAccountsTableModel.h"
#include "paymentfiles/ui/ZVNChartOfAccountsWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Joins the suffix to ZV_TEST_DATA_DIR at compile time, so that macro has to be a string literal.
// The name is read as Latin-1, which is enough for the ASCII fixture names used here.
QString chartWindowFixture(const char* name)
{
    return QStringLiteral(ZV_TEST_DATA_DIR "/accounting/") + QString::fromLatin1(name);
}

// The window of a fresh binder "Firma", shown.
struct ChartWindowRun
{
    // Members are destroyed in reverse order, so the folder outlives the document whose path lies
    // inside it.
    QTemporaryDir folder;
    ZVNDocument document;
    // A QPointer turns null by itself when its object is destroyed elsewhere, so the delete in the
    // destructor cannot run on a window that is already gone; deleting null does nothing.
    QPointer<ZVNChartOfAccountsWindowController> window;
    ChartWindowRun()
    {
        document.setFileURL(folder.filePath(QStringLiteral("Firma.ZVda")));
        window = new ZVNChartOfAccountsWindowController;
        // The window gets a pointer to the document member, so this object must stay where it is
        // and live as long as the window does.
        window->setupWithZvnDocument(&document);
        window->show();
    }
    // The destructor body runs before the members are destroyed, so the window goes first, while
    // the document it points to still exists.
    ~ChartWindowRun() { delete window; }
    // Keeps the order of the model's own list, so comparing with an expected list checks the
    // sorting as well as the contents.
    QStringList numbers() const
    {
        QStringList list;
        for (const auto& account : window->model().datasource())
            list.append(account->number());
        return list;
    }
    // Finds a menu item by its zvnTag property rather than by its title, so the tests do not
    // depend on the language. An item without the property would read as 0. Without a match the
    // result is null, and the callers use it unchecked, so ask only for tags the menu has.
    QAction* importItem(int tag) const
    {
        for (QAction* action : window->importMenu()->actions())
            if (action->property("zvnTag").toInt() == tag)
                return action;
        return nullptr;
    }
    // Chooses the file in the open panel the item opened, as the user does.
    bool chooseInPanel(const QString& path) const
    {
        // Returns false when no panel is open or it is hidden, so a menu item that failed to open
        // one is caught by the caller's QVERIFY.
        QFileDialog* panel = window->filePanel();
        if (!panel || !panel->isVisible())
            return false;
        panel->selectFile(path);
        // QFileDialog declares accept() protected while QDialog has it public. The call through
        // the base is virtual and still runs the file dialog's own override.
        static_cast<QDialog*>(panel)->accept(); // as the panel's own button does
        return true;
    }
};

} // namespace

// Each test that needs a window builds its own ChartWindowRun, so no chart or undo history passes
// from one test to the next. What they share is the installed host.
class ChartOfAccountsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The isolated root comes before the host and before any document is made, so that these
        // start out in the test's own surroundings.
        zvtest::isolatedRoot();
        ZVNDocumentHost::install(&host_);
    }
    // The host is a member of this test object, so it is uninstalled here before the object and
    // its member are destroyed.
    void cleanupTestCase() { ZVNDocumentHost::install(nullptr); }

    void templateThenCancelOrOk_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }
    void templateThenCancelOrOk()
    {
        QFETCH(bool, confirm);
        // A new binder has no chart, so the table starts at 0 rows with the hint showing. The
        // template click must turn both round.
        ChartWindowRun run;
        QCOMPARE(run.window->model().rowCount(), 0);
        QVERIFY(run.window->findChild<QLabel*>(QStringLiteral("emptyHint"))->isVisible());
        run.window->findChild<QPushButton*>(QStringLiteral("templateButton"))->click();
        QVERIFY(run.window->model().rowCount() > 80);
        QVERIFY(!run.window->findChild<QLabel*>(QStringLiteral("emptyHint"))->isVisible());
        // Sorted by number text.
        QStringList sorted = run.numbers();
        // The copy is sorted as text, character by character, which would put "1020" before "200".
        // The table must already be in that order.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(run.numbers(), sorted);
        if (confirm)
            run.window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        else
            run.window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        // The chart is asked from the document's manager and not from the window, because the
        // question is what the binder holds once the dialog button was clicked. After Cancel the
        // pointer must be null, after OK it must be set and know account 1020.
        const auto chart = run.document.accountingManager()->chartOfAccountsOfCurrentBinder();
        QCOMPARE(bool(chart), confirm);
        if (confirm)
            QVERIFY(!chart->nameForNumber(QStringLiteral("1020")).isEmpty());
    }

    void importsThroughThePanel_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("numbers");
        // A piece of text the window's message must contain after the import; the rest of the
        // message is left open.
        QTest::addColumn<QString>("told");
        QTest::newRow("MacCompta, tag 1")
            << 1 << "chart_maccompta.txt" << QStringList{"1000", "1020", "6000", "6500"} << "3, 4";
        QTest::newRow("tab list, tag 2")
            << 2 << "chart_tab.txt" << QStringList{"1000", "1020", "1100", "5000"} << "3, 4";
    }
    void importsThroughThePanel()
    {
        QFETCH(int, tag);
        QFETCH(QString, file);
        QFETCH(QStringList, numbers);
        QFETCH(QString, told);
        ChartWindowRun run;
        run.importItem(tag)->trigger();
        QVERIFY(run.chooseInPanel(chartWindowFixture(file.toLatin1().constData())));
        QCOMPARE(run.numbers(), numbers);
        QVERIFY2(run.window->messageLabel()->text().contains(told),
                 qPrintable(run.window->messageLabel()->text()));
        // One undo step takes the whole import back.
        run.window->model().undoStack().undo();
        QCOMPARE(run.window->model().rowCount(), 0);
        // Redo must bring back the same accounts in the same order, not just the same number of
        // rows.
        run.window->model().undoStack().redo();
        QCOMPARE(run.numbers(), numbers);
    }

    void otherTagAndNotUTF8ChangeNothing()
    {
        ChartWindowRun run;
        // This comes before any other import of the run, while no panel has been opened yet, so a
        // null filePanel() shows that tag 3 opened none.
        run.window->importChartOfAccount(3);
        QVERIFY(!run.window->filePanel());
        // The template gives the refused import something to damage; with an empty table an
        // unwanted clearing would go unnoticed.
        run.window->model().createFromTemplate(QStringLiteral("en"));
        const QStringList before = run.numbers();
        // The step count is compared as well as the numbers, so a refused file may not even leave
        // an undo step that does nothing.
        const int steps = run.window->model().undoStack().count();
        run.importItem(2)->trigger();
        QVERIFY(run.chooseInPanel(chartWindowFixture("chart_latin1.txt")));
        QCOMPARE(run.numbers(), before);
        QCOMPARE(run.window->model().undoStack().count(), steps);
        QVERIFY(run.window->messageLabel()->text().contains(QLatin1String("chart_latin1.txt")));
        // A cancelled panel changes nothing either.
        run.importItem(1)->trigger();
        // Shows that the item did open a panel, so the reject below really tests cancelling.
        QVERIFY(run.window->filePanel());
        run.window->filePanel()->reject();
        QCOMPARE(run.numbers(), before);
    }

    void minusButtonAddAndEdit()
    {
        ChartWindowRun run;
        run.window->model().createFromTemplate(QStringLiteral("de"));
        QTableView* table = run.window->tableView();
        QVERIFY(!run.window->minusButton()->isEnabled());
        table->selectRow(0);
        QVERIFY(run.window->minusButton()->isEnabled());
        table->selectionModel()->clearSelection();
        QVERIFY(!run.window->minusButton()->isEnabled());

        // Two rows removed with the minus button, back with one undo.
        const int rows = run.window->model().rowCount();
        // The row is looked up by number, so the test does not depend on where the template places
        // the account.
        const int bank = run.window->model().rowOfNumber(QStringLiteral("1020"));
        // The lower row is selected first and row 0 second, and the two need not be neighbours.
        // Removing row 0 first shifts the bank account up by one, so a removal that kept using the
        // old row numbers would take the wrong account. The lookup of 1020 after the click catches
        // that.
        table->selectionModel()->select(run.window->model().index(bank, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        table->selectionModel()->select(run.window->model().index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        run.window->minusButton()->click();
        QCOMPARE(run.window->model().rowCount(), rows - 2);
        QVERIFY(!run.window->chartOfAccounts()->accountingAccountWithNumber(QStringLiteral("1020")));
        run.window->model().undoStack().undo();
        QCOMPARE(run.window->model().rowCount(), rows);
        // The name is checked too, since undo has to restore the whole account and not only its
        // number.
        QCOMPARE(run.window->chartOfAccounts()->nameForNumber(QStringLiteral("1020")),
                 QStringLiteral("Bank"));

        // Ctrl+N adds an account after the highest number, its name edited in place.
        run.window->activateWindow();
        // A shortcut reaches its action only in the active window, so the key press has to wait
        // for activation and the table needs the focus.
        QVERIFY(QTest::qWaitForWindowActive(run.window));
        table->setFocus();
        QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(run.window->model().rowCount(), rows + 1);
        // The table is in number order, so the highest number, here the new one, is the last of
        // the list.
        QCOMPARE(run.numbers().last(), QStringLiteral("9201"));
        // findChild searches all levels, which it must, as the cell editor is a child of the
        // table's viewport and not of the table itself.
        auto* editor = table->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("Kreditkarte"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The item delegate commits an edit ended with Return through a queued call, so the name
        // arrives only once the event loop has run; a plain QCOMPARE could look too early.
        QTRY_COMPARE(run.window->chartOfAccounts()->nameForNumber(QStringLiteral("9201")),
                     QStringLiteral("Kreditkarte"));

        // Numbers stay digits only and unique.
        const QModelIndex number =
            run.window->model().index(run.window->model().rowOfNumber(QStringLiteral("9201")), 0);
        // The same index serves all three attempts because a refused change leaves the row where
        // it is. "92-01" fails on the hyphen, "1020" on the bank account that already has it, and
        // "1021" is free.
        QVERIFY(!run.window->model().setData(number, QStringLiteral("92-01")));
        QVERIFY(!run.window->model().setData(number, QStringLiteral("1020")));
        QVERIFY(run.window->messageLabel()->text().contains(QLatin1String("1020")));
        QVERIFY(run.window->model().setData(number, QStringLiteral("1021")));
        QCOMPARE(run.window->chartOfAccounts()->nameForNumber(QStringLiteral("1021")),
                 QStringLiteral("Kreditkarte"));
        // The account was renumbered and not copied, so the old number must have no name left.
        // From here on accounts are looked up by number, as the new one may have moved the row.
        QVERIFY(run.window->chartOfAccounts()->nameForNumber(QStringLiteral("9201")).isNull());
    }

    void exportReadsBack()
    {
        ChartWindowRun run;
        run.window->model().createFromTemplate(QStringLiteral("it"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("piano.txt"));
        QVERIFY(run.window->exportChartOfAccountToFile(path));
        ZVNChartOfAccounts again;
        QList<int> refused;
        // The import returns an optional count, read here without a check. It must equal the rows
        // exported, and no line may be refused.
        QCOMPARE(*again.importChartOfAccountsFromFile(ZVNChartOfAccounts::ListKind::TabText, path, &refused),
                 run.window->model().rowCount());
        QVERIFY(refused.isEmpty());
        QCOMPARE(again.nameForNumber(QStringLiteral("1020")), QStringLiteral("Banca"));
        // A folder that is gone: told, nothing written.
        QVERIFY(!run.window->exportChartOfAccountToFile(folder.filePath(QStringLiteral("gone/piano.txt"))));
        QVERIFY(!run.window->messageLabel()->text().isEmpty());
    }

    // For looking at the window: ZV_SCREENSHOT_DIR=<folder> keeps it there in German, filled from the
    // template, the bank account selected.
    void screenshotWhenAsked()
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        // Skipped in normal runs. The folder has to exist already, since saving an image does not
        // create one.
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        const QByteArray language = qgetenv("ZOLVAN_LANGUAGE");
        qputenv("ZOLVAN_LANGUAGE", "de");
        // QVERIFY leaves the function when it fails, so the guard writes the saved language back
        // on that way out too.
        const auto restore = qScopeGuard([language] { qputenv("ZOLVAN_LANGUAGE", language); });
        ChartWindowRun run;
        run.window->createChartOfAccountFromTemplate();
        const int bank = run.window->model().rowOfNumber(QStringLiteral("1020"));
        run.window->tableView()->selectRow(bank);
        run.window->tableView()->scrollTo(run.window->model().index(bank, 0),
                                          QAbstractItemView::PositionAtTop);
        QVERIFY(QTest::qWaitForWindowExposed(run.window));
        QVERIFY(run.window->grab().save(folder + QStringLiteral("/chart-of-accounts.png")));
    }

private:
    QuietDocumentHostFake host_;
};

ZV_TEST_CLASS(ChartOfAccountsWindowTest)
#include "tst_ChartOfAccountsWindow.moc"
