// The application's bank connections through the real main window off-screen, against the local scripted
// bank (tests/peers): the balances pane's refresh arrow opens the balances sheet, the user logs in with the
// password remembered, gives the SMS code, the bank's camt.053 statement is stored in Downloads and read
// into the statement store, and the pane shows the statement's closing balance once the sheet ends; the
// next fetch finds the login in the keyring. A bank without connector is refused with an alert and no
// sheet. ZV_SCREENSHOT_DIR keeps the sheet at login and at its result, and the pane after the fetch.
#include "../mainwindow/ExportTestFixture.h"
#include "FastSaveTeardown.h"
#include "HttpsPeer.h"
#include "MemoryKeychain.h"
#include "TestMain.h"
#include "app/ExportPdfServices.h"
#include "app/ui/ZVNConnectionServices.h"
#include "binder/BinderSharedStores.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connectors/zkb/ZVNConnectorZKB.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connection/ui/ZVNMatchAccountsSheetController.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "database/ZVNBinderSharedStoresAdapter.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "model/MyAccount.h"
#include "paymentfiles/ZVNPain001.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"
#include "platform/HttpSession.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace Panes = ZVNConnectionPanes;

namespace {

// The camt.053 sample's account, and the own account the scripted bank sends it for (a Credit Suisse
// account: the scripted connector stands in for that bank's).
const QString servicesSampleIban = QStringLiteral("CH0309000000250090342");
// Written over the sample's IBAN in the statement's bytes before the peer serves it, so the bank
// appears to answer for the test's own account. Both have 21 characters, so the file keeps its
// length.
const QString servicesIban = QStringLiteral("CH5604835012345678009");
// The key the scripted connector's factory is registered under. An account with clearing 4835 has
// to lead to this class name, otherwise the refresh arrow would not reach the scripted bank.
const QString servicesClass = QStringLiteral("ZVNConnectorCS");
// The value's round trip: the peer sends it in the X-Session-Id header of the login answer, the
// connector keeps it in session_ and returns it as SESS_ID with the SMS code and as the session
// part of the upload.
const QString servicesSession = QStringLiteral("SID-balances-1");

class ServicesAccountRules : public AccountRulesProvider
{
public:
    // The leading :: picks the free function. Without it the name would resolve to this member and
    // the call would recurse without end.
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// The scripted bank's connector as a real one behaves: the login form, the SMS code with the session the
// bank gave, then the statement of the account downloaded and handed to the sheet (balances, or balances
// before the upload), and the upload of the selected order's pain.001 file, finalised when the bank took it.
class ServicesPeerConnector : public ZVNConnector
{
public:
    // Static because the connector is created by the factory and the test never holds it. Each
    // upload overwrites the value, and nothing clears it between test functions.
    inline static QByteArray handedFile; // the file the last upload was handed by the orders list

    // This short name shows up in the path of a stored statement: the test looks for the file
    // under /TST/ and the account's IBAN in the Downloads folder.
    QString bank() const override { return QStringLiteral("TST"); }
    QString bankLong() const override { return QStringLiteral("Test Bank"); }
    // The host must be one the peer was told to answer for with setHostNames(), and the same as in
    // at() below.
    QString baseURLString() const override { return QStringLiteral("https://ebanking.testbank.ch"); }
    double timeoutInterval() const override { return 20.0; }

    static QUrl at(const QString& path) { return QUrl(QStringLiteral("https://ebanking.testbank.ch") + path); }

    // First step of the conversation: posts login and password and, when the bank agrees, moves
    // the sheet to the SMS pane. On a refusal failed() has already given the sheet its message,
    // and the pane change is skipped.
    void authRequest() override
    {
        ZVNConnector::authRequest();
        HttpRequest request = requestWithURL(at(QStringLiteral("/login")));
        request.method = "POST";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.body =
            formBody({{QStringLiteral("user"), loginID()}, {QStringLiteral("password"), password()}});
        // The answer arrives later through the event loop and the lambda holds a bare this, so the
        // connector has to be alive when the callback runs.
        sendRequest(request, QStringLiteral("login"), [this](const HttpResponse& response) {
            if (failed(response, QStringLiteral("ZVNLogin1Error")))
                return;
            // Kept before the pane changes, because login() sends it along with the code the user
            // types on the next pane.
            session_ = QString::fromLatin1(response.header("X-Session-Id"));
            connectorDelegatesManager()->goPaneSecureSMS();
        });
    }

