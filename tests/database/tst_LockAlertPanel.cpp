// The lock panel on a package where another user holds binders: what it says and offers, the OK button's
// title per choice, and which choice removes locks (only once confirmed).
#include "TestMain.h"
#include "database/ZVNLock.h"
#include "database/ui/ZVNLockAlertPanelController.h"
#include "foundation/PathUtilities.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The choices test keeps an Outcome in a column of its data table, and QTest passes such values
// through the meta-type system, which has to know the type.
Q_DECLARE_METATYPE(ZVNLockAlertPanelModel::Outcome)

namespace {

// Deliberately unsorted input: "Archiv 10" stands before "Archiv 9", so a list passed through
// unchanged or sorted as plain text fails the order check in offersOnlyBindersNobodyElseHolds.
const QStringList panelTestBinders{QStringLiteral("Privat"), QStringLiteral("Firma"), QStringLiteral("verein"),
                                   QStringLiteral("Archiv 10"), QStringLiteral("Archiv 9")};

// Anna on pc1 holds "Privat" and "Firma"; the test runs as Ben on pc2.
void panelTestForeignLocks()
{
    // Some choices remove the locks, so the package is rebuilt from nothing each time; otherwise
    // one test's result would decide the next one's start.
    QDir(currentDatabasePath()).removeRecursively();
    QDir().mkpath(currentDatabasePath());
    for (const QString& binder : panelTestBinders) {
        QFile file(currentDatabasePath() + QLatin1Char('/') + binder + QStringLiteral(".ZVda"));
        // A failing check leaves only this helper, but it is called from init(), and QTest then
        // skips the test function.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The identity has to be set before the locks are taken, since they must be anna's.
    ZVNLock::setProcessIdentity({QStringLiteral("anna"), QStringLiteral("pc1"), QStringLiteral("41")});
    QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Privat")));
    QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Firma")));
    // Changing identity without releasing the locks is what turns both into somebody else's.
    ZVNLock::setProcessIdentity({QStringLiteral("ben"), QStringLiteral("pc2"), QStringLiteral("42")});
}

} // namespace

// Every test function, and every data row of choices, starts with two locks held by anna while the
// process runs as ben. The model is checked directly first, then the panel's widgets on top of it.
class LockAlertPanel : public QObject
{
    Q_OBJECT

private slots:
    void init() { panelTestForeignLocks(); }
    // The identity belongs to the whole process, so ben must not stay set for tests that run
    // afterwards.
    void cleanup() { ZVNLock::setProcessIdentity({}); }

    void offersOnlyBindersNobodyElseHolds()
    {
        ZVNLockAlertPanelModel model(QStringLiteral("Privat"), panelTestBinders);
        QVERIFY(model.message().contains(QStringLiteral("anna")));
        QVERIFY(model.message().contains(QStringLiteral("pc1")));
        // Of the five binders, the two locked ones drop out; the rest are ordered with numbers
        // compared by value, so 9 comes before 10.
        QCOMPARE(model.availableDocuments(),
                 (QStringList{QStringLiteral("Archiv 9"), QStringLiteral("Archiv 10"), QStringLiteral("verein")}));
        // Nothing was selected here: the first binder on offer is the default.
        QCOMPARE(model.selectedBinder(), QStringLiteral("Archiv 9"));
    }

