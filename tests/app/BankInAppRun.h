// A bank connection through the real main window off-screen, with the connectors the application registers
// for itself, against the local scripted bank: what the bank tests of this folder share. A test class
// derives from QObject and from this, calls startServices in initTestCase, stopServices in
// cleanupTestCase and endWindow in cleanup, and drives the sheet with its own bank's steps.
#pragma once

#include "../mainwindow/ExportTestFixture.h"
#include "FastSaveTeardown.h"
#include "HttpsPeer.h"
#include "TestMain.h"
#include "../connectors/ConnectorsPeerRun.h"
#include "app/ExportPdfServices.h"
#include "app/ZVNAppDatabaseServices.h"
#include "app/ui/ZVNConnectionServices.h"
#include "binder/BinderSharedStores.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "database/ZVNBinderSharedStoresAdapter.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/ZVNDebugLogManager.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "model/MyAccount.h"
#include "model/ZVNAppAccountRules.h"
#include "paymentfiles/ZVNPain001.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace zvtest {

class BankInAppRun
{
protected:
    HttpsPeer peer_;
    ZVNAppAccountRules rules_; // the application's own
    ZVNAppDatabaseServices databaseServices_; // the application's own
    std::unique_ptr<ZVNAppsPreferences> preferences_;
    std::unique_ptr<ExportPdfServices> pdfServices_;
    std::unique_ptr<ZVNWindow> window_;
    ZVNDocument* document_ = nullptr;
    QStringList alerts_; // the texts of every message box shown during a connection
    QString shotPrefix_; // the file names of the screenshots start with it

    explicit BankInAppRun(const QString& shotPrefix) : shotPrefix_(shotPrefix) {}

    QTemporaryDir samples_; // the files a class writes for the bank to serve