    // Second step, once the code is typed. After the bank accepts it there are three ways on:
    // balances only, balances before an upload, or the upload straight away. The statement request
    // is shared by the first two.
    void login() override
    {
        HttpRequest request = requestWithURL(at(QStringLiteral("/tan")));
        request.method = "POST";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.body = formBody({{QStringLiteral("TAN"), secure()}, {QStringLiteral("SESS_ID"), session_}});
        sendRequest(request, QStringLiteral("tan"), [this](const HttpResponse& response) {
            if (failed(response, QStringLiteral("ZVNLogin2ErrorWithMessage")))
                return;
            ZVNConnectorSheet* sheet = connectorDelegatesManager();
            // The bank names the account its own way: the own account is to be matched with it.
            addAccountsForBankInterfaceMatchIfNeeded({QStringLiteral("TST-4711")});
            // The result pane is shown before the statement is requested, so the pane appears
            // first and its OK button becomes usable later. The test therefore waits for the two
            // separately.
            if (sheet->isGetBalancesOnly())
                sheet->goPaneBalancesDownloadResult();
            // Without balances no statement is requested and the upload starts at once. The return
            // keeps the statement request below from running beside the upload.
            if (!sheet->wantsAccountsBalances()) {
                uploadPaymentsFileImmediately();
                return;
            }
            // No method is set here, unlike the two posts before it; the peer's route for this
            // path is a GET.
            sendRequest(requestWithURL(at(QStringLiteral("/statement"))), QStringLiteral("statement"),
                        [this](const HttpResponse& answer) {
                            // A failed download still goes on to displayAccountsBalances(), so the
                            // sheet gets its balances step finished either way. Only a good answer
                            // is stored and read first, which has to happen before the two result
                            // lists are asked for.
                            if (!failed(answer, QStringLiteral("ZVNFileDownloadError")))
                                storeDownloadedStatement(answer);
                            connectorDelegatesManager()->displayAccountsBalances(mt940Successes(),
                                                                                 mt940Failures());
                        });
        });
    }

    // Last step of an upload. The file is fetched from the orders list at the moment of sending, a
    // copy is kept for the test, and the answer decides whether the orders are finalised. Both
    // outcomes end on the upload result pane with the bank's own words.
    void paymentsUploadFileRequest() override
    {
        QString error;
        handedFile = ordersDatasourceController()->selectedPain001FileData(&error);
        HttpRequest request = requestWithURL(at(QStringLiteral("/upload")));
        request.method = "POST";
        // The header has to name the same boundary that separates the parts in the body, so both
        // come from the connector's own helpers.
        request.setHeader("Content-Type", multipartContentType());
        request.body = multipartBody({{QStringLiteral("session"), QString(), {}, session_.toUtf8()},
                                      {QStringLiteral("file"), QStringLiteral("pain001.xml"), "application/xml",
                                       handedFile}});
        // This answer does not go through failed(), because a refusal belongs on the result pane
        // and not in a login or download message. Status 400 with the body "duplicate file" gives
        // "The bank refused the file: duplicate file".
        sendRequest(request, QStringLiteral("upload"), [this](const HttpResponse& response) {
            QString text;
            if (!response.ok() || !httpStatusCodeIsOkInURLResponse(&response, &text)) {
                // A refusal returns without finalizeUploadedOrders(), which is why the payments
                // keep their status and the order stays listed.
                setPaymentsUploadSucceeded(false);
                connectorDelegatesManager()->displayPaymentsUploadResultMessage(
                    QStringLiteral("The bank refused the file: ") + QString::fromUtf8(response.body));
                return;
            }
            // The orders are finalised before the message is shown, so whoever sees "accepted" on
            // the sheet can count on that step having run.
            finalizeUploadedOrders();
            setPaymentsUploadSucceeded(true);
            connectorDelegatesManager()->displayPaymentsUploadResultMessage(
                QStringLiteral("The bank accepted the file: ") + QString::fromUtf8(response.body));
        });
    }

private:
    // Returns true after it has handed the sheet a message, so callers just return or skip their
    // own work. The identifier tells the sheet which kind of message it is. When the request
    // itself failed the status is not examined: text stays empty and the message is a space
    // followed by the error string.
    bool failed(const HttpResponse& response, const QString& identifier)
    {
        QString text;
        if (response.ok() && httpStatusCodeIsOkInURLResponse(&response, &text))
            return false;
        displayMessageForInfo({{QStringLiteral("type"), identifier},
                               {QStringLiteral("message"), text + QLatin1Char(' ') + response.errorString}});
        return true;
    }

    // Empty until the login answer arrives. It lives as long as this connector, so the code and
    // the upload have to go through the same object that logged in.
    QString session_;
};

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing the
// result with known non-empty bytes therefore also proves that the file exists.
QByteArray servicesRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds an own account that takes part in downloads. The connector class is not passed in: it has
// to follow from the account's bank data, so clearing 4835 must lead to the scripted bank and 700
// to ZKB. Clearing and IBAN are set before the interface identifier is set up, and the IBAN
// doubles as the account number.
std::shared_ptr<MyAccount> servicesAccount(const char* name, const QString& clearing, const QString& iban)
{
    auto account = MyAccount::create();
    account->setMyAccountName(QString::fromUtf8(name));
    account->setMyClearing(clearing);
    account->setMyIBAN(iban);
    account->setMyAccount(iban);
    account->setupConnectionInterfaceIdentifier();
    account->setMyCurrency(QStringLiteral("CHF"));
    account->setWantsDownload(true);
    return account;
}

} // namespace

// Drives balance fetches through the real window. The peer, the password manager and the
// process-wide hooks are set up once for the class, while each test function opens its own window
// and document with openWindow() and cleanup() takes them down. Helpers look up the sheet and its
// controls afresh on each call, so they stay right while the sheet comes and goes.
class ConnectionServicesInWindow : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // Installed by address as the process-wide rules, so it has to stay alive until
    // cleanupTestCase() installs nullptr.
    ServicesAccountRules rules_;
    std::shared_ptr<ZVNPasswordManager> passwords_;
    // Declared before the preferences, document and window, so it is destroyed after them and the
    // folder is still there while they go.
    QTemporaryDir folder_;
    // The window is created from a reference to this object. It may be replaced in openWindow()
    // because cleanup() has already removed the previous window.
    std::unique_ptr<ZVNAppsPreferences> preferences_;
    std::unique_ptr<ZVNDocument> document_;
    std::unique_ptr<ZVNWindow> window_;

