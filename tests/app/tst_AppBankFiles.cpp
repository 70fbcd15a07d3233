// "Read Bank Files…" in the running application, off-screen: the real main window's File menu, the
// services the application installs and the shared statement store. A camt.053 statement of an own account
// is filed in its account's folder below its bank, its bookings are in the store and in the store's file,
// and the Statements tab lists them with the account's balance; reading it again, a statement without
// bookings and one whose account has no bank folder each say so and why.
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "preferences/ZVNAppsPreferences.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AmountHelpers.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNFileCommandsMenu.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString appBankFilesHouseholdIban = QStringLiteral("CH5604835012345678009");

struct AppBankFilesRun
{
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    AppBankFilesRun() { controller.setWindows(&windows); }
};

QString appBankFilesCamt053(const QString& iban, const QString& msgId, const QString& entries)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\"><BkToCstmrStmt>"
               "<GrpHdr><MsgId>%2</MsgId><CreDtTm>2026-12-14T08:00:00</CreDtTm></GrpHdr>"
               "<Stmt><Id>%2-1</Id><ElctrncSeqNb>1</ElctrncSeqNb><CreDtTm>2026-12-14T08:00:00</CreDtTm>"
               "<Acct><Id><IBAN>%1</IBAN></Id><Ccy>CHF</Ccy></Acct>"
               "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">100.00</Amt>"
               "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-12-13</Dt></Dt></Bal>"
               "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">100.00</Amt>"
               "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-12-14</Dt></Dt></Bal>%3"
               "</Stmt></BkToCstmrStmt></Document>")
        .arg(iban, msgId, entries);
}

QString appBankFilesEntry(const QString& reference)
{
    return QStringLiteral("<Ntry><Amt Ccy=\"CHF\">40.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2026-12-14</Dt></BookgDt><ValDt><Dt>2026-12-14</Dt></ValDt>"
                          "<AcctSvcrRef>%1</AcctSvcrRef><AddtlNtryInf>Refund</AddtlNtryInf></Ntry>")
        .arg(reference);
}

