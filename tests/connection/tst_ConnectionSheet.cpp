#include "ConnectionSheetFakeView.h"
#include "MemoryKeychain.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/sheet/ZVNSheetMessages.h"
#include "connection/sheet/ZVNUploadSettings.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "model/PaymentsFile.h"
#include "model/PaymentsOrder.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <thread>

using zvtest::ConnectionSheetFakeView;
namespace Panes = ZVNConnectionPanes;
using E = ZVNConnectionEvent;

Q_DECLARE_METATYPE(ZVNConnectionEvent)

// --- The connector table ------------------------------------------------------------------------------

class ConnectorTable : public QObject
{
    Q_OBJECT

private slots:
    void tableHas42ClassesAnd43ClearingHeads()
    {
        const auto rows = ZVNConnectorTable::builtInRows();
        QCOMPARE(rows.size(), 42);
        QSet<QString> classes;
        for (const auto& row : rows)
            classes.insert(row.className);
        QCOMPARE(classes.size(), 42);
        QCOMPARE(ZVNConnectorTable::connectorsForClearings().size(), 43);
        // The order an account's interface short name is compared in: AKB before BKB.
        const QStringList order = ZVNConnectorTable::shortNamesInComparisonOrder();
        QVERIFY(order.indexOf(QStringLiteral("AKB")) + 1 == order.indexOf(QStringLiteral("BKB")));
        QCOMPARE(order.first(), QStringLiteral("CS"));
        QCOMPARE(order.last(), QStringLiteral("VLH"));
    }

    void connectorByClearingHeadShortNameAndTab_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("className");
        QTest::newRow("KBSG") << "781" << "KBSG" << 29 << "ZVNConnectorKBSG";
        QTest::newRow("CS 4835") << "4835" << "CS" << 17 << "ZVNConnectorCS";
        QTest::newRow("CS 5881") << "5881" << "CS" << 17 << "ZVNConnectorCS";
        QTest::newRow("PostFinance") << "9000" << "PF" << 16 << "ZVNConnectorPF";
        QTest::newRow("BCF") << "768" << "BCF" << 27 << "ZVNConnectorBCF";
        QTest::newRow("VLH") << "89117" << "VLH" << 57 << "ZVNConnectorVLH";
    }
    void connectorByClearingHeadShortNameAndTab()
    {
        QFETCH(QString, head);
        QFETCH(QString, shortName);
        QFETCH(int, tab);
        QFETCH(QString, className);
        QCOMPARE(ZVNConnectorTable::classNameForClearingHead(head), className);
        QCOMPARE(ZVNConnectorTable::classNameForShortName(shortName), className);
        QCOMPARE(ZVNConnectorTable::classNameForTab(tab), className);
    }

    void bcgeHasAHeadButNoTab()
    {
        QCOMPARE(ZVNConnectorTable::classNameForClearingHead(QStringLiteral("788")), QStringLiteral("ZVNConnectorBCGE"));
        for (int tab = 0; tab < 70; ++tab)
            QVERIFY(ZVNConnectorTable::classNameForTab(tab) != QLatin1String("ZVNConnectorBCGE"));
        QVERIFY(ZVNConnectorTable::classNameForShortName(QStringLiteral("XYZ")).isEmpty());
    }

    void orderRowLayouts_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("textA");
        QTest::newRow("no connection") << 0 << "" << "0_misc" << 500.0 << "";
        QTest::newRow("iso") << 13 << "" << "0_misc_iso" << 360.0 << "";
        QTest::newRow("iso advice") << 14 << "" << "0_misc_iso_advice" << 395.0 << "";
        QTest::newRow("tab 24") << 24 << "" << "0_misc_iso_advice" << 395.0 << "";
        QTest::newRow("tab 5") << 5 << "" << "0_misc_iso_advice" << 395.0 << "";
        QTest::newRow("above 57") << 58 << "" << "0_misc_iso_advice" << 395.0 << "";
        QTest::newRow("PostFinance") << 16 << "ZVNConnectorPF" << "0_connection_iso_advice" << 500.0
                                     << "authenticationTokenExplanation-PostFinance-A";
        QTest::newRow("BCF shows BCJ texts") << 27 << "ZVNConnectorBCF" << "0_connection_iso_advice" << 500.0
                                             << "authenticationTokenExplanation-BCJ-A";
    }
    void orderRowLayouts()
    {
        QFETCH(int, tab);
        QFETCH(QString, className);
        QFETCH(QString, item);
        QFETCH(double, height);
        QFETCH(QString, textA);
        const ZVNOrderRowLayout layout = ZVNConnectorTable::layoutForTab(tab);
        QCOMPARE(layout.className, className);
        QCOMPARE(layout.subTabItem, item);
        QCOMPARE(layout.height, height);
        QCOMPARE(layout.textKeyA, textA);
    }

    void connectorByIban_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("className");
        QTest::newRow("UBS") << "CH93 0023 0000 1234 5678 9" << "ZVNConnectorUBS";
        QTest::newRow("PostFinance") << "CH9009000000250098767" << "ZVNConnectorPF";
        QTest::newRow("null") << QString() << "";
        QTest::newRow("no institution") << "CH93" << "";
        QTest::newRow("letters") << "CH93ABCDE00012345678" << "";
    }
    void connectorByIban()
    {
        QFETCH(QString, iban);
        QFETCH(QString, className);
        QCOMPARE(ZVNConnectorTable::connectorClassNameForIBAN(iban), className);
    }
};

// --- Panes: transitions and heights ---------------------------------------------------------------------

class ConnectionPanes : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<ZVNConnectionEvent>("event");
        QTest::addColumn<bool>("balancesOnly");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("to");
        const QString none;
        QTest::newRow("export sheet shows orders") << none << E::ShowOrders << false << none << true << Panes::ordersSummary;
        QTest::newRow("balances sheet starts at login") << none << E::OwnerStartsBalances << true << none << true << Panes::loginPassword;
        QTest::newRow("orders to login") << Panes::ordersSummary << E::LeaveOrders << false << none << true << Panes::loginPassword;
        QTest::newRow("login cancel, upload") << Panes::loginPassword << E::CancelLogin << false << none << true << Panes::ordersSummary;
        QTest::newRow("login cancel, balances: end") << Panes::loginPassword << E::CancelLogin << true << none << true << none;
        QTest::newRow("login to SMS") << Panes::loginPassword << E::SecondFactorPane << false << Panes::secureSms << true << Panes::secureSms;
        QTest::newRow("second login to app") << Panes::loginPassword2 << E::SecondFactorPane << false << Panes::secureApp << true << Panes::secureApp;
        QTest::newRow("SMS OK, balances") << Panes::secureSms << E::SecondFactorOk << true << none << true << Panes::downloadResult;
        QTest::newRow("SMS OK, upload stays") << Panes::secureSms << E::SecondFactorOk << false << none << true << Panes::secureSms;
        QTest::newRow("new password after step 1") << Panes::loginPassword << E::NewPasswordPane << false << none << true << Panes::newPassword;
        QTest::newRow("new password after the code, balances") << Panes::downloadResult << E::NewPasswordPane << true << none << true << Panes::newPassword;
        QTest::newRow("QR cancel") << Panes::secureQrCode << E::SecondFactorCancel << false << none << true << Panes::loginPassword;
        QTest::newRow("any pane to login") << Panes::uploadResult << E::GoLogin << false << none << true << Panes::loginPassword;
        QTest::newRow("balances result") << Panes::downloadResult << E::BalancesResult << true << none << true << Panes::downloadResult;
        QTest::newRow("balances OK ends") << Panes::downloadResult << E::BalanceResultOk << true << none << true << none;
        QTest::newRow("accounts state") << Panes::secureSms << E::AccountsBeforeUpload << false << none << true << Panes::accountsBeforeUpload;
        QTest::newRow("continue stays for upload") << Panes::accountsBeforeUpload << E::BalanceResultOk << false << none << true << Panes::accountsBeforeUpload;
        QTest::newRow("upload in progress") << Panes::accountsBeforeUpload << E::UploadPane << false << none << true << Panes::uploadResult;
        QTest::newRow("confirmation") << Panes::uploadResult << E::ConfirmPaymentsPane << false << Panes::confirmSms << true << Panes::confirmSms;
        QTest::newRow("upload OK, next order") << Panes::uploadResult << E::UploadResultOk << false << none << true << Panes::ordersSummary;
        QTest::newRow("upload OK, end") << Panes::uploadResult << E::UploadResultOkEnd << false << none << true << none;
        QTest::newRow("download cancel") << Panes::downloadResult << E::BalanceResultCancel << false << none << true << Panes::ordersSummary;
        // Out of turn
        QTest::newRow("login callback with no connection") << Panes::ordersSummary << E::GoLogin << false << none << false << none;
        QTest::newRow("callback after the end") << none << E::SecondFactorPane << false << Panes::secureSms << false << none;
        QTest::newRow("upload in a balances sheet") << Panes::downloadResult << E::UploadPane << true << none << false << none;
        QTest::newRow("SMS pane over the upload result") << Panes::uploadResult << E::SecondFactorPane << false << Panes::secureSms << false << none;
        QTest::newRow("new password over the upload result") << Panes::uploadResult << E::NewPasswordPane << false << none << false << none;
        QTest::newRow("confirmation before the upload") << Panes::secureSms << E::ConfirmPaymentsPane << false << Panes::confirmSms << false << none;
        QTest::newRow("unknown pane") << Panes::loginPassword << E::SecondFactorPane << false << "pane-nonsense" << false << none;
        QTest::newRow("orders in a balances sheet") << Panes::loginPassword << E::ShowOrders << true << none << false << none;
    }
    void transitions()
    {
        QFETCH(QString, from);
        QFETCH(ZVNConnectionEvent, event);
        QFETCH(bool, balancesOnly);
        QFETCH(QString, requested);
        QFETCH(bool, allowed);
        QFETCH(QString, to);
        const auto move = ZVNConnectionPaneState::transition(from, event, balancesOnly, requested);
        QCOMPARE(move.allowed, allowed);
        if (allowed)
            QCOMPARE(move.to, to);
    }

    void heights_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("balancesOnly");
        QTest::addColumn<bool>("hasConnector");
        QTest::addColumn<bool>("wantsDongle");
        QTest::addColumn<double>("height");
        QTest::newRow("QR balances") << Panes::secureQrCode << true << true << false << 415.0;
        QTest::newRow("QR upload") << Panes::secureQrCode << false << true << false << 404.0;
        QTest::newRow("SMS balances") << Panes::secureSms << true << true << false << 317.0;
        QTest::newRow("SMS upload") << Panes::secureSms << false << true << false << 286.0;
        QTest::newRow("identy balances") << Panes::secureIdentyCode << true << true << false << 251.0;
        QTest::newRow("new password upload") << Panes::newPassword << false << true << false << 360.0;
        QTest::newRow("new password balances") << Panes::newPassword << true << true << false << 315.0;
        QTest::newRow("orders with connector") << Panes::ordersSummary << false << true << false << 470.0;
        QTest::newRow("orders without") << Panes::ordersSummary << false << false << false << 395.0;
        QTest::newRow("orders balances") << Panes::ordersSummary << true << true << false << 352.0;
        QTest::newRow("login with key") << Panes::loginPassword << false << true << true << 390.0;
        QTest::newRow("login") << Panes::loginPassword << false << true << false << 360.0;
        QTest::newRow("confirm SMS") << Panes::confirmSms << false << true << false << 285.0;
        QTest::newRow("confirm photoTAN") << Panes::confirmPhototan << false << true << false << 404.0;
        QTest::newRow("mobile id") << Panes::secureMobileId << true << true << false << 249.0;
        QTest::newRow("other") << Panes::uploadResult << false << true << false << 360.0;
        QTest::newRow("other balances") << Panes::downloadResult << true << true << false << 352.0;
    }
    void heights()
    {
        QFETCH(QString, pane);
        QFETCH(bool, balancesOnly);
        QFETCH(bool, hasConnector);
        QFETCH(bool, wantsDongle);
        QFETCH(double, height);
        ZVNConnectionPaneState::Sizing sizing;
        sizing.balancesOnly = balancesOnly;
        sizing.hasConnector = hasConnector;
        sizing.startSheetHeight = 470;
        sizing.wantsDongle = wantsDongle;
        QCOMPARE(ZVNConnectionPaneState::heightForIdentifier(pane, sizing), height);
    }

    void firstShotAddsTheFrameOnceInABalancesSheet()
    {
        ZVNConnectionPaneState state;
        ZVNConnectionPaneState::Sizing sizing;
        sizing.balancesOnly = true;
        QCOMPARE(state.heightForShowing(Panes::loginPassword, sizing, 28), 380.0);
        QCOMPARE(state.heightForShowing(Panes::loginPassword, sizing, 28), 352.0);
        ZVNConnectionPaneState upload;
        sizing.balancesOnly = false;
        QCOMPARE(upload.heightForShowing(Panes::loginPassword, sizing, 28), 360.0);
        QVERIFY(upload.isFirstShot());
    }
};

