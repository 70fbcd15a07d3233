// Emptying the binder from an import sheet's warning: the question names what goes, a refusal changes
// nothing, a yes empties payments, beneficiaries and groups (own accounts stay) as one undo step that gives
// back the very same objects and indexes, and the next import starts on "start". An imported own account is
// in the binder's list of accounts, so a save keeps it and a reset leaves it. And a QuickPay payments file
// that breaks part way ends the sheet on "failure" naming the payment, with nothing added.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "model/kinds/PaymentVP.h"
#include "paymentfiles/import/ZVNImportAdding.h"
#include "paymentfiles/ui/ZVNImportProgramSheets.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Drives the import sheets as a user would and compares the binder before and after. The fixture
// writes straight into a document's ZVNData, so the undo stack is still empty when a test begins
// and its count shows just the steps under test. A test then sets the sheet's callbacks
// (confirmReset, chooseFolder), calls start() and show(), clicks a button by its object name and
// reads the current pane identifier. Where no sheet is needed, the same work is done by calling
// ZVNImportAdding directly.
std::shared_ptr<Payment> resetFixturePayment(const QString& beneficiary, const QString& postAccount,
                                             qint64 orderNumber)
{
    auto payment = Entry::create<PaymentVP>();
    payment->setBeneficiary(beneficiary);
    payment->setBenName(beneficiary);
    payment->setBenAccount(postAccount);
    payment->setMyAccountName(QStringLiteral("Main"));
    // An order number above zero makes the payment part of a done order: with 3, number and status
    // are set; with 0 both keep their defaults and the payment counts as current.
    if (orderNumber > 0) {
        payment->setOrderNumber(orderNumber);
        payment->setStatus(12);
    }
    return payment;
}

// A binder with an own account, a done order (number 3) and a current payment, a template for each, and
// a group holding one of them.
void fillResetFixture(ZVNDocument& document)
{
    ZVNData& binder = document.zvnData();
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Main"));
    // The account goes into the list and also through addAMyAccount(), because the tests look for
    // it both ways: in allMyAccounts() and by name with myAccountWithName().
    binder.allMyAccounts().append(account);
    binder.addAMyAccount(account);
    const auto done = resetFixturePayment(QStringLiteral("Strom AG"), QStringLiteral("01-12345-6"), 3);
    const auto current = resetFixturePayment(QStringLiteral("Gas AG"), QStringLiteral("80-2-2"), 0);
    binder.addPayment(done);
    binder.addPayment(current);
    binder.addToBeneficiaries(done);
    binder.addToBeneficiaries(current);
    auto group = std::make_shared<BenGroup>();
    group->setGroupName(QStringLiteral("Energy"));
    binder.addBenGroup(group);
    // Relies on the steps before it: "Gas AG" must already be a beneficiary and "Energy" an added
    // group, as both are found by name here. "Strom AG" stays without a group.
    binder.addToBeneficiariesToBenGroup(binder.beneficiaryWithName(QStringLiteral("Gas AG")), QStringLiteral("Energy"));
}