    // The bytes written as that file of the samples' folder; its path, or null when it could not be.
    QString writeSample(const QString& name, const QByteArray& bytes)
    {
        QFile file(samples_.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every file below the folder, hidden ones too.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator found(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (found.hasNext())
            files << found.next();
        return files;
    }

public:
    // An own account at the bank whose statements are downloaded.
    static std::shared_ptr<MyAccount> downloadingAccount(const QString& name, const QString& clearing,
                                                         const QString& iban, const QString& contract,
                                                         const QString& bank)
    {
        auto account = exporttest::account(name, clearing, iban, contract, bank);
        account->setupConnectionInterfaceIdentifier();
        account->setMyCurrency(QStringLiteral("CHF"));
        account->setWantsDownload(true);
        return account;
    }

protected:
    // A fresh binder of the shared documents manager (the connectors read the current one) with these own
    // accounts.
    static ZVNDocument* bankBinder(const QString& name, const QList<std::shared_ptr<MyAccount>>& accounts)
    {
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        QDir(currentDatabasePath()).removeRecursively();
        if (!manager.createEmptyDatabase(name))
            return nullptr;
        ZVNData& data = manager.currentDocument()->zvnData();
        data.allMyAccounts() = accounts;
        data.indexMyAccounts(accounts);
        QStringList names;
        for (const auto& account : accounts)
            names << account->myAccountName();
        data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(names));
        // The registry of every binder's accounts knows them, as the application's does once the accounts
        // are entered (connectors choose the files of a contract's accounts by it).
        QList<ZVNSharedMyAccountsManager::BinderAccount> registered;
        for (const auto& account : accounts)
            registered << ZVNSharedMyAccountsManager::BinderAccount{name, account};
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().resetWithAllMyAccounts(registered);
        return manager.currentDocument();
    }

    ZVNWindowController& controller() const { return *window_->controller(); }
    ZVNWindowExportPaymentsController* exportSheet() const { return controller().exportCommand().sheet(); }
    // The connection sheet shown: the balances' one or the upload's.
    ZVNConnectionSheet* sheet() const
    {
        if (ZVNGetAccountBalanceSheetController2* owner = ZVNGetAccountBalanceSheetController2::shownOn(controller()))
            return owner->sheet();
        return exportSheet() ? exportSheet()->findChild<ZVNConnectionSheet*>(QStringLiteral("uploadConnectionSheet"))
                             : nullptr;
    }
    template <class W>
    W* control(const char* outlet) const
    {
        return sheet() ? qobject_cast<W*>(sheet()->control(QLatin1String(outlet))) : nullptr;
    }
    // The rows of "Balances before sending", each as its cells' texts joined by "|" (with a trailing one).
    QStringList accountsStateRows() const
    {
        QStringList rows;
        const auto* table = control<QTableWidget>("accountsStateTableView");
        if (!table)
            return {QStringLiteral("(no accounts state table)")};
        for (int row = 0; row < table->rowCount(); ++row) {
            QString line;
            for (int column = 0; column < table->columnCount(); ++column)
                line += (table->item(row, column) ? table->item(row, column)->text() : QString()) + QLatin1Char('|');
            rows << line;
        }
        return rows;
    }
    // With ZV_SCREENSHOT_DIR set, the sheet as it stands is kept there.
    void shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty() || !sheet())
            return;
        QTest::qWait(150);
        sheet()->grab().save(QDir(folder).filePath(shotPrefix_ + name + QStringLiteral(".png")));
    }
    void noteAlerts()
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                alerts_ << box->text() + QLatin1Char('\n') + box->informativeText() + QLatin1Char('\n') +
                               box->detailedText();
    }
    bool paneIs(const QString& pane)
    {
        noteAlerts();
        return sheet() && sheet()->currentPaneIdentifier() == pane;
    }

    void openWindow()
    {
        preferences_ = std::make_unique<ZVNAppsPreferences>(QDir(isolatedRoot()).filePath(QStringLiteral("prefs")));
        preferences_->setWantsAccountsInfosExpanded(true);
        preferences_->setDontDisplayOrdersPreviewBeforeExport(true);
        window_ = ZVNWindowController::createMainWindow(*preferences_);
        ZVNConnectionServices::registerWithWindow(controller());
        controller().setDocument(document_);
        controller().exportCommand().setAlertHandler(
            [](const QString&, const QString&, const QStringList&, std::function<void(int)> then) {
                if (then)
                    then(0);
            });
        window_->resize(1200, 800);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // "Send to Bank" on the export sheet, then the orders pane's "Balances, then Send": the login follows.
    void sendToBankWithBalances(bool shots)
    {
        controller().exportPaymentsAction()->trigger();
        exporttest::passOrdersPreview(controller());
        QVERIFY(exportSheet());
        QVERIFY(QTest::qWaitForWindowExposed(exportSheet()));
        QTRY_VERIFY(exportSheet()->sendToBankButton().isEnabled());
        QTest::mouseClick(&exportSheet()->sendToBankButton(), Qt::LeftButton);
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        QTRY_VERIFY(paneIs(ZVNConnectionPanes::ordersSummary));
        if (shots)
            shot(QStringLiteral("upload-orders"));
        QTest::mouseClick(qobject_cast<QPushButton*>(sheet()->control(QStringLiteral("paneOrdersDownloadAccountBalancesButton"))),
                          Qt::LeftButton);
    }

    // Each payment an order of the own account, to be sent.
    static void addOrders(ZVNData& data, const QString& account, const QList<std::shared_ptr<PaymentCH>>& payments)
    {
        for (const auto& payment : payments) {
            exporttest::flag(data, payment, account);
            data.addPayment(payment);
        }
    }
    // The last part of that name of the multipart requests the peer received (empty when none came).
    RecordedRequest::Part sentPart(const QString& name)
    {
        RecordedRequest::Part sent;
        for (const RecordedRequest& request : peer_.requests())
            for (const auto& part : request.parts)
                if (part.name == name)
                    sent = part;
        return sent;
    }
    // The upload result's picture says what the text says: the check mark only for a file the bank took.
    void checkVerdictPicture(bool accepted)
    {
        const QImage picture = control<QLabel>("statusViewResultUploadDTA")->pixmap().toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        const QImage expected = accepted ? ZVNSheetCourse::statusImage(true) : ZVNSheetCourse::refusedImage();
        QCOMPARE(picture, expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // None of the secrets in an alert shown or in any file under HOME.
    void checkSecretsAbsent(const QStringList& secrets)
    {
        noteAlerts();
        for (const QString& alert : std::as_const(alerts_))
            for (const QString& secret : secrets)
                QVERIFY2(!alert.contains(secret), qPrintable(alert));
        const QStringList files = filesBelow(isolatedRoot());
        QVERIFY2(files.contains(debugLogPath()), "the connection wrote no debug log");
        for (const QString& path : files) {
            const QByteArray bytes = fileBytes(path);
            for (const QString& secret : secrets)
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(path + QStringLiteral(" holds a secret")));
        }
    }

    // Each account's statement under Downloads/<bank>/<IBAN>/, naming the account after the account field
    // of its format (":25:" of an MT940, "<IBAN>" of a camt.053) by its IBAN, or by the bank's own number
    // for it (`accountNames`, one an IBAN, for formats such as OFX), its entries (that many) in the
    // statement store.
    void checkStatementsFiled(const QString& bank, const QStringList& ibans, qsizetype entries = 2,
                              const QByteArray& accountField = QByteArrayLiteral(":25:"),
                              const QStringList& accountNames = {})
    {
        for (qsizetype i = 0; i < ibans.size(); ++i) {
            const QString& iban = ibans.at(i);
            const QDir folder(downloadsFolderPath() + QLatin1Char('/') + bank + QLatin1Char('/') + iban);
            const QStringList files = folder.entryList(QDir::Files);
            QVERIFY2(files.size() == 1, qPrintable(iban + QLatin1Char(':') + files.join(QLatin1Char(','))));
            const QString stored = folder.filePath(files.first());
            QVERIFY(fileBytes(stored).contains(accountField + accountNames.value(i, iban).toUtf8()));
            const ZVNSharedBankEntries::EntryList direct = ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(stored);
            QCOMPARE(direct.size(), entries);
            // The store takes the entries on its own turn of the event loop.
            for (const ZVNBankEntryPtr& entry : direct)
                QTRY_VERIFY(ZVNSharedBankEntries::sharedBankEntries().containsBankEntry(entry));
        }
    }
    // What a restart reads: the statement store's file (saved as at the binder's close), in a fresh store,
    // holds the entries of each account's statement.
    void checkStatementsReread(const QString& bank, const QStringList& ibans)
    {
        ZVNSharedBankEntries& statements = ZVNSharedBankEntries::sharedBankEntries();
        QVERIFY(statements.save());
        const std::shared_ptr<ZVNSharedBankEntries> reread = ZVNSharedBankEntries::loadedBankEntries(statements.path());
        QVERIFY(reread);
        for (const QString& iban : ibans) {
            const QDir folder(downloadsFolderPath() + QLatin1Char('/') + bank + QLatin1Char('/') + iban);
            const QStringList files = folder.entryList(QDir::Files);
            QVERIFY(!files.isEmpty());
            for (const ZVNBankEntryPtr& entry : ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(folder.filePath(files.first())))
                QVERIFY(reread->containsBankEntry(entry));
        }
    }

    // What a restart reads of the e-documents store: its file in a fresh store, once that holds each of
    // these documents (the store saves soon after a change, not at once). Null when it never does.
    static std::shared_ptr<ZVNEDocumentsManager> eDocumentsRereadHolding(const QStringList& uniqueIDs)
    {
        std::shared_ptr<ZVNEDocumentsManager> reread;
        const bool holds = QTest::qWaitFor(
            [&] {
                reread = ZVNEDocumentsManager::loadedEDocumentsManager(
                    ZVNEDocumentsManager::sharedEDocumentsManager().path());
                return reread &&
                       std::all_of(uniqueIDs.begin(), uniqueIDs.end(), [&reread](const QString& id) {
                           return bool(reread->eDocumentForUniqueID(id));
                       });
            },
            5000);
        return holds ? reread : nullptr;
    }

    // The store holds the document under the bank and the own account, of that kind and date, its PDF
    // in the account's e-documents folder.
    static void checkEDocumentFiled(const ZVNEDocumentsManager& store, const QString& uniqueID, const QString& bank,
                                    const QString& account, int type, QDate date)
    {
        const ZVNEDocumentPtr document = store.eDocumentForUniqueID(uniqueID);
        QVERIFY2(document, qPrintable(uniqueID));
        QCOMPARE(document->bank(), bank);
        QCOMPARE(document->accountForBankConnectionAsDirectory(), account);
        QCOMPARE(document->type(), type);
        QCOMPARE(document->date().date(), date);
        QVERIFY(QFileInfo(eDocumentsAccountFolderPath(bank, account) + QLatin1Char('/') + document->file()).isFile());
    }

    // The bank's hosts answered by the peer; the application's own services, its bank connectors
    // registered by the install.
    // The developer switch's debug log, forced on for every session of these classes: it lies inside the
    // isolated home, so the secrets check reads it too.
    static QString debugLogPath() { return QDir(isolatedRoot()).filePath(QStringLiteral("bank-debug.log")); }

    void startServices(const QStringList& hostNames)
    {
        qputenv(ZVNDebugLogManager::switchVariable(), QFile::encodeName(debugLogPath()));
        peer_.setHostNames(hostNames);
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        AccountRulesProvider::install(&rules_);
        // The statement readers name an entry's account by the IBAN the application's registry gives for the
        // bank's number of it: without it, entries of a statement naming only that number match no account.
        DatabaseServicesProvider::install(&databaseServices_);
        BinderSharedStores::install(&ZVNBinderSharedStoresAdapter::sharedAdapter());
        ConnectorsPeerRun::useNetworkOf(peer_);
        ZVNConnectionServices::install(std::make_shared<ZVNPasswordManager>());
        ZVNConnectionSheetServices services = ZVNConnectorDelegatesManager::installedServices();
        services.internetReachable = [] { return true; };
        ZVNConnectorDelegatesManager::installServices(services);
        // As the application: the e-documents store saves soon after each change.
        ZVNEDocumentsManager::setSharedStoreSavesWhenChanged(true);
        pdfServices_ = std::make_unique<ExportPdfServices>();
        ExportServices::install(pdfServices_.get());
        ZVNPain001::installAsPain001Writer();
    }
    void stopServices()
    {
        ZVNEDocumentsManager::setSharedStoreSavesWhenChanged(false);
        ExportServices::install(nullptr);
        ZVNConnectorDelegatesManager::installServices({});
        ZVNWindowExportPaymentsController::setUploadSheetOpener({});
        ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        BinderSharedStores::install(nullptr);
        DatabaseServicesProvider::install(nullptr);
        AccountRulesProvider::install(nullptr);
        qunsetenv(ZVNDebugLogManager::switchVariable());
    }
    void endWindow()
    {
        window_.reset();
        document_ = nullptr;
        alerts_.clear();
        resetSharedFastSave();
    }
};

} // namespace zvtest