// --- Messages -------------------------------------------------------------------------------------------

class SheetMessages : public QObject
{
    Q_OBJECT

private slots:
    void sheetTable()
    {
        const auto download = ZVNSheetMessages::forIdentifierWithMessage(QStringLiteral("ZVNFileDownloadError"),
                                                                         QStringLiteral("statement.sta"));
        QCOMPARE(download.title, localizedAlertString(QStringLiteral("99a")));
        QVERIFY(download.text.contains(QLatin1String("statement.sta")));
        QVERIFY(download.text != localizedAlertString(QStringLiteral("58b")).replace(QLatin1String("%@"), QStringLiteral("statement.sta")));
        QCOMPARE(download.logType, 4);
        QVERIFY(download.shouldLog);

        const auto offline = ZVNSheetMessages::forIdentifierWithMessage(QStringLiteral("ZVNNoInternetError"), QString());
        QCOMPARE(offline.logType, 2);
        QVERIFY(offline.shouldLog);
        const auto password = ZVNSheetMessages::forIdentifierWithMessage(QStringLiteral("ZVNMisFormedPasswordError"), QString());
        QVERIFY(!password.shouldLog);

        // An identifier of no row is never an empty alert.
        const auto unknown = ZVNSheetMessages::forIdentifierWithMessage(QStringLiteral("ZVNSomethingNew"), QString());
        QCOMPARE(unknown.title, localizedAlertString(QStringLiteral("559a")));
        QVERIFY(unknown.text.contains(QLatin1String("ZVNSomethingNew")));
        QVERIFY(!unknown.shouldLog);
    }
};

// --- Upload settings ------------------------------------------------------------------------------------

class UploadSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<ZVNAppsPreferences> preferences_;
    ConnectionSheetFakeView view_;
    std::unique_ptr<ZVNUploadSettings> settings_;
    QVariantMap summary_;
    QList<QPair<int, bool>> written_;

    static constexpr const char* iban = "CH9300762011623852957";

    QString adviceOn(const QString& item) const
    {
        for (const char* code : {"NOA", "SIA", "CND", "CWD"}) {
            const QString outlet = ZVNUploadSettings::adviceButton(QLatin1String(code), QStringLiteral("ManualAdvice"), item);
            if (!outlet.isEmpty() && view_.isControlChecked(outlet))
                return QLatin1String(code);
        }
        return QString();
    }

private slots:
    void init()
    {
        preferences_ = std::make_unique<ZVNAppsPreferences>(dir_.path());
        view_ = ConnectionSheetFakeView();
        settings_ = std::make_unique<ZVNUploadSettings>(view_, preferences_.get());
        summary_ = {{QStringLiteral("myIBAN"), QLatin1String(iban)}, {QStringLiteral("hasSalary"), false}};
        written_.clear();
        settings_->selectedOrdersSummary = [this] { return summary_; };
        settings_->writeToSelectedOrder = [this](int type, bool batch) { written_.append({type, batch}); };
        settings_->setupUI();
    }

    void anUnconfiguredIbanGetsBatchBookingAndCwd()
    {
        settings_->setupPain001SettingsInInterface();
        QCOMPARE(preferences_->pain001AdviceTypeForIban(QLatin1String(iban)), 6);
        QVERIFY(preferences_->wantsBatchBookingForIban(QLatin1String(iban)));
        QCOMPARE(written_.last(), qMakePair(6, true));
        QVERIFY(view_.isControlChecked(QStringLiteral("batchBookingRadioButtonTrueManual")));
        QCOMPARE(view_.tabItems.value(QStringLiteral("adviceTypesManualTabView")), QStringLiteral("batch_yes"));
        QCOMPARE(adviceOn(QStringLiteral("batch_yes")), QStringLiteral("CWD"));
    }

    void salaryOrderAlwaysBooksInBatch()
    {
        summary_[QStringLiteral("hasSalary")] = true;
        preferences_->setPain001AdviceTypeForIban(6, QLatin1String(iban));
        preferences_->setWantsBatchBookingForIban(false, QLatin1String(iban));
        settings_->setupPain001SettingsInInterface();
        QCOMPARE(view_.tabItems.value(QStringLiteral("adviceTypesAutomaticTabView")), QStringLiteral("salary"));
        QVERIFY(view_.isControlChecked(QStringLiteral("batchBookingRadioButtonTrueAutomatic")));
        QVERIFY(!view_.isControlEnabled(QStringLiteral("batchBookingRadioButtonFalseManualAdvice")));
        // What is shown is what the order gets: CND, not the stored CWD.
        QCOMPARE(adviceOn(QStringLiteral("salary")), QStringLiteral("CND"));
        QCOMPARE(written_.last(), qMakePair(5, true));
    }

    void switchingBatchBooking_data()
    {
        QTest::addColumn<bool>("fromBatch");
        QTest::addColumn<int>("fromType");
        QTest::addColumn<int>("expected");
        QTest::newRow("NOA kept without batch") << true << 3 << 3;
        QTest::newRow("CND becomes SIA") << true << 5 << 4;
        QTest::newRow("CWD becomes SIA") << true << 6 << 4;
        QTest::newRow("SIA becomes CWD") << false << 4 << 6;
        QTest::newRow("NOA kept with batch") << false << 3 << 3;
    }
    void switchingBatchBooking()
    {
        QFETCH(bool, fromBatch);
        QFETCH(int, fromType);
        QFETCH(int, expected);
        preferences_->setWantsBatchBookingForIban(fromBatch, QLatin1String(iban));
        preferences_->setPain001AdviceTypeForIban(fromType, QLatin1String(iban));
        settings_->setupPain001SettingsInInterface();
        QCOMPARE(written_.last(), qMakePair(fromType, fromBatch));
        settings_->storeWantsBatchBooking(fromBatch ? QStringLiteral("batchBookingRadioButtonFalseAutomatic")
                                                    : QStringLiteral("batchBookingRadioButtonTrueManualAdvice"));
        QCOMPARE(written_.last(), qMakePair(expected, !fromBatch));
        QCOMPARE(preferences_->wantsBatchBookingForIban(QLatin1String(iban)), !fromBatch);
        // The next showing of the order shows the same.
        settings_->setupPain001SettingsInInterface();
        QCOMPARE(written_.last(), qMakePair(expected, !fromBatch));
    }

    void choosingAnAdviceIsRemembered()
    {
        settings_->setupPain001SettingsInInterface();
        settings_->storePain001AdviceType(QStringLiteral("adviceTypeRadioButton_CND_AutomaticAdviceBBT"));
        QCOMPARE(preferences_->pain001AdviceTypeForIban(QLatin1String(iban)), 5);
        QCOMPARE(written_.last(), qMakePair(5, true));
    }

    void onlyTheManualExpressBoxIsRead()
    {
        settings_->checkWantsExpressHandlingCheckBox(true);
        for (const QString& group : ZVNUploadSettings::groups)
            QVERIFY(view_.isControlChecked(QStringLiteral("expressCheckBox") + group));
        view_.checked[QStringLiteral("expressCheckBoxManual")] = false;
        QVERIFY(!settings_->wantsPain001ExpressHandlingFromInterface());
        view_.missing.insert(QStringLiteral("adviceTypeRadioButton_SIA_ManualAdviceBBF"));
        QCOMPARE(settings_->pain001AdviceTypeFromInterface(), 0);
    }
};

// --- The controller -------------------------------------------------------------------------------------