// The files below a folder, relative to it.
QStringList appBankFilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class AppBankFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppBankFilesRun> run;
    QTemporaryDir picked; // where the user's files come from
    int alerts = 0;

    ZVNWindowController& window() const
    {
        return *qobject_cast<ZVNWindow*>(run->windows.mainWindowWidget())->controller();
    }
    ZVNMyAccountsAbstractsView& statementsTab() const
    {
        return *qobject_cast<ZVNMyAccountsAbstractsView*>(window().myAccsAbstractsVC());
    }
    ZVNData& binder() const { return run->controller.currentDocument()->zvnData(); }
    static QString downloads() { return QDir(defaultDatabasePath()).filePath(QStringLiteral("Downloads")); }

    void addOwnAccount(const QString& name, const QString& iban)
    {
        auto account = MyAccount::create();
        account->setMyAccountName(name);
        account->setMyAccount(iban);
        account->setMyIBAN(iban);
        account->setMyName(QStringLiteral("Muster Household"));
        binder().allMyAccounts().append(account);
        binder().indexMyAccounts(binder().allMyAccounts());
    }

    // The File menu's "Read Bank Files…" on the files, as the user picks them; the alert's icon and text.
    QString readBankFiles(const QStringList& paths, QMessageBox::Icon* icon = nullptr)
    {
        ZVNFileCommandsMenu* menu = ZVNFileCommandsMenu::of(window());
        if (!menu)
            return QString();
        menu->setFilesChooser([paths] { return paths; });
        menu->actionNamed(QStringLiteral("readBankFilesAction"))->trigger();
        QMessageBox* alert = menu->lastAlert();
        if (!alert)
            return QString();
        if (icon)
            *icon = alert->icon();
        const QString text = alert->informativeText();
        // The window manager shows the title with the application's name after it: the alert leaves
        // room for all of it.
        const QString title = alert->windowTitle() + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
        lastAlertHoldsItsTitle = alert->isVisible() && alert->width() >= alert->fontMetrics().horizontalAdvance(title);
        if (QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QTest::qWait(100);
            alert->grab().save(QDir(folder).filePath(QStringLiteral("bank-files-alert-%1-%2.png")
                                                         .arg(++alerts)
                                                         .arg(QFileInfo(paths.value(0)).baseName())));
        }
        alert->close();
        return text;
    }

    bool lastAlertHoldsItsTitle = false;

    QString write(const QString& name, const QString& text) const
    {
        QFile file(picked.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return QString();
        return file.fileName();
    }

    // The Statements tab shown on the account for the period: its rows' booking dates, amounts and balances.
    QStringList listedOnStatementsTab(const QString& account, const QString& year)
    {
        window().tabActions().at(2)->trigger();
        statementsTab().selectAccount(account);
        statementsTab().setYearQuarter(year, QStringLiteral("all"));
        const QAbstractItemModel* model = statementsTab().entriesTableView()->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows << QStringLiteral("%1 %2 %3")
                        .arg(model->index(row, 0).data().toString(), model->index(row, 3).data().toString(),
                             model->index(row, 4).data().toString());
        return rows;
    }

    // The own account's line in the Statements tab's pane of accounts.
    QString accountLineOnStatementsTab(const QString& account) const
    {
        const auto* accounts =
            statementsTab().drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"));
        for (int row = 0; accounts && row < accounts->count(); ++row)
            if (accounts->item(row)->data(Qt::UserRole).toString() == account)
                return accounts->item(row)->text();
        return QString();
    }

private slots:
    void initTestCase()
    {
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        QDir(defaultDatabasePath()).removeRecursively();
        run = std::make_unique<AppBankFilesRun>();
        run->controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = run->windows.firstBinderWindow();
        QVERIFY(first);
        first->nameField()->setText(QStringLiteral("Household"));
        first->createDocument();
        QVERIFY(run->controller.currentDocument());
        QVERIFY(run->windows.mainWindowWidget());
        run->windows.mainWindowWidget()->resize(1280, 800);
        run->windows.mainWindowWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(run->windows.mainWindowWidget()));
        addOwnAccount(QStringLiteral("Household"), appBankFilesHouseholdIban);
    }

    void cleanupTestCase()
    {
        if (run && run->controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            run->controller.applicationWillTerminate();
        run.reset();
    }

    // A statement of an own account: filed below its bank, its bookings in the store (and its file), on
    // the Statements tab with the balance after the last booking; read again, it adds nothing and says so.
    void statementOfAnOwnAccountIsStoredAndShown()
    {
        const QString statement = QStringLiteral(ZV_TEST_DATA_DIR "/camt053/household-2026-03.xml");
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const QString alert = readBankFiles({statement}, &icon);

        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        QCOMPARE(store.bankEntriesForAccountWithAnyRepresentation(appBankFilesHouseholdIban).size(), 3);
        QCOMPARE(formattedAmountString(store.currentBalanceForAccount(appBankFilesHouseholdIban)),
                 QStringLiteral("1'526.55"));
        // Saved at once: the next start finds them.
        const auto saved =
            ZVNSharedBankEntries::loadedBankEntries(ZVNSharedBankEntries::sharedBankEntriesPath());
        QVERIFY(saved);
        QCOMPARE(saved->bankEntriesForAccountWithAnyRepresentation(appBankFilesHouseholdIban).size(), 3);
        // Filed where the store and the data tree look for it: the bank of the IBAN, then the IBAN.
        QCOMPARE(appBankFilesBelow(downloads()),
                 QStringList{QStringLiteral("CS/%1/household-2026-03.xml").arg(appBankFilesHouseholdIban)});
        QVERIFY2(alert.contains(QStringLiteral("3 new bookings stored; balance CHF 1'526.55")),
                 qPrintable(alert));
        // Which account, and how many of its bookings were read.
        QVERIFY2(alert.contains(QStringLiteral("Account CH56 0483 5012 3456 7800 9: 3 bookings read")),
                 qPrintable(alert));
        QCOMPARE(icon, QMessageBox::Information);
        QVERIFY(lastAlertHoldsItsTitle);

        // Newest first, each with the balance after it; the pane shows the account's balance.
        QCOMPARE(listedOnStatementsTab(QStringLiteral("Household"), QStringLiteral("2026")),
                 (QStringList{QStringLiteral("01.04.2026 -123.45 1'526.55"),
                              QStringLiteral("31.03.2026 -1'850.00 1'650.00"),
                              QStringLiteral("25.03.2026 2'500.00 3'500.00")}));
        QVERIFY2(accountLineOnStatementsTab(QStringLiteral("Household")).endsWith(QStringLiteral("1'526.55")),
                 qPrintable(accountLineOnStatementsTab(QStringLiteral("Household"))));
        QVERIFY(listedOnStatementsTab(QStringLiteral("Household"), QStringLiteral("2025")).isEmpty());
        if (QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            listedOnStatementsTab(QStringLiteral("Household"), QStringLiteral("2026"));
            QTest::qWait(100);
            run->windows.mainWindowWidget()->grab().save(
                QDir(folder).filePath(QStringLiteral("statements-tab.png")));
        }

        // The same statement again: nothing new, and the alert says so.
        const QString again = readBankFiles({statement}, &icon);
        QVERIFY2(again.contains(QStringLiteral("its 3 bookings were read before")), qPrintable(again));
        QVERIFY2(again.contains(QStringLiteral("Account CH56 0483 5012 3456 7800 9: 3 bookings read")),
                 qPrintable(again));
        QCOMPARE(store.bankEntriesForAccountWithAnyRepresentation(appBankFilesHouseholdIban).size(), 3);
    }

    // An MT940 statement of the same account, read by its bank's reader: filed beside the camt.053 one,
    // its bookings stored and on the Statements tab; the account's files read again give the same lines.
    void mt940OfAnOwnAccountIsStoredAndReadAgainTheSame()
    {
        QFile sample(QStringLiteral(ZV_TEST_DATA_DIR "/mt940/cs.txt"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(sample.readAll());
        text.replace(QStringLiteral("0835-123456-71"), appBankFilesHouseholdIban);
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        const qsizetype before = store.bankEntriesForAccountWithAnyRepresentation(appBankFilesHouseholdIban).size();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const QString alert = readBankFiles({write(QStringLiteral("statement.sta"), text)}, &icon);
        QVERIFY2(alert.contains(QStringLiteral("3 new bookings stored; balance CHF 750.00")), qPrintable(alert));
        QCOMPARE(icon, QMessageBox::Information);
        QVERIFY(appBankFilesBelow(downloads())
                    .contains(QStringLiteral("CS/%1/statement.sta").arg(appBankFilesHouseholdIban)));
        QCOMPARE(store.bankEntriesForAccountWithAnyRepresentation(appBankFilesHouseholdIban).size(), before + 3);
        const QStringList listed = listedOnStatementsTab(QStringLiteral("Household"), QStringLiteral("2021"));
        QCOMPARE(listed.size(), 3);
        store.reparseForBankAccount(QStringLiteral("CS"), appBankFilesHouseholdIban);
        QCOMPARE(store.bankEntriesForAccountWithAnyRepresentation(appBankFilesHouseholdIban).size(), before + 3);
        QCOMPARE(listedOnStatementsTab(QStringLiteral("Household"), QStringLiteral("2021")), listed);
    }

    // Files that give nothing say so, and why; nothing lands in the store or the Downloads tree for them.
    void statementsThatGiveNothingSaySoAndWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("warning");
        QTest::newRow("no booking") << "empty.xml"
                                    << appBankFilesCamt053(appBankFilesHouseholdIban, "EMPTY-1", QString())
                                    << "the statement holds no booking; nothing was stored" << false;
        QTest::newRow("account abroad")
            << "abroad.xml"
            << appBankFilesCamt053(QStringLiteral("DE89370400440532013000"), "ABROAD-1",
                                   appBankFilesEntry(QStringLiteral("ABROAD-E1")))
            << "No Swiss bank is known for the account DE89370400440532013000" << true;
        QTest::newRow("account without IBAN")
            << "other-id.xml"
            << appBankFilesCamt053(QStringLiteral("X"), "OTHER-1",
                                   appBankFilesEntry(QStringLiteral("OTHER-E1")))
                   .replace(QStringLiteral("<IBAN>X</IBAN>"), QStringLiteral("<Othr><Id>123-456</Id></Othr>"))
            << "The statement names no IBAN" << true;
    }
    void statementsThatGiveNothingSaySoAndWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, reason);
        QFETCH(bool, warning);
        const QStringList filed = appBankFilesBelow(downloads());
        const qsizetype stored = ZVNSharedBankEntries::sharedBankEntries().count();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const QString alert = readBankFiles({write(name, content)}, &icon);
        QVERIFY2(alert.startsWith(name + QLatin1Char(':')), qPrintable(alert));
        QVERIFY2(alert.contains(reason), qPrintable(alert));
        QCOMPARE(icon, warning ? QMessageBox::Warning : QMessageBox::Information);
        QCOMPARE(ZVNSharedBankEntries::sharedBankEntries().count(), stored);
        if (warning)
            QCOMPARE(appBankFilesBelow(downloads()), filed);
    }

    // Public statements, each read for an own account of its IBAN: every booking is stored and listed, with
    // the balance after the last one (the statement's closing balance) in the alert, the list and the pane;
    // a statement of an account whose bank is not known is refused with that reason.
    void publicStatements_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("closing");
        QTest::newRow("PostFinance, camt.053.001.04")
            << "data/samples/camt053/sepa_file_parser/valid_example_v4.xml"
            << "CH0309000000250090342"
            << "322'689.77";
        QTest::newRow("unknown clearing")
            << "data/samples/camt053/sepa_file_parser/valid_example_with_instdamt.xml"
            << "CH9788761065025111111" << QString();
    }
    void publicStatements()
    {
        QFETCH(QString, relative);
        QFETCH(QString, iban);
        QFETCH(QString, closing);
        ZV_REQUIRE_SHARED(sample, relative);
        const QString name = QStringLiteral("Public %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        addOwnAccount(name, iban);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const QString alert = readBankFiles({sample}, &icon);
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        const auto entries = store.bankEntriesForAccountWithAnyRepresentation(iban);
        if (closing.isEmpty()) {
            QVERIFY2(alert.contains(QStringLiteral("No Swiss bank is known for the account %1").arg(iban)),
                     qPrintable(alert));
            QCOMPARE(icon, QMessageBox::Warning);
            QVERIFY(entries.isEmpty());
            return;
        }
        QVERIFY(entries.size() > 1);
        QVERIFY2(alert.contains(QStringLiteral("read: %1 new bookings stored; balance CHF %2")
                                    .arg(entries.size())
                                    .arg(closing)),
                 qPrintable(alert));
        QVERIFY(!entries.isEmpty());
        QCOMPARE(formattedAmountString(store.currentBalanceForAccount(iban)), closing);
        const QStringList listed = listedOnStatementsTab(name, QStringLiteral("all"));
        QCOMPARE(listed.size(), entries.size());
        QVERIFY2(listed.first().endsWith(QLatin1Char(' ') + closing), qPrintable(listed.first()));
        QVERIFY2(accountLineOnStatementsTab(name).endsWith(closing),
                 qPrintable(accountLineOnStatementsTab(name)));
    }
};

ZV_TEST_CLASS(AppBankFiles)
#include "tst_AppBankFiles.moc"
