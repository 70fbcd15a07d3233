// The window's File menu on the main road: payments exported from the window, then the bank's status
// report read with "Read Bank Files…" changes the payments it answers, says so in the alert and is in the
// binder file at once (a restart finds it); a report of another binder, a file that is no bank file, the
// pain.001 file itself and a missing file are each said as such and change nothing. "Save Binder" writes
// the binder now; the menu comes first in the menu bar with the usual keys.
#include "ExportTestFixture.h"
#include "FastSaveTeardown.h"
#include "TestMain.h"
#include "binder/ZVNFastSaveManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNBankFileImport.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNFileCommandsMenu.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "model/PaymentStatus.h"
#include "paymentfiles/ZVNPain001.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"
#include "slips/AbstractSC.h"
#include "slips/SlipControllerQRMANUAL.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "statements/iso20022/ISOIntakeServices.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the application answers the ISO intake from the binder shown.
class BankFileImportServices : public ISOIntakeServices
{
public:
    explicit BankFileImportServices(ZVNData& data) : data_(data) {}
    PaymentList paymentsWithMsgId(const QString& msgId) const override
    {
        return data_.paymentsWithMsgId(msgId);
    }
    PaymentList paymentsWithPmtInfId(const QString& pmtInfId) const override
    {
        return data_.paymentsWithPmtInfId(pmtInfId);
    }
    std::shared_ptr<Payment> paymentWithEndToEndId(const QString& endToEndId) const override
    {
        return data_.paymentWithEndToEndId(endToEndId);
    }
    void indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>& payment,
                                                         const QVariant& oldValue, const QVariant& newValue,
                                                         const QString& attribute) const override
    {
        data_.indexPaymentWithOldValueAndNewValueForAttribute(payment, oldValue, newValue, attribute);
    }
    // A statement store of the test's own, which keeps only entries whose statement file it finds.
    ImportedEntries addImportedBankEntries(BankEntryRecords records) const override
    {
        ZVNSharedBankEntries::EntryList entries;
        for (BankEntryRecord& record : records)
            entries.append(ZVNBankEntry::bankEntryWithRecord(std::move(record)));
        const qsizetype before = statements.count();
        statements.addImportedBankEntries(entries);
        int held = 0;
        for (const ZVNBankEntryPtr& entry : entries)
            held += statements.containsBankEntry(entry) ? 1 : 0;
        return {int(statements.count() - before), held};
    }

    mutable ZVNSharedBankEntries statements;

private:
    ZVNData& data_;
};

// The application's account rules: statements are filed by their Swiss IBAN, below the bank of the IBAN.
class BankFileImportRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
    QString ibanForPostalAccount(const QString& account) const override
    {
        return ::ibanForPostalAccount(account);
    }
    QString bankShortForIBAN(const QString& iban) const override
    {
        return MyAccountBankTables::bankShortForIBAN(iban);
    }
};

struct BankFileImportFixture
{
    QTemporaryDir folder;
    QString exportFolder = folder.filePath(QStringLiteral("Exports"));
    QString binderPath = folder.filePath(QStringLiteral("Household.ZVda"));
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;
    std::unique_ptr<BankFileImportServices> services;

