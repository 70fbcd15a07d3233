// The binder windows: the rename sheet's checks, the new-binder sheet's pop-up, the database-not-found
// window's ways out (another package taken in under the package name, the settings reset), and the main
// window's binder menu on a temporary package (a binder made, renamed, switched to and deleted).
#include "TestMain.h"
#include "app/ZVNBinderManagementWindowsLogic.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "app/ui/ZVNBinderMenu.h"
#include "app/ui/ZVNDatabaseNotFoundWindow.h"
#include "app/ui/ZVNNewDocumentSheetController.h"
#include "app/ui/ZVNWelcomeSheet.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "database/ui/ZVNDocumentsManagerAlert.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using ZVNBinderManagementWindows::RenameOutcome;
// Lets the enum travel in a QVariant, which the test table's column needs. The macro specialises a
// Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(RenameOutcome)

namespace {

// Makes the missing parent folders too, so a test can lay out a whole package by naming its files.
// A failed QVERIFY in here leaves only this helper: the test is marked as failed, but the calling
// slot runs on.
void binderWindowsWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// The slots share the preferences and the documents manager, which are single objects for the
// process. A slot that depends on the database location therefore sets it itself instead of
// relying on what the slot before left.
class BinderManagementWindows : public QObject
{
    Q_OBJECT

private slots:
    // The binder being renamed is "Privat.ZVda", and the names in use are given without extension.
    // What is typed may carry the extension or not.
    void renameOutcome_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<RenameOutcome>("outcome");
        QTest::newRow("own name") << "Privat" << RenameOutcome::Unchanged;
        // The extension is taken off before comparing, so "Privat.ZVda" is "Privat" again and
        // nothing is to be done.
        QTest::newRow("own name with extension") << "Privat.ZVda" << RenameOutcome::Unchanged;
        QTest::newRow("empty") << "" << RenameOutcome::EmptyName;
        // Without its extension this is an empty name, and it is refused as one.
        QTest::newRow("only the extension") << ".ZVda" << RenameOutcome::EmptyName;
        QTest::newRow("another binder") << "Verein" << RenameOutcome::NameTaken;
        // The list of names holds hidden binders as well, so a name the user does not see in the
        // menu can still be taken.
        QTest::newRow("a hidden binder") << "Archiv 2019" << RenameOutcome::NameTaken;
        QTest::newRow("a slash") << "Privat/2026" << RenameOutcome::NameWithSeparator;
        QTest::newRow("a backslash") << "Privat\\2026.ZVda" << RenameOutcome::NameWithSeparator;
        // Names are compared with their letter case: "verein" is free although "Verein" exists.
        QTest::newRow("other letter case") << "verein" << RenameOutcome::Rename;
        QTest::newRow("new name") << "Firma" << RenameOutcome::Rename;
    }

    void renameOutcome()
    {
        QFETCH(QString, typed);
        QFETCH(RenameOutcome, outcome);
        const QStringList all{QStringLiteral("Privat"), QStringLiteral("Verein"),
                              QStringLiteral("Archiv 2019")};
        QCOMPARE(ZVNBinderManagementWindows::renameOutcome(typed, QStringLiteral("Privat.ZVda"), all),
                 outcome);
    }