    // Valid only between openWindow() and cleanup(), since window_ is null outside that span.
    ZVNWindowController& controller() const { return *window_->controller(); }
    ZVNAccountsBalancesView5Controller& balancesList() const
    {
        return controller().balancesSplitViewController()->accountsBalancesViewController();
    }
    // Asks for the sheet currently shown on the window instead of keeping a pointer, and gives
    // nullptr when there is none. That lets the tests poll for its end.
    ZVNConnectionSheet* sheet() const
    {
        ZVNGetAccountBalanceSheetController2* owner = ZVNGetAccountBalanceSheetController2::shownOn(controller());
        return owner ? owner->sheet() : nullptr;
    }
    // Finds a control of the open sheet by its outlet name. The result is nullptr when no sheet is
    // up, and also when the control is of another class than W.
    template <class W>
    W* control(const char* outlet) const
    {
        return sheet() ? qobject_cast<W*>(sheet()->control(QLatin1String(outlet))) : nullptr;
    }
    void shot(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty() || !widget)
            return;
        // Gives the widget time to paint. The wait runs the event loop, so pending answers and
        // timers go on during it, but only in runs where the screenshot folder is set.
        QTest::qWait(100);
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // Builds preferences, document and window in that order, because the window needs the
    // preferences when it is created and the accounts must be in the document before the
    // controller receives it. The connection services are registered on the new controller, so
    // this is repeated for each window.
    void openWindow(const QList<std::shared_ptr<MyAccount>>& accounts)
    {
        preferences_ = std::make_unique<ZVNAppsPreferences>(folder_.filePath(QStringLiteral("prefs")));
        preferences_->setWantsAccountsInfosExpanded(true);
        document_ = std::make_unique<ZVNDocument>();
        document_->setFileURL(folder_.filePath(QStringLiteral("Household.ZVda")));
        // The list, the index and the menu titles below are three views of the same accounts and
        // have to be filled from the same list.
        document_->zvnData().allMyAccounts() = accounts;
        document_->zvnData().indexMyAccounts(accounts);
        QStringList names;
        for (const auto& account : accounts)
            names << account->myAccountName();
        document_->zvnData().setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(names));
        document_->makeWindowControllers();
        window_ = ZVNWindowController::createMainWindow(*preferences_);
        ZVNConnectionServices::registerWithWindow(controller());
        controller().setDocument(document_.get());
        window_->resize(1200, 800);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_VERIFY(controller().balancesSplitViewController()->isVisible());
    }

    // The script for a balance fetch: a login that answers with the session, a code that is
    // accepted, and the statement as a file download. There is no /upload route, as a fetch sends
    // no payments.
    QJsonArray bankRoutes(const QByteArray& statement) const
    {
        QJsonObject login{{QStringLiteral("method"), QStringLiteral("POST")},
                          {QStringLiteral("path"), QStringLiteral("/login")}};
        login[QStringLiteral("headers")] = QJsonObject{{QStringLiteral("X-Session-Id"), servicesSession}};
        QJsonObject tan{{QStringLiteral("method"), QStringLiteral("POST")},
                        {QStringLiteral("path"), QStringLiteral("/tan")}};
        QJsonObject download{{QStringLiteral("method"), QStringLiteral("GET")},
                             {QStringLiteral("path"), QStringLiteral("/statement")}};
        // JSON carries text, so the statement travels as base64. This keeps its bytes exact, which
        // the test relies on when it compares the stored file with what was sent.
        download[QStringLiteral("bodyBase64")] = QString::fromLatin1(statement.toBase64());
        download[QStringLiteral("contentType")] = QStringLiteral("application/xml");
        // The file name given here is the one the stored statement is expected under in the
        // Downloads folder.
        download[QStringLiteral("headers")] = QJsonObject{
            {QStringLiteral("Content-Disposition"), QStringLiteral("attachment; filename=\"camt053-20160430.xml\"")}};
        return {login, tan, download};
    }

