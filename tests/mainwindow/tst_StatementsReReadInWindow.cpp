// "Read Again" through the real main window: the statements tab lists an account whose store entries are
// stale (one file read, an entry of a file since deleted); the Statements menu's item opens the re-read
// sheet over the window, OK reads the account's downloaded camt.053 files and the list then shows exactly
// what they hold, saved in the shared store's file. A declined "Discard Downloaded Files…" deletes nothing.
// ZV_SCREENSHOT_DIR keeps pictures of the sheet before and after OK.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNReparseBankEntriesSheetController.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ties the fixtures together: the statements' Acct element, the registry, the binder's account and
// the download folder all use this value. It is written without spaces because the registry strips
// blanks from its argument before comparing.
const char* const reReadWindowIban = "CH9300762011623852957";

// Each booking is a day and an unsigned amount, and every one is written as a debit, so "120.00"
// here turns up as "-120.00" in the list.
QByteArray reReadWindowCamt(const QByteArray& reference, const QList<std::pair<QByteArray, QByteArray>>& bookings)
{
    QByteArray entries;
    // Numbers the bookings within one statement. With the caller's reference in front this gives
    // "FEB-1", "FEB-2", "MAR-1", so references stay distinct across files as long as each call
    // passes its own reference.
    int n = 0;
    for (const auto& [day, amount] : bookings)
        entries += "<Ntry><Amt Ccy=\"CHF\">" + amount + "</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>" +
                   day + "</Dt></BookgDt><ValDt><Dt>" + day + "</Dt></ValDt><AcctSvcrRef>" + reference + "-" +
                   QByteArray::number(++n) + "</AcctSvcrRef></Ntry>\n";
    // The balances, sequence number and creation time are the same for every statement and are not
    // computed from the bookings, so a test must not draw conclusions from them.
    return "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\">"
           "<BkToCstmrStmt><GrpHdr><MsgId>" +
           reference + "</MsgId><CreDtTm>2026-04-01T10:00:00</CreDtTm></GrpHdr>\n<Stmt><Id>" + reference +
           "</Id><ElctrncSeqNb>7</ElctrncSeqNb><CreDtTm>2026-04-01T10:00:00</CreDtTm><Acct><Id><IBAN>" +
           QByteArray(reReadWindowIban) +
           "</IBAN></Id></Acct>\n"
           "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">5000.00</Amt><CdtDbtInd>CRDT"
           "</CdtDbtInd><Dt><Dt>2026-02-01</Dt></Dt></Bal>\n"
           "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">4000.00</Amt><CdtDbtInd>CRDT"
           "</CdtDbtInd><Dt><Dt>2026-03-31</Dt></Dt></Bal>\n" +
           entries + "</Stmt></BkToCstmrStmt></Document>\n";
}

// What the application's registry of own accounts answers for the one account.
class ReReadWindowRegistry : public DatabaseServicesProvider
{
public:
    // Blanks are removed before the comparison, so a grouped spelling of the number is recognised
    // too. Any other account gets a null string, and the second argument plays no part.
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return QString(account).remove(QLatin1Char(' ')) == QLatin1String(reReadWindowIban)
                   ? QString::fromLatin1(reReadWindowIban)
                   : QString();
    }
    QString myIBANForAccountInCurrentBinder(const QString& account) const override
    {
        return myIBANForAccountWithAnyRepresentation(account, QString());
    }
};

// Creates the missing parent folders first, since opening a file for writing does not. The result
// is false when the open fails or the write is short. QFile closes on return, so a caller can
// parse the file straight away.
bool reReadWindowWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Takes the displayed text of column 3 and sorts it as text, which makes the comparison
// independent of row order. Expected lists must follow text order: "-120.00" comes before "-35.50"
// because '1' sorts before '3'. Duplicates are kept, so an entry read twice would show up.
QStringList reReadWindowAmounts(QTableView* table)
{
    QStringList amounts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        amounts << table->model()->index(row, 3).data().toString();
    amounts.sort();
    return amounts;
}

} // namespace