namespace {

// A connector of a test bank that records what the sheet asks of it.
class SheetTestConnector : public ZVNConnector
{
public:
    QStringList calls;
    bool dongle = false;
    bool dongleWanted = false;
    bool passwordChange = false;
    bool needsPassword = true;
    ZVNConnectorCapabilities caps;
    bool needsPasswordField() const override { return needsPassword; }
    bool isPasswordValid(const QString& password, QVariantMap* errorMessage = nullptr) const override
    {
        return !needsPassword || ZVNConnector::isPasswordValid(password, errorMessage);
    }
    bool enablesPasswordChange() const override { return passwordChange; }
    ZVNConnectorCapabilities capabilities() const override { return caps; }
    QString bank() const override { return QStringLiteral("TST"); }
    QString bankLong() const override { return QStringLiteral("Test Bank"); }
    QString baseURLString() const override { return QStringLiteral("https://ebanking.testbank.ch"); }
    double startSheetHeight() const override { return 470; }
    bool hasDongle() const override { return dongleWanted; }
    bool wantsDongle() const override { return dongleWanted; }
    bool isDongleConnected() const override { return dongle; }
    bool mobileID = false;
    bool app = false;
    int timersKilled = 0;
    bool hasMobileID() const override { return mobileID || app; }
    bool hasAuthentificationApp() const override { return mobileID || app; }
    bool wantsMobileID() const override { return mobileID; }
    bool wantsAuthentificationApp() const override { return app; }
    void killAllTimers() override { ++timersKilled; }
    void setCanceledMobileID(bool canceled) override
    {
        calls.append(QStringLiteral("canceledMobileID:") + (canceled ? QLatin1String("YES") : QLatin1String("NO")));
    }
    void setCanceledAuthentificationApp(bool canceled) override
    {
        calls.append(QStringLiteral("canceledApp:") + (canceled ? QLatin1String("YES") : QLatin1String("NO")));
    }
    void authRequest() override { calls.append(QStringLiteral("authRequest:") + loginID() + QLatin1Char('/') + password()); }
    void login() override { calls.append(QStringLiteral("login:") + secure()); }
    void changePasswordRequestWithPassword(const QString& newPassword) override
    {
        calls.append(QStringLiteral("changePassword:") + newPassword);
    }
    QString enterPinInDongleTitle() const override { return QStringLiteral("Login key"); }
    QString enterPinInDongleMessage() const override { return QStringLiteral("Type your PIN on the key."); }
    void uploadPaymentsFileImmediately() override { calls.append(QStringLiteral("upload")); }
    void logoff() override { calls.append(QStringLiteral("logoff")); }
};

// The bank log of a test: the binder's text in memory, the shared file in the test's folder.
class SheetTestLogStore : public ZVNBankConnectionLog::Store
{
public:
    explicit SheetTestLogStore(QString sharedPath) : shared_(std::move(sharedPath)) {}
    QString text;
    QString binderLog() const override { return text; }
    void setBinderLog(const QString& value) override { text = value; }
    QString binderName() const override { return QStringLiteral("Binder"); }
    QString sharedLogPath() const override { return shared_; }

private:
    QString shared_;
};

// The orders list of one selected order of an own IBAN.
class SheetTestOrders : public ZVNOrdersListSource
{
public:
    QString iban;
    QVariantMap selectedOrdersSummary() const override { return {{QStringLiteral("myIBAN"), iban}}; }
    QString selectedPain001FileName() const override { return QStringLiteral("order.xml"); }
    QString selectedPain001FileString(QString* = nullptr) const override { return QString(); }
    QByteArray selectedPain001FileData(QString* = nullptr) const override { return QByteArray(); }
    QString writeSelectedPain001FileIntoFolder(const QString&, QString* = nullptr) const override { return QString(); }
    int selectedPain001AdviceType() const override { return 6; }
    bool selectedWantsPain001ExpressHandling() const override { return false; }
    bool selectedWantsPain001BatchBooking() const override { return true; }
    QString selectedMyIban() const override { return iban; }
    std::shared_ptr<PaymentsFile> paymentsFileForSelectedOrder() const override { return nullptr; }
    QHash<QString, QList<std::shared_ptr<PaymentsFile>>> filesByContract;
    QList<std::shared_ptr<PaymentsFile>> paymentsFilesForTelebankingContract(const QString& contract) const override
    {
        return filesByContract.value(contract);
    }
    void finalizeOrders(const QList<std::shared_ptr<PaymentsOrder>>&) override {}
    void removePaymentsFileOfSelectedOrder() override {}
};

const QString sheetTestClass = QStringLiteral("ZVNConnectorTST");

// What a connector does when the bank took the new password: it tells, returns to the login pane and hands
// the new password to it.
void sheetTestBankTookNewPassword(ZVNConnectorDelegatesManager& manager, const QString& password)
{
    manager.displayErrorMessageWithTitle(QStringLiteral("Log in with your new password."),
                                         QStringLiteral("Password changed"));
    manager.goPaneLoginAndPassword();
    manager.putNewPasswordInPasswordField(password);
    manager.refreshPaneLoginAndPassword();
}

} // namespace

class ConnectionSheetController : public QObject
{
    Q_OBJECT

    ConnectionSheetFakeView view_;
    std::unique_ptr<ZVNConnectorDelegatesManager> manager_;
    std::shared_ptr<ZVNPasswordManager> passwords_;
    QTemporaryDir dir_;
    std::shared_ptr<MyAccount> account_;

    SheetTestConnector* connector() const
    {
        return static_cast<SheetTestConnector*>(manager_->connectorForClassName(sheetTestClass));
    }

    // The export sheet's road to the login pane of the test bank.
    void startUploadConnection()
    {
        manager_->setIsGetBalancesOnly(false);
        manager_->setCurrentConnector(connector());
        manager_->goPaneOrdersSummary();
        QCOMPARE(manager_->currentPane(), Panes::ordersSummary);
        manager_->okPaneOrders();
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
    }

    void typeLogin(const QString& login, const QString& password, bool remember)
    {
        view_.texts[QStringLiteral("loginField")] = login;
        view_.texts[QStringLiteral("passwordField")] = password;
        view_.checked[QStringLiteral("shouldRememberPasswordCheckBox")] = remember;
    }

    QString rememberedPassword()
    {
        QString found;
        bool answered = false;
        ZVNPasswordManager::passwordForBinderBankLogin(QStringLiteral("Binder"), QStringLiteral("TST"), QStringLiteral("anna"), this,
                                                       [&](const QString& password, int) {
                                                           found = password;
                                                           answered = true;
                                                       });
        (void)QTest::qWaitFor([&] { return answered; }, 2000);
        return answered ? found : QStringLiteral("(no answer)");
    }

private slots:
    void initTestCase()
    {
        ZVNConnectorTableRow row;
        row.className = sheetTestClass;
        row.shortName = QStringLiteral("TST");
        row.clearingHeads = {QStringLiteral("230")};
        row.tab = 60;
        row.texts = QStringLiteral("TST");
        ZVNConnectorTable::addRow(row);
        ZVNConnectorDelegatesManager::registerConnectorFactory(sheetTestClass, [] {
            return std::make_unique<SheetTestConnector>();
        });
        ZVNPasswordManager::setCurrentBinderNameProvider([] { return QStringLiteral("Binder"); });
    }
    void cleanupTestCase()
    {
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(sheetTestClass);
        ZVNConnectorTable::removeAddedRows();
        ZVNPasswordManager::setCurrentBinderNameProvider({});
    }
    void init()
    {
        view_ = ConnectionSheetFakeView();
        manager_ = std::make_unique<ZVNConnectorDelegatesManager>();
        manager_->setView(&view_);
        manager_->setInternetReachable([] { return true; });
        passwords_ = std::make_shared<ZVNPasswordManager>();
        manager_->setPasswordManager(passwords_);
        account_ = MyAccount::create();
        account_->setMyAccountName(QStringLiteral("Main"));
        account_->setMyIBAN(QStringLiteral("CH4900230000012345678"));
        connector()->setupWithMyAccount(account_, false);
    }
    void cleanup() { manager_.reset(); }

    void onlyRegisteredConnectorsAreMadeAndAMissingOneIsNamed()
    {
        QVERIFY(connector());
        QCOMPARE(manager_->allConnectors().size(), size_t(1));
        // A UBS order row: the table knows the bank, its connector has not landed.
        manager_->setOrdersList(nullptr, ZVNOrdersListHooks{[](int) { return 18; }});
        manager_->expandSheetAndDisplayPaneForSelectedIndex(0);
        QCOMPARE(manager_->missingConnectorClassName(), QStringLiteral("ZVNConnectorUBS"));
        QVERIFY(manager_->currentConnector() == nullptr);
        QVERIFY(view_.isControlVisible(QStringLiteral("connectorMissingLabel")));
        QVERIFY(!view_.isControlEnabled(QStringLiteral("paneOrdersOKButton")));
        QCOMPARE(view_.tabItems.value(QStringLiteral("subTabView")), QStringLiteral("0_connection_iso_advice"));
        // The test bank's own row.
        manager_->setOrdersList(nullptr, ZVNOrdersListHooks{[](int) { return 60; }});
        manager_->expandSheetAndDisplayPaneForSelectedIndex(0);
        QVERIFY(manager_->currentConnector() == connector());
        QVERIFY(!view_.isControlVisible(QStringLiteral("connectorMissingLabel")));
        QCOMPARE(view_.heights.last(), 500.0);
    }

    void callbacksFromAWorkerHopToTheMainThread()
    {
        startUploadConnection();
        std::thread worker([this] { manager_->goPaneSecureSMS(); });
        worker.join();
        // Queued, not run on the worker.
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
        QTRY_COMPARE(manager_->currentPane(), Panes::secureSms);
        QCOMPARE(view_.heights.last(), 286.0);
    }