private slots:
    // The order matters. The peer starts before its certificate authority and relay port are read,
    // and the application's connection services are installed before the scripted connector and
    // the reachability answer, which would otherwise be replaced by the application's own.
    void initTestCase()
    {
        peer_.setHostNames({QStringLiteral("ebanking.testbank.ch")});
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        AccountRulesProvider::install(&rules_);
        BinderSharedStores::install(&ZVNBinderSharedStoresAdapter::sharedAdapter());
        ZVNConnectorTestNetwork network;
        network.active = true;
        network.authority = peer_.certificateAuthority();
        // The connector keeps using the bank's host name. The relay on the local machine takes the
        // connection to the peer, so no public name has to exist for the test to run.
        network.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer_.relayProxyPort());
        ZVNConnector::installTestNetwork(network);
        passwords_ = std::make_shared<ZVNPasswordManager>();
        // The name matches the Household.ZVda file that openWindow() gives the document.
        ZVNPasswordManager::setCurrentBinderNameProvider([] { return QStringLiteral("Household"); });
        ZVNConnectionServices::install(passwords_);
        // After the application's own connectors: the scripted bank stands in for the fixture's bank.
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            servicesClass, [] { return std::make_unique<ServicesPeerConnector>(); });
        // The sandbox may look offline to the platform's test; the peer is local.
        ZVNConnectionSheetServices services = ZVNConnectorDelegatesManager::installedServices();
        // One entry of the installed set is changed and the whole set put back, so the other
        // services stay as ZVNConnectionServices::install() left them.
        services.internetReachable = [] { return true; };
        ZVNConnectorDelegatesManager::installServices(services);
    }
    // These hooks are process-wide and the second test class installs its own. The rules
    // especially must be uninstalled here, because rules_ ends with this object and the pointer
    // would dangle.
    void cleanupTestCase()
    {
        ZVNConnectorDelegatesManager::installServices({});
        ZVNPasswordManager::setCurrentBinderNameProvider({});
        ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork());
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(servicesClass);
        BinderSharedStores::install(nullptr);
        AccountRulesProvider::install(nullptr);
    }
    // Runs after each test function, also after a failed one. The window goes first, since its
    // controller was given a bare pointer to the document.
    void cleanup()
    {
        window_.reset();
        document_.reset();
    }

    // Follows one fetch from the arrow to the changed row, then starts a second to see the
    // remembered login. The waits follow the order of events: SMS pane, result pane, enabled OK
    // button, sheet gone, new amount in the row.
    void refreshArrowFetchesTheBalanceFromTheBank()
    {
        ZV_REQUIRE_SHARED(camt, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        QByteArray statement = servicesRead(camt);
        statement.replace(servicesSampleIban.toLatin1(), servicesIban.toLatin1());
        QVERIFY(peer_.setRoutes(bankRoutes(statement)));
        // Not used by name again, but it must live to the end of the function: the second fetch
        // looks for the login that the first one remembered.
        MemoryKeychain keyring;
        openWindow({servicesAccount("Post", QStringLiteral("4835"), servicesIban)});
        ZVNAccountsBalancesView5Controller& list = balancesList();
        QCOMPARE(list.accountsTableView().rowCount(), 1);
        // Before the first fetch the cell holds the currency and a space with no amount;
        // afterwards the same cell reads "CHF 322'689.77".
        QCOMPARE(list.accountsTableView().item(0, 1)->text(), QStringLiteral("CHF "));

        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        QCOMPARE(sheet()->parentWidget(), window_.get());
        QCOMPARE(sheet()->currentPaneIdentifier(), Panes::loginPassword);
        // A second request while the sheet is up opens no second one.
        ZVNConnectionSheet* first = sheet();
        controller().updateBalanceOfAccount(QStringLiteral("Post"));
        QCOMPARE(sheet(), first);

        QTest::keyClicks(control<QLineEdit>("loginField"), QStringLiteral("anna"));
        auto* password = control<ZVNSecureTextField>("passwordField");
        QVERIFY(password);
        // The keys go to the inner field, since ZVNSecureTextField is not the widget that takes
        // the typing. The space in the password also has to survive the way into the keyring and
        // back.
        QTest::keyClicks(password->secureField(), QStringLiteral("Sommer 24"));
        control<QCheckBox>("shouldRememberPasswordCheckBox")->setChecked(true);
        shot(sheet(), QStringLiteral("balances-sheet-login"));
        QTest::keyClick(password->secureField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(sheet()->currentPaneIdentifier(), Panes::secureSms, 20000);
        QTest::keyClicks(control<QLineEdit>("secureSMSField"), QStringLiteral("482913"));
        QTest::keyClick(control<QLineEdit>("secureSMSField"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(sheet()->currentPaneIdentifier(), Panes::downloadResult, 20000);
        // The result pane is already up while the statement is still on its way, so the enabled
        // button is the sign that the result text can be read.
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), 20000);
        const QString result = sheet()->controlText(QStringLiteral("paneBalanceResultMessageView"));
        QVERIFY2(result.contains(QLatin1String("Post")), qPrintable(result));
        shot(sheet(), QStringLiteral("balances-sheet-result"));

        // What the bank sent is kept byte for byte under the bank and account, and the store holds exactly
        // what the landed reader gives for the same file read directly.
        const QString stored = downloadsFolderPath() + QStringLiteral("/TST/") + servicesIban +
                               QStringLiteral("/camt053-20160430.xml");
        QCOMPARE(servicesRead(stored), statement);
        const ZVNSharedBankEntries::EntryList direct = ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(stored);
        // Needed because the loop below would pass without checking a thing if the reader had
        // found no entries.
        QVERIFY(!direct.isEmpty());
        for (const ZVNBankEntryPtr& entry : direct)
            QVERIFY(ZVNSharedBankEntries::sharedBankEntries().containsBankEntry(entry));

        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));
        QTRY_COMPARE(list.accountsTableView().item(0, 1)->text(), QStringLiteral("CHF 322'689.77"));
        // The statement's closing balance, as of its last booking day.
        QCOMPARE(list.accountsTableView().item(0, 0)->text(), QStringLiteral("Post\nas of 27.05.2016"));
        // The binder was saved when the sheet ended.
        QVERIFY(QFile::exists(document_->fileURL()));
        // The account the bank named is offered for matching, on the window.
        QTRY_VERIFY(controller().matchAccountsSheetController() &&
                    controller().matchAccountsSheetController()->isVisible());
        // One row for the one own account; the bank's name for it is an entry in that row's menu.
        // findText() gives -1 when no entry ends with that name.
        QCOMPARE(controller().matchAccountsSheetController()->tableView()->rowCount(), 1);
        QVERIFY(controller().matchAccountsSheetController()->menuOfRow(0)->findText(
                    QStringLiteral("TST-4711"), Qt::MatchEndsWith) >= 0);
        // Closed without choosing a match, so that the second fetch below starts from a free
        // window.
        controller().matchAccountsSheetController()->reject();
        QTRY_VERIFY(!controller().matchAccountsSheetController()->isVisible());
        shot(window_.get(), QStringLiteral("balances-pane-after-fetch"));

        // The bank let the login through: the next fetch finds it remembered.
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        // The password is waited for because it may arrive after the sheet opens; once it is
        // there, the login name is compared without a further wait.
        QTRY_COMPARE(control<ZVNSecureTextField>("passwordField")->stringValue(), QStringLiteral("Sommer 24"));
        QCOMPARE(control<QLineEdit>("loginField")->text(), QStringLiteral("anna"));
        // The close box cancels the login as Escape does, and ends this balances sheet.
        sheet()->close();
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));
    }

    // Shows that the refusal comes before any sheet is made. The connector's factory is taken out,
    // the arrow is clicked, and the only thing that may appear is the alert on the window.
    void aBankWithoutConnectorIsRefusedWithAnAlert()
    {
        // A ZKB account: the bank is listed for connections, its connector taken out of this edition here
        // (every listed bank has one now), and put back when the function ends.
        const QString zkbClass = QStringLiteral("ZVNConnectorZKB");
        // Makes sure there is a factory to remove, so the alert later is due to the removal, and
        // the guard puts back something that was really there.
        QVERIFY(ZVNConnectorDelegatesManager::hasConnectorFactory(zkbClass));
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(zkbClass);
        // A guard and not a last statement, because a failed check returns early and the factory
        // would stay missing for later tests. It refers to zkbClass, which is declared before it
        // and so outlives it.
        const auto restore = qScopeGuard([&zkbClass] {
            ZVNConnectorDelegatesManager::registerConnectorFactory(
                zkbClass, [] { return std::make_unique<ZVNConnectorZKB>(); });
        });
        openWindow({servicesAccount("Giro", QStringLiteral("700"), QStringLiteral("CH1800700110002125654"))});
        balancesList().refreshButtonOfRow(0)->click();
        QVERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));
        // The click has already returned at this point, so the alert is open without blocking the
        // caller and can be found by its object name.
        auto* alert = window_->findChild<QMessageBox*>(QStringLiteral("balancesConnectorMissingAlert"));
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QVERIFY(!alert->text().isEmpty());
        // The check above asks for the balances sheet's controller; this one makes sure that no
        // connection sheet was left as a child of the window either.
        QVERIFY(!window_->findChild<ZVNConnectionSheet*>());
        alert->done(QMessageBox::Ok);
    }
};