// Finds the button by object name and checks that it can be clicked, since a disabled button
// ignores the mouse and the mistake would otherwise show up later as a wrong pane. The name is the
// failure message, so the log says which button was meant.
void clickResetNamed(QWidget& sheet, const char* name)
{
    auto* button = sheet.findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Each test builds its own document, so no binder content or undo step passes from one to the
// next.
class ImportSheetsResetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
    }

    // Three sheets times two answers give six rows. The test body runs once for each row with a
    // fresh document, so an emptied binder never reaches the next row.
    void emptyingAsksAndIsOneUndoStep_data()
    {
        QTest::addColumn<int>("program"); // 0 PayMaker Mac, 1 QuickPay, 2 UBS Pay
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("PayMaker Mac, refused") << 0 << false;
        QTest::newRow("PayMaker Mac, emptied") << 0 << true;
        QTest::newRow("QuickPay, refused") << 1 << false;
        QTest::newRow("QuickPay, emptied") << 1 << true;
        QTest::newRow("UBS Pay, refused") << 2 << false;
        QTest::newRow("UBS Pay, emptied") << 2 << true;
    }
    void emptyingAsksAndIsOneUndoStep()
    {
        QFETCH(int, program);
        QFETCH(bool, confirmed);
        ZVNDocument document;
        fillResetFixture(document);
        ZVNData& binder = document.zvnData();
        // The snapshots are held by value, because a reference into the binder would change along
        // with it. They serve twice: to show that a refusal left the lists alone, and that undo
        // restored them.
        const PaymentList payments = binder.allPayments();
        const auto beneficiaries = binder.allBeneficiaries();
        const auto optical = binder.allIndexedBeneficiariesForOpticalReader();
        const auto group = binder.groupNamed(QStringLiteral("Energy"));
        const auto menu = binder.allMyAccountsMenuItems();
        // Guards for the comparisons after undo: with a null group or an empty optical index,
        // those would pass by comparing nothing with nothing.
        QVERIFY(group);
        QVERIFY(!optical.isEmpty());

        // Held through the base class, so the same steps run on all three sheets; program 0 takes
        // the last branch.
        std::unique_ptr<ZVNImportSheet> sheet;
        if (program == 1)
            sheet = std::make_unique<ZVNImportQuickPaySheet>(document, nullptr);
        else if (program == 2)
            sheet = std::make_unique<ZVNImportUBSPaySheet>(document, nullptr);
        else
            sheet = std::make_unique<ZVNImportPayMakerMacSheet>(document, nullptr);
        QString question;
        // Answers in the user's place with the row's value and keeps the wording for the check
        // below. It must be set before the click, which is handled before mouseClick() returns.
        sheet->confirmReset = [&question, confirmed](const QString& asked) {
            question = asked;
            return confirmed;
        };
        sheet->start();
        sheet->show();
        // start() chooses the pane from what the binder holds: "warning" for this filled one,
        // "start" further down once it has been emptied.
        QCOMPARE(sheet->currentPaneIdentifier(), QStringLiteral("warning"));
        clickResetNamed(*sheet, "warningReset");
        // The counts follow from the fixture: two payments, of which the one with order number 3
        // is done, both added as beneficiaries, and the group "Energy".
        QVERIFY2(question.contains(QStringLiteral("its 2 payments (1 of them in a done order), 2 beneficiaries and "
                                                  "1 group")),
                 qPrintable(question));
        // After a refusal the sheet stays open on the same pane and no command reaches the undo
        // stack. The row ends here, as the checks below need an emptied binder.
        if (!confirmed) {
            QVERIFY(sheet->isVisible());
            QCOMPARE(sheet->currentPaneIdentifier(), QStringLiteral("warning"));
            QCOMPARE(document.undoStack().count(), 0);
            QCOMPARE(binder.allPayments(), payments);
            QCOMPARE(binder.allBeneficiaries(), beneficiaries);
            return;
        }
        QVERIFY(!sheet->isVisible());
        QCOMPARE(document.undoStack().count(), 1);
        // Looks at the lists and also at the lookups by group name and by debited account, since
        // an index left filled would still hand out removed entries. The last line checks the
        // opposite: the own account "Main" must still be found.
        auto checkEmpty = [&] {
            QVERIFY(binder.allPayments().isEmpty());
            QVERIFY(binder.allBeneficiaries().isEmpty());
            QVERIFY(binder.allIndexedBeneficiariesForOpticalReader().isEmpty());
            QVERIFY(!binder.groupNamed(QStringLiteral("Energy")));
            QVERIFY(binder.paymentsDebitedFromMyAccount(QStringLiteral("Main")).isEmpty());
            QVERIFY(binder.myAccountWithName(QStringLiteral("Main")));
        };
        checkEmpty();
        sheet->start();
        QCOMPARE(sheet->currentPaneIdentifier(), QStringLiteral("start"));

        // Compares with the snapshots and then with values known from the fixture: the highest
        // order number is 3 again, both payments are debited from "Main", and the last payment can
        // be found by its serial. A missing order number would read as 0 and fail.
        auto checkBack = [&] {
            QCOMPARE(binder.allPayments(), payments);
            QCOMPARE(binder.allBeneficiaries(), beneficiaries);
            QCOMPARE(binder.allIndexedBeneficiariesForOpticalReader(), optical);
            QCOMPARE(binder.groupNamed(QStringLiteral("Energy")), group);
            QCOMPARE(binder.groupNamesForBeneficiary(QStringLiteral("Gas AG")), QStringList{QStringLiteral("Energy")});
            QCOMPARE(binder.allMyAccountsMenuItems(), menu);
            QCOMPARE(binder.highestOrderNumber().value_or(0), 3);
            QCOMPARE(binder.paymentsDebitedFromMyAccount(QStringLiteral("Main")).size(), 2);
            QCOMPARE(binder.paymentWithSerial(payments.last()->serial()), payments.last());
        };
        // Undo, redo and undo again: the second undo must bring back the same objects as the
        // first, so a redo may not lose or replace them.
        document.undoStack().undo();
        checkBack();
        document.undoStack().redo();
        checkEmpty();
        document.undoStack().undo();
        checkBack();
        // The binder is filled again after the last undo, so the same sheet has to warn once more.
        sheet->start();
        QCOMPARE(sheet->currentPaneIdentifier(), QStringLiteral("warning"));
    }

    // An account the import adds is listed: it reads back from the saved binder, a reset keeps it, and
    // undoing the import takes it out of the list too.
    void importedAccountsAreListedAndSaved()
    {
        ZVNDocument document;
        fillResetFixture(document);
        ZVNData& binder = document.zvnData();
        auto imported = MyAccount::create();
        // The name clashes with the fixture's "Main" on purpose. The import renames the imported
        // object itself, which is why its new name "Main-1" can be read through this pointer.
        imported->setMyAccountName(QStringLiteral("Main"));
        ZVNImportAdding::addImportedResults(document, QStringLiteral("Import"), {imported}, {});
        QCOMPARE(imported->myAccountName(), QStringLiteral("Main-1"));
        QVERIFY(binder.allMyAccounts().contains(imported));
        QString error;
        // A round trip in memory. The archive is written first and then read, and both calls share
        // the error text, so the message below covers a failure in either half.
        const auto reread = ZVNData::zvnDataWithArchivedData(binder.archivedData(&error), &error);
        QVERIFY2(reread, qPrintable(error));
        QVERIFY(reread->myAccountWithName(QStringLiteral("Main-1")));
        QVERIFY(reread->myAccountWithName(QStringLiteral("Main")));
        // Called directly, without a sheet or a question. It lands on the undo stack above the
        // import, which makes two steps in all.
        ZVNImportAdding::resetBinder(document, QStringLiteral("Empty Binder"));
        QCOMPARE(binder.myAccountWithName(QStringLiteral("Main-1")), imported);
        // The first undo takes back the reset, the second the import. "Main" was put in by the
        // fixture without an undo step, so it remains.
        document.undoStack().undo();
        document.undoStack().undo();
        QVERIFY(!binder.allMyAccounts().contains(imported));
        QVERIFY(!binder.myAccountWithName(QStringLiteral("Main-1")));
        QVERIFY(binder.myAccountWithName(QStringLiteral("Main")));
    }

    // Emptied through the sheet, saved, opened again: the own accounts the question says stay are still
    // listed where the account panes, the archive and the debit menu list them (the menu that orders them
    // was emptied with the payments once, and a reopened binder listed none of its accounts).
    void emptiedBinderListsItsAccountsAfterReopening()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Emptied.ZVda"));
        {
            // The inner scope destroys the first document and its sheet before the file is opened
            // again, so what follows can come only from the saved file.
            ZVNDocument document;
            fillResetFixture(document);
            ZVNImportPayMakerMacSheet sheet(document, nullptr);
            sheet.confirmReset = [](const QString&) { return true; };
            sheet.start();
            sheet.show();
            clickResetNamed(sheet, "warningReset");
            // Without this check a reset that did nothing would be saved as a full binder and fail
            // further down, where the reason is harder to see.
            QVERIFY(document.zvnData().allPayments().isEmpty());
            QString error;
            QVERIFY2(document.saveDocumentAs(path, &error), qPrintable(error));
        }
        ZVNDocument reopened;
        QString error;
        QVERIFY2(reopened.readFromURL(path, &error), qPrintable(error));
        const ZVNData& binder = reopened.zvnData();
        QVERIFY(binder.allPayments().isEmpty() && binder.allBeneficiaries().isEmpty());
        QCOMPARE(binder.allMyAccounts().size(), 1);
        QCOMPARE(binder.allOrderedMyAccountNames(), QStringList{QStringLiteral("Main")});
        // The size is compared before first() is called on the next line, because first() needs a
        // list that isn't empty and a failed QCOMPARE leaves the test.
        QCOMPARE(binder.allActiveMyAccountsMenuItems().size(), 1);
        QCOMPARE(binder.allActiveMyAccountsMenuItems().first().title, QStringLiteral("Main"));
        QVERIFY(binder.myAccountWithName(QStringLiteral("Main")));
    }

    // Through the sheet: the file breaks in its second payment; "failure" names it, nothing is added.
    void quickPayFileBreakingAddsNothing()
    {
        // One folder holds the files to import, the other stands in for the desktop where rejects
        // would go; the last check expects that one to stay empty.
        QTemporaryDir folder;
        QTemporaryDir desktop;
        // The file is closed when the lambda returns, so its text is on disk before the sheet
        // reads it.
        auto write = [&folder](const char* name, const QByteArray& text) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // The accounts file is complete and valid. An import that added accounts before reading
        // the payments would leave "Main" in the binder, and the check of allMyAccounts() would
        // catch it.
        write("a.xml", "<QuickPay><Accounts><Account><Acc_Name>Main</Acc_Name><Acc_Number>25-9876-7</Acc_Number>"
                       "</Account></Accounts></QuickPay>");
        write("p.xml", "<QuickPay><Payments>\n"
                       "<Payment><Pmt_TransactionType>1</Pmt_TransactionType><Pmt_Amount>12.35</Pmt_Amount>"
                       "<Pmt_DtaDate>01.02.2024</Pmt_DtaDate><Pmt_BeneficiaryAddessL1>Strom AG</Pmt_BeneficiaryAddessL1>"
                       "<Pmt_HolderBankAccountName>Main</Pmt_HolderBankAccountName></Payment>\n"
                       "<Payment><Pmt_TransactionType>1</Pmt_TransactionType><Pmt_Amount>3");
        ZVNDocument document;
        ZVNImportQuickPaySheet sheet(document, nullptr);
        sheet.rejectsFolder = desktop.path();
        sheet.chooseFolder = [&folder] { return folder.path(); };
        sheet.start();
        sheet.show();
        // The spy has to exist before the click, or a finished signal sent during the click would
        // be missed.
        QSignalSpy finished(&sheet, &ZVNImportSheet::finished);
        clickResetNamed(sheet, "chooseFolder");
        // Waits only if the signal hasn't come yet; wait() looks for a new emission and would run
        // into its 60 seconds if the import had already ended.
        QVERIFY(!finished.isEmpty() || finished.wait(60000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(sheet.currentPaneIdentifier(), QStringLiteral("failure"));
        QVERIFY2(sheet.errorMessage().contains(QStringLiteral("p.xml, payment 2 (line 3")), qPrintable(sheet.errorMessage()));
        QCOMPARE(document.undoStack().count(), 0);
        QVERIFY(document.zvnData().allPayments().isEmpty());
        QVERIFY(document.zvnData().allMyAccounts().isEmpty());
        QVERIFY(QDir(desktop.path()).isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated .moc has to be included after
// it; without it the meta-object code would be missing at link time.
ZV_TEST_CLASS(ImportSheetsResetTest)
#include "tst_ImportSheetsReset.moc"