    // The sheet is opened with show() and not exec(), so the test can go on typing while it is up.
    // A refusal must leave it open for another try; only an accepted name closes it.
    void renameSheetRefusesInPlace()
    {
        ZVNRenameBinderSheet sheet;
        sheet.setupTitleWithDocumentsNameAllNames(QStringLiteral("Privat.ZVda"),
                                                  {QStringLiteral("Privat"), QStringLiteral("Verein")});
        QVERIFY(sheet.messageField()->text().contains(QStringLiteral("Privat")));
        // The present name is in the message, while the field starts empty.
        QVERIFY(sheet.nameField()->text().isEmpty());
        sheet.show();
        sheet.nameField()->setText(QStringLiteral("Verein"));
        sheet.renameDocument();
        QVERIFY(sheet.isVisible());
        // The alert does not block: renameDocument() has already returned, and the alert is found
        // as a child of the sheet by its object name.
        auto* alert = sheet.findChild<QMessageBox*>(QStringLiteral("renameRefusedAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("This name is taken"));
        alert->close();
        sheet.nameField()->setText(QStringLiteral("Firma.ZVda"));
        sheet.renameDocument();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        // "Firma.ZVda" was typed, and the caller gets the name without the extension.
        QCOMPARE(sheet.novelName(), QStringLiteral("Firma"));
    }

    void firstBinderNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The column holds the key and not the text, so the check follows whatever language the
        // texts are loaded in.
        QTest::addColumn<QString>("hint"); // the hint's text key when refused
        QTest::newRow("empty") << "" << false << "blankBinderNameHint";
        QTest::newRow("blanks") << "   " << false << "blankBinderNameHint";
        QTest::newRow("name") << "Household" << true << "";
        QTest::newRow("name with blanks") << " Ab " << true << "";
        // A separator would turn "Privat/2026" into another name without a word.
        QTest::newRow("a slash") << "Privat/2026" << false << "binderNameSeparatorHint";
        QTest::newRow("a backslash") << "Privat\\2026" << false << "binderNameSeparatorHint";
    }

    void firstBinderNames()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, hint);
        QStringList asked;
        // The callback stands in for making the binder. It notes each name it is asked for, and by
        // returning true it reports success, upon which the window closes.
        ZVNFirstBinderWindow window(QStringLiteral("Binder"), [&](const QString& name) {
            asked << name;
            return true;
        });
        window.show();
        window.nameField()->setText(typed);
        window.createDocument();
        // A refused name must not reach the callback at all. For "Privat/2026" the list stays
        // empty, the window stays open and the hint is shown; for "Household" there is one entry
        // and the window is gone.
        QCOMPARE(asked.size(), accepted ? 1 : 0);
        QCOMPARE(window.isVisible(), !accepted);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("nameHint"))->isVisible(), !accepted);
        if (!accepted)
            QCOMPARE(window.findChild<QLabel*>(QStringLiteral("nameHint"))->text(),
                     localizedMiscString(hint));
    }

    // The new-binder sheet and the rename sheet refuse a name with a path separator where it is typed,
    // saying why, and take the name once it is mended.
    void binderSheetsRefuseSeparators_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a slash") << "Privat/2026";
        QTest::newRow("a backslash") << "Privat\\2026";
    }
    void binderSheetsRefuseSeparators()
    {
        QFETCH(QString, typed);
        const QString hint = localizedMiscString(QStringLiteral("binderNameSeparatorHint"));
        ZVNNewDocumentSheetController sheet;
        sheet.show();
        sheet.novelDocumentNameField()->setText(typed);
        sheet.createDocument();
        // A refusal leaves three traces: the sheet stays open, no name is handed out, and the hint
        // gives the reason.
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.chosenName().isNull());
        QVERIFY(sheet.nameHint()->isVisible());
        QCOMPARE(sheet.nameHint()->text(), hint);
        sheet.novelDocumentNameField()->setText(QStringLiteral("Privat 2026"));
        // Changing the text is enough to take the hint away; it does not wait for the next attempt
        // to create.
        QVERIFY(!sheet.nameHint()->isVisible());
        sheet.createDocument();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(sheet.chosenName(), QStringLiteral("Privat 2026"));

        ZVNRenameBinderSheet rename;
        // The rename sheet gives the same text as the new-binder sheet, but in an alert of its own
        // instead of a line in the sheet.
        rename.setupTitleWithDocumentsNameAllNames(QStringLiteral("Privat.ZVda"), {QStringLiteral("Privat")});
        rename.show();
        rename.nameField()->setText(typed);
        rename.renameDocument();
        QVERIFY(rename.isVisible());
        auto* alert = rename.findChild<QMessageBox*>(QStringLiteral("renameRefusedAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), hint);
        alert->close();
    }

    void newBinderSheetPopup()
    {
        ZVNNewDocumentSheetController sheet;
        sheet.setupDocumentsPopup({QStringLiteral("Privat.ZVda"), QStringLiteral("Verein.ZVda")});
        // isVisible() is true only for widgets whose window is shown, so without this call the
        // checks on the pop-up would say nothing.
        sheet.show();
        QVERIFY(!sheet.documentsPopUp()->isVisible());
        sheet.importBeneficiariesCheckBox()->setChecked(true);
        QVERIFY(sheet.documentsPopUp()->isVisible());
        // A binder is picked and the box is then cleared. The pick must not count any more, which
        // the null chosenImport() below confirms.
        sheet.documentsPopUp()->setCurrentIndex(1);
        sheet.importBeneficiariesCheckBox()->setChecked(false);
        QVERIFY(!sheet.documentsPopUp()->isVisible());
        sheet.novelDocumentNameField()->setText(QStringLiteral("Firma"));
        sheet.createDocument();
        QCOMPARE(sheet.chosenName(), QStringLiteral("Firma"));
        QVERIFY(sheet.chosenImport().isNull());

        ZVNNewDocumentSheetController again;
        // The counterpart: with the box left ticked, index 1 gives "Verein.ZVda", extension
        // included. The name field is not touched, and the sheet is accepted all the same.
        again.setupDocumentsPopup({QStringLiteral("Privat.ZVda"), QStringLiteral("Verein.ZVda")});
        again.importBeneficiariesCheckBox()->setChecked(true);
        again.documentsPopUp()->setCurrentIndex(1);
        again.createDocument();
        QCOMPARE(again.chosenImport(), QStringLiteral("Verein.ZVda"));
        QCOMPARE(again.result(), int(QDialog::Accepted));

        ZVNWelcomeSheet welcome;
        welcome.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(welcome.result(), int(QDialog::Accepted));
    }

    // A package picked under another name is copied beside itself under the package name; an item already
    // there goes to the Trash, and the copy becomes the custom location before the run ends.
    void databaseNotFoundTakesAnotherPackage()
    {
        QTemporaryDir disk;
        const QString chosen = disk.filePath(QStringLiteral("Copy of database.ZVdc"));
        // One file at the top and one in a subfolder, to show that the copy takes in the whole
        // tree.
        binderWindowsWrite(chosen + QStringLiteral("/Privat.ZVda"), "binder");
        binderWindowsWrite(chosen + QStringLiteral("/Downloads/a.xml"), "statement");
        const QString target = disk.filePath(databasePackageName());
        // Something already lies at the place of the copy. It holds a file the chosen package
        // lacks, so a merge of the two would be noticed.
        binderWindowsWrite(target + QStringLiteral("/Old.ZVda"), "old");

        ZVNDatabaseNotFoundWindow window;
        window.setupMessageForPath(QStringLiteral("/media/usb/Zolvan+_DB.ZVdc"));
        QVERIFY(window.message().contains(QStringLiteral("/media/usb/Zolvan+_DB.ZVdc")));
        int relaunched = 0;
        // Replaced by a counter, since really quitting would end the test run. The count tells how
        // often the window believed it was done.
        window.quitAndRelaunch = [&] { ++relaunched; };
        // Answers at once with a fixed path instead of opening a file dialog. The window hands
        // over a function to be called with the pick.
        window.choosePackage = [&](std::function<void(const QString&)> done) { done(chosen); };
        // The buttons are addressed by their ids in the group: 2 takes another package, 3 resets
        // the settings, and 1 goes straight to a relaunch.
        window.radio()->button(2)->setChecked(true);
        window.doIt();
        QCOMPARE(relaunched, 1);
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/Privat.ZVda")));
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/Downloads/a.xml")));
        // The old package was moved away as a whole before the copy, so its file is not found
        // among the new ones.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/Old.ZVda")));
        QVERIFY(QFileInfo::exists(chosen + QStringLiteral("/Privat.ZVda"))); // the chosen one stays
        QCOMPARE(ZVNAppsPreferences::sharedAppsPreferences().customDatabaseLocation(), target);

        // A pick that is no package: the failure alert, then back to the usual place.
        window.choosePackage = [&](std::function<void(const QString&)> done) {
            done(disk.filePath(QStringLiteral("missing.ZVdc")));
        };
        window.show();
        // Button 2 is still checked from the first round, so this asks for a package again and
        // gets a path that does not exist.
        window.doIt();
        auto* failed = window.findChild<QMessageBox*>(QStringLiteral("selectDatabaseFailedAlert"));
        QVERIFY(failed);
        failed->accept();
        QCOMPARE(relaunched, 2);
        // The location stored by the first, successful round is cleared again, so the next start
        // does not look there.
        QVERIFY(ZVNAppsPreferences::sharedAppsPreferences().customDatabaseLocation().isNull());
    }

    void databaseNotFoundResetAsksFirst()
    {
        // A location to lose: whether it is still stored tells if the reset took place.
        ZVNAppsPreferences::sharedAppsPreferences().setCustomDatabaseLocation(
            QStringLiteral("/media/usb/x.ZVdc"));
        ZVNDatabaseNotFoundWindow window;
        int relaunched = 0;
        window.quitAndRelaunch = [&] { ++relaunched; };
        window.show();
        window.radio()->button(3)->setChecked(true);
        window.doIt();
        auto* confirm = window.findChild<QMessageBox*>(QStringLiteral("confirmSettingsResetAlert"));
        QVERIFY(confirm);
        // Relies on Cancel being the last button in the list; a button added behind it would be
        // clicked instead.
        confirm->buttons().constLast()->click(); // Cancel: nothing changes
        QCOMPARE(relaunched, 0);
        QCOMPARE(ZVNAppsPreferences::sharedAppsPreferences().customDatabaseLocation(),
                 QStringLiteral("/media/usb/x.ZVdc"));
        // Objects given to deleteLater() stay alive until their event is delivered, and no event
        // loop runs here. Without this line the search by name below could find the first alert
        // again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.doIt();
        confirm = window.findChild<QMessageBox*>(QStringLiteral("confirmSettingsResetAlert"));
        QVERIFY(confirm);
        // Only the confirmed reset clears the location and relaunches, which brings the count from
        // 0 to 1.
        confirm->findChild<QPushButton*>(QStringLiteral("resetButton"))->click();
        QCOMPARE(relaunched, 1);
        QVERIFY(ZVNAppsPreferences::sharedAppsPreferences().customDatabaseLocation().isNull());
        // This way out asks nothing and relaunches at once.
        window.radio()->button(1)->setChecked(true);
        window.doIt();
        QCOMPARE(relaunched, 2);
    }

    // The binder menu drives the documents manager: every change shows in the menu at once, the binder
    // shown stays ticked, and a cancelled sheet changes nothing.
    void binderMenuMakesRenamesSwitchesAndDeletes()
    {
        // Earlier slots store a custom location. With it cleared, currentDatabasePath() points to
        // the usual place again, and the steps below empty and refill that.
        ZVNAppsPreferences::sharedAppsPreferences().setCustomDatabaseLocation(QString());
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
        // Deleted binders go to the desktop's Trash, which lies under XDG_DATA_HOME. It is turned
        // to a folder outside the database, so the test leaves the user's own Trash alone and
        // emptying the database does not remove it.
        const QString trash = QDir(currentDatabasePath()).filePath(QStringLiteral("../../xdg-data"));
        // The folder has to exist before canonicalPath() is asked, which gives an empty string for
        // a path that is not there.
        QDir().mkpath(trash);
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(trash).canonicalPath()));
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Private")));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        // Looks on the disk and not in the manager, so the checks confirm that files were really
        // made, moved and removed.
        const auto binderFile = [](const QString& name) {
            return QFileInfo::exists(QDir(currentDatabasePath()).filePath(name + QStringLiteral(".ZVda")));
        };

        QMainWindow window;
        // Two menus are enough to show the place: the binder menu must land at index 1, between
        // File and Payments.
        window.menuBar()->addMenu(QStringLiteral("File"))->setObjectName(QStringLiteral("fileMenu"));
        window.menuBar()->addMenu(QStringLiteral("Payments"));
        // Owned by the window, so it goes with it at the end of the slot.
        auto* alerts = new ZVNDocumentsManagerAlert(manager, &window);
        ZVNBinderMenu& menu = ZVNBinderMenu::install(window, *alerts);
        QCOMPARE(window.menuBar()->actions().at(1)->menu(), menu.menu());
        QVERIFY(menu.binderAction(QStringLiteral("Private"))->isChecked());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A new binder, cancelled first.
        menu.actionNamed(QStringLiteral("newBinderAction"))->trigger();
        QVERIFY(qobject_cast<ZVNNewDocumentSheetController*>(menu.openSheet()));
        // Deleting is disabled here, with one binder and a sheet open. It is enabled further down,
        // once there are two binders and the sheet is done.
        QVERIFY(!menu.actionNamed(QStringLiteral("deleteBinderAction"))->isEnabled());
        menu.openSheet()->reject();
        // The sheet goes away through the event loop, so the test keeps trying instead of looking
        // just once.
        QTRY_VERIFY(!menu.openSheet());
        // The cancelled sheet has left the list as it was, with Private alone.
        QCOMPARE(ZVNBinderLists::documentsNamesForMenu(), QStringList{QStringLiteral("Private")});
        menu.actionNamed(QStringLiteral("newBinderAction"))->trigger();
        auto* newSheet = qobject_cast<ZVNNewDocumentSheetController*>(menu.openSheet());
        QVERIFY(newSheet);
        newSheet->novelDocumentNameField()->setText(QStringLiteral("Club"));
        newSheet->createDocument();
        QTRY_COMPARE(manager.currentBinderName(), QStringLiteral("Club"));
        QVERIFY(binderFile(QStringLiteral("Club")));
        // The item appears only when the menu has been rebuilt. Until then binderAction() gives
        // null, so that is asked before isChecked().
        QTRY_VERIFY(menu.binderAction(QStringLiteral("Club")) &&
                    menu.binderAction(QStringLiteral("Club"))->isChecked());
        QVERIFY(!menu.binderAction(QStringLiteral("Private"))->isChecked());
        QVERIFY(menu.actionNamed(QStringLiteral("deleteBinderAction"))->isEnabled());

        // Renamed: the file moves, the menu follows.
        menu.actionNamed(QStringLiteral("renameBinderAction"))->trigger();
        auto* renameSheet = qobject_cast<ZVNRenameBinderSheet*>(menu.openSheet());
        QVERIFY(renameSheet);
        renameSheet->nameField()->setText(QStringLiteral("Association"));
        renameSheet->renameDocument();
        QTRY_COMPARE(manager.currentBinderName(), QStringLiteral("Association"));
        QVERIFY(binderFile(QStringLiteral("Association")));
        // A rename moves the file; were it a copy, Club would still be there beside Association.
        QVERIFY(!binderFile(QStringLiteral("Club")));
        QTRY_VERIFY(!menu.binderAction(QStringLiteral("Club")));
        QVERIFY(menu.binderAction(QStringLiteral("Association"))->isChecked());

        // Switched to by its item.
        menu.binderAction(QStringLiteral("Private"))->trigger();
        QTRY_COMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        QTRY_VERIFY(menu.binderAction(QStringLiteral("Private"))->isChecked());

        // Runs only when the variable names a folder. The short wait gives the menu time to be
        // painted before it is grabbed.
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            menu.menu()->popup(window.mapToGlobal(QPoint(60, 20)));
            QTest::qWait(300);
            menu.menu()->grab().save(QDir(folder).filePath(QStringLiteral("binder-menu.png")));
            menu.menu()->hide();
        }

        // Deleted after the confirmation; a cancelled one keeps the binder.
        for (const bool confirm : {false, true}) {
            menu.actionNamed(QStringLiteral("deleteBinderAction"))->trigger();
            QMessageBox* alert = alerts->currentAlert();
            QVERIFY(alert);
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : alert->buttons())
                if ((alert->buttonRole(button) == QMessageBox::DestructiveRole) == confirm)
                    chosen = button;
            QVERIFY(chosen);
            chosen->click();
            QTRY_VERIFY(!alerts->currentAlert());
            // After the cancelled round the file must exist, after the confirmed one it must be
            // gone.
            QCOMPARE(binderFile(QStringLiteral("Private")), !confirm);
        }
        // The deleted binder was the open one, so the manager has to move on to the one that
        // remains.
        QTRY_COMPARE(manager.currentBinderName(), QStringLiteral("Association"));
        QTRY_VERIFY(!menu.binderAction(QStringLiteral("Private")));
        // The manager outlives this slot, so the open binder is closed here and not left to
        // whatever runs next in the process.
        manager.closeAllDocuments();
    }
};

ZV_TEST_CLASS(BinderManagementWindows)
#include "tst_BinderManagementWindows.moc"