// "Send to Bank" from the export sheet of the real window: the connection sheet over the export sheet
// leads through login, SMS code, the balances before the upload, the upload and its result. What the bank
// receives is the order's pain.001 file as the orders list handed it, valid against the schema; the
// payments the bank took are done and their row is gone. A refused upload ends in the bank's words with
// the payments current and the row listed; cancelling at any pane leaves everything as it was.
class SendToBankInWindow : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    ServicesAccountRules rules_;
    QTemporaryDir folder_;
    // Named after the running test function, so files exported by one function do not mix with
    // those of another.
    QString exportFolder_;
    std::unique_ptr<ZVNAppsPreferences> preferences_;
    // Installed by address in init(), and taken out in cleanup() before the next init() replaces
    // the object.
    std::unique_ptr<ExportPdfServices> pdfServices_;
    std::unique_ptr<ZVNDocument> document_;
    std::unique_ptr<ZVNWindow> window_;

    ZVNWindowController& controller() const { return *window_->controller(); }
    ZVNWindowExportPaymentsController* exportSheet() const { return controller().exportCommand().sheet(); }
    // Here the connection sheet is a child of the export sheet and is found by its object name. If
    // either is gone the result is nullptr, which the tests use to see that the connection has
    // ended.
    ZVNConnectionSheet* sheet() const
    {
        return exportSheet() ? exportSheet()->findChild<ZVNConnectionSheet*>(QStringLiteral("uploadConnectionSheet"))
                             : nullptr;
    }
    template <class W>
    W* control(const char* outlet) const
    {
        return sheet() ? qobject_cast<W*>(sheet()->control(QLatin1String(outlet))) : nullptr;
    }
    void shot(QWidget* widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty() || !widget)
            return;
        QTest::qWait(100);
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    // Lists Household's payments as beneficiary:status, for comparison before and after an upload.
    // Status 12, which the payments end with once the bank took them, is let in beside the
    // exportable ones so they cannot drop out of the list unseen. A missing status counts as 0,
    // and sorting makes the result independent of the payments' order.
    QStringList householdStatuses() const
    {
        QStringList statuses;
        for (const auto& payment : document_->zvnData().allPayments())
            if (payment->isExportable() || payment->status().value_or(0) == 12)
                if (payment->myAccountName() == QLatin1String("Household"))
                    statuses << payment->beneficiary() + QLatin1Char(':') + QString::number(payment->status().value_or(0));
        statuses.sort();
        return statuses;
    }
    // Counts the upload requests the peer has recorded since init() cleared its list, so the
    // number belongs to the current test function.
    int uploads()
    {
        int count = 0;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            count += request.path == "/upload";
        return count;
    }

    // The export sheet over the window, its Send to Bank pressed: the connection sheet at the orders.
    void openConnection()
    {
        controller().exportPaymentsAction()->trigger();
        // The preview stands between the export action and the export sheet, so it has to be
        // passed before the sheet is looked for.
        exporttest::passOrdersPreview(controller());
        QVERIFY(exportSheet());
        QVERIFY(QTest::qWaitForWindowExposed(exportSheet()));
        QVERIFY(exportSheet()->sendToBankButton().isVisible());
        QVERIFY(exportSheet()->sendToBankButton().isEnabled());
        QTest::mouseClick(&exportSheet()->sendToBankButton(), Qt::LeftButton);
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        QCOMPARE(sheet()->currentPaneIdentifier(), Panes::ordersSummary);
        // The order the connection is for: the one meant for upload, named on the orders page.
        auto* order = sheet()->findChild<QLabel*>(QStringLiteral("uploadOrderLabel"));
        QVERIFY(order && order->isVisible());
        QVERIFY2(order->text().startsWith(QLatin1String("Household")) && order->text().contains(QLatin1String("K-100")),
                 qPrintable(order->text()));
    }
    // The button chosen on the orders pane decides the way after the login:
    // paneOrdersDownloadAccountBalancesButton leads to the balances first, paneOrdersOKButton
    // directly to the upload. The function returns once the code is submitted, and the caller
    // waits for the pane it expects.
    void logIn(const char* button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(sheet()->currentPaneIdentifier(), Panes::loginPassword);
        QTest::keyClicks(control<QLineEdit>("loginField"), QStringLiteral("anna"));
        QTest::keyClicks(control<ZVNSecureTextField>("passwordField")->secureField(), QStringLiteral("Sommer 24"));
        shot(sheet(), QStringLiteral("upload-sheet-login"));
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(sheet()->currentPaneIdentifier(), Panes::secureSms, 20000);
        QTest::keyClicks(control<QLineEdit>("secureSMSField"), QStringLiteral("482913"));
        QTest::keyClick(control<QLineEdit>("secureSMSField"), Qt::Key_Return);
    }

    // The fetch script with an upload route added. routes(200, ...) answers "2 payments received"
    // and routes(400, ...) answers "duplicate file"; the connector puts these words into its
    // result message, where the tests look for them.
    QJsonArray routes(int uploadStatus, const QByteArray& statement) const
    {
        QJsonObject login{{QStringLiteral("method"), QStringLiteral("POST")}, {QStringLiteral("path"), QStringLiteral("/login")}};
        login[QStringLiteral("headers")] = QJsonObject{{QStringLiteral("X-Session-Id"), servicesSession}};
        QJsonObject tan{{QStringLiteral("method"), QStringLiteral("POST")}, {QStringLiteral("path"), QStringLiteral("/tan")}};
        QJsonObject download{{QStringLiteral("method"), QStringLiteral("GET")}, {QStringLiteral("path"), QStringLiteral("/statement")}};
        download[QStringLiteral("bodyBase64")] = QString::fromLatin1(statement.toBase64());
        download[QStringLiteral("contentType")] = QStringLiteral("application/xml");
        download[QStringLiteral("headers")] = QJsonObject{
            {QStringLiteral("Content-Disposition"), QStringLiteral("attachment; filename=\"camt053.xml\"")}};
        QJsonObject upload{{QStringLiteral("method"), QStringLiteral("POST")}, {QStringLiteral("path"), QStringLiteral("/upload")}};
        upload[QStringLiteral("status")] = uploadStatus;
        upload[QStringLiteral("body")] = uploadStatus == 200 ? QStringLiteral("2 payments received")
                                                             : QStringLiteral("duplicate file");
        return {login, tan, download, upload};
    }