    // The sheet's own alerts, info pane and bank log entries leave out the secrets of the session, those
    // the connector holds as well as those still in the sheet's fields.
    void theSheetsOwnTextsLeaveOutSecrets_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("field");  // the sheet's field holding the secret, or empty
        QTest::addColumn<QString>("secret"); // the secret in the field or, without one, the connector's
        QTest::addColumn<QString>("message");
        QTest::newRow("TAN typed, error by identifier")
            << "identifier" << "secureSMSField" << "482913" << "TAN 482913 wrong for password";
        QTest::newRow("TAN typed, error by info") << "info" << "secureWithChallengeField" << "771204"
                                                  << "code 771204 expired";
        QTest::newRow("password typed, not yet sent") << "info" << "passwordField" << "Hunter-22"
                                                      << "password Hunter-22 too short";
        QTest::newRow("password the connector holds") << "message" << "" << "s3cret-pw"
                                                      << "login anna with s3cret-pw refused";
        QTest::newRow("login and password as sent")
            << "identifier" << "" << "s3cret-pw"
            << QStringLiteral("credentials ") + QString::fromLatin1(QByteArray("anna:s3cret-pw").toBase64()) +
                   QStringLiteral(" refused");
        QTest::newRow("session token, info pane") << "infoPane" << "" << "tok-ABCDEF12"
                                                  << "session tok-ABCDEF12 closed";
    }
    void theSheetsOwnTextsLeaveOutSecrets()
    {
        QFETCH(QString, entry);
        QFETCH(QString, field);
        QFETCH(QString, secret);
        QFETCH(QString, message);
        SheetTestLogStore store(dir_.filePath(QStringLiteral("SharedBankLogs.plist")));
        ZVNBankConnectionLog log(&store);
        ZVNBankConnectionLog::install(&log);
        const auto uninstall = qScopeGuard([] { ZVNBankConnectionLog::install(nullptr); });
        startUploadConnection();
        if (!field.isEmpty()) {
            view_.texts[field] = secret;
        } else if (secret.startsWith(QLatin1String("tok-"))) {
            connector()->addSessionSecret(secret);
        } else {
            connector()->setLoginID(QStringLiteral("anna"));
            connector()->setPassword(secret);
        }
        const QVariantMap info{{QStringLiteral("type"), QStringLiteral("GenericError")},
                               {QStringLiteral("message"), message}};
        QString shown;
        if (entry == QLatin1String("infoPane")) {
            manager_->displayInfo(message);
            QCOMPARE(manager_->currentPane(), Panes::info);
            shown = view_.texts.value(QStringLiteral("infoMessageView"));
        } else {
            if (entry == QLatin1String("identifier"))
                manager_->displayErrorMessageForIdentifierMessage(QStringLiteral("GenericError"), message);
            else if (entry == QLatin1String("info"))
                manager_->displayMessageForInfo(info);
            else
                manager_->displayMessage(message);
            QCOMPARE(view_.alerts.size(), 1);
            shown = view_.alerts.first().title + QLatin1Char('\n') + view_.alerts.first().text;
        }
        QVERIFY2(!shown.contains(secret), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("***")), qPrintable(shown));
        if (entry == QLatin1String("identifier") || entry == QLatin1String("info")) {
            QTRY_VERIFY(!store.text.isEmpty());
            QVERIFY2(!store.text.contains(secret), qPrintable(store.text));
        }
    }

    void aLateCallbackOfAnEndedConnectionIsDropped()
    {
        startUploadConnection();
        std::thread worker([this] { manager_->goPaneSecureSMS(); });
        worker.join();
        // The user cancels before the queued callback runs.
        manager_->cancelPaneLoginAndPassword();
        QCOMPARE(manager_->currentPane(), Panes::ordersSummary);
        QTest::qWait(50);
        QCOMPARE(manager_->currentPane(), Panes::ordersSummary);
        QCOMPARE(manager_->droppedLateCallbacks(), 1);
        QVERIFY(view_.alerts.isEmpty());
    }

    void aCallbackOutOfTurnMovesNothingAndTells()
    {
        startUploadConnection();
        manager_->goPaneSecureSMS();
        manager_->displayFileUploadInProgress();
        QCOMPARE(manager_->currentPane(), Panes::uploadResult);
        manager_->goPaneSecureSMS();
        QCOMPARE(manager_->currentPane(), Panes::uploadResult);
        QCOMPARE(manager_->refusedCallbacks(), 1);
        QCOMPARE(view_.alerts.size(), 1);
        QVERIFY(!view_.alerts.first().title.isEmpty());
        // With no connection running (orders shown) a connector's callback is ignored silently.
        manager_->displayPaymentsUploadResultMessage(QStringLiteral("done"));
        manager_->setOrdersList(nullptr, ZVNOrdersListHooks{});
        connector()->setPaymentsUploadSucceeded(true);
        manager_->okFileUploadResult();
        QCOMPARE(view_.endedWith, 1);
    }

    void aTypedPasswordIsRememberedOnlyOnceTheBankLetItThrough()
    {
        MemoryKeychain keyring;
        keyring.items().insert({ZVNPasswordManager::keychainService(),
                                ZVNPasswordManager::keychainKeyForBinderBankLogin(QStringLiteral("Binder"), QStringLiteral("TST"), QStringLiteral("anna"))},
                               QStringLiteral("good"));
        passwords_->storeLoginForBankIbanLoginNumber(QStringLiteral("anna"), QStringLiteral("TST"), account_->myIBAN(), 1);
        startUploadConnection();
        // The login pane is filled from the keyring.
        QTRY_COMPARE(view_.controlText(QStringLiteral("passwordField")), QStringLiteral("good"));
        QVERIFY(view_.isControlChecked(QStringLiteral("shouldRememberPasswordCheckBox")));

        // A typo: the bank refuses and the good password stays.
        typeLogin(QStringLiteral("anna"), QStringLiteral("goood"), true);
        manager_->okPaneLoginAndPassword();
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/goood"));
        manager_->displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNLogin1Error")}});
        manager_->goPaneLoginAndPassword();
        QTest::qWait(20);
        QCOMPARE(rememberedPassword(), QStringLiteral("good"));
        QTRY_COMPARE(view_.controlText(QStringLiteral("passwordField")), QStringLiteral("good"));

        // A new password the bank accepts is remembered once the second factor is asked.
        typeLogin(QStringLiteral("anna"), QStringLiteral("better"), true);
        manager_->okPaneLoginAndPassword();
        QTest::qWait(20);
        QCOMPARE(rememberedPassword(), QStringLiteral("good"));
        manager_->goPaneSecureSMS();
        QTRY_COMPARE(rememberedPassword(), QStringLiteral("better"));
    }

    // A bank that asks for no password has the login alone remembered, and the next connection offers it
    // ticked: the box says what it keeps. A bank that asks for one still needs the password to fill in.
    void aLoginIsOfferedAgainWithWhatTheBankAsks_data()
    {
        QTest::addColumn<bool>("needsPassword");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("boxKey");
        QTest::newRow("no password asked") << false << "" << "rememberLogin";
        QTest::newRow("a password asked") << true << "good" << "rememberPassword";
    }
    void aLoginIsOfferedAgainWithWhatTheBankAsks()
    {
        QFETCH(bool, needsPassword);
        QFETCH(QString, typed);
        QFETCH(QString, boxKey);
        MemoryKeychain keyring;
        connector()->needsPassword = needsPassword;
        startUploadConnection();
        QCOMPARE(view_.controlText(QStringLiteral("shouldRememberPasswordCheckBox")),
                 localizedMiscString(boxKey));
        QCOMPARE(view_.isControlVisible(QStringLiteral("passwordField")), needsPassword);
        typeLogin(QStringLiteral("anna"), typed, true);
        manager_->okPaneLoginAndPassword();
        QVERIFY(!connector()->calls.isEmpty());
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/") + typed);
        manager_->goPaneSecureSMS();
        QTRY_COMPARE(passwords_->loginForBankIbanLoginNumber(QStringLiteral("TST"), account_->myIBAN(), 1),
                     QStringLiteral("anna"));
        QTRY_COMPARE(rememberedPassword(), typed);

        // The next connection, from a sheet of its own.
        manager_.reset();
        view_ = ConnectionSheetFakeView();
        manager_ = std::make_unique<ZVNConnectorDelegatesManager>();
        manager_->setView(&view_);
        manager_->setInternetReachable([] { return true; });
        manager_->setPasswordManager(passwords_);
        connector()->setupWithMyAccount(account_, false);
        connector()->needsPassword = needsPassword;
        startUploadConnection();
        QTRY_COMPARE(view_.controlText(QStringLiteral("loginField")), QStringLiteral("anna"));
        QTRY_COMPARE(view_.controlText(QStringLiteral("passwordField")), typed);
        QVERIFY(view_.isControlChecked(QStringLiteral("shouldRememberPasswordCheckBox")));
        // Going on with it keeps it remembered.
        manager_->okPaneLoginAndPassword();
        QVERIFY(!connector()->calls.isEmpty());
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/") + typed);
        manager_->goPaneSecureSMS();
        QTest::qWait(20);
        QCOMPARE(passwords_->loginForBankIbanLoginNumber(QStringLiteral("TST"), account_->myIBAN(), 1),
                 QStringLiteral("anna"));
    }

    // A keyring that refuses to write keeps the remembered password, and the refusal reaches the error
    // log under the remembering step; the user sees nothing of it.
    void aRefusedKeyringWriteKeepsTheRememberedPasswordAndIsLogged()
    {
        MemoryKeychain keyring;
        keyring.items().insert({ZVNPasswordManager::keychainService(),
                                ZVNPasswordManager::keychainKeyForBinderBankLogin(
                                    QStringLiteral("Binder"), QStringLiteral("TST"), QStringLiteral("anna"))},
                               QStringLiteral("good"));
        passwords_->storeLoginForBankIbanLoginNumber(QStringLiteral("anna"), QStringLiteral("TST"),
                                                     account_->myIBAN(), 1);
        ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk(); // earlier reports read out
        keyring.failOperationWith(KeychainBackend::Operation::Write, Keychain::statusRefused);
        startUploadConnection();
        QTRY_COMPARE(view_.controlText(QStringLiteral("passwordField")), QStringLiteral("good"));
        typeLogin(QStringLiteral("anna"), QStringLiteral("better"), true);
        manager_->okPaneLoginAndPassword();
        manager_->goPaneSecureSMS();
        const QString expected =
            QStringLiteral("Keychain error: couldn't replace the password with status ") +
            ZVNPasswordManager::keychainStatusAsString(Keychain::statusRefused);
        QString log;
        QVERIFY(QTest::qWaitFor([&] {
            log += ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk();
            return log.contains(expected);
        }));
        QVERIFY(
            log.contains(QStringLiteral("-[ZVNConnectorDelegatesManager storeOrRemovePasswordInKeychain]")));
        QCOMPARE(rememberedPassword(), QStringLiteral("good"));
        QVERIFY(view_.alerts.isEmpty());
    }

    // The remembered login and its password in the keyring are kept for one binder, the one the logins
    // are kept for, whatever binder the sheet was started with.
    void theLoginAndItsPasswordAreKeptForOneBinder()
    {
        MemoryKeychain keyring;
        ZVNPasswordManager::setCurrentBinderNameProvider([] { return QStringLiteral("Firma AG"); });
        const auto back = qScopeGuard(
            [] { ZVNPasswordManager::setCurrentBinderNameProvider([] { return QStringLiteral("Binder"); }); });
        startUploadConnection();
        typeLogin(QStringLiteral("anna"), QStringLiteral("Sommer 24"), true);
        manager_->okPaneLoginAndPassword();
        manager_->goPaneSecureSMS();
        QTRY_COMPARE(passwords_->loginForBankIbanLoginNumber(QStringLiteral("TST"), account_->myIBAN(), 1),
                     QStringLiteral("anna"));
        QTRY_COMPARE(keyring.items().size(), 1);
        QCOMPARE(keyring.items().firstKey().second,
                 ZVNPasswordManager::keychainKeyForBinderBankLogin(QStringLiteral("Firma AG"), QStringLiteral("TST"),
                                                                   QStringLiteral("anna")));
        // Back at the login pane, both are found again.
        manager_->goPaneLoginAndPassword();
        QTRY_COMPARE(view_.controlText(QStringLiteral("passwordField")), QStringLiteral("Sommer 24"));
        QCOMPARE(view_.controlText(QStringLiteral("loginField")), QStringLiteral("anna"));
    }

    void fieldsAndTheConnectorsCopiesAreEmptiedWhenAConnectionEnds()
    {
        MemoryKeychain keyring;
        startUploadConnection();
        typeLogin(QStringLiteral("anna"), QStringLiteral("secret"), false);
        manager_->okPaneLoginAndPassword();
        manager_->goPaneSecureSMS();
        view_.texts[QStringLiteral("secureSMSField")] = QStringLiteral("123456");
        manager_->okPaneSecureSMS();
        QCOMPARE(connector()->calls.last(), QStringLiteral("login:123456"));
        QCOMPARE(connector()->password(), QStringLiteral("secret"));
        manager_->cancelPaneSecureChallenge();
        manager_->cancelPaneLoginAndPassword();
        QCOMPARE(manager_->currentPane(), Panes::ordersSummary);
        for (const char* field : {"loginField", "passwordField", "secureSMSField", "secureWithChallengeField"})
            QVERIFY2(view_.controlText(QLatin1String(field)).isEmpty(), field);
        QVERIFY(connector()->password().isEmpty());
        QVERIFY(connector()->secure().isEmpty());
        QVERIFY(connector()->loginID().isEmpty());
        // Remember was off: nothing was stored.
        QVERIFY(keyring.items().isEmpty());
        QVERIFY(passwords_->loginForBankIbanLoginNumber(QStringLiteral("TST"), account_->myIBAN(), 1).isEmpty());
    }

    void emptyCodeAndEmptyDeviceListLeaveAUsablePane()
    {
        startUploadConnection();
        manager_->goPaneSecureSMS();
        connector()->calls.clear();
        manager_->okPaneSecureSMS();
        QVERIFY(connector()->calls.isEmpty());
        QCOMPARE(manager_->currentPane(), Panes::secureSms);
        manager_->goPaneSecureChoicesWithItems({});
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
        QVERIFY(view_.isControlEnabled(QStringLiteral("paneLoginAndPasswordOKButton")));
        QVERIFY(!view_.alerts.isEmpty());
        // An unknown identifier: the "559" alert, never an empty one.
        manager_->displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNNotInAnyTable"), QString());
        QCOMPARE(view_.alerts.last().title, localizedAlertString(QStringLiteral("559a")));
    }

    void balancesSheetCourseAndFirstShot()
    {
        view_.frameExtra = 28;
        manager_->setIsGetBalancesOnly(true);
        manager_->setCurrentConnector(connector());
        manager_->goPaneLoginAndPassword();
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
        QCOMPARE(view_.heights.last(), 380.0);
        typeLogin(QStringLiteral("anna"), QStringLiteral("secret"), false);
        manager_->okPaneLoginAndPassword();
        manager_->goPaneSecureSMS();
        QCOMPARE(view_.heights.last(), 317.0);
        view_.texts[QStringLiteral("secureSMSField")] = QStringLiteral("42");
        manager_->okPaneSecureSMS();
        QCOMPARE(manager_->currentPane(), Panes::downloadResult);
        QVERIFY(!view_.isControlEnabled(QStringLiteral("paneBalanceResultOKButton")));
        // An upload in a balances sheet is out of turn.
        manager_->displayFileUploadInProgress();
        QCOMPARE(manager_->currentPane(), Panes::downloadResult);
        manager_->displayAccountsBalances({}, {});
        QCOMPARE(view_.controlText(QStringLiteral("paneBalanceResultMessageView")),
                 localizedMiscString(QStringLiteral("balancesOkMessage")));
        QVERIFY(view_.isControlEnabled(QStringLiteral("paneBalanceResultOKButton")));
        manager_->okPaneBalanceResult();
        QCOMPARE(view_.endedWith, 1);
        QVERIFY(manager_->currentConnector() == nullptr);
    }

    void cancellingTheLoginOfABalancesSheetEndsItWithZero()
    {
        manager_->setIsGetBalancesOnly(true);
        manager_->setCurrentConnector(connector());
        manager_->goPaneLoginAndPassword();
        manager_->cancelPaneLoginAndPassword();
        QCOMPARE(view_.endedWith, 0);
    }

    void aFileNoReaderAcceptsIsAFailure()
    {
        manager_->setIsGetBalancesOnly(true);
        manager_->setCurrentConnector(connector());
        manager_->setFileConverter([](const QString& path, const QString&) { return !path.endsWith(QLatin1String(".bad")); });
        manager_->goPaneLoginAndPassword();
        manager_->goPaneBalancesDownloadResult();
        manager_->displayAccountsBalances({QStringLiteral("/d/TST/ACC1/a.sta"), QStringLiteral("/d/TST/ACC2/b.bad")}, {});
        const QString text = view_.controlText(QStringLiteral("paneBalanceResultMessageView"));
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(QLatin1String("ACC1")));
        QVERIFY(!lines.at(0).contains(QLatin1String("ACC2")));
        QVERIFY(lines.at(1).contains(QLatin1String("ACC2")));
    }

    void failedAccountsKeepTheirRowAfterTheOthers()
    {
        ZVNData data;
        auto savings = MyAccount::create();
        savings->setMyAccountName(QStringLiteral("Savings"));
        savings->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        account_->setMyClearing(QStringLiteral("230"));
        account_->setWantsDownload(true);
        account_->setMyAccountForBankConnection(QStringLiteral("0230-12345678"));
        data.setAllIndexedMyAccounts({{QStringLiteral("Main"), account_}, {QStringLiteral("Savings"), savings}});
        ZVNSharedBankEntries::setCurrentDataProvider([&data] { return &data; });
        const auto noProvider = qScopeGuard([] { ZVNSharedBankEntries::setCurrentDataProvider({}); });
        SheetTestOrders orders;
        orders.iban = account_->myIBAN();
        ZVNOrdersListHooks hooks;
        hooks.ordersTotalForAccount = [](const QString&) { return QStringLiteral("250.00"); };
        manager_->setData(&data);
        manager_->setOrdersList(&orders, hooks);
        startUploadConnection();
        manager_->displayAccountsBalances({}, {QStringLiteral("CH56 0483 5012 3456 7800 9")});
        QCOMPARE(manager_->currentPane(), Panes::accountsBeforeUpload);
        const QList<QStringList> rows = manager_->accountsStateRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(0), QStringLiteral("Main"));
        QVERIFY(rows.at(0).value(2) != QLatin1String("?"));
        QCOMPARE(rows.at(1), (QStringList{QStringLiteral("Savings"), QStringLiteral("250.00"), QStringLiteral("?")}));
        QTRY_VERIFY(view_.isControlEnabled(QStringLiteral("accountsStateContinueButton")));
        QCOMPARE(view_.tables.value(QStringLiteral("accountsStateTableView")).size(), 2);
        // The account of the order itself failed: its one row says "?".
        manager_->goPaneLoginAndPassword();
        manager_->displayAccountsBalances({}, {account_->myIBAN()});
        QCOMPARE(manager_->accountsStateRows().size(), 1);
        QCOMPARE(manager_->accountsStateRows().at(0).value(2), QStringLiteral("?"));
        manager_->setData(nullptr);
        manager_->setOrdersList(nullptr, {});
    }

    // The accounts state lists the accounts of the files of the contract logged in to whose statements
    // are downloaded and that are matched to the bank's side.
    void accountsStateListsTheContractsMatchedDownloadingAccounts_data()
    {
        QTest::addColumn<QString>("bankAccount");
        QTest::addColumn<bool>("wantsDownload");
        QTest::addColumn<bool>("listed");
        QTest::newRow("matched, downloaded") << "0230-777001" << true << true;
        QTest::newRow("not matched") << "" << true << false;
        QTest::newRow("matched, not downloaded") << "0230-777002" << false << false;
    }
    void accountsStateListsTheContractsMatchedDownloadingAccounts()
    {
        QFETCH(QString, bankAccount);
        QFETCH(bool, wantsDownload);
        QFETCH(bool, listed);
        ZVNData data;
        auto savings = MyAccount::create();
        savings->setMyAccountName(QStringLiteral("Savings"));
        savings->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        savings->setMyClearing(QStringLiteral("4835"));
        savings->setWantsDownload(wantsDownload);
        savings->setMyAccountForBankConnection(bankAccount);
        account_->setWantsDownload(true);
        account_->setMyAccountForBankConnection(QStringLiteral("0230-12345678"));
        data.setAllIndexedMyAccounts({{QStringLiteral("Main"), account_}, {QStringLiteral("Savings"), savings}});
        ZVNSharedBankEntries::setCurrentDataProvider([&data] { return &data; });
        const auto noProvider = qScopeGuard([] { ZVNSharedBankEntries::setCurrentDataProvider({}); });
        // The contract's file pays from Savings; the selected order is of another IBAN.
        auto file = std::make_shared<PaymentsFile>();
        auto order = std::make_shared<PaymentsOrder>();
        savings->setMyAccount(QStringLiteral("12345678009"));
        order->setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
            savings, &data, QStringLiteral("Binder"), 1, false);
        file->addOrder(order);
        SheetTestOrders orders;
        orders.iban = QStringLiteral("CH9300762011623852957");
        orders.filesByContract.insert(QStringLiteral("K-1"), {file});
        manager_->setData(&data);
        manager_->setOrdersList(&orders, {});
        const auto unset = qScopeGuard([this] {
            manager_->setData(nullptr);
            manager_->setOrdersList(nullptr, {});
        });
        startUploadConnection();
        connector()->setCurrentLoginContract(QStringLiteral("K-1"));
        manager_->displayAccountsBalances({}, {});
        QCOMPARE(manager_->currentPane(), Panes::accountsBeforeUpload);
        QStringList names;
        for (const QStringList& row : manager_->accountsStateRows())
            names.append(row.value(0));
        QCOMPARE(names, listed ? QStringList{QStringLiteral("Savings")} : QStringList());
    }

    // A connector asks for the files of the contract it is logged in to, whatever order is selected.
    void filesDictionaryAnswersTheContractAsked()
    {
        auto fileFor = [](const QString& name, bool upload) {
            auto file = std::make_shared<PaymentsFile>();
            file->setFileName(name);
            file->setWantsUpload(upload);
            return file;
        };
        const QHash<QString, QList<std::shared_ptr<PaymentsFile>>> byContract{
            {QStringLiteral("K-1"), {fileFor(QStringLiteral("A-1.xml"), true)}},
            {QStringLiteral("K-2"), {fileFor(QStringLiteral("B-1.xml"), true), fileFor(QStringLiteral("B-2.xml"), false)}},
        };
        SheetTestOrders orders;
        orders.iban = account_->myIBAN();
        orders.filesByContract = byContract;
        manager_->setOrdersList(&orders, {});
        const auto unset = qScopeGuard([this] { manager_->setOrdersList(nullptr, {}); });
        QCOMPARE(manager_->filesDictionaryForTelebankingContract(QStringLiteral("K-2")),
                 (QVariantMap{{QStringLiteral("1"), QStringLiteral("B-1.xml")}, {QStringLiteral("0"), QStringLiteral("B-2.xml")}}));
        QCOMPARE(manager_->filesDictionaryForTelebankingContract(QStringLiteral("K-1")),
                 (QVariantMap{{QStringLiteral("1"), QStringLiteral("A-1.xml")}}));
        // The files of a contract were all uploaded: nothing is left, whatever the selected order says.
        QVERIFY(manager_->filesDictionaryForTelebankingContract(QStringLiteral("K-9")).isEmpty());
    }

    // The road from the login pane is the one the connector declares, not one chosen by its class.
    void loginRoadFollowsTheConnectorsCapabilities_data()
    {
        using Road = ZVNConnectorCapabilities::LoginRoad;
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("keyWanted");
        QTest::addColumn<bool>("keyPlugged");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("sentLogin");
        QTest::addColumn<bool>("keySheet");
        QTest::addColumn<int>("alerts");
        QTest::newRow("common") << int(Road::Common) << false << false << Panes::loginPassword << true << false << 0;
        QTest::newRow("second login pane")
            << int(Road::SecondLoginPane) << false << false << Panes::loginPassword2 << false << false << 0;
        QTest::newRow("key sheet, key missing")
            << int(Road::DongleSheet) << true << false << Panes::loginPassword << false << true << 0;
        QTest::newRow("key sheet, key not wanted")
            << int(Road::DongleSheet) << false << false << Panes::loginPassword << true << false << 0;
        QTest::newRow("key PIN") << int(Road::DonglePin) << true << true << Panes::loginPassword << true << false << 1;
        QTest::newRow("key PIN, key missing")
            << int(Road::DonglePin) << true << false << Panes::loginPassword << false << false << 1;
    }
    void loginRoadFollowsTheConnectorsCapabilities()
    {
        QFETCH(int, road);
        QFETCH(bool, keyWanted);
        QFETCH(bool, keyPlugged);
        QFETCH(QString, pane);
        QFETCH(bool, sentLogin);
        QFETCH(bool, keySheet);
        QFETCH(int, alerts);
        connector()->caps.loginRoad = ZVNConnectorCapabilities::LoginRoad(road);
        connector()->dongleWanted = keyWanted;
        connector()->dongle = keyPlugged;
        startUploadConnection();
        typeLogin(QStringLiteral("anna"), QStringLiteral("Secret-1"), false);
        view_.checked[QStringLiteral("connectWithDongleCheckBox")] = keyWanted;
        manager_->okPaneLoginAndPassword();
        QCOMPARE(manager_->currentPane(), pane);
        QCOMPARE(view_.alerts.size(), alerts);
        // A road that shows an alert first asks the bank only once the user has closed it.
        if (alerts > 0)
            QVERIFY(connector()->calls.isEmpty());
        view_.closeAlerts();
        QCOMPARE(connector()->calls.contains(QStringLiteral("authRequest:anna/Secret-1")), sentLogin);
        QCOMPARE(connector()->calls.size(), int(sentLogin));
        if (keySheet)
            QTRY_VERIFY(view_.dongleDone);
        else
            QVERIFY(!view_.dongleDone);
    }

    // What waits for a connector's alert goes on once the user has closed it, and not at all when the
    // connection ended meanwhile.
    void aConnectorsAlertGoesOnOnceClosedInItsConnection()
    {
        startUploadConnection();
        int closed = 0;
        manager_->showConnectorAlertThen(QStringLiteral("BCN-NETKEY"), QStringLiteral("Confirm on the key."),
                                         [&closed] { ++closed; });
        QCOMPARE(view_.alerts.size(), 1);
        QCOMPARE(view_.alerts.first().title, QStringLiteral("BCN-NETKEY"));
        QVERIFY(view_.alerts.first().beep);
        QCOMPARE(closed, 0);
        view_.closeAlerts();
        QCOMPARE(closed, 1);
        manager_->showConnectorAlertThen(QStringLiteral("BCN-NETKEY"), QStringLiteral("Confirm on the key."),
                                         [&closed] { ++closed; });
        manager_->cancelPaneLoginAndPassword();
        QCOMPARE(manager_->currentPane(), Panes::ordersSummary);
        view_.closeAlerts();
        QCOMPARE(closed, 1);
    }

    // The one-time code's pane of a connector that holds it waits as it stands: OK and cancel disabled, no
    // progress on it, the balances result only when no change of password follows. Other connectors take
    // the common road. A new password the bank wants in answer to the code gets its pane on every road,
    // also over the balances result; the code's pane shown again afterwards is usable.
    void aOneTimeCodeFollowsTheConnectorsCapabilities_data()
    {
        QTest::addColumn<bool>("holds");
        QTest::addColumn<bool>("balancesOnly");
        QTest::addColumn<bool>("changingPassword");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("cancelEnabled");
        QTest::addColumn<bool>("progress");
        QTest::newRow("common, upload") << false << false << false << Panes::secureIdentyCode << true << true;
        QTest::newRow("common, balances") << false << true << false << Panes::downloadResult << true << true;
        QTest::newRow("held, upload") << true << false << false << Panes::secureIdentyCode << false << false;
        QTest::newRow("held, balances") << true << true << false << Panes::downloadResult << false << false;
        QTest::newRow("held, balances, new password")
            << true << true << true << Panes::secureIdentyCode << false << false;
        QTest::newRow("held, upload, new password")
            << true << false << true << Panes::secureIdentyCode << false << false;
    }
    void aOneTimeCodeFollowsTheConnectorsCapabilities()
    {
        QFETCH(bool, holds);
        QFETCH(bool, balancesOnly);
        QFETCH(bool, changingPassword);
        QFETCH(QString, pane);
        QFETCH(bool, cancelEnabled);
        QFETCH(bool, progress);
        connector()->caps.oneTimeCodeHoldsPane = holds;
        const auto logIn = [&] {
            typeLogin(QStringLiteral("anna"), QStringLiteral("Secret-1"), false);
            if (changingPassword)
                manager_->changePassword();
            else
                manager_->okPaneLoginAndPassword();
            QCOMPARE(connector()->wantsPasswordChanged(), changingPassword);
            manager_->goPaneSecureOTP();
            QCOMPARE(manager_->currentPane(), Panes::secureIdentyCode);
            QVERIFY(view_.isControlEnabled(QStringLiteral("paneSecureIdentyKeyOKButton")));
            QVERIFY(view_.isControlEnabled(QStringLiteral("paneSecureIdentyKeyCancelButton")));
        };
        if (balancesOnly) {
            manager_->setIsGetBalancesOnly(true);
            manager_->setCurrentConnector(connector());
            manager_->goPaneLoginAndPassword();
        } else {
            startUploadConnection();
        }
        logIn();
        view_.texts[QStringLiteral("secureIdentyKeyField")] = QStringLiteral("864209");
        manager_->okPaneSecureIdentyKey();
        QCOMPARE(connector()->calls.last(), QStringLiteral("login:864209"));
        QCOMPARE(connector()->secure(), QStringLiteral("864209"));
        QCOMPARE(manager_->currentPane(), pane);
        QVERIFY(!view_.isControlEnabled(QStringLiteral("paneSecureIdentyKeyOKButton")));
        QCOMPARE(view_.isControlEnabled(QStringLiteral("paneSecureIdentyKeyCancelButton")), cancelEnabled);
        QCOMPARE(view_.animating.value(QStringLiteral("paneSecureIdentyKeyProgress")), progress);
        QCOMPARE(view_.controlText(QStringLiteral("paneBalanceResultMessageView")) ==
                     localizedMiscString(QStringLiteral("getBalancesInProgressMessage")),
                 pane == Panes::downloadResult);
        // The bank wants a new password in answer to the code, asked for or not: its pane follows, also
        // over the result pane. Cancelled, back at the login: the next code's pane can be used again.
        manager_->goPaneNewPassword();
        QCOMPARE(manager_->currentPane(), Panes::newPassword);
        manager_->cancelPaneNewPassword();
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
        logIn();
    }

    // After the bank took a new password the login pane holds it for the next login. The keyring keeps
    // the old password until a login with the new one gets through, and keeps it when that login is
    // refused; a login not remembered stays so.
    void aChangedPasswordIsRememberedOnlyOnceALoginWithItGetsThrough_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("keptAfter");
        QTest::newRow("remembered, next login accepted") << true << true << "Neu-2025";
        QTest::newRow("remembered, next login refused") << true << false << "Alt-2024";
        QTest::newRow("not remembered") << false << true << "";
    }
    void aChangedPasswordIsRememberedOnlyOnceALoginWithItGetsThrough()
    {
        QFETCH(bool, remembered);
        QFETCH(bool, accepted);
        QFETCH(QString, keptAfter);
        MemoryKeychain keyring;
        if (remembered) {
            keyring.items().insert(
                {ZVNPasswordManager::keychainService(),
                 ZVNPasswordManager::keychainKeyForBinderBankLogin(
                     QStringLiteral("Binder"), QStringLiteral("TST"), QStringLiteral("anna"))},
                QStringLiteral("Alt-2024"));
            passwords_->storeLoginForBankIbanLoginNumber(QStringLiteral("anna"), QStringLiteral("TST"),
                                                         account_->myIBAN(), 1);
        }
        startUploadConnection();
        if (remembered)
            QTRY_COMPARE(view_.controlText(QStringLiteral("passwordField")), QStringLiteral("Alt-2024"));
        else
            typeLogin(QStringLiteral("anna"), QStringLiteral("Alt-2024"), false);
        manager_->changePassword();
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/Alt-2024"));
        manager_->goPaneNewPassword();
        QCOMPARE(manager_->currentPane(), Panes::newPassword);
        view_.texts[QStringLiteral("changedPasswordField")] = QStringLiteral("Neu-2025");
        view_.texts[QStringLiteral("changedPasswordField2")] = QStringLiteral("Neu-2025");
        manager_->okPaneNewPassword();
        QCOMPARE(connector()->calls.last(), QStringLiteral("changePassword:Neu-2025"));

        sheetTestBankTookNewPassword(*manager_, QStringLiteral("Neu-2025"));
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
        // The keyring's answers are in (the pane's own look-up included) and changed nothing.
        QCOMPARE(rememberedPassword(), remembered ? QStringLiteral("Alt-2024") : QString());
        QCOMPARE(view_.controlText(QStringLiteral("passwordField")), QStringLiteral("Neu-2025"));
        QCOMPARE(view_.controlText(QStringLiteral("loginField")), QStringLiteral("anna"));
        QCOMPARE(view_.isControlChecked(QStringLiteral("shouldRememberPasswordCheckBox")), remembered);
        QVERIFY(view_.isControlEnabled(QStringLiteral("paneLoginAndPasswordOKButton")));

        manager_->okPaneLoginAndPassword();
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/Neu-2025"));
        if (accepted) {
            manager_->goPaneSecureSMS();
        } else {
            manager_->displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNLogin1Error")}});
            manager_->goPaneLoginAndPassword();
        }
        QTRY_COMPARE(rememberedPassword(), keptAfter);
        QCOMPARE(passwords_->loginForBankIbanLoginNumber(QStringLiteral("TST"), account_->myIBAN(), 1),
                 remembered ? QStringLiteral("anna") : QString());
    }

    // A connector with a second login has it remembered and filled in with the first.
    void aSecondLoginIsRememberedWhenTheConnectorHasOne()
    {
        MemoryKeychain keyring;
        connector()->caps = {ZVNConnectorCapabilities::LoginRoad::SecondLoginPane, true};
        startUploadConnection();
        typeLogin(QStringLiteral("anna"), QStringLiteral("Secret-1"), true);
        manager_->okPaneLoginAndPassword();
        QCOMPARE(manager_->currentPane(), Panes::loginPassword2);
        view_.texts[QStringLiteral("user2Field")] = QStringLiteral("77 123");
        manager_->okPaneLoginAndPassword2();
        manager_->goPaneSecureSMS();
        QTRY_COMPARE(passwords_->loginForBankIbanLoginNumber(QStringLiteral("TST"), account_->myIBAN(), 2),
                     QStringLiteral("77123"));
        QCOMPARE(passwords_->loginForBankIbanLoginNumber(QStringLiteral("TST"), account_->myIBAN(), 1),
                 QStringLiteral("anna"));
    }

    // The second login pane's OK shows the wait pane of the chosen confirmation (its cancel flag cleared)
    // before the bank is asked, or keeps the pane with its progress for the challenge; the wait pane's
    // cancel stops the connector's timers, sets the flag and returns to the login pane.
    void theSecondLoginPaneWaitsForTheChosenConfirmation_data()
    {
        QTest::addColumn<bool>("mobileID");
        QTest::addColumn<bool>("app");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("messageOutlet");
        QTest::addColumn<QString>("messageKey");
        QTest::newRow("mobile ID") << true << false << Panes::secureMobileId << "canceledMobileID"
                                   << "secureMobileIdDisplay" << "mobileIdWaitMessage";
        QTest::newRow("app") << false << true << Panes::secureApp << "canceledApp"
                             << "paneSecureAuthentificationAppMessageField" << "accessApplicationWaitMessage";
        QTest::newRow("challenge") << false << false << Panes::loginPassword2 << "" << "" << "";
    }
    void theSecondLoginPaneWaitsForTheChosenConfirmation()
    {
        QFETCH(bool, mobileID);
        QFETCH(bool, app);
        QFETCH(QString, pane);
        QFETCH(QString, flag);
        QFETCH(QString, messageOutlet);
        QFETCH(QString, messageKey);
        MemoryKeychain keyring;
        connector()->caps = {ZVNConnectorCapabilities::LoginRoad::SecondLoginPane, true};
        connector()->mobileID = mobileID;
        connector()->app = app;
        startUploadConnection();
        typeLogin(QStringLiteral("4711"), QStringLiteral("Secret-1"), false);
        manager_->okPaneLoginAndPassword();
        view_.texts[QStringLiteral("user2Field")] = QStringLiteral("anna");
        manager_->okPaneLoginAndPassword2();
        QCOMPARE(manager_->currentPane(), pane);
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:4711/Secret-1"));
        QVERIFY(!view_.isControlEnabled(QStringLiteral("paneLoginAndPassword2OKButton")));
        if (flag.isEmpty()) {
            QVERIFY(view_.animating.value(QStringLiteral("paneLoginAndPasswordProgress")));
            QCOMPARE(connector()->calls.size(), 1);
            return;
        }
        QCOMPARE(connector()->calls.first(), flag + QStringLiteral(":NO"));
        QCOMPARE(view_.controlText(messageOutlet), localizedMiscString(messageKey));
        QVERIFY(view_.animating.value(mobileID ? QStringLiteral("paneSecureMobileIdProgress")
                                               : QStringLiteral("paneSecureAuthentificationAppProgress")));
        connector()->calls.clear();
        connector()->timersKilled = 0;
        if (mobileID)
            manager_->cancelPaneSecureMobileId();
        else
            manager_->cancelPaneSecureAuthentificationApp();
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
        QCOMPARE(connector()->calls, QStringList{flag + QStringLiteral(":YES")});
        QVERIFY(connector()->timersKilled >= 1);
    }

    void keyCheckSheetWaitsForTheKeyEveryTwoSeconds()
    {
        startUploadConnection();
        connector()->dongleWanted = true;
        manager_->checkDongleAndDisplayMessage(QStringLiteral("Plug the key in"));
        QVERIFY(view_.dongleDone);
        QVERIFY(manager_->isCheckDongleTimerActive());
        QVERIFY(!view_.isControlEnabled(QStringLiteral("checkDongleSheetOKButton")));
        manager_->checkDongleConnected();
        QVERIFY(!view_.isControlEnabled(QStringLiteral("checkDongleSheetOKButton")));
        connector()->dongle = true;
        manager_->checkDongleConnected();
        QVERIFY(view_.isControlEnabled(QStringLiteral("checkDongleSheetOKButton")));
        QVERIFY(!manager_->isCheckDongleTimerActive());
        manager_->cancelCheckDongleSheet();
        QCOMPARE(manager_->currentPane(), Panes::loginPassword);
    }

    void accountsToMatchByBank()
    {
        manager_->addAccountForBankInterfaceMatch({{QStringLiteral("bank"), QStringLiteral("TST")},
                                                   {QStringLiteral("account"), QStringLiteral("Main")},
                                                   {QStringLiteral("accountsOnServer"), QStringList{QStringLiteral("S1")}}});
        manager_->addAccountForBankInterfaceMatch({{QStringLiteral("bank"), QStringLiteral("TST")},
                                                   {QStringLiteral("account"), QStringLiteral("Main")},
                                                   {QStringLiteral("accountsOnServer"), QStringList{QStringLiteral("S2")}}});
        manager_->addAccountForBankInterfaceMatch({{QStringLiteral("bank"), QStringLiteral("TST")},
                                                   {QStringLiteral("account"), QStringLiteral("Savings")},
                                                   {QStringLiteral("accountsOnServer"), QStringList{}}});
        const QVariantList items = manager_->accountsToMatch();
        QCOMPARE(items.size(), 2);
        for (const QVariant& item : items)
            QCOMPARE(item.toMap().value(QStringLiteral("accountsOnServer")).toStringList(),
                     (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    }
};

// --- The real window -----------------------------------------------------------------------------------

class ConnectionSheetWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZVNConnectorDelegatesManager> manager_;
    std::unique_ptr<ZVNConnectionSheet> sheet_;
    std::shared_ptr<MyAccount> account_;

    SheetTestConnector* connector() const
    {
        return static_cast<SheetTestConnector*>(manager_->connectorForClassName(sheetTestClass));
    }
    template <class W>
    W* control(const char* outlet) const
    {
        return qobject_cast<W*>(sheet_->control(QLatin1String(outlet)));
    }
    // ZV_SCREENSHOT_DIR=<folder> keeps a picture of the sheet (or a window over it) as the user sees it.
    void shot(const QString& name, QWidget* window = nullptr)
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(30);
        (window ? window : sheet_.get())
            ->grab()
            .save(QDir(folder).filePath(QStringLiteral("connection-") + name + QStringLiteral(".png")));
    }
    void click(const char* outlet)
    {
        auto* button = control<QPushButton>(outlet);
        QVERIFY2(button, outlet);
        QVERIFY2(button->isEnabled(), outlet);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void startUpload()
    {
        manager_->setIsGetBalancesOnly(false);
        manager_->setCurrentConnector(connector());
        ZVNOrdersListHooks hooks;
        hooks.tabIdForSelectedRow = [](int) { return 60; };
        hooks.areAllFilesExportedOrUploaded = [] { return true; };
        hooks.ordersTotalForAccount = [](const QString&) { return QStringLiteral("1'050.50"); };
        manager_->setOrdersList(nullptr, hooks);
        sheet_->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet_.get()));
        manager_->goPaneOrdersSummary();
        manager_->expandSheetAndDisplayPaneForSelectedIndex(0);
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::ordersSummary);
    }

