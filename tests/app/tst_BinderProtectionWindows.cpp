// Protection, merging and importing through the real main window, off-screen: a protected binder shows
// only its empty tab and the password prompt after it opens, a wrong password makes the next try wait, the
// right one shows the binder; the protection sheet stores Argon2id digests in the binder file; the merge
// runs from its confirmation to its wait panel; the import sheet walks its steps. ZV_SCREENSHOT_DIR keeps
// pictures of the prompt, the protection sheet with two users, the merge's confirmation and wait panel, and
// each step of the import sheet.
#include "AppTestHooks.h"
#include "TestMain.h"
#include "app/ZVNAppController.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderProtectionWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "database/ZVNBinderUsers.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNPasswordDigest.h"
#include "database/ui/ZVNImportBindersSheetController.h"
#include "database/ui/ZVNMergeBindersWaitPanelController.h"
#include "database/ui/ZVNPasswordSheetController.h"
#include "database/ui/ZVNProtectDocumentSheetController.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// One launch of the application for one test. The members are built in the order they are
// declared, so the controller and the windows exist before the spy and the protection windows that
// refer to them, and they go in the reverse order. The constructor launches, so the binder package
// has to be on disk before a run is made.
struct ProtectionRun
{
    ZVNAppController controller;
    ZVNAppWindows windows{nullptr};
    QSignalSpy terminate{&controller, &ZVNAppController::terminateRequested};
    // Counts the calls of the relaunch callback below, so that a test can check that a restart was
    // asked for while the test process itself goes on.
    int relaunched = 0;
    // The callbacks keep the outcome inside the test: the first emits terminateRequested, which
    // the spy above records, and the second raises the counter. The last value is the folder
    // "Desk" under the isolated root, where the import test later looks for its error file.
    ZVNBinderProtectionWindows protection{windows,
                                          {[this] { emit controller.terminateRequested(); },
                                           [this] { ++relaunched; }, [] { return false; },
                                           QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Desk"))}};
    ProtectionRun()
    {
        // The hooks and the windows are set before the launch, so that the launch already runs
        // with the inert hooks and has the windows in which to open the binder.
        controller.installHooks(appTestInertHooks());
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
    }
    ~ProtectionRun()
    {
        // Ends the application as a real quit does: it is asked first and wound up unless it
        // answers Cancel. As a destructor this also runs when a failed check returns early from a
        // test, so the next test does not start beside a run still going.
        if (controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            controller.applicationWillTerminate();
    }
    ZVNWindowController* windowController() const
    {
        // Gives null when there is no main window or when it is not a ZVNWindow, since
        // qobject_cast passes null through.
        auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget());
        return window ? window->controller() : nullptr;
    }
};

// A package with "Private" (protected by anna, password "open sesame", when `protect`) and "Business".
void protectionWindowsPackage(bool protect)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    // The documents are closed before their folder is removed, as the tests of this class share
    // one documents manager and one database path. With the preferences file gone too, the next
    // launch finds no file left by an earlier test.
    manager.closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
    auto business = Entry::create<PaymentQR>();
    business->setBeneficiary(QStringLiteral("Supplier"));
    // The payment goes into the current document, which at this point is "Business". It has to be
    // set before "Private" is created, because from then on currentDocument() is the new binder,
    // the one that gets the users below.
    manager.currentDocument()->zvnData().setAllPayments({business});
    QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
    if (protect) {
        QByteArray password("open sesame");
        // The digest is made at the lowest cost on purpose. The prompt test relies on it: after
        // the right password is entered it expects a stored digest that no longer needs rehashing,
        // which shows something only if the first one was weaker.
        const QString digest = ZVNPasswordDigest::digest(password, ZVNPasswordDigest::minimumCost());
        // The users are one map: a list under "users" with a name and a digest for each, and the
        // administrator and the current user given by name. The tests read a digest back from this
        // map with pwOfU and the user's name.
        manager.currentDocument()->zvnData().setUsers(
            QVariantMap{{QStringLiteral("users"),
                         QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("anna")},
                                                  {QStringLiteral("password"), digest}}}},
                        {QStringLiteral("admin"), QStringLiteral("anna")},
                        {QStringLiteral("currentUser"), QStringLiteral("anna")}});
    }
    // The launch that follows reads the package from disk, so closing has to succeed here;
    // "Private", made last, is the binder that the tests then find open.
    QVERIFY(manager.closeAllDocuments());
}

