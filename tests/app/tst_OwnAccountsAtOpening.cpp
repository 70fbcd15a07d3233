// The running application, off-screen, tells at the opening of a binder which own accounts are incomplete:
// the "96" alert on the main window names them once the window shows the binder. A protected binder
// names nothing behind its password prompt; the alert follows the right password. A binder whose accounts
// are complete opens without alert.
#include "AppTestHooks.h"
#include "TestMain.h"
#include "app/ZVNAppController.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderProtectionWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNPasswordDigest.h"
#include "database/ui/ZVNPasswordSheetController.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Constructing it launches the application and destroying it ends it, so the package must already
// be on disk when one is made.
struct OpeningRun
{
    ZVNAppController controller;
    ZVNAppWindows windows{nullptr};
    // Declared after the controller and the windows because it is built from the windows and its
    // first callback emits on the controller; members are destroyed in reverse order, so both
    // outlive it.
    ZVNBinderProtectionWindows protection{windows,
                                          {[this] { emit controller.terminateRequested(); }, [] {},
                                           [] { return false; },
                                           QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Desk"))}};
    OpeningRun()
    {
        // The hooks and the windows are handed over before the launch call, so both are in place
        // when the launch runs.
        controller.installHooks(appTestInertHooks());
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
    }
    ~OpeningRun()
    {
        // The closing step runs only when the controller agrees to terminate; on Cancel the
        // members are simply destroyed.
        if (controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            controller.applicationWillTerminate();
    }
    // Null when there is no main window or no visible alert. The visibility test matters after a
    // click on OK: a box that is hidden but still a child of the window no longer counts.
    QMessageBox* alert() const
    {
        QWidget* window = windows.mainWindowWidget();
        if (!window)
            return nullptr;
        for (auto* box : window->findChildren<QMessageBox*>(QStringLiteral("incompleteMyAccountsAlert")))
            if (box->isVisible())
                return box;
        return nullptr;
    }
};

// An incomplete account differs from a complete one only by its empty address.
std::shared_ptr<MyAccount> openingAccount(const QString& name, bool complete)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(QStringLiteral("4835"));
    account->setMyAccount(QStringLiteral("CH5604835012345678009"));
    account->setMyIBAN(QStringLiteral("CH5604835012345678009"));
    account->setMyBankNameShortUserDefined(QStringLiteral("CS"));
    account->setMyName(QStringLiteral("Muster Anna"));
    account->setMyAdress(complete ? QStringLiteral("Bundesgasse 1") : QString());
    account->setMyZip(QStringLiteral("3011"));
    account->setMyCity(QStringLiteral("Bern"));
    account->setMyTelebankingContract(QStringLiteral("K-100"));
    return account;
}

// A package whose binder "Private", the one opened at launch, holds "Household" (complete or not) and the
// complete "Savings"; protected by anna ("open sesame") when asked.
void openingPackage(bool complete, bool protect)
{
    // The manager is shared by all rows, so the previous row's documents are closed before their
    // directory is removed and a fresh package is built.
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
    QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
    ZVNData& data = manager.currentDocument()->zvnData();
    const QList<std::shared_ptr<MyAccount>> accounts{openingAccount(QStringLiteral("Household"), complete),
                                                     openingAccount(QStringLiteral("Savings"), true)};
    // Both accounts come with the same IBAN; the second gets its own here. The list is const but
    // holds shared pointers, so the change reaches the account itself.
    accounts.last()->setMyIBAN(QStringLiteral("CH4700230000123456789"));
    data.allMyAccounts() = accounts;
    // The index and the menu titles are filled beside the list, and the titles must repeat the
    // names given to the accounts.
    data.indexMyAccounts(accounts);
    data.setAllMyAccountsMenuItems(
        ZVNData::menuItemsForMenuItemsTitles({QStringLiteral("Household"), QStringLiteral("Savings")}));
    if (protect) {
        // The test types this same text into the sheet. The minimum cost keeps the hashing short.
        QByteArray password("open sesame");
        data.setUsers(
            QVariantMap{{QStringLiteral("users"),
                         QVariantList{QVariantMap{
                             {QStringLiteral("name"), QStringLiteral("anna")},
                             {QStringLiteral("password"),
                              ZVNPasswordDigest::digest(password, ZVNPasswordDigest::minimumCost())}}}},
                        {QStringLiteral("admin"), QStringLiteral("anna")},
                        {QStringLiteral("currentUser"), QStringLiteral("anna")}});
    }
    // Leaves no document open in the shared manager, so the launch has to open the binder itself.
    QVERIFY(manager.closeAllDocuments());
}

} // namespace

class OwnAccountsAtOpening : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments(); }

    void incompleteAccountsAreNamedWhenTheBinderShows_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("protect");
        QTest::newRow("incomplete") << false << false;
        // The one row that checks timing: no alert while the prompt stands, then the same alert as
        // in the first row.
        QTest::newRow("incomplete behind a password") << false << true;
        QTest::newRow("complete") << true << false;
    }
    void incompleteAccountsAreNamedWhenTheBinderShows()
    {
        QFETCH(bool, complete);
        QFETCH(bool, protect);
        openingPackage(complete, protect);
        // A local, so the application is also ended by the early return and by a failed check.
        OpeningRun run;
        QVERIFY(run.windows.mainWindowWidget());
        if (protect) {
            QTRY_VERIFY_WITH_TIMEOUT(
                run.protection.passwordSheet() && run.protection.passwordSheet()->isVisible(), 5000);
            // An absence can't be polled for; the pause runs the event loop long enough for a
            // premature alert to show.
            QTest::qWait(300);
            QVERIFY(!run.alert()); // no account name before the password
            ZVNPasswordSheetController* sheet = run.protection.passwordSheet();
            sheet->passwordField()->setStringValue(QStringLiteral("open sesame"));
            QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
            // The sheet counts as gone whether its pointer is null or it is merely hidden.
            QTRY_VERIFY_WITH_TIMEOUT(
                !run.protection.passwordSheet() || !run.protection.passwordSheet()->isVisible(), 20000);
        }
        if (complete) {
            QTest::qWait(300);
            QVERIFY(!run.alert());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(run.alert(), 5000);
        QMessageBox* alert = run.alert();
        QCOMPARE(alert->windowTitle(), localizedAlertString(QStringLiteral("96a")));
        // The line breaks on both sides require the name to stand on a line of its own, with text
        // before and after it.
        QVERIFY(alert->text().contains(QStringLiteral("\nHousehold\n")));
        QVERIFY(!alert->text().contains(QStringLiteral("Savings")));
        alert->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!run.alert());
    }
};

ZV_TEST_CLASS(OwnAccountsAtOpening)
#include "tst_OwnAccountsAtOpening.moc"