private slots:
    void initTestCase()
    {
        ZVNConnectorTableRow row;
        row.className = sheetTestClass;
        row.shortName = QStringLiteral("TST");
        row.clearingHeads = {QStringLiteral("230")};
        row.tab = 60;
        row.texts = QStringLiteral("TST");
        ZVNConnectorTable::addRow(row);
        ZVNConnectorDelegatesManager::registerConnectorFactory(sheetTestClass, [] {
            return std::make_unique<SheetTestConnector>();
        });
    }
    void cleanupTestCase()
    {
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(sheetTestClass);
        ZVNConnectorTable::removeAddedRows();
    }
    void init()
    {
        manager_ = std::make_unique<ZVNConnectorDelegatesManager>();
        manager_->setInternetReachable([] { return true; });
        sheet_ = std::make_unique<ZVNConnectionSheet>(*manager_, nullptr, nullptr);
        account_ = MyAccount::create();
        account_->setMyAccountName(QStringLiteral("Main"));
        account_->setMyIBAN(QStringLiteral("CH4900230000012345678"));
        connector()->setupWithMyAccount(account_, false);
    }
    void cleanup()
    {
        sheet_.reset();
        manager_.reset();
    }

    // A bank's name drawn as its picture keeps its proportions in the sheet's head; an icon fills its square.
    void bankPicturesKeepTheirProportions_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("drawn name") << QSize(210, 33) << QSize(210, 33);
        QTest::newRow("name at twice the size") << QSize(420, 66) << QSize(210, 33);
        QTest::newRow("large icon") << QSize(128, 128) << QSize(48, 48);
        QTest::newRow("small icon") << QSize(32, 32) << QSize(32, 32);
    }

    void bankPicturesKeepTheirProportions()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        startUpload();
        QImage image(picture, QImage::Format_ARGB32);
        image.fill(Qt::darkGray);
        sheet_->setImage(QStringLiteral("bankLogoViewLoginAndPassword"), image);
        auto* logo = control<QLabel>("bankLogoViewLoginAndPassword");
        QVERIFY(logo);
        QCOMPARE(logo->pixmap().size(), shown);
        QVERIFY(!logo->hasScaledContents());
        QVERIFY(logo->maximumWidth() >= shown.width());
    }

    void anUploadThroughTheWindowByKeyboardAndButtons()
    {
        MemoryKeychain keyring;
        startUpload();
        shot(QStringLiteral("orders-summary"));
        click("paneOrdersOKButton");
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
        shot(QStringLiteral("login"));
        QTest::keyClicks(control<QLineEdit>("loginField"), QStringLiteral("anna"));
        auto* password = control<ZVNSecureTextField>("passwordField");
        QVERIFY(password);
        QTest::keyClicks(password->secureField(), QStringLiteral("secret"));
        // Return presses the pane's default button.
        QTest::keyClick(password->secureField(), Qt::Key_Return);
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/secret"));
        QVERIFY(!control<QPushButton>("paneLoginAndPasswordOKButton")->isEnabled());

        manager_->goPaneSecureSMS();
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::secureSms);
        QCOMPARE(sheet_->height(), 286);
        shot(QStringLiteral("sms"));
        QTest::keyClicks(control<QLineEdit>("secureSMSField"), QStringLiteral("123456"));
        QTest::keyClick(control<QLineEdit>("secureSMSField"), Qt::Key_Return);
        QCOMPARE(connector()->calls.last(), QStringLiteral("login:123456"));

        manager_->displayAccountsBalances({}, {});
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::accountsBeforeUpload);
        QVERIFY(!control<QPushButton>("accountsStateContinueButton")->isEnabled());
        QTRY_VERIFY(control<QPushButton>("accountsStateContinueButton")->isEnabled());
        shot(QStringLiteral("accounts-state"));
        click("accountsStateContinueButton");
        QCOMPARE(connector()->calls.last(), QStringLiteral("upload"));

        manager_->displayFileUploadInProgress();
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::uploadResult);
        QVERIFY(!control<QPushButton>("paneDtaExportResultOKButton")->isEnabled());
        manager_->displayPaymentsUploadResultMessage(QStringLiteral("The bank accepted the file of 3 payments."));
        // A connector's result in rich text: its title bold; a bank's text escaped in it shows as written.
        manager_->displayPaymentsUploadResultRichMessageSuccess(
            QStringLiteral("<p><b>Accepted</b></p><p>") +
                QStringLiteral("3 payments <i>signed</i> & sent").toHtmlEscaped() + QStringLiteral("</p>"),
            true);
        auto* result = control<QTextEdit>("paneDtaExportResultMessageView");
        QCOMPARE(result->toPlainText(), QStringLiteral("Accepted\n3 payments <i>signed</i> & sent"));
        QVERIFY(result->document()->begin().charFormat().fontWeight() >= QFont::Bold ||
                result->document()->begin().begin().fragment().charFormat().fontWeight() >= QFont::Bold);
        connector()->setPaymentsUploadSucceeded(true);
        shot(QStringLiteral("upload-result"));
        click("paneDtaExportResultOKButton");
        QVERIFY(!sheet_->isVisible());
        QCOMPARE(sheet_->result(), 1);
        // The connection's copies of what was typed are gone.
        QVERIFY(connector()->password().isEmpty());
        QVERIFY(control<QLineEdit>("loginField")->text().isEmpty());
    }

    // The window's alert reports its closing, by its button or by Escape, and only then: the login key's
    // PIN road asks the bank once the user has read how to type the PIN, a connector's alert goes on then.
    void anAlertGoesOnOnlyOnceTheUserClosedIt_data()
    {
        QTest::addColumn<bool>("pinRoad");
        QTest::addColumn<bool>("escape");
        QTest::newRow("PIN road, OK") << true << false;
        QTest::newRow("PIN road, Escape") << true << true;
        QTest::newRow("connector's alert, OK") << false << false;
    }
    void anAlertGoesOnOnlyOnceTheUserClosedIt()
    {
        QFETCH(bool, pinRoad);
        QFETCH(bool, escape);
        connector()->caps.loginRoad = ZVNConnectorCapabilities::LoginRoad::DonglePin;
        connector()->dongleWanted = true;
        connector()->dongle = true;
        startUpload();
        click("paneOrdersOKButton");
        int closed = 0;
        if (pinRoad) {
            QTest::keyClicks(control<QLineEdit>("loginField"), QStringLiteral("anna"));
            QTest::keyClicks(control<ZVNSecureTextField>("passwordField")->secureField(),
                             QStringLiteral("secret"));
            click("paneLoginAndPasswordOKButton");
        } else {
            manager_->showConnectorAlertThen(QStringLiteral("BCN-NETKEY"),
                                             QStringLiteral("Confirm on the key."), [&closed] { ++closed; });
        }
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = sheet_->findChild<QMessageBox*>(QStringLiteral("connectionSheetAlert"))));
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), pinRoad ? QStringLiteral("Login key") : QStringLiteral("BCN-NETKEY"));
        QCoreApplication::processEvents();
        QVERIFY(connector()->calls.isEmpty());
        QCOMPARE(closed, 0);
        shot(pinRoad ? QStringLiteral("pin-alert") : QStringLiteral("connector-alert"), box);
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        if (pinRoad)
            QTRY_COMPARE(connector()->calls, QStringList{QStringLiteral("authRequest:anna/secret")});
        else
            QTRY_COMPARE(closed, 1);
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
        QVERIFY(sheet_->isVisible());
    }

    // A change of password through the window: offered once login and password are typed; afterwards the
    // password field holds the new password the bank took, and the next login sends it.
    void aPasswordChangeThroughTheWindow()
    {
        connector()->passwordChange = true;
        startUpload();
        click("paneOrdersOKButton");
        auto* change = control<QPushButton>("paneLoginAndPasswordChangePasswordButton");
        auto* login = control<QLineEdit>("loginField");
        auto* password = control<ZVNSecureTextField>("passwordField");
        QVERIFY(change && login && password);
        QVERIFY(change->isVisible());
        QVERIFY(!change->isEnabled());
        QTest::keyClicks(login, QStringLiteral("anna"));
        QVERIFY(!change->isEnabled());
        QTest::keyClicks(password->secureField(), QStringLiteral("Alt-2024"));
        QVERIFY(change->isEnabled());
        shot(QStringLiteral("login-change-password"));
        click("paneLoginAndPasswordChangePasswordButton");
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/Alt-2024"));
        QVERIFY(connector()->wantsPasswordChanged());

        manager_->goPaneNewPassword();
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::newPassword);
        QTest::keyClicks(control<ZVNSecureTextField>("changedPasswordField")->secureField(),
                         QStringLiteral("Neu-2025"));
        QTest::keyClicks(control<ZVNSecureTextField>("changedPasswordField2")->secureField(),
                         QStringLiteral("Neu-2025"));
        shot(QStringLiteral("new-password"));
        click("paneNewPasswordOKButton");
        QCOMPARE(connector()->calls.last(), QStringLiteral("changePassword:Neu-2025"));

        sheetTestBankTookNewPassword(*manager_, QStringLiteral("Neu-2025"));
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
        QCOMPARE(password->stringValue(), QStringLiteral("Neu-2025"));
        QCOMPARE(login->text(), QStringLiteral("anna"));
        QVERIFY(change->isEnabled());
        QMessageBox* box = sheet_->findChild<QMessageBox*>(QStringLiteral("connectionSheetAlert"));
        QVERIFY(box);
        shot(QStringLiteral("password-changed"), box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        shot(QStringLiteral("login-new-password"));
        click("paneLoginAndPasswordOKButton");
        QCOMPARE(connector()->calls.last(), QStringLiteral("authRequest:anna/Neu-2025"));
        QVERIFY(!connector()->wantsPasswordChanged());
    }

    void escapeCancelsThePaneNotTheConnection()
    {
        startUpload();
        click("paneOrdersOKButton");
        manager_->goPaneSecureSMS();
        QTest::keyClick(sheet_.get(), Qt::Key_Escape);
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
        QTest::keyClick(sheet_.get(), Qt::Key_Escape);
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::ordersSummary);
        QVERIFY(sheet_->isVisible());
    }

    void everyPaneShowsItsPage()
    {
        startUpload();
        click("paneOrdersOKButton");
        const QList<std::pair<QString, std::function<void()>>> panes = {
            {Panes::secureChallenge, [this] { manager_->goPaneSecureWithChallenge(QStringLiteral("Challenge 4711 0815")); }},
            {Panes::secureQrCode, [this] {
                 QImage image(120, 120, QImage::Format_RGB32);
                 image.fill(Qt::black);
                 manager_->goPaneSecureQRCodeWithImage(image);
             }},
            {Panes::secureIdentyCode, [this] { manager_->goPaneSecureIdentyKey(); }},
            {Panes::info, [this] { manager_->displayInfo(QStringLiteral("Your contract changes on 1 March.")); }},
            {Panes::newPassword, [this] { manager_->goPaneNewPassword(); }},
            {Panes::secureChoice, [this] {
                 manager_->goPaneSecureChoicesWithItems({QVariantMap{{QStringLiteral("art"), QStringLiteral("MTAN")},
                                                                     {QStringLiteral("bezeichnung"), QStringLiteral("+41 79 *** 12 34")}}});
             }},
        };
        for (const auto& [pane, show] : panes) {
            manager_->goPaneLoginAndPassword();
            show();
            QCOMPARE(sheet_->currentPaneIdentifier(), pane);
            shot(pane.mid(pane.indexOf(QLatin1Char('-')) + 1));
        }
        manager_->displayFileUploadInProgress();
        shot(QStringLiteral("upload-in-progress"));
        manager_->checkDongleAndDisplayMessage(QStringLiteral("Plug in your login key and start its program."));
        QTRY_VERIFY(sheet_->findChild<QDialog*>(QStringLiteral("checkDongleSheet")));
        QVERIFY(!sheet_->control(QStringLiteral("checkDongleSheetOKButton"))->isEnabled());
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty())
            sheet_->findChild<QDialog*>(QStringLiteral("checkDongleSheet"))
                ->grab()
                .save(QDir(folder).filePath(QStringLiteral("connection-key-check.png")));
        manager_->cancelCheckDongleSheet();
        QVERIFY(!manager_->isCheckDongleTimerActive());
    }

    void aMissingConnectorIsNamedOnTheOrdersPage()
    {
        manager_->setIsGetBalancesOnly(false);
        ZVNOrdersListHooks hooks;
        hooks.tabIdForSelectedRow = [](int) { return 21; };
        manager_->setOrdersList(nullptr, hooks);
        sheet_->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet_.get()));
        manager_->goPaneOrdersSummary();
        manager_->expandSheetAndDisplayPaneForSelectedIndex(0);
        auto* missing = sheet_->control(QStringLiteral("connectorMissingLabel"));
        QVERIFY(missing->isVisible());
        QVERIFY(control<QLabel>("connectorMissingLabel")->text().contains(localizedMiscString(QStringLiteral("ZKB"))));
        QVERIFY(!control<QPushButton>("paneOrdersOKButton")->isEnabled());
        shot(QStringLiteral("missing-connector"));
    }
};

ZV_TEST_CLASS(ConnectorTable)
ZV_TEST_CLASS(ConnectionPanes)
ZV_TEST_CLASS(SheetMessages)
ZV_TEST_CLASS(UploadSettings)
ZV_TEST_CLASS(ConnectionSheetController)
ZV_TEST_CLASS(ConnectionSheetWindow)
#include "tst_ConnectionSheet.moc"