void protectionShot(QWidget* widget, const char* name)
{
    // Without the variable nothing happens, not even the wait, so ordinary runs are not slowed.
    // With it, the wait lets the event loop lay out and paint the widget before it is grabbed;
    // "protection-prompt" becomes protection-prompt.png in that folder.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QTest::qWait(150);
    widget->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

// The tests share a pattern: write the package, start a ProtectionRun on it, then work the sheets
// through their own buttons and fields. What happens after a click often comes later from the
// event loop, hence the many QTRY checks. Since each test writes its package anew, none depends on
// the binders of the one before.
class BinderProtectionWindows : public QObject
{
    Q_OBJECT

private slots:
    // Runs once after the last test, to close what its run may have left open in the shared
    // manager.
    void cleanupTestCase() { ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments(); }

    void protectedBinderOpensBehindThePrompt()
    {
        protectionWindowsPackage(true);
        ProtectionRun run;
        ZVNWindowController* controller = run.windowController();
        QVERIFY(controller);
        // The prompt is awaited rather than expected at once, as it may come up from the event
        // loop after the launch has returned. The pointer is tested first because there may be no
        // sheet yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            run.protection.passwordSheet() && run.protection.passwordSheet()->isVisible(), 5000);
        ZVNPasswordSheetController* sheet = run.protection.passwordSheet();
        QCOMPARE(sheet->usersPopup()->currentText(), QStringLiteral("anna"));
        protectionShot(sheet, "protection-prompt");
        QCOMPARE(controller->selectedTabIdentifier(), QStringLiteral("empty"));
        // No tab can be shown while the prompt is up.
        controller->selectCurrentPayments();
        QCOMPARE(controller->selectedTabIdentifier(), QStringLiteral("empty"));

        sheet->passwordField()->setStringValue(QStringLiteral("wrong"));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        // The long limit leaves time for the password check, while the wait being looked for is
        // short: the first wrong entry has to give a text with "1 s" in it. Polling keeps the
        // event loop running, so the answer can arrive and the text can change.
        QTRY_VERIFY_WITH_TIMEOUT(
            sheet->findChild<QLabel*>(QStringLiteral("waitField"))->text().contains(QStringLiteral("1 s")),
            20000);
        // During the wait a further try is impossible, and the wrong password is gone from the
        // field, so the next try has to be typed from the start.
        QVERIFY(!sheet->okButton()->isEnabled());
        QVERIFY(sheet->passwordField()->stringValue().isEmpty());
        // The refusal is said once, then the wait.
        const QString refusal = sheet->findChild<QLabel*>(QStringLiteral("waitField"))->text();
        QCOMPARE(refusal.count(localizedAlertString(QStringLiteral("65a"))), 1);
        protectionShot(sheet, "protection-prompt-waiting");
        QCOMPARE(controller->selectedTabIdentifier(), QStringLiteral("empty"));
        // Escape does not take the prompt away.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(sheet->isVisible());

        // The button has to come back by itself once the second is over; the limit of 5 s leaves
        // room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->okButton()->isEnabled(), 5000);
        sheet->passwordField()->setStringValue(QStringLiteral("open sesame"));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        // Both ends of the prompt are accepted, a sheet that is gone and one that is merely
        // hidden. The tab is awaited separately afterwards, as it may change a little later.
        QTRY_VERIFY_WITH_TIMEOUT(
            !run.protection.passwordSheet() || !run.protection.passwordSheet()->isVisible(), 20000);
        QTRY_VERIFY(controller->selectedTabIdentifier() != QStringLiteral("empty"));
        // The right entry stored a digest of today's cost in place of the weaker one.
        const QString stored = ZVNBinderUsers::pwOfU(run.controller.currentDocument()->zvnData().users(),
                                                     QStringLiteral("anna"));
        QVERIFY(!ZVNPasswordDigest::needsRehash(stored));
    }

    // Another binder chosen in the prompt's pop-up that cannot be opened: the protected binder stays
    // shown and locked, and its prompt comes back on it with the reason (it once stayed hidden, and only a
    // restart led on); the right password then still unlocks.
    void failedSwitchFromThePromptBringsItBack()
    {
        protectionWindowsPackage(true);
        ProtectionRun run;
        ZVNWindowController* controller = run.windowController();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(
            run.protection.passwordSheet() && run.protection.passwordSheet()->isVisible(), 5000);
        // The guarded pointer turns null if the sheet is deleted. The comparison further down
        // therefore proves that the very same prompt came back, and not a new one in its place.
        QPointer<ZVNPasswordSheetController> sheet = run.protection.passwordSheet();
        // The other binder is damaged since the package was made.
        QFile business(ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business")));
        // The file is overwritten and not removed, so "Business" still exists under its name but
        // can no longer be read as a binder. This is done after the launch, when the prompt for
        // "Private" is already up.
        QVERIFY(business.open(QIODevice::WriteOnly | QIODevice::Truncate));
        business.write("no binder");
        business.close();

        QComboBox* binders = sheet->documentsPopup();
        QCOMPARE(binders->currentText(), QStringLiteral("Private"));
        binders->setFocus();
        // One step up is enough because "Business" stands directly above "Private" in the pop-up;
        // another binder sorted between the two would make this key choose the wrong one.
        QTest::keyClick(binders, Qt::Key_Up); // to "Business", as the user picks it
        QTRY_VERIFY_WITH_TIMEOUT(run.protection.passwordSheet() && run.protection.passwordSheet()->isVisible(),
                                 5000);
        QCOMPARE(run.protection.passwordSheet(), sheet.data());
        // After the failed switch the manager, the pop-up and the tab have to agree again:
        // "Private" is current and chosen, the note gives a reason, and the empty tab still covers
        // the binder.
        QCOMPARE(ZVNDocumentsManager::sharedDocumentsManager().currentBinderName(), QStringLiteral("Private"));
        QCOMPARE(sheet->documentsPopup()->currentText(), QStringLiteral("Private"));
        QVERIFY(!sheet->findChild<QLabel*>(QStringLiteral("waitField"))->text().isEmpty());
        QCOMPARE(controller->selectedTabIdentifier(), QStringLiteral("empty"));
        // However long the note, the prompt grows to show all of it.
        QLabel* note = sheet->findChild<QLabel*>(QStringLiteral("waitField"));
        // The note is set directly, from two messages joined by a space, to get a text long enough
        // to need several lines.
        sheet->binderNotOpened(localizedMiscString(QStringLiteral("passwordPromptDigestCostRefused")) +
                               QLatin1Char(' ') +
                               localizedMiscString(QStringLiteral("passwordPromptEarlierDigest")));
        QTRY_VERIFY(note->isVisible());
        // heightForWidth tells how tall the wrapped text has to be at the label's present width. A
        // label of 30 that needs 45 would cut the text off, and the failure would then read "30 <
        // 45".
        QVERIFY2(note->height() >= note->heightForWidth(note->width()),
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(note->height()).arg(note->heightForWidth(note->width()))));

        sheet->passwordField()->setStringValue(QStringLiteral("open sesame"));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller->selectedTabIdentifier() != QStringLiteral("empty"), 20000);
        // The failed switch may have left alerts on the main window; they are closed so that none
        // is still open when the run ends.
        for (QMessageBox* alert : run.windows.mainWindowWidget()->findChildren<QMessageBox*>())
            alert->close();
    }

    void protectionSheetStoresDigestsInTheFile()
    {
        protectionWindowsPackage(false);
        ProtectionRun run;
        QVERIFY(!run.protection.passwordSheet());
        run.protection.protectDocument();
        ZVNProtectDocumentSheetController* sheet = run.protection.protectionSheet();
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("gateNotice"))
                    ->text()
                    .contains(QStringLiteral("readable")));
        // The lowest cost keeps the test quick, as a digest is computed for each user added.
        sheet->setCost(ZVNPasswordDigest::minimumCost());
        QStringList alerts;
        // Alerts are recorded by their key instead of being shown, so no message box has to be
        // answered and a refusal can be compared exactly.
        sheet->showAlert = [&alerts](const QString& key) { alerts << key; };
        sheet->checkBox()->setChecked(false);
        for (const QString& name : {QStringLiteral("anna"), QStringLiteral("ben")}) {
            QTest::mouseClick(sheet->plusButton(), Qt::LeftButton);
            QVERIFY(sheet->inputSheet()->isVisible());
            sheet->nameField()->setText(name);
            sheet->passwordField()->setStringValue(name + QStringLiteral(" pw"));
            sheet->confirmPasswordField()->setStringValue(name + QStringLiteral(" pw"));
            if (name == QStringLiteral("ben"))
                protectionShot(sheet->inputSheet(), "protection-input-sheet");
            // The spy is set up before the click. The digest is stored some time after the click,
            // and the wait makes sure that anna is saved before ben is entered.
            QSignalSpy saved(sheet, &ZVNProtectDocumentSheetController::selectionSaved);
            QTest::mouseClick(sheet->okPasswordButton(), Qt::LeftButton);
            QVERIFY(saved.wait(20000));
        }
        protectionShot(sheet, "protection-sheet-two-users");
        // A name taken twice is refused with its alert.
        QTest::mouseClick(sheet->plusButton(), Qt::LeftButton);
        sheet->nameField()->setText(QStringLiteral("anna"));
        sheet->passwordField()->setStringValue(QStringLiteral("x"));
        sheet->confirmPasswordField()->setStringValue(QStringLiteral("x"));
        QTest::mouseClick(sheet->okPasswordButton(), Qt::LeftButton);
        QCOMPARE(alerts, QStringList{QStringLiteral("64")});
        sheet->cancelPassword();
        QCOMPARE(sheet->tableView()->count(), 2);
        // A taken name is said as soon as the name field is left for the next one: emptied, focus kept.
        alerts.clear();
        QTest::mouseClick(sheet->plusButton(), Qt::LeftButton);
        // A widget has the keyboard focus only in an active window, so the focus checks below
        // would fail if the input sheet were not active yet.
        QVERIFY(QTest::qWaitForWindowActive(sheet->inputSheet()));
        sheet->nameField()->setFocus();
        QTRY_VERIFY(sheet->nameField()->hasFocus());
        QTest::keyClicks(sheet->nameField(), QStringLiteral("ben"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Tab);
        QTRY_COMPARE(alerts, QStringList{QStringLiteral("64")});
        QVERIFY(sheet->nameField()->text().isEmpty());
        QTRY_VERIFY(sheet->nameField()->hasFocus());
        // A free name passes without a word.
        QTest::keyClicks(sheet->nameField(), QStringLiteral("carla"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Tab);
        QTRY_VERIFY(!sheet->nameField()->hasFocus());
        // Lets events still pending run first. Otherwise the unchanged list, with just the "64"
        // for ben, could mean that an alert had simply not come yet.
        QCoreApplication::processEvents();
        QCOMPARE(alerts, QStringList{QStringLiteral("64")});
        sheet->cancelPassword();
        QCOMPARE(sheet->tableView()->count(), 2);
        sheet->accept();

        // The file is read into a fresh object, so the checks see what was written to disk and not
        // the open document. The administrator is anna, the first user added, and ben's digest has
        // to match the "ben pw" typed above.
        const auto saved = ZVNData::zvnDataWithContentsOfFile(
            ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private")));
        QVERIFY(saved && saved->isDocumentProtected());
        QCOMPARE(saved->users()->value(QStringLiteral("admin")).toString(), QStringLiteral("anna"));
        QByteArray typed("ben pw");
        QCOMPARE(
            ZVNPasswordDigest::verify(ZVNBinderUsers::pwOfU(saved->users(), QStringLiteral("ben")), typed),
            ZVNPasswordDigest::Check::Match);
    }

    // The password fields of both sheets can show their text; the password and its confirmation switch
    // together, and whatever ends a sheet empties its fields (Escape on the input sheet as well as OK).
    void passwordFieldsShowTheirTextAndEndEmpty()
    {
        {
            protectionWindowsPackage(false);
            ProtectionRun run;
            run.protection.protectDocument();
            ZVNProtectDocumentSheetController* sheet = run.protection.protectionSheet();
            QVERIFY(sheet && sheet->isVisible());
            sheet->checkBox()->setChecked(false);
            QTest::mouseClick(sheet->plusButton(), Qt::LeftButton);
            QVERIFY(sheet->inputSheet()->isVisible());
            ZVNSecureTextField* password = sheet->passwordField();
            ZVNSecureTextField* confirmation = sheet->confirmPasswordField();
            QTest::keyClicks(password->secureField(), QStringLiteral("Hopp-Schwiiz 1"));
            // The two texts differ in their last digit, so that the checks below can tell whether
            // each field keeps its own text when both are switched.
            QTest::keyClicks(confirmation->secureField(), QStringLiteral("Hopp-Schwiiz 2"));
            QCOMPARE(password->secureField()->echoMode(), QLineEdit::Password);
            // The confirmation's lock shows both texts.
            QTest::mouseClick(confirmation->lockButton(), Qt::LeftButton);
            QVERIFY(!password->isShowingBullets() && !confirmation->isShowingBullets());
            QVERIFY(password->unsecureField()->isVisible());
            QCOMPARE(password->unsecureField()->text(), QStringLiteral("Hopp-Schwiiz 1"));
            QCOMPARE(confirmation->stringValue(), QStringLiteral("Hopp-Schwiiz 2"));
            // Switched back with the other field's lock, which shows that the link between the two
            // works in both directions.
            QTest::mouseClick(password->lockButton(), Qt::LeftButton);
            QVERIFY(password->isShowingBullets() && confirmation->isShowingBullets());
            QCOMPARE(password->stringValue(), QStringLiteral("Hopp-Schwiiz 1"));
            QTest::keyClick(sheet->inputSheet(), Qt::Key_Escape);
            QVERIFY(!sheet->inputSheet()->isVisible());
            // A field has two line edits, one with bullets and one readable. Both are checked, as
            // the text was shown in each of them in turn.
            for (ZVNSecureTextField* field : {password, confirmation}) {
                QVERIFY(field->secureField()->text().isEmpty());
                QVERIFY(field->unsecureField()->text().isEmpty());
            }
            sheet->reject();
        }

        // The prompt of a protected binder: the typed password readable behind its lock opens the binder.
        protectionWindowsPackage(true);
        // The first run ended with its block above, so the application has quit before the package
        // is written again and this second launch begins.
        ProtectionRun locked;
        QTRY_VERIFY_WITH_TIMEOUT(
            locked.protection.passwordSheet() && locked.protection.passwordSheet()->isVisible(), 5000);
        QPointer<ZVNPasswordSheetController> prompt = locked.protection.passwordSheet();
        QTest::keyClicks(prompt->passwordField()->secureField(), QStringLiteral("open sesame"));
        QTest::mouseClick(prompt->passwordField()->lockButton(), Qt::LeftButton);
        QVERIFY(prompt->passwordField()->unsecureField()->isVisible());
        QCOMPARE(prompt->passwordField()->unsecureField()->text(), QStringLiteral("open sesame"));
        QTest::mouseClick(prompt->okButton(), Qt::LeftButton);
        // The guarded pointer is tested first, as the prompt may already have been deleted by the
        // time its visibility is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(!prompt || !prompt->isVisible(), 20000);
        QTRY_VERIFY(locked.windowController()->selectedTabIdentifier() != QStringLiteral("empty"));
    }

    void mergeFromConfirmationToRestart()
    {
        protectionWindowsPackage(false);
        ProtectionRun run;
        run.protection.mergeBinder(QStringLiteral("Business"));
        // mergeBinder returns while its question is still open, so the test can look at the alert
        // and answer it. The first button has to be the one that goes ahead with the merge.
        auto* question = qobject_cast<QMessageBox*>(run.windows.lastAlert());
        QVERIFY(question);
        QVERIFY(question->informativeText().contains(QStringLiteral("Business")));
        protectionShot(question, "merge-confirmation");
        question->buttons().first()->click();
        QTRY_VERIFY(run.protection.mergeWaitPanel());
        ZVNMergeBindersWaitPanelController* panel = run.protection.mergeWaitPanel();
        // The panel's button becomes usable when the merge has ended, so the files and payments
        // are looked at only after this point.
        QTRY_VERIFY(panel->okButton()->isEnabled());
        protectionShot(panel, "merge-wait-panel-done");
        QVERIFY(panel->shouldRestart());
        QVERIFY(!QFileInfo::exists(ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business"))));
        QStringList names;
        for (const auto& payment : run.controller.currentDocument()->zvnData().allPayments())
            names << payment->beneficiary();
        // "Private" had no payments of its own, so the single "Supplier" can only have come from
        // "Business", whose file is gone by now.
        QCOMPARE(names, QStringList{QStringLiteral("Supplier")});
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        QCOMPARE(run.relaunched, 1);
    }

    void importSheetWalksItsSteps()
    {
        protectionWindowsPackage(false);
        const QString other = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Other.ZVdc"));
        QDir(other).removeRecursively();
        QDir().mkpath(other + QStringLiteral("/Bills-PDF"));
        ZVNData travel;
        // The binder to import bears a name this database already has. The count at the end shows
        // what becomes of it: "Business", "Private" and the imported one make three, so it is
        // added beside its namesake and does not replace it.
        QVERIFY(travel.writeToFile(other + QStringLiteral("/Private.ZVda")));
        ProtectionRun run;
        run.protection.importBindersFromAnotherDatabase();
        ZVNImportBindersSheetController* sheet = run.protection.importSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->step(), int(ZVNImportBindersSheetController::ChooseDatabase));
        protectionShot(sheet, "import-step1-choose-database");
        // The folder is handed over directly instead of being picked in a dialog, and the sheet
        // moves on to the choice of binders by itself.
        sheet->setupWithDatabase(other);
        QCOMPARE(sheet->step(), int(ZVNImportBindersSheetController::ChooseBinders));
        QCOMPARE(sheet->tableView()->rowCount(), 1);
        QCOMPARE(sheet->tableView()->item(0, 1)->text(), QStringLiteral("Private"));
        sheet->setChecked(0, true);
        protectionShot(sheet, "import-step2-choose-binders");
        QSignalSpy finished(sheet, &ZVNImportBindersSheetController::importFinished);
        QTest::mouseClick(sheet->rightButton(), Qt::LeftButton);
        QVERIFY(!sheet->rightButton()->isEnabled());
        // A small import may be over before this line is reached, so the picture is taken only if
        // the step is still the importing one.
        if (sheet->step() == int(ZVNImportBindersSheetController::Importing))
            protectionShot(sheet, "import-step3-importing");
        // QSignalSpy::wait waits for a further signal. If the import finished during the click,
        // the signal is already counted and waiting alone would run into the limit, so the count
        // is looked at first.
        QVERIFY(finished.size() == 1 || finished.wait(20000));
        QCOMPARE(sheet->step(), int(ZVNImportBindersSheetController::Done));
        protectionShot(sheet, "import-step4-done");
        QVERIFY(ZVNDocumentsManager::sharedDocumentsManager().binderNames().size() == 3);
        QTest::mouseClick(sheet->rightButton(), Qt::LeftButton);
        // The last button asks the application to quit through the first callback of the run,
        // which the spy records without anything really ending.
        QCOMPARE(run.terminate.size(), 1);
    }

    // The other database's e-documents come listed (the PDF alone would be an orphan), saved in this
    // database's file; its statement-entries file that cannot be read ends the import with errors, named
    // in the error file on the desktop.
    void importSheetListsTheOtherEDocumentsAndNamesWhatItCouldNotRead()
    {
        protectionWindowsPackage(false);
        const QString other = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("WithDocs.ZVdc"));
        const QString desk = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Desk"));
        QDir(other).removeRecursively();
        // An error file from an earlier run is removed, so the one read at the end was written by
        // this import. The folder is the same "Desk" that ProtectionRun hands to the protection
        // windows.
        QFile::remove(desk + QStringLiteral("/ZolvanImportingErrors.txt"));
        QDir().mkpath(desk);
        QDir().mkpath(other + QStringLiteral("/Bills-PDF"));
        ZVNData travel;
        QVERIFY(travel.writeToFile(other + QStringLiteral("/Travel.ZVda")));
        const QString iban = QStringLiteral("CH9300762011623852957");
        // The path has to agree with the record made below: the bank, then the account as a
        // directory, then the file name. If one of them is changed, the record and its PDF no
        // longer belong together.
        const QString relative =
            QStringLiteral("/EDocuments/UBS/") + iban + QStringLiteral("/Imported-1.pdf");
        QDir().mkpath(QFileInfo(other + relative).absolutePath());
        QFile pdf(other + relative);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 imported\n%%EOF\n");
        pdf.close();
        {
            auto record = std::make_shared<ZVNEDocument>();
            record->setBank(QStringLiteral("UBS"));
            record->setAccountForBankConnectionAsDirectory(iban);
            record->setFile(QStringLiteral("Imported-1.pdf"));
            record->setDate(QDateTime(QDate(2024, 5, 31), QTime(8, 0)));
            record->setType(ZVNEDocumentTypeExtract);
            record->setUniqueIDFromBank(QStringLiteral("IMPORTED-1"));
            // A manager of its own, with its path inside the other package, writes the record
            // there, so the shared manager does not know the document before the import.
            ZVNEDocumentsManager theirs;
            theirs.setPath(other + QStringLiteral("/SharedEDocuments"));
            theirs.addEDocument(record);
            QVERIFY(theirs.save());
        }
        QFile entries(other + QStringLiteral("/SharedBankEntries"));
        QVERIFY(entries.open(QIODevice::WriteOnly));
        entries.write("bplist00 not a statement store");
        entries.close();

        ProtectionRun run;
        run.protection.importBindersFromAnotherDatabase();
        ZVNImportBindersSheetController* sheet = run.protection.importSheet();
        QVERIFY(sheet);
        sheet->setupWithDatabase(other);
        sheet->setChecked(0, true);
        QSignalSpy finished(sheet, &ZVNImportBindersSheetController::importFinished);
        QTest::mouseClick(sheet->rightButton(), Qt::LeftButton);
        QVERIFY(finished.size() == 1 || finished.wait(20000));
        QCOMPARE(sheet->step(), int(ZVNImportBindersSheetController::DoneWithErrors));
        QFile errors(desk + QStringLiteral("/ZolvanImportingErrors.txt"));
        QVERIFY(errors.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(errors.readAll()).contains(other + QStringLiteral("/SharedBankEntries")));

        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        const ZVNEDocumentPtr imported = store.eDocumentForUniqueID(QStringLiteral("IMPORTED-1"));
        QVERIFY(imported);
        QVERIFY(QFileInfo::exists(imported->pdfPath()));
        // The shared manager shows what is in memory; loading its file anew shows that the
        // imported record was saved as well.
        const auto onDisk = ZVNEDocumentsManager::loadedEDocumentsManager(sharedEDocumentsPath());
        QVERIFY(onDisk && onDisk->eDocumentForUniqueID(QStringLiteral("IMPORTED-1")));
        // The shared manager outlives this run, so the imported record is taken out again and does
        // not stay for later tests.
        store.deleteEDocuments({imported});
    }
};

ZV_TEST_CLASS(BinderProtectionWindows)
#include "tst_BinderProtectionWindows.moc"