    void choices_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("modifiers");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<ZVNLockAlertPanelModel::Outcome>("outcome");
        // Whether anna's locks are still there after doIt().
        QTest::addColumn<bool>("locksRemain");
        using O = ZVNLockAlertPanelModel::Outcome;
        QTest::newRow("quit") << 1 << false << true << "Quit" << O::Quit << true;
        // With the modifier keys held, a confirmed quit removes the locks too, yet the outcome
        // stays Quit rather than QuitRemovingLocks.
        QTest::newRow("quit with keys, confirmed") << 1 << true << true << "Quit" << O::Quit << false;
        QTest::newRow("quit with keys, not confirmed") << 1 << true << false << "Quit" << O::Quit << true;
        QTest::newRow("continue") << 2 << false << false << "Continue" << O::ContinueWithBinder << true;
        QTest::newRow("remove locks, confirmed")
            << 3 << false << true << "Remove all locks and quit" << O::QuitRemovingLocks << false;
        // Refusing the confirmation keeps the user in the panel instead of quitting.
        QTest::newRow("remove locks, not confirmed")
            << 3 << false << false << "Remove all locks and quit" << O::Stay << true;
    }
    void choices()
    {
        QFETCH(int, choice);
        QFETCH(bool, modifiers);
        QFETCH(bool, confirmed);
        QFETCH(QString, title);
        QFETCH(ZVNLockAlertPanelModel::Outcome, outcome);
        QFETCH(bool, locksRemain);
        ZVNLockAlertPanelModel model(QStringLiteral("Privat"), panelTestBinders);
        model.select(ZVNLockAlertPanelModel::Choice(choice));
        QCOMPARE(model.okButtonTitle(), title);
        // The list of binders matters only for continuing, which is choice 2.
        QCOMPARE(model.isPopupEnabled(), choice == 2);
        // doIt() itself removes the locks, so the lock state is compared only after it.
        QCOMPARE(model.doIt(modifiers, [confirmed] { return confirmed; }), outcome);
        QCOMPARE(ZVNLock::locks()->isDatabaseUsedBySomebodyElse(), locksRemain);
    }

    void continuingNeedsAFreeBinder()
    {
        // Both names are locked by anna, which leaves nothing to continue with, and doIt() answers
        // Stay.
        ZVNLockAlertPanelModel model(QStringLiteral("Privat"), {QStringLiteral("Privat"), QStringLiteral("Firma")});
        QVERIFY(model.availableDocuments().isEmpty());
        model.select(ZVNLockAlertPanelModel::ContinueChoice);
        QCOMPARE(model.doIt(false, {}), ZVNLockAlertPanelModel::Outcome::Stay);
    }

    void panelFollowsTheChoice()
    {
        ZVNLockAlertPanelController panel(QStringLiteral("Privat"), panelTestBinders);
        // The widgets are found by object name, so renaming them in the panel breaks this test.
        auto* ok = panel.findChild<QPushButton*>(QStringLiteral("okButton"));
        auto* popup = panel.findChild<QComboBox*>(QStringLiteral("availableDocuments"));
        QVERIFY(ok && popup);
        QCOMPARE(ok->text(), QStringLiteral("Quit"));
        QVERIFY(!popup->isEnabled());
        panel.select(ZVNLockAlertPanelModel::ContinueChoice);
        QVERIFY(popup->isEnabled());
        popup->setCurrentText(QStringLiteral("verein"));
        QCOMPARE(panel.selectedDocumentsName(), QStringLiteral("verein"));

        panel.select(ZVNLockAlertPanelModel::RemoveLocksChoice);
        QCOMPARE(ok->text(), QStringLiteral("Remove all locks and quit"));
        // The replaced callback answers in place of a user; the same panel is then asked again
        // with the opposite answer.
        panel.confirmRemovingLocks = [] { return false; };
        panel.doIt();
        QCOMPARE(panel.result(), int(QDialog::Rejected));
        QVERIFY(ZVNLock::locks()->isDatabaseUsedBySomebodyElse());
        panel.confirmRemovingLocks = [] { return true; };
        panel.doIt();
        QCOMPARE(panel.outcome(), ZVNLockAlertPanelModel::Outcome::QuitRemovingLocks);
        QCOMPARE(panel.result(), int(QDialog::Accepted));
        QVERIFY(!ZVNLock::locks()->isDatabaseUsedBySomebodyElse());
    }

    // For looking at the panel: ZV_SCREENSHOT_DIR=<folder> writes it there at scales 1 and 2 as drawn.
    void screenshotWhenAsked()
    {
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        ZVNLockAlertPanelController panel(QStringLiteral("Privat"), panelTestBinders);
        panel.select(ZVNLockAlertPanelModel::ContinueChoice);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The folder must already exist, because saving an image does not create it.
        QVERIFY(panel.grab().save(QFile::decodeName(folder) + QStringLiteral("/lock-panel.png")));
    }
};

ZV_TEST_CLASS(LockAlertPanel)
#include "tst_LockAlertPanel.moc"