private slots:
    // Same order as in the other class: the peer first, then the network that points to it, then
    // the application's services, and last the replacements for the connector and the reachability
    // test.
    void initTestCase()
    {
        peer_.setHostNames({QStringLiteral("ebanking.testbank.ch")});
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        AccountRulesProvider::install(&rules_);
        BinderSharedStores::install(&ZVNBinderSharedStoresAdapter::sharedAdapter());
        ZVNConnectorTestNetwork network;
        network.active = true;
        network.authority = peer_.certificateAuthority();
        network.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer_.relayProxyPort());
        ZVNConnector::installTestNetwork(network);
        // The password manager is handed over without keeping a pointer here, as no test of this
        // class looks at remembered logins.
        ZVNConnectionServices::install(std::make_shared<ZVNPasswordManager>());
        // The scripted bank stands in for the bank of the fixture's first account (clearing 4835), after the
        // application's own connectors.
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            QStringLiteral("ZVNConnectorCS"), [] { return std::make_unique<ServicesPeerConnector>(); });
        ZVNConnectionSheetServices services = ZVNConnectorDelegatesManager::installedServices();
        services.internetReachable = [] { return true; };
        ZVNConnectorDelegatesManager::installServices(services);
    }
    // Clears the process-wide state, including the static opener of the upload sheet on the export
    // controller, so that nothing in it refers to this class once it has ended.
    void cleanupTestCase()
    {
        ZVNConnectorDelegatesManager::installServices({});
        ZVNWindowExportPaymentsController::setUploadSheetOpener({});
        ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork());
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(QStringLiteral("ZVNConnectorCS"));
        BinderSharedStores::install(nullptr);
        AccountRulesProvider::install(nullptr);
    }
    // Runs before each test function and before each of its data rows, and gives it a fresh
    // document, window and request list. The two rows of the cancelling test share one function
    // name and so the same export folder and binder path.
    void init()
    {
        exportFolder_ = folder_.filePath(QStringLiteral("Exports-") + QString::fromLatin1(QTest::currentTestFunction()));
        QDir().mkpath(exportFolder_);
        // Two preference objects are in play: the export directory is set on the shared one, while
        // the preview switch below is set on the one the window is created with.
        ZVNAppsPreferences::sharedAppsPreferences().setPaymentsExportDirectory(exportFolder_);
        preferences_ = std::make_unique<ZVNAppsPreferences>(folder_.filePath(QStringLiteral("prefs")));
        preferences_->setDontDisplayOrdersPreviewBeforeExport(true);
        pdfServices_ = std::make_unique<ExportPdfServices>();
        ExportServices::install(pdfServices_.get());
        ZVNPain001::installAsPain001Writer();
        document_ = std::make_unique<ZVNDocument>();
        document_->setFileURL(folder_.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".ZVda")));
        document_->makeWindowControllers();
        exporttest::fill(document_->zvnData());
        // Marks the account whose order the Send to Bank button is for; openConnection() then
        // expects the sheet to name Household.
        document_->zvnData().myAccountWithName(QStringLiteral("Household"))->setWantsUpload(true);
        // Set up after the fixture has filled the document, because it is given the current
        // payments. cleanup() resets this shared manager again for the next function.
        ZVNFastSaveManager::sharedFastSaveManager().setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            folder_.path(), QStringLiteral("Household"), document_->currentPaymentsArray(), ArchiveValue());
        window_ = ZVNWindowController::createMainWindow(*preferences_);
        ZVNConnectionServices::registerWithWindow(controller());
        controller().setDocument(document_.get());
        // Answers every alert of the export command at once with button 0, so no message box waits
        // for a user. The callback may be empty, hence the check.
        controller().exportCommand().setAlertHandler(
            [](const QString&, const QString&, const QStringList&, std::function<void(int)> then) {
                if (then)
                    then(0);
            });
        window_->resize(1200, 800);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        peer_.clearRequests();
    }
    // The window goes before the document it points to, and the export services and the shared
    // fast save are released afterwards, when neither is left to use them.
    void cleanup()
    {
        window_.reset();
        document_.reset();
        ExportServices::install(nullptr);
        resetSharedFastSave();
    }

    // Takes the long way: balances, then Continue, then the upload. The sample statement keeps its
    // own IBAN here, since this test waits for the balances step to finish and compares no amount.
    void balancesThenTheUploadTheBankTakes()
    {
        ZV_REQUIRE_SHARED(camt, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        QVERIFY(peer_.setRoutes(routes(200, servicesRead(camt))));
        const QStringList before = householdStatuses();
        QCOMPARE(before.size(), 2);
        openConnection();
        shot(sheet(), QStringLiteral("upload-sheet-orders"));
        logIn("paneOrdersDownloadAccountBalancesButton");
        QTRY_COMPARE_WITH_TIMEOUT(sheet()->currentPaneIdentifier(), Panes::accountsBeforeUpload, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(), 20000);
        // The balances step must not send payments by itself; the upload has to wait for the
        // Continue button.
        QCOMPARE(uploads(), 0);
        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheet()->currentPaneIdentifier(), Panes::uploadResult, 20000);
        // The result pane is up before the bank has answered, so the wait is for the words of the
        // answer and not just for the pane.
        QTRY_VERIFY_WITH_TIMEOUT(
            sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView")).contains(QLatin1String("accepted")),
            20000);
        QVERIFY(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled());
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        QVERIFY2(result.contains(QLatin1String("accepted")), qPrintable(result));
        shot(sheet(), QStringLiteral("upload-sheet-result"));

        // The bank received the text the connector was handed: the order's payments, valid by the schema.
        QCOMPARE(uploads(), 1);
        zvtest::RecordedRequest upload;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            if (request.path == "/upload")
                upload = request;
        QByteArray received;
        for (const auto& part : upload.parts)
            if (part.name == QLatin1String("file"))
                received = part.content;
        // Without this check two empty arrays would compare as equal below.
        QVERIFY(!ServicesPeerConnector::handedFile.isEmpty());
        QCOMPARE(received, ServicesPeerConnector::handedFile);
        QVERIFY(received.contains("CH5604835012345678009"));
        QVERIFY(received.contains("CH5300700001234567890"));
        // The angle brackets make the amount match the whole text of an element: >123.45< would
        // not be found in an element holding 1123.45.
        QVERIFY(received.contains(">1850.00<"));
        QVERIFY(received.contains(">123.45<"));
        QVERIFY(!received.contains("CH4700230000123456789")); // the other account's order stays out
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        const QString xsd = zvtest::pain001SchemaFile();
        // The schema check depends on xmllint being found on the search path. Where it is not, the
        // comparisons above are all that is checked.
        if (!xmllint.isEmpty()) {
            QTemporaryDir dir;
            QFile file(dir.filePath(QStringLiteral("upload.xml")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(received) == received.size());
            // Closed before the other process starts, so that all bytes are written out of the
            // buffer and xmllint reads the complete file.
            file.close();
            QProcess lint;
            lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), xsd, file.fileName()});
            // Also false when the program could not be started, so the exit code is read only
            // after a real run.
            QVERIFY(lint.waitForFinished(60000));
            QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().left(2000).constData());
        }

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        // The payments the bank took are done, their row gone; the other account's order is still listed.
        for (const QString& status : householdStatuses())
            QVERIFY2(status.endsWith(QLatin1String(":12")), qPrintable(status));
        QVERIFY(exportSheet());
        // One of two rows is left. The refused and cancelled uploads below end with both still
        // there.
        QCOMPARE(exportSheet()->ordersDatasourceController().rowCount(), 1);
        QVERIFY(!exportSheet()->sendToBankButton().isEnabled());
        QVERIFY(QFile::exists(document_->fileURL()));
    }

    // Goes straight from the orders to the upload, so the statement route is not needed and gets
    // an empty body. The 400 answer has to leave statuses and rows as they were.
    void aRefusedUploadEndsInTheBanksWords()
    {
        QVERIFY(peer_.setRoutes(routes(400, QByteArray())));
        const QStringList before = householdStatuses();
        openConnection();
        logIn("paneOrdersOKButton");
        QTRY_COMPARE_WITH_TIMEOUT(sheet()->currentPaneIdentifier(), Panes::uploadResult, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView")).contains(QLatin1String("refused")),
            20000);
        QVERIFY(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled());
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        QVERIFY2(result.contains(QLatin1String("duplicate file")), qPrintable(result));
        // Exactly one request: a refusal is not followed by a second attempt.
        QCOMPARE(uploads(), 1);
        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        QCOMPARE(householdStatuses(), before);
        QVERIFY(exportSheet());
        QCOMPARE(exportSheet()->ordersDatasourceController().rowCount(), 2);
        // The order is still there to be sent, so the button must be usable again; after an
        // accepted upload it is disabled.
        QVERIFY(exportSheet()->sendToBankButton().isEnabled());
    }

    // Escape or the close box at each pane steps back, never past the orders; nothing reaches the bank.
    void cancellingAtEachPane_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Escape") << false;
        QTest::newRow("close box") << true;
    }
    // Runs once with Escape and once with the close box. It goes forward to the SMS pane and then
    // takes three cancels: SMS code to login, login to orders, and from the orders out of the
    // connection sheet, with the export sheet still open.
    void cancellingAtEachPane()
    {
        QFETCH(bool, closeBox);
        QVERIFY(peer_.setRoutes(routes(200, QByteArray())));
        const QStringList before = householdStatuses();
        openConnection();
        QTest::mouseClick(control<QPushButton>("paneOrdersOKButton"), Qt::LeftButton);
        QTest::keyClicks(control<QLineEdit>("loginField"), QStringLiteral("anna"));
        QTest::keyClicks(control<ZVNSecureTextField>("passwordField")->secureField(), QStringLiteral("Sommer 24"));
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(sheet()->currentPaneIdentifier(), Panes::secureSms, 20000);
        // Looks up the sheet at each call, so the same lambda serves all three steps.
        auto cancel = [&] {
            if (closeBox)
                sheet()->close();
            else
                QTest::keyClick(sheet(), Qt::Key_Escape);
        };
        cancel();
        QCOMPARE(sheet()->currentPaneIdentifier(), Panes::loginPassword);
        cancel();
        QCOMPARE(sheet()->currentPaneIdentifier(), Panes::ordersSummary);
        cancel();
        QTRY_VERIFY(!sheet());
        // The login request has been answered by then, so the peer's list is not empty; what must
        // be missing from it is an upload.
        QCOMPARE(uploads(), 0);
        QCOMPARE(householdStatuses(), before);
        QVERIFY(exportSheet());
        QCOMPARE(exportSheet()->ordersDatasourceController().rowCount(), 2);
    }
};

// Both classes carry Q_OBJECT inside a .cpp file, so the .moc include after these lines is needed:
// without it their meta-object code would not be compiled in and the program would not link.
ZV_TEST_CLASS(ConnectionServicesInWindow)
ZV_TEST_CLASS(SendToBankInWindow)
#include "tst_ConnectionServices.moc"