    explicit BankFileImportFixture(bool filled = true)
    {
        QDir().mkpath(exportFolder);
        ZVNAppsPreferences::sharedAppsPreferences().setPaymentsExportDirectory(exportFolder);
        ZVNPain001::installAsPain001Writer();
        document->setFileURL(binderPath);
        document->makeWindowControllers();
        if (filled)
            exporttest::fill(document->zvnData());
        services = std::make_unique<BankFileImportServices>(document->zvnData());
        services->statements.setPath(folder.filePath(QStringLiteral("SharedBankEntries")));
        ISOIntakeServices::install(services.get());
        ZVNFastSaveManager::sharedFastSaveManager()
            .setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
                folder.path(), QStringLiteral("Household"), document->currentPaymentsArray(), ArchiveValue());
        window = ZVNWindowController::createMainWindow(preferences);
        controller().setDocument(document.get());
        controller().exportCommand().setAlertHandler(
            [](const QString&, const QString&, const QStringList&, std::function<void(int)> then) {
                if (then)
                    then(0);
            });
    }
    ~BankFileImportFixture()
    {
        window.reset();
        ISOIntakeServices::install(nullptr);
        resetSharedFastSave();
    }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNFileCommandsMenu& menu() const { return *ZVNFileCommandsMenu::of(controller()); }

    bool exportAll()
    {
        controller().exportPaymentsAction()->trigger();
        exporttest::passOrdersPreview(controller());
        ZVNWindowExportPaymentsController* sheet = controller().exportCommand().sheet();
        if (!sheet)
            return false;
        QSignalSpy finished(&controller().exportCommand(), &ZVNExportCommand::exportSheetFinished);
        sheet->exportButton().click();
        return finished.size() == 1 && finished.first().first().toInt() == 1;
    }

    QStringList exportedFiles() const
    {
        QStringList found;
        QDirIterator it(exportFolder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // The exported payments of the binder's own account "Household" (one pain.001 message).
    PaymentList householdPayments() const
    {
        PaymentList found;
        for (const auto& p : document->zvnData().allPayments())
            if (p->orderNumber().value_or(0) > 0 && p->myAccountName() == QLatin1String("Household"))
                found << p;
        return found;
    }

    // With ZV_SCREENSHOT_DIR set, a picture of the widget under that name.
    static void grab(QWidget* widget, const char* name)
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty() || !widget)
            return;
        QTest::qWait(100);
        widget->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }

    // Types into the shown form's field of that identifier and leaves it, as a user would.
    bool type(const QString& identifier, const QString& text)
    {
        ZVNSlipBoxWidget* box = controller().slipContainerView().box(ZVNSlipContainer::List::Current);
        AbstractSC* shown = controller().slipContainerView().container().currentController();
        ZVNSlipFormWidget* form = box ? box->contentView() : nullptr;
        if (!form || !shown)
            return false;
        QWidget* control = form->controlForTag(shown->tagForIdentifier(identifier));
        auto* line = qobject_cast<QLineEdit*>(control);
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
            line = combo->lineEdit();
        if (!line)
            return false;
        line->setFocus();
        line->selectAll();
        for (const QChar c : text) {
            // Letters outside ASCII come as the text of a key with no key code, as an input method sends
            // them.
            QTest::sendKeyEvent(QTest::Press, line, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, line, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(line, Qt::Key_Tab);
        form->endEditing();
        return true;
    }

    PaymentsTableView* currentList() const
    {
        return qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC());
    }

    // Reads the File menu's alert and closes it.
    QString alertText(QMessageBox::Icon* icon = nullptr)
    {
        QMessageBox* box = menu().lastAlert();
        if (!box)
            return QString();
        if (icon)
            *icon = box->icon();
        const QString text = box->informativeText();
        box->close();
        return text;
    }
};

// A status report answering the message `msgId`: the group status and optional blocks.
QByteArray bankFileImportReport(const QString& msgId, const QString& groupStatus, const QString& blocks = {})
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Document xmlns=\"http://www.six-interbank-clearing.com/de/"
                           "pain.002.001.03.ch.02.xsd\"><CstmrPmtStsRpt><GrpHdr><MsgId>REPORT-7</MsgId>"
                           "<CreDtTm>2026-12-14T10:00:00</CreDtTm></GrpHdr><OrgnlGrpInfAndSts><OrgnlMsgId>") +
            msgId +
            QStringLiteral("</OrgnlMsgId><OrgnlMsgNmId>pain.001.001.03.ch.02</OrgnlMsgNmId><GrpSts>") +
            groupStatus + QStringLiteral("</GrpSts></OrgnlGrpInfAndSts>") + blocks +
            QStringLiteral("</CstmrPmtStsRpt></Document>"))
        .toUtf8();
}

} // namespace

class BankFileImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void fileMenuComesFirstWithItsKeys()
    {
        BankFileImportFixture fixture;
        const QList<QAction*> menus = fixture.window->menuBar()->actions();
        QVERIFY(!menus.isEmpty());
        QCOMPARE(menus.first()->menu(), fixture.menu().fileMenu());
        QCOMPARE(fixture.menu().actionNamed(QStringLiteral("saveBinderAction"))->shortcut(),
                 QKeySequence(QKeySequence::Save));
        QCOMPARE(fixture.menu().actionNamed(QStringLiteral("quitAction"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
        QVERIFY(fixture.menu().actionNamed(QStringLiteral("readBankFilesAction"))->isEnabled());
        // Without a binder there is nothing to save or to read into.
        fixture.controller().setDocument(nullptr);
        emit fixture.menu().fileMenu()->aboutToShow();
        QVERIFY(!fixture.menu().actionNamed(QStringLiteral("saveBinderAction"))->isEnabled());
        QVERIFY(!fixture.menu().actionNamed(QStringLiteral("readBankFilesAction"))->isEnabled());
    }

    void saveWritesTheBinderNow()
    {
        BankFileImportFixture fixture;
        QVERIFY(!QFile::exists(fixture.binderPath));
        fixture.document->currentPaymentsArray().first()->setBenCity(QStringLiteral("Winterthur"));
        fixture.menu().actionNamed(QStringLiteral("saveBinderAction"))->trigger();
        auto data = ZVNData::zvnDataWithContentsOfFile(fixture.binderPath);
        QVERIFY(data);
        QStringList towns;
        for (const auto& p : data->currentPaymentsArray())
            towns << p->benCity();
        QVERIFY(towns.contains(QStringLiteral("Winterthur")));
    }

    void statusReportChangesTheAnsweredPayments_data()
    {
        QTest::addColumn<QString>("groupStatus");
        QTest::addColumn<bool>("rejectFirstOnly");
        QTest::addColumn<int>("isoStatus");
        QTest::addColumn<int>("status");
        QTest::newRow("whole message accepted") << "ACCP" << false << 1 << int(PaymentStatus::Exported);
        QTest::newRow("whole message rejected") << "RJCT" << false << 4 << int(PaymentStatus::Refused);
        QTest::newRow("one transaction rejected") << "PART" << true << 4 << int(PaymentStatus::Refused);
    }

    void statusReportChangesTheAnsweredPayments()
    {
        QFETCH(QString, groupStatus);
        QFETCH(bool, rejectFirstOnly);
        QFETCH(int, isoStatus);
        QFETCH(int, status);
        BankFileImportFixture fixture;
        QVERIFY(fixture.exportAll());
        const PaymentList household = fixture.householdPayments();
        QCOMPARE(household.size(), 2);
        const QString msgId = household.first()->msgId();
        QVERIFY(!msgId.isEmpty());
        QString blocks;
        if (rejectFirstOnly)
            blocks =
                QStringLiteral("<OrgnlPmtInfAndSts><OrgnlPmtInfId>%1</OrgnlPmtInfId><PmtInfSts>PART"
                               "</PmtInfSts><TxInfAndSts><OrgnlEndToEndId>%2</OrgnlEndToEndId><TxSts>RJCT"
                               "</TxSts><StsRsnInf><Rsn><Cd>AC01</Cd></Rsn></StsRsnInf></TxInfAndSts>"
                               "</OrgnlPmtInfAndSts>")
                    .arg(household.first()->pmtInfId(), household.first()->endToEndId());
        const QString report =
            fixture.write(QStringLiteral("report.xml"), bankFileImportReport(msgId, groupStatus, blocks));

        fixture.menu().setFilesChooser([report] { return QStringList{report}; });
        fixture.menu().actionNamed(QStringLiteral("readBankFilesAction"))->trigger();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const QString text = fixture.alertText(&icon);
        QVERIFY2(text.startsWith(QStringLiteral("report.xml: ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(" %1 ").arg(rejectFirstOnly ? 1 : 2)), qPrintable(text));
        QCOMPARE(icon, QMessageBox::Information);

        const auto& changed = household.first();
        QCOMPARE(changed->isoStatus(), isoStatus);
        QCOMPARE(changed->status(), std::optional<int>(status));
        // The binder file holds it at once: a restart (or a crash) finds the bank's answer.
        auto reopened = ZVNData::zvnDataWithContentsOfFile(fixture.binderPath);
        QVERIFY(reopened);
        const PaymentList stored = reopened->paymentsWithMsgId(msgId);
        QCOMPARE(stored.size(), 2);
        bool found = false;
        for (const auto& p : stored)
            if (p->endToEndId() == changed->endToEndId()) {
                found = true;
                QCOMPARE(p->isoStatus(), isoStatus);
                QCOMPARE(p->status(), std::optional<int>(status));
            }
        QVERIFY(found);

        // The same report again changes nothing and says so.
        fixture.menu().readBankFiles({report});
        QVERIFY2(fixture.alertText().contains(QStringLiteral("read before")), qPrintable(report));
    }

    // The main road from an empty binder: three payments made from the toolbar and typed into their forms,
    // debited, flagged and exported with Ctrl+Shift+E, the bank's status report read from the File menu; the
    // binder file then holds every typed value and the bank's answer. With ZV_SCREENSHOT_DIR set, pictures
    // of each step.
    void mainRoadFromAnEmptyBinder()
    {
        BankFileImportFixture fixture(false);
        fixture.window->resize(1280, 860);
        fixture.window->show();
        // Typing commits a field when it loses the focus, which only an active window's fields do (on a
        // real display the window is not active by itself).
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        BankFileImportFixture::grab(fixture.window.get(), "10-empty-binder");
        ZVNPaymentCommandsMenus* menus = ZVNPaymentCommandsMenus::of(fixture.controller());
        QVERIFY(menus);
        ZVNData& data = fixture.document->zvnData();
        const QString day = exporttest::bankingDayFrom(QDateTime::currentDateTime().addDays(7))
                                .toString(QStringLiteral("dd.MM.yyyy"));

        menus->toolbarItem(QStringLiteral("QRMANUAL"))->trigger();
        QCOMPARE(data.allPayments().size(), 1);
        QVERIFY(fixture.type(QStringLiteral("benAccount"), QStringLiteral("CH44 3199 9123 0008 8901 2")));
        QVERIFY(fixture.type(QStringLiteral("benName"), QStringLiteral("Elektrizitätswerk Zürich")));
        QVERIFY(fixture.type(QStringLiteral("benZip"), QStringLiteral("8050")));
        QVERIFY(fixture.type(QStringLiteral("benCity"), QStringLiteral("Zürich")));
        QVERIFY(fixture.type(QStringLiteral("benReference"), QStringLiteral("210000000003139471430009017")));
        QVERIFY(fixture.type(QStringLiteral("amount"), QStringLiteral("123.45")));
        QVERIFY(fixture.type(QStringLiteral("date"), day));
        BankFileImportFixture::grab(fixture.window.get(), "11-qr-bill-typed");

        menus->toolbarItem(QStringLiteral("CH"))->trigger();
        QCOMPARE(data.allPayments().size(), 2);
        QVERIFY(fixture.type(QStringLiteral("benName"), QStringLiteral("Schreinerei Huber AG")));
        // The transfer forms do not yet copy the name into the list's label, as the QR-bill form does.
        QVERIFY(fixture.type(QStringLiteral("beneficiary"), QStringLiteral("Schreinerei Huber AG")));
        QVERIFY(fixture.type(QStringLiteral("benZip"), QStringLiteral("3600")));
        QVERIFY(fixture.type(QStringLiteral("benCity"), QStringLiteral("Thun")));
        QVERIFY(fixture.type(QStringLiteral("benAccount"), QStringLiteral("CH5300700001234567890")));
        QVERIFY(fixture.type(QStringLiteral("amount"), QStringLiteral("1200.00")));
        QVERIFY(fixture.type(QStringLiteral("date"), day));
        BankFileImportFixture::grab(fixture.window.get(), "12-domestic-typed");

        menus->toolbarItem(QStringLiteral("SEPA"))->trigger();
        QCOMPARE(data.allPayments().size(), 3);
        QVERIFY(fixture.type(QStringLiteral("benName"), QStringLiteral("Fournisseur Paris")));
        QVERIFY(fixture.type(QStringLiteral("beneficiary"), QStringLiteral("Fournisseur Paris")));
        QVERIFY(fixture.type(QStringLiteral("benAccount"), QStringLiteral("FR1420041010050500013M02606")));
        QVERIFY(fixture.type(QStringLiteral("bankName"), QStringLiteral("PSSTFRPPPAR")));
        QVERIFY(fixture.type(QStringLiteral("reference"), QStringLiteral("Facture 2026-04")));
        QVERIFY(fixture.type(QStringLiteral("amount"), QStringLiteral("310.00")));
        QVERIFY(fixture.type(QStringLiteral("date"), day));
        BankFileImportFixture::grab(fixture.window.get(), "13-sepa-typed");

        // The binder's own account (what the own-accounts window would make) debits all three.
        data.allMyAccounts().append(exporttest::account(QStringLiteral("Household"), QStringLiteral("4835"),
                                                        QStringLiteral("CH5604835012345678009"),
                                                        QStringLiteral("K-100"), QStringLiteral("CS")));
        data.indexMyAccounts(data.allMyAccounts());
        fixture.currentList()->tableView()->selectAll();
        QMenu* debit = menus->debitMenu();
        QAction* household = debit->findChild<QAction*>(QStringLiteral("debitFrom:Household"));
        QVERIFY(household);
        household->trigger();
        fixture.currentList()->tableView()->selectAll();
        menus->toolbarItem(QStringLiteral("ValidateDTAEZAGExport"))->trigger();
        QStringList notExportable;
        for (const auto& p : data.allPayments())
            if (!p->isStatusExportable()) {
                QStringList missing;
                for (const QString& field : p->requestedFields())
                    if (p->valueForKey(field).toString().isEmpty())
                        missing << field;
                notExportable << p->className() + QLatin1Char(' ') + p->benName() +
                                     QStringLiteral(" lacks ") + missing.join(QLatin1Char('/'));
            }
        QVERIFY2(notExportable.isEmpty(), qPrintable(notExportable.join(QStringLiteral(", "))));
        BankFileImportFixture::grab(fixture.window.get(), "14-flagged");

        // Ctrl+Shift+E: the sheet, then Export.
        QTest::keySequence(fixture.window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
        exporttest::passOrdersPreview(fixture.controller());
        ZVNWindowExportPaymentsController* sheet = fixture.controller().exportCommand().sheet();
        QVERIFY(sheet);
        BankFileImportFixture::grab(sheet, "15-export-sheet");
        sheet->exportButton().click();
        const QStringList files = fixture.exportedFiles();
        QCOMPARE(files.size(), 1);
        const PaymentList sent = data.paymentsWithMsgId(data.allPayments().first()->msgId());
        QCOMPARE(sent.size(), 3);

        // The bank rejects the domestic transfer.
        std::shared_ptr<Payment> domestic;
        for (const auto& p : sent)
            if (p->className() == QLatin1String("PaymentCH"))
                domestic = p;
        QVERIFY(domestic);
        const QString report =
            fixture.write(QStringLiteral("pain002.xml"),
                          bankFileImportReport(
                              domestic->msgId(), QStringLiteral("PART"),
                              QStringLiteral("<OrgnlPmtInfAndSts><OrgnlPmtInfId>%1</OrgnlPmtInfId><PmtInfSts>"
                                             "PART</PmtInfSts><TxInfAndSts><OrgnlEndToEndId>%2"
                                             "</OrgnlEndToEndId><TxSts>RJCT</TxSts></TxInfAndSts>"
                                             "</OrgnlPmtInfAndSts>")
                                  .arg(domestic->pmtInfId(), domestic->endToEndId())));
        fixture.menu().setFilesChooser([report] { return QStringList{report}; });
        QStringList open;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != fixture.window.get())
                open << QString::fromLatin1(top->metaObject()->className()) + QLatin1Char(':') +
                            top->objectName();
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char(' '))));
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        QTest::keySequence(fixture.window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
        QVERIFY(fixture.menu().lastAlert());
        BankFileImportFixture::grab(fixture.menu().lastAlert(), "16-status-report-read");
        QVERIFY(fixture.alertText().contains(QStringLiteral(" 1 ")));
        fixture.controller().tabActions().at(1)->trigger();
        BankFileImportFixture::grab(fixture.window.get(), "17-archives-after-report");

        // Reopened from disk: every typed value and the bank's answer are there.
        auto reopened = ZVNData::zvnDataWithContentsOfFile(fixture.binderPath);
        QVERIFY(reopened);
        QStringList stored;
        for (const auto& p : reopened->allPayments())
            stored << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(p->className(), p->benName(), p->amountAsDecimal().toString())
                          .arg(p->isoStatus())
                          .arg(p->status().value_or(-1));
        stored.sort();
        QCOMPARE(stored, (QStringList{"PaymentCH|Schreinerei Huber AG|120000|4|14",
                                      "PaymentQRMANUAL|Elektrizitätswerk Zürich|12345|0|12",
                                      "PaymentSEPA|Fournisseur Paris|31000|0|12"}));
    }

    void statementGoesToTheStatements()
    {
        ZV_REQUIRE_SHARED(sample,
                          QStringLiteral("data/samples/camt053/sepa_file_parser/valid_example_v4.xml"));
        BankFileImportFixture fixture;
        BankFileImportRules rules;
        AccountRulesProvider::install(&rules);
        ZVNBankFileImport import(fixture.document.get());
        const QList<ZVNBankFileImport::FileResult> results = import.importFiles({sample});
        AccountRulesProvider::install(nullptr);
        QCOMPARE(results.size(), 1);
        QVERIFY2(results.first().outcome == ZVNBankFileImport::FileOutcome::StatementRead,
                 qPrintable(results.first().text));
        QVERIFY(ZVNBankFileImport::allRead(results));
        // Every booking of the statement is in the store, which finds the filed statement.
        QCOMPARE(results.first().entries, 13);
        QCOMPARE(
            fixture.services->statements
                .bankEntriesForAttributeValue(QStringLiteral("iban"), QStringLiteral("CH0309000000250090342"))
                .size(),
            13);
        // A statement changes no payment: the binder is not saved for it.
        QVERIFY(!import.paymentsChanged());
        QVERIFY(!QFile::exists(fixture.binderPath));
    }

    // A message with the statements of two accounts: each account's bookings reach the store, with the
    // running balance of its own statement.
    void statementsOfTwoAccountsGoToTheirOwnStatements()
    {
        BankFileImportFixture fixture;
        BankFileImportRules rules;
        AccountRulesProvider::install(&rules);
        ZVNBankFileImport import(fixture.document.get());
        const QList<ZVNBankFileImport::FileResult> results =
            import.importFiles({QStringLiteral(ZV_TEST_DATA_DIR "/camt053/two-accounts.xml")});
        AccountRulesProvider::install(nullptr);
        QCOMPARE(results.size(), 1);
        QVERIFY2(results.first().outcome == ZVNBankFileImport::FileOutcome::StatementRead,
                 qPrintable(results.first().text));
        QCOMPARE(results.first().entries, 3);
        // The alert names each account with what was read of it.
        using Counted = QPair<QString, qsizetype>;
        QCOMPARE(results.first().accounts, (QList<Counted>{{QStringLiteral("CH0700700110000042001"), 2},
                                                           {QStringLiteral("CH0900781000000007705"), 1}}));
        QStringList stored;
        for (const char* iban : {"CH0700700110000042001", "CH0900781000000007705"})
            for (const auto& entry : fixture.services->statements.bankEntriesForAttributeValue(
                     QStringLiteral("iban"), QString::fromLatin1(iban)))
                stored << QString::fromLatin1(iban) + QLatin1Char(' ') + entry->balance()->toString();
        stored.sort();
        QCOMPARE(stored, (QStringList{"CH0700700110000042001 450.00", "CH0700700110000042001 475.50",
                                      "CH0900781000000007705 1180.00"}));
    }

    // Read through the window, a message of two accounts is told as such: the alert counts the accounts
    // and names each with its bookings, and no single account passes for the whole file's bookings.
    void alertOfTwoAccountsNamesEach()
    {
        BankFileImportFixture fixture;
        BankFileImportRules rules;
        AccountRulesProvider::install(&rules);
        fixture.menu().readBankFiles({QStringLiteral(ZV_TEST_DATA_DIR "/camt053/two-accounts.xml")});
        AccountRulesProvider::install(nullptr);
        BankFileImportFixture::grab(fixture.menu().lastAlert(), "18-statements-of-two-accounts");
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const QString text = fixture.alertText(&icon);
        QCOMPARE(icon, QMessageBox::Information);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 3, qPrintable(text));
        QCOMPARE(lines.at(0),
                 QStringLiteral("two-accounts.xml: statements of 2 accounts read: 3 new bookings stored."));
        QCOMPARE(lines.at(1).trimmed(),
                 QStringLiteral("Account CH07 0070 0110 0000 4200 1: 2 bookings read"));
        QCOMPARE(lines.at(2).trimmed(), QStringLiteral("Account CH09 0078 1000 0000 0770 5: 1 booking read"));
    }

    // A statement of eight bookings, three of them with more decimals than francs have: the five others
    // are stored exactly, and the alert says beside them how many were refused and why; the file does not
    // pass for read whole.
    void refusedBookingsAreSaidInTheAlert()
    {
        BankFileImportFixture fixture;
        BankFileImportRules rules;
        AccountRulesProvider::install(&rules);
        fixture.menu().readBankFiles({QStringLiteral(ZV_TEST_DATA_DIR "/camt053/inexact-amounts.xml")});
        AccountRulesProvider::install(nullptr);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const QString text = fixture.alertText(&icon);
        QVERIFY2(text.contains(QStringLiteral("5 new bookings stored")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("3 bookings of the file were refused and not stored")),
                 qPrintable(text));
        for (const char* amount : {"1.005", "0.00001", "7.12345"})
            QVERIFY2(text.contains(QLatin1String(amount)), amount);
        QCOMPARE(icon, QMessageBox::Warning);
        QStringList stored;
        for (const auto& entry : fixture.services->statements.bankEntriesForAttributeValue(
                 QStringLiteral("iban"), QStringLiteral("CH0700700110000042001")))
            stored << entry->amount()->toString();
        stored.sort();
        QCOMPARE(stored, (QStringList{"-20.50", "-40.00", "10.00", "100.00", "3.50"}));
    }

    // Statements of the other families go by the bank of the own account they name: an MT940 of
    // "Household" (its bank reads MT940) and an OFX of "Business" (its bank reads OFX) are filed in the
    // account's folder and stored; read again, nothing new; an MT940 of an account this binder does not
    // have, or a statement no own account's bank reads, is refused and filed nowhere.
    void statementsOfOtherFamiliesGoByTheirAccountsBank_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<int>("bookings");
        // The MT940 file repeats its first statement: its three bookings are stored once.
        QTest::newRow("MT940 of Household")
            << "mt940/cs.txt" << "0835-123456-71" << "CH5604835012345678009" << "CH5604835012345678009" << 3;
        QTest::newRow("OFX of Business") << "ofx/ubs_details.ofx"
                                         << "0230-12345678.01R"
                                         << "CH4700230000123456789"
                                         << "CH4700230000123456789" << 2;
        // A postal account of the binder, added for this row: the postal bank's XML names it.
        QTest::newRow("PostFinance XML of a postal account")
            << "postfinance/statement.xml" << "CH12 0900 0000 1234 5678 9" << "CH90 0900 0000 2500 9876 7"
            << "CH9009000000250098767" << -1;
        // The account named by the number the binder keeps for it.
        QTest::newRow("OFX naming Business by its number")
            << "ofx/ubs_details.ofx" << "" << "0230-12345678.01R" << "CH4700230000123456789" << 2;
        QTest::newRow("MT940 of another account") << "mt940/cs.txt" << "" << "" << "" << 0;
        QTest::newRow("OFX of another account") << "ofx/ubs_details.ofx" << "" << "" << "" << 0;
    }
    void statementsOfOtherFamiliesGoByTheirAccountsBank()
    {
        QFETCH(QString, sample);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, iban);
        QFETCH(int, bookings);
        QDir(downloadsFolderPath()).removeRecursively();
        BankFileImportFixture fixture;
        BankFileImportRules rules;
        AccountRulesProvider::install(&rules);
        const auto uninstall = qScopeGuard([] { AccountRulesProvider::install(nullptr); });
        QFile original(QStringLiteral(ZV_TEST_DATA_DIR "/") + sample);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray bytes = original.readAll();
        if (!from.isEmpty())
            bytes.replace(from.toLatin1(), to.toLatin1());
        else if (!to.isEmpty())
            for (const auto& account : fixture.document->zvnData().allMyAccounts())
                if (account->myIBAN() == iban)
                    account->setMyAccount(to);
        if (bookings < 0) {
            auto postal = MyAccount::create();
            postal->setMyAccountName(QStringLiteral("Postal"));
            postal->setMyClearing(QStringLiteral("9000"));
            postal->setMyAccount(QStringLiteral("25-9876-7"));
            postal->setMyIBAN(iban);
            fixture.document->zvnData().allMyAccounts().append(postal);
            fixture.document->zvnData().indexMyAccounts(fixture.document->zvnData().allMyAccounts());
        }
        const QString path = fixture.write(QFileInfo(sample).fileName(), bytes);
        ZVNBankFileImport import(fixture.document.get());
        const ZVNBankFileImport::FileResult first = import.importFile(path);
        if (bookings < 0) // as many as the postal bank's reader reads of it
            bookings = first.entries;
        QStringList everywhere;
        QDirIterator it(downloadsFolderPath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            everywhere << it.next();
        if (bookings == 0) {
            QCOMPARE(int(first.outcome), int(ZVNBankFileImport::FileOutcome::Refused));
            QVERIFY2(first.text.contains(localizedMiscString(QStringLiteral("bankFileOtherAccount"))),
                     qPrintable(first.text));
            QCOMPARE(everywhere, QStringList());
            QCOMPARE(fixture.services->statements.count(), 0);
            return;
        }
        QVERIFY2(first.outcome == ZVNBankFileImport::FileOutcome::StatementRead, qPrintable(first.text));
        QVERIFY(bookings > 0);
        QCOMPARE(first.entries, bookings);
        QVERIFY2(first.text.contains(formattedIBAN(iban)), qPrintable(first.text));
        QCOMPARE(everywhere.size(), 1);
        // In the account's folder (the postal bank's statement in a folder of its own there).
        QVERIFY2(everywhere.first().contains(QLatin1Char('/') + iban + QLatin1Char('/')),
                 qPrintable(everywhere.first()));
        QCOMPARE(QFile(everywhere.first()).size(), qint64(bytes.size()));
        QCOMPARE(fixture.services->statements.bankEntriesForAttributeValue(QStringLiteral("iban"), iban).size(),
                 bookings);
        // The same file once more: nothing new, and no second copy.
        const ZVNBankFileImport::FileResult again = import.importFile(path);
        QCOMPARE(int(again.outcome), int(ZVNBankFileImport::FileOutcome::StatementNoNews));
        QCOMPARE(fixture.services->statements.count(), qsizetype(bookings));
        QDirIterator after(downloadsFolderPath(), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (after.hasNext() && !after.next().isEmpty())
            ++files;
        QCOMPARE(files, 1);
    }

    void filesThatChangeNothingAreSaidSo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("expected");
        using O = ZVNBankFileImport::FileOutcome;
        QTest::newRow("report of another binder")
            << "other" << int(O::ReportUnmatched) << "answers no payment";
        QTest::newRow("plain text") << "text" << int(O::Refused) << "not read";
        QTest::newRow("the pain.001 file itself") << "pain001" << int(O::Refused) << "not read";
        QTest::newRow("broken XML") << "broken" << int(O::Refused) << "not read";
        QTest::newRow("missing file") << "missing" << int(O::Refused) << "cannot be opened";
        // Refused by its size before it is read (a sparse file: nothing of it lies on the disk).
        QTest::newRow("statement of 2 TiB") << "huge" << int(O::Refused) << "larger than";
    }

    void filesThatChangeNothingAreSaidSo()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QFETCH(QString, expected);
        BankFileImportFixture fixture;
        QVERIFY(fixture.exportAll());
        QString path;
        if (kind == QLatin1String("other"))
            path = fixture.write(
                QStringLiteral("report.xml"),
                bankFileImportReport(QStringLiteral("ANOTHER-BINDER-1"), QStringLiteral("RJCT")));
        else if (kind == QLatin1String("text"))
            path = fixture.write(QStringLiteral("notes.txt"), "Rent paid.\n");
        else if (kind == QLatin1String("broken"))
            path = fixture.write(QStringLiteral("broken.xml"), "<Document><CstmrPmtStsRpt>");
        else if (kind == QLatin1String("missing"))
            path = fixture.folder.filePath(QStringLiteral("gone.xml"));
        else if (kind == QLatin1String("huge")) {
            path = fixture.write(QStringLiteral("huge.xml"),
                                 "<?xml version=\"1.0\"?>\n<Document "
                                 "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\"><BkToCstmrStmt>");
            QVERIFY(QFile::resize(path, qint64(2) << 40));
        } else
            path = fixture.exportedFiles().value(0);
        QVERIFY(!path.isEmpty());
        QFile::remove(fixture.binderPath);

        ZVNBankFileImport import(fixture.document.get());
        const QList<ZVNBankFileImport::FileResult> results = import.importFiles({path});
        QCOMPARE(results.size(), 1);
        QCOMPARE(int(results.first().outcome), outcome);
        QVERIFY2(results.first().text.contains(expected), qPrintable(results.first().text));
        QVERIFY(!ZVNBankFileImport::allRead(results) ||
                outcome != int(ZVNBankFileImport::FileOutcome::Refused));
        QVERIFY(!import.paymentsChanged());
        // Nothing changed, nothing saved.
        QVERIFY(!QFile::exists(fixture.binderPath));
        for (const auto& p : fixture.document->zvnData().allPayments())
            QCOMPARE(p->isoStatus(), 0);

        // Through the menu a refused file turns the alert into a warning.
        fixture.menu().readBankFiles({path});
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QVERIFY(fixture.alertText(&icon).contains(expected));
        QCOMPARE(icon, outcome == int(ZVNBankFileImport::FileOutcome::Refused) ? QMessageBox::Warning
                                                                               : QMessageBox::Information);
    }
};

ZV_TEST_CLASS(BankFileImport)
#include "tst_BankFileImport.moc"
