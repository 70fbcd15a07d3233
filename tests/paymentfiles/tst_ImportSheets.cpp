// The three import sheets off-screen: every pane at its height, the warning for a binder with orders, each
// import run through its panes on fixtures (PayMaker Mac package, QuickPay folder with a refused payment, UBS
// Pay folder with three accounts to match), the result added as one undo step and undone, failures adding
// nothing, and Import and Quit. With ZV_SCREENSHOT_DIR set, each pane reached is kept as a picture.
#include "TestMain.h"
#include "XBaseTestTables.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "model/kinds/PaymentVP.h"
#include "paymentfiles/import/ZVNImportAdding.h"
#include "paymentfiles/ui/ZVNImportProgramSheets.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QUndoStack>

namespace {

// Renders the widget with its children through grab(), which needs no real screen, and saves it as
// name.png. The name is the file name, so two panes kept under one name would leave only the later
// picture. The results of mkpath and save are not looked at, so keeping pictures has no influence
// on whether a test passes.
void keepPicture(QWidget& sheet, const QString& name)
{
    const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    // An unset variable and an empty one both give an empty string here, and in both cases nothing
    // is written.
    if (keep.isEmpty())
        return;
    QDir().mkpath(keep);
    sheet.grab().save(QDir(keep).filePath(name + QStringLiteral(".png")));
}

// Finds the button by its object name and clicks it as a user would. isVisible() is true only once
// the sheet itself is shown, so a test calls show() before its first click. A failed check marks
// the test as failed but returns only from this helper; the calling test goes on to its next line.
void clickNamed(QWidget& sheet, const char* name)
{
    auto* button = sheet.findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// QSignalSpy::wait() returns true only for a signal that arrives during the wait, so a signal
// already caught has to be looked for first; otherwise a quick import would sit out the full 60
// seconds and be reported as not finished. Create the spy before the click that starts the import.
bool waitFinished(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(60000);
}

// A binder with one done order (number 3).
void addOrder(ZVNDocument& document)
{
    auto payment = Entry::create<PaymentVP>();
    payment->setBeneficiary(QStringLiteral("Old"));
    payment->setBenName(QStringLiteral("Old"));
    // The PayMaker Mac test counts on this number: its highest order number after the import is 7,
    // which has to lie above the 3 given here.
    payment->setOrderNumber(3);
    payment->setStatus(12);
    // Goes straight into the binder's data and leaves no undo step, so a test that adds this order
    // first still finds exactly one step after an import.
    document.zvnData().addPayment(payment);
}

} // namespace

// Qt Test runs the private slots one after another, and a slot ending in _data supplies the rows
// for the slot of the same name without that ending. Each test builds its own document and sheet;
// what they share is the PayMaker Mac package written once by initTestCase().
class ImportSheetsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Path of the written package inside dir_. It stays empty when the package could not be
    // written, and the tests that import it skip themselves on that.
    QString package_;

private slots:
    // Runs once before the other slots. A computer without python3 at this path does not fail
    // here: package_ stays empty, and just the tests that need the package are skipped.
    void initTestCase()
    {
        zvtest::isolatedRoot();
        if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
            QProcess process;
            process.start(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(ZV_TEST_DATA_DIR "/paymaker/write_package.py"), dir_.path()});
            // Blocks until the script has ended, for two minutes at most, because the exit code
            // below means nothing while the process is still running.
            process.waitForFinished(120000);
            if (process.exitCode() == 0)
                package_ = dir_.filePath(QStringLiteral("package"));
        }
    }

    // Seven pane names for three sheets give 21 rows. The column names and types must agree with
    // the QFETCH lines in paneHeights().
    void paneHeights_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("height");
        // Each list holds the heights in the order of the sheet index: 0 PayMaker Mac, 1 QuickPay,
        // 2 UBS Pay. "start" on QuickPay is therefore 555. The first two sheets have no "match"
        // pane, so their entries repeat the 215 of "failure"; "nonsense" repeats the "failure"
        // heights for all three.
        const QList<std::pair<QString, QList<int>>> rows = {
            {"warning", {217, 217, 217}}, {"start", {255, 555, 427}}, {"wait", {221, 221, 221}},
            {"match", {215, 215, 423}},   {"done", {535, 535, 535}},  {"failure", {215, 215, 169}},
            {"nonsense", {215, 215, 169}},
        };
        const char* names[] = {"PayMaker Mac", "QuickPay", "UBS Pay"};
        for (const auto& [pane, heights] : rows)
            for (int sheet = 0; sheet < 3; ++sheet)
                QTest::addRow("%s %s", names[sheet], qPrintable(pane)) << sheet << pane << heights[sheet];
    }
    // Jumps straight to the pane without start() or show(), so no folder is chosen and no import
    // runs; the height has to be right from goPaneWithIdentifier() alone.
    void paneHeights()
    {
        QFETCH(int, sheet);
        QFETCH(QString, pane);
        QFETCH(int, height);
        ZVNDocument document;
        std::unique_ptr<ZVNImportSheet> s;
        if (sheet == 0)
            s = std::make_unique<ZVNImportPayMakerMacSheet>(document, nullptr);
        else if (sheet == 1)
            s = std::make_unique<ZVNImportQuickPaySheet>(document, nullptr);
        else
            s = std::make_unique<ZVNImportUBSPaySheet>(document, nullptr);
        s->goPaneWithIdentifier(pane);
        QCOMPARE(s->height(), height);
        // An identifier the sheet does not know must lead to "failure". "match" is known to UBS
        // Pay only: on sheet 2 it stays "match" with height 423, on sheet 1 it ends on "failure"
        // with height 215.
        const bool known = pane != QLatin1String("nonsense") && (sheet == 2 || pane != QLatin1String("match"));
        QCOMPARE(s->currentPaneIdentifier(), known ? pane : QStringLiteral("failure"));
    }

    // The adding step: a taken account name gets the first free "-n"; two payments of one beneficiary name
    // give one beneficiary, taken from the later; undo and redo keep the names.
    void addingNamesAccountsAndOneBeneficiaryPerName()
    {
        ZVNDocument document;
        ZVNData& binder = document.zvnData();
        // Both "Salary" and "Salary-1" are taken, so the imported "Salary" has to go past the
        // first suffix and become "Salary-2".
        for (const char* name : {"Salary", "Salary-1"}) {
            auto account = MyAccount::create();
            account->setMyAccountName(QLatin1String(name));
            binder.addAMyAccount(account);
        }
        auto imported = MyAccount::create();
        imported->setMyAccountName(QStringLiteral("Salary"));
        QList<std::shared_ptr<Payment>> payments;
        // The two payments differ only in the beneficiary's account. Their order in the list
        // decides which one counts as the later, so the CH44 account is the one the beneficiary
        // must end up with.
        for (const char* account : {"CH9300762011623852957", "CH4431999123000889012"}) {
            auto payment = Entry::create<PaymentVP>();
            payment->setBeneficiary(QStringLiteral("Gas AG"));
            payment->setBenName(QStringLiteral("Gas AG"));
            payment->setBenAccount(QLatin1String(account));
            payment->setMyAccountName(QStringLiteral("Salary"));
            payments << payment;
        }
        // Calls the adding step directly, without a sheet, so names and undo are tested apart from
        // panes and file reading.
        ZVNImportAdding::addImportedResults(document, QStringLiteral("Import"), {imported}, payments);
        QVERIFY(binder.myAccountWithName(QStringLiteral("Salary-2")));
        // Sharing one beneficiary does not merge the payments; both stay in the binder.
        QCOMPARE(binder.allPayments().size(), 2);
        QCOMPARE(binder.beneficiaryWithName(QStringLiteral("Gas AG"))->benAccount(),
                 QStringLiteral("CH4431999123000889012"));
        document.undoStack().undo();
        QVERIFY(!binder.myAccountWithName(QStringLiteral("Salary-2")));
        QVERIFY(!binder.beneficiaryWithName(QStringLiteral("Gas AG")));
        // The accounts that were there before the import are not part of its undo step and must
        // survive the undo.
        QVERIFY(binder.myAccountWithName(QStringLiteral("Salary-1")));
        // Redo has to bring back "Salary-2" under the same name as the first time.
        document.undoStack().redo();
        QVERIFY(binder.myAccountWithName(QStringLiteral("Salary-2")));
        QCOMPARE(binder.allPayments().size(), 2);
    }

    // A binder with orders opens on "warning"; PayMaker Mac and QuickPay go on from there, UBS Pay does not.
    void warningForABinderWithOrders()
    {
        ZVNDocument document;
        addOrder(document);
        ZVNImportQuickPaySheet quickPay(document, nullptr);
        // start() chooses the first pane by what the binder holds: "warning" here, "start" for the
        // empty document further down.
        quickPay.start();
        QCOMPARE(quickPay.currentPaneIdentifier(), QStringLiteral("warning"));
        quickPay.show();
        clickNamed(quickPay, "warningContinue");
        QCOMPARE(quickPay.currentPaneIdentifier(), QStringLiteral("start"));
        ZVNImportUBSPaySheet ubsPay(document, nullptr);
        ubsPay.start();
        ubsPay.show();
        QCOMPARE(ubsPay.currentPaneIdentifier(), QStringLiteral("warning"));
        // findChild() also finds hidden children, so this proves that the button does not exist on
        // the UBS Pay sheet, not merely that it is out of sight.
        QVERIFY(!ubsPay.findChild<QPushButton*>(QStringLiteral("warningContinue")));
        ZVNDocument empty;
        ZVNImportPayMakerMacSheet payMaker(empty, nullptr);
        payMaker.start();
        QCOMPARE(payMaker.currentPaneIdentifier(), QStringLiteral("start"));
    }

    // start → wait → done; an own account of an existing name becomes "<name>-1"; one beneficiary per name;
    // orders numbered after the binder's; one undo takes it all back.
    void payMakerMacRunsThroughAndUndoes()
    {
        if (package_.isEmpty())
            QSKIP("the PayMaker Mac fixtures could not be written (python3)");
        ZVNDocument document;
        addOrder(document);
        auto existing = MyAccount::create();
        // Takes the name "Postal" beforehand, so that the account of that name in the package must
        // arrive as "Postal-1".
        existing->setMyAccountName(QStringLiteral("Postal"));
        document.zvnData().addAMyAccount(existing);
        ZVNImportPayMakerMacSheet sheet(document, nullptr);
        // The sheet asks this function for the folder, so the click on "chooseFolder" gets the
        // fixture package without a user choosing anything.
        sheet.chooseFolder = [this] { return package_; };
        sheet.start();
        sheet.show();
        keepPicture(sheet, QStringLiteral("paymaker-warning"));
        clickNamed(sheet, "warningContinue");
        keepPicture(sheet, QStringLiteral("paymaker-start"));
        QSignalSpy finished(&sheet, &ZVNImportSheet::finished);
        clickNamed(sheet, "chooseFolder");
        // Has to be checked before waitFinished() runs the event loop, because the result moves
        // the sheet on to "done".
        QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("wait"));
        keepPicture(sheet, QStringLiteral("paymaker-wait"));
        QVERIFY(waitFinished(finished));
        // The first argument of finished() tells whether the import succeeded;
        // failuresAddNothing() expects false in the same place.
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("done"));
        keepPicture(sheet, QStringLiteral("paymaker-done"));
        ZVNData& binder = document.zvnData();
        // The order from addOrder() and ten imported payments.
        QCOMPARE(binder.allPayments().size(), 11);
        QVERIFY(binder.myAccountWithName(QStringLiteral("Postal-1")));
        // Numbering goes on after the 3 in the binder. Ten payments came in but the highest number
        // rose by four only, so not each imported payment gets a new number of its own.
        QCOMPARE(binder.highestOrderNumber().value_or(0), 7);
        QVERIFY(binder.beneficiaryWithName(QStringLiteral("Peter Frei")));
        // Accounts, beneficiaries and payments arrive as a single step, so the one undo() below
        // must remove all of them and leave the old order and "Postal".
        QCOMPARE(document.undoStack().count(), 1);
        document.undoStack().undo();
        QCOMPARE(binder.allPayments().size(), 1);
        QVERIFY(!binder.myAccountWithName(QStringLiteral("Postal-1")));
        QVERIFY(!binder.beneficiaryWithName(QStringLiteral("Peter Frei")));
        QVERIFY(binder.myAccountWithName(QStringLiteral("Postal")));
    }

    // Cancel on the wait pane, or Escape there, closes the sheet at once; the conversion stops and its
    // results never reach the binder.
    void payMakerMacCancelWhileWaitingAddsNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    // Proves that something does not happen, so it first has to give a late result every chance to
    // arrive; checking right after the sheet closes would pass too early.
    void payMakerMacCancelWhileWaitingAddsNothing()
    {
        QFETCH(bool, escape);
        if (package_.isEmpty())
            QSKIP("the PayMaker Mac fixtures could not be written (python3)");
        ZVNDocument document;
        ZVNImportPayMakerMacSheet sheet(document, nullptr);
        sheet.chooseFolder = [this] { return package_; };
        sheet.start();
        sheet.show();
        QSignalSpy finished(&sheet, &ZVNImportSheet::finished);
        clickNamed(sheet, "chooseFolder");
        QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("wait"));
        if (escape)
            QTest::keyClick(&sheet, Qt::Key_Escape);
        else
            clickNamed(sheet, "waitCancel");
        QVERIFY(!sheet.isVisible());
        // Waits until the jobs in the global thread pool have ended, so whatever a cancelled
        // conversion still hands over has been posted by then.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        // Delivers the events posted so far. A result still on its way from the worker would reach
        // the sheet here and show up in the checks below.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.count(), 0);
        // The closed sheet must not move on to "done" or "failure" behind the user's back.
        QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("wait"));
        QVERIFY(document.zvnData().allPayments().isEmpty());
        QCOMPARE(document.undoStack().count(), 0);
    }

    // The sheet number picks the case here and differs from the index in paneHeights(): 0 is
    // PayMaker Mac on an empty folder, 1 is PayMaker Mac on two broken files, 2 is QuickPay on an
    // empty folder.
    void failuresAddNothing_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("text"); // a part of the failure message
        QTest::newRow("PayMaker Mac: no package") << 0 << "debitAccounts.data";
        QTest::newRow("PayMaker Mac: unreadable archives") << 1 << "";
        QTest::newRow("QuickPay: not enough files") << 2 << "";
    }
    void failuresAddNothing()
    {
        QFETCH(int, sheet);
        QFETCH(QString, text);
        QTemporaryDir folder;
        // Only this case gets files; the other two fail on the empty folder itself.
        if (sheet == 1) {
            for (const char* name : {"debitAccounts.data", "payments.data"}) {
                QFile file(folder.filePath(QLatin1String(name)));
                QVERIFY(file.open(QIODevice::WriteOnly));
                // "bplist00" is how an Apple binary property list begins, so the files are present
                // and start correctly but cannot be read as archives. The QFile closes at the end
                // of each turn of the loop, which puts the bytes on disk before the import opens
                // them.
                file.write("bplist00 broken");
            }
        }
        ZVNDocument document;
        std::unique_ptr<ZVNImportSheet> s;
        if (sheet == 2)
            s = std::make_unique<ZVNImportQuickPaySheet>(document, nullptr);
        else
            s = std::make_unique<ZVNImportPayMakerMacSheet>(document, nullptr);
        s->chooseFolder = [&folder] { return folder.path(); };
        s->start();
        s->show();
        QSignalSpy finished(s.get(), &ZVNImportSheet::finished);
        clickNamed(*s, "chooseFolder");
        // A failed import also emits finished(), so waiting works the same way as for a successful
        // one.
        QVERIFY(waitFinished(finished));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(s->currentPaneIdentifier(), QStringLiteral("failure"));
        QVERIFY(!s->errorMessage().isEmpty());
        QVERIFY2(s->errorMessage().contains(text), qPrintable(s->errorMessage()));
        if (sheet == 1)
            keepPicture(*s, QStringLiteral("paymaker-failure"));
        if (sheet == 2)
            keepPicture(*s, QStringLiteral("quickpay-failure"));
        // A failure must not leave even an empty undo step behind.
        QCOMPARE(document.undoStack().count(), 0);
        QVERIFY(document.zvnData().allPayments().isEmpty());
        clickNamed(*s, "failureClose");
        QVERIFY(!s->isVisible());
    }

    // Three payments go in and one comes out: the first is complete, the second has the
    // transaction type 9, the third has the amount "abc". The refused ones do not turn the run
    // into a failure; the sheet still reaches "done" and names them there.
    void quickPayDoneNamesTheRejects()
    {
        QTemporaryDir folder;
        QTemporaryDir desktop;
        // The file closes when the lambda returns, so its text is on disk before the import reads
        // the folder.
        auto write = [&folder](const char* name, const QByteArray& text) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // The account is called "Main", the name the payments below give in
        // Pmt_HolderBankAccountName.
        write("a.xml", "<QuickPay><Accounts><Account><Acc_Name>Main</Acc_Name><Acc_Number>25-9876-7</Acc_Number>"
                       "</Account></Accounts></QuickPay>");
        write("p.xml", "<QuickPay><Payments>"
                       "<Payment><Pmt_TransactionType>1</Pmt_TransactionType><Pmt_Amount>12.35</Pmt_Amount>"
                       "<Pmt_DtaDate>01.02.2024</Pmt_DtaDate><Pmt_BeneficiaryAddessL1>Strom AG</Pmt_BeneficiaryAddessL1>"
                       "<Pmt_HolderBankAccountName>Main</Pmt_HolderBankAccountName></Payment>"
                       "<Payment><Pmt_TransactionType>9</Pmt_TransactionType></Payment>"
                       "<Payment><Pmt_TransactionType>1</Pmt_TransactionType><Pmt_Amount>abc</Pmt_Amount>"
                       "<Pmt_DtaDate>01.02.2024</Pmt_DtaDate><Pmt_BeneficiaryAddessL1>Gas AG</Pmt_BeneficiaryAddessL1>"
                       "<Pmt_HolderBankAccountName>Main</Pmt_HolderBankAccountName></Payment>"
                       "</Payments></QuickPay>");
        ZVNDocument document;
        ZVNImportQuickPaySheet sheet(document, nullptr);
        // Sends the file of refused payments to a temporary folder of its own, apart from the
        // folder being imported. It has to be set before the import runs.
        sheet.rejectsFolder = desktop.path();
        sheet.chooseFolder = [&folder] { return folder.path(); };
        sheet.start();
        sheet.show();
        keepPicture(sheet, QStringLiteral("quickpay-start"));
        QSignalSpy finished(&sheet, &ZVNImportSheet::finished);
        clickNamed(sheet, "chooseFolder");
        keepPicture(sheet, QStringLiteral("quickpay-wait"));
        QVERIFY(waitFinished(finished));
        QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("done"));
        keepPicture(sheet, QStringLiteral("quickpay-done"));
        QVERIFY2(sheet.doneMessage().contains(desktop.filePath("QuickPay payments not imported.xml")),
                 qPrintable(sheet.doneMessage()));
        // An amount that is no number is refused, never a payment of 0.00, and the sheet says which and why.
        QVERIFY2(sheet.doneMessage().contains(QStringLiteral("Payment 3: the amount “abc” (Pmt_Amount)")),
                 qPrintable(sheet.doneMessage()));
        // Payments are counted from 1 in file order, the refused ones included, which is why the
        // third is "Payment 3" in the message although only one is added.
        QCOMPARE(document.zvnData().allPayments().size(), 1);
        // The binder was empty, so numbering starts at 1.
        QCOMPARE(document.zvnData().allPayments().first()->orderNumber().value_or(0), 1);

        // Import and Quit closes the sheet, and the application is asked to end half a second later.
        bool quit = false;
        // Takes the place of ending the application, which would end the test program as well. The
        // flag is captured by reference and must outlive the delayed call; the wait below sees to
        // that.
        sheet.quitApplication = [&quit] { quit = true; };
        clickNamed(sheet, "importAndQuit");
        QVERIFY(!sheet.isVisible());
        // Right after the click the delay is still running, so the sheet is already closed while
        // the application has not yet been asked to end.
        QVERIFY(!quit);
        QTRY_VERIFY_WITH_TIMEOUT(quit, 5000);
    }

    // Three accounts to match: 1 / 3 to 3 / 3, OK disabled on the pop-up's title, then the results added.
    void ubsPayMatchesThreeAccounts()
    {
        QString reason;
        if (!xbasetest::havePythonModules(&reason))
            QSKIP(qPrintable(reason));
        QTemporaryDir folder;
        QFile script(QStringLiteral(ZV_TEST_DATA_DIR "/ubspay/write_folder.py"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QString error;
        xbasetest::runPython(script.readAll(), {folder.path(), QStringLiteral("missing")}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        ZVNDocument document;
        ZVNImportUBSPaySheet sheet(document, nullptr);
        sheet.chooseFolder = [&folder] { return folder.path(); };
        sheet.start();
        sheet.show();
        keepPicture(sheet, QStringLiteral("ubspay-start"));
        QSignalSpy finished(&sheet, &ZVNImportSheet::finished);
        clickNamed(sheet, "chooseFolder");
        // Waiting for finished() would not work here: the sheet stops on "match" for the user's
        // choices and emits nothing until the last account is settled. The pane is polled instead.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.currentPaneIdentifier(), QStringLiteral("match"), 60000);
        keepPicture(sheet, QStringLiteral("ubspay-match"));
        QCOMPARE(sheet.matchCount(), QStringLiteral("1 / 3"));
        QCOMPARE(sheet.accountToMatch(), QStringLiteral("11-111-1"));
        QVERIFY(!sheet.matchOKButton()->isEnabled());
        // A choice that matches no UBS Pay account keeps the pane on the same account and says so, the
        // first account as the last.
        auto chooseAnAccountNotThere = [&sheet](const QString& account, const QString& count) {
            // Adds an account number the UBS Pay data does not hold as the last entry, which is
            // why count() - 1 selects it. It is removed again at the end, so the pop-up is back to
            // its own entries for the real choice.
            sheet.matchPopup()->addItem(QStringLiteral("55-555-5"), 0);
            sheet.matchPopup()->setCurrentIndex(sheet.matchPopup()->count() - 1);
            clickNamed(sheet, "matchOK");
            QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("match"));
            QCOMPARE(sheet.matchCount(), count);
            QCOMPARE(sheet.accountToMatch(), account);
            const auto* problem = sheet.findChild<QLabel*>(QStringLiteral("matchProblemField"));
            QVERIFY(problem);
            QVERIFY2(problem->text().contains(QStringLiteral("55-555-5")), qPrintable(problem->text()));
            // After a refused choice OK is disabled again, so the same answer cannot simply be
            // confirmed twice.
            QVERIFY(!sheet.matchOKButton()->isEnabled());
            sheet.matchPopup()->removeItem(sheet.matchPopup()->count() - 1);
        };
        chooseAnAccountNotThere(QStringLiteral("11-111-1"), QStringLiteral("1 / 3"));
        const int known = sheet.matchPopup()->findText(QStringLiteral("12-345-6"));
        // The account numbers come after the first three entries, 0 to 2. findText() gives -1 for
        // a missing text, so this check also catches an account that is not listed.
        QVERIFY(known > 2);
        sheet.matchPopup()->setCurrentIndex(known);
        QVERIFY(sheet.matchOKButton()->isEnabled());
        clickNamed(sheet, "matchOK");
        QCOMPARE(sheet.matchCount(), QStringLiteral("2 / 3"));
        QVERIFY(!sheet.matchOKButton()->isEnabled());
        // Entry 1 is a fixed choice ahead of the account numbers. Chosen again for the last
        // account, it leads to the new account "UBSPay: 99-999-9" checked at the end.
        sheet.matchPopup()->setCurrentIndex(1);
        clickNamed(sheet, "matchOK");
        QCOMPARE(sheet.matchCount(), QStringLiteral("3 / 3"));
        QCOMPARE(sheet.accountToMatch(), QStringLiteral("99-999-9"));
        chooseAnAccountNotThere(QStringLiteral("99-999-9"), QStringLiteral("3 / 3"));
        // A refused choice on the last account must not finish the import; that takes the valid
        // choice that follows.
        QCOMPARE(finished.count(), 0);
        sheet.matchPopup()->setCurrentIndex(1);
        clickNamed(sheet, "matchOK");
        QVERIFY(waitFinished(finished));
        QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("done"));
        keepPicture(sheet, QStringLiteral("ubspay-done"));
        ZVNData& binder = document.zvnData();
        QCOMPARE(binder.allPayments().size(), 8);
        QVERIFY(binder.myAccountWithName(QStringLiteral("UBSPay: 99-999-9")));
        document.undoStack().undo();
        // The binder started empty, so one undo has to bring the eight payments back to none.
        QCOMPARE(binder.allPayments().size(), 0);
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so its meta-object code has to be included
// at the end of this same file.
ZV_TEST_CLASS(ImportSheetsTest)
#include "tst_ImportSheets.moc"