// A single slot walks through all stages, because each one works on the state the previous one
// left in the store, the folder and the window.
class StatementsReReadInWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the test functions, ahead of the first use of the database and
    // download paths.
    void initTestCase() { zvtest::isolatedRoot(); }

    void readAgainFromTheMenu()
    {
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        ReReadWindowRegistry registry;
        // The provider is installed by address and the registry is a local, so it has to be
        // uninstalled before this function ends.
        DatabaseServicesProvider::install(&registry);
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        ZVNData& data = document->zvnData();
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Household"));
        account->setConnectionInterfaceIdentifier(1);
        account->setMyIBAN(QString::fromLatin1(reReadWindowIban));
        account->setMyAccount(QString::fromLatin1(reReadWindowIban));
        // The binder gets exactly one account, which puts it in row 1 of the drawer's list, after
        // "all". The index is rebuilt from the same list before the bank name is looked up by
        // account name.
        data.allMyAccounts() = {account};
        data.indexMyAccounts(data.allMyAccounts());
        // The short name becomes a folder in the download path, so an empty one would send the
        // files to the wrong place; hence the check before any file is written.
        const QString bank = data.shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed(QStringLiteral("Household"));
        QVERIFY(!bank.isEmpty());

        // The files on disk; the store read only February's, and an entry of a file deleted since.
        const QString downloads = downloadsFolderPath() + QLatin1Char('/') + bank + QLatin1Char('/') +
                                  QString::fromLatin1(reReadWindowIban);
        QVERIFY(reReadWindowWrite(downloads + "/20260228-feb.xml",
                                  reReadWindowCamt("FEB", {{"2026-02-10", "120.00"}, {"2026-02-20", "35.50"}})));
        QVERIFY(reReadWindowWrite(downloads + "/20260115-jan.xml", reReadWindowCamt("JAN", {{"2026-01-15", "999.00"}})));
        ZVNSharedBankEntries& shared = ZVNSharedBankEntries::sharedBankEntries();
        // The store is a singleton, so it is emptied to keep entries from elsewhere out of the
        // counts below.
        shared.resetAllBankEntries();
        const ZVNData* binder = &data;
        // The lambda holds a plain pointer into the document's data and does not keep it alive,
        // which is why the provider is replaced at the end.
        ZVNSharedBankEntries::setCurrentDataProvider([binder] { return binder; });
        shared.addAndIndexBankEntries(ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(downloads + "/20260228-feb.xml"));
        shared.addAndIndexBankEntries(ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(downloads + "/20260115-jan.xml"));
        // January had to be parsed before this removal. From here on the store holds -999.00 with
        // no file behind it.
        QVERIFY(QFile::remove(downloads + "/20260115-jan.xml"));
        // March is written only after the store was filled, so its two entries can reach the list
        // only through the re-read.
        QVERIFY(reReadWindowWrite(downloads + "/20260331-mar.xml",
                                  reReadWindowCamt("MAR", {{"2026-03-02", "800.00"}, {"2026-03-30", "44.90"}})));

        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(document.get());
        window->resize(1200, 760);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* view = qobject_cast<ZVNMyAccountsAbstractsView*>(controller.myAccsAbstractsVC());
        QVERIFY(view);
        controller.tabActions().at(2)->trigger();
        auto* accounts = view->drawer()->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"));
        accounts->setCurrentRow(1);
        QTableView* table = view->entriesTableView();
        // The stale starting point: two entries from February, one from the deleted January file
        // and none from March.
        QCOMPARE(reReadWindowAmounts(table), (QStringList{"-120.00", "-35.50", "-999.00"}));

        // A declined discard leaves the files.
        QStringList asked;
        // Returning false declines the question. The titles are collected so that the test can
        // tell the question was asked exactly once.
        view->setConfirmHandler([&asked](const QString& title, const QString&, const QString&, const QString&) {
            asked << title;
            return false;
        });
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        QVERIFY(bar);
        // The menu state is brought up to date with the selected account before isEnabled() is
        // read.
        bar->revalidate();
        QAction* discard = bar->registry().action(QStringLiteral("discardFilesForSelectedAccount:"));
        QVERIFY(discard && discard->isEnabled());
        discard->trigger();
        QCOMPARE(asked, QStringList{localizedAlertString(QStringLiteral("75a"))});
        // The two files are February and March; January was removed above.
        QCOMPARE(QDir(downloads).entryList(QDir::Files).size(), qsizetype(2));

        // "Read Again" opens the sheet; OK reads the files and closes it.
        QAction* readAgain = bar->registry().action(QStringLiteral("reparseEntriesForSelectedAccount:"));
        QVERIFY(readAgain && readAgain->isEnabled());
        // The ampersand marks the menu mnemonic and is not part of the localized text.
        QCOMPARE(QString(readAgain->text()).remove(QLatin1Char('&')), localizedMiscString(QStringLiteral("menuReparseEntries")));
        readAgain->trigger();
        ZVNReparseBankEntriesSheetController* sheet = view->reparseBankEntriesSheetController();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->messageField()->text(), localizedMiscString(QStringLiteral("reparsingInitialMessage")));
        QVERIFY(!sheet->progress()->isVisible());
        QCOMPARE(sheet->bank(), bank);
        QCOMPARE(sheet->account(), QString::fromLatin1(reReadWindowIban));
        const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTest::qWait(150);
            sheet->grab().save(QDir(shots).filePath(QStringLiteral("statements-reread-sheet.png")));
        }
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        // These checks run right after the click returns, with no waiting in between, so they rely
        // on the read still being in progress at that point. A read finished inside the click
        // would fail them.
        QVERIFY(sheet->isRunning());
        QVERIFY(!sheet->okButton()->isEnabled());
        QVERIFY(sheet->progress()->isVisible());
        QCOMPARE(sheet->messageField()->text(), localizedMiscString(QStringLiteral("reparsingInProgressMessage")));
        if (!shots.isEmpty())
            sheet->grab().save(QDir(shots).filePath(QStringLiteral("statements-reread-running.png")));
        // Keeps processing events until the sheet hides itself, for at most 30 seconds. The
        // outcome is read only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 30000);
        QVERIFY(sheet->lastOutcome().changed);
        QVERIFY2(sheet->lastOutcome().saved, qPrintable(sheet->lastOutcome().error));

        // The list shows what the files hold, nothing twice; the saved store holds the same.
        QCOMPARE(reReadWindowAmounts(table), (QStringList{"-120.00", "-35.50", "-44.90", "-800.00"}));
        QString error;
        // Loads the entries from the saved file instead of asking the store in memory. The count
        // is two from February plus two from March.
        const auto saved = ZVNSharedBankEntries::loadedBankEntries(ZVNSharedBankEntries::sharedBankEntriesPath(), &error);
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(saved->count(), qsizetype(4));
        if (!shots.isEmpty())
            window->grab().save(QDir(shots).filePath(QStringLiteral("statements-reread-after.png")));

        // "all" has no account to read again.
        accounts->setCurrentRow(0);
        // The same QAction is checked again, so its state must be refreshed after the selection
        // moved to "all".
        bar->revalidate();
        QVERIFY(!readAgain->isEnabled());

        // The window goes first because its controller was given a plain pointer to the document.
        // The registry is uninstalled last, while the local object still exists.
        window.reset();
        document.reset();
        ZVNSharedBankEntries::setCurrentDataProvider({});
        shared.resetAllBankEntries();
        DatabaseServicesProvider::install(nullptr);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
ZV_TEST_CLASS(StatementsReReadInWindow)
#include "tst_StatementsReReadInWindow.moc"
