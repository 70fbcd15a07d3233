#include "connection/sheet/ZVNConnectorDelegatesManager.h"

#include "binder/ZVNData.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/sheet/ZVNSheetMessages.h"
#include "connection/sheet/ZVNUploadSettings.h"
#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "foundation/SystemServices.h"
#include "model/MyAccount.h"
#include "model/PaymentsFile.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "rules/AccountRules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QThread>

namespace {

QHash<QString, ZVNConnectorDelegatesManager::Factory>& managerConnectorFactories()
{
    static QHash<QString, ZVNConnectorDelegatesManager::Factory> factories;
    return factories;
}

namespace Panes = ZVNConnectionPanes;

const QStringList managerSecureFields = {
    QStringLiteral("secureWithChallengeField"), QStringLiteral("secureSMSField"),
    QStringLiteral("secureQRCodeField"),         QStringLiteral("secureIdentyKeyField"),
    QStringLiteral("confirmPaymentsWithSMSField"), QStringLiteral("confirmPaymentsWithIdentykeyField"),
    QStringLiteral("confirmPaymentsWithPhototanField"),
};

const QStringList managerSecureProgress = {
    QStringLiteral("paneSecureWithChallengeProgress"), QStringLiteral("paneSecureSmsProgress"),
    QStringLiteral("paneSecureIdentyKeyProgress"), QStringLiteral("paneSecureQRCodeProgress"),
};

const QStringList managerLogoViews = {
    QStringLiteral("bankLogoViewInfos"),
    QStringLiteral("bankLogoViewLoginAndPassword"),
    QStringLiteral("bankLogoViewLoginAndPassword2"),
    QStringLiteral("bankLogoViewNewPassword"),
    QStringLiteral("bankLogoViewSecureChallenge"),
    QStringLiteral("bankLogoViewSecureChallengeSMS"),
    QStringLiteral("bankLogoViewSecureChallengeSMSAndMessage"),
    QStringLiteral("bankLogoViewSecureChallengeQRCode"),
    QStringLiteral("bankLogoViewSecureChallengeIdentyCode"),
    QStringLiteral("bankLogoViewSecureChoice"),
    QStringLiteral("bankLogoViewAccountBalance"),
    QStringLiteral("bankLogoViewConfirmIdentyKey"),
    QStringLiteral("bankLogoViewResult"),
};

// The status pictures of the result panes, drawn: a ring while the exchange runs, a filled disc with a tick
// when it is over.
QImage managerStatusImage(bool final)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x2a, 0x6f, 0xc9);
    if (final) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        painter.drawEllipse(QRectF(4, 4, 40, 40));
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(14, 25), QPointF(21, 32), QPointF(34, 17)}));
    } else {
        painter.setPen(QPen(blue, 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(6, 6, 36, 36), 90 * 16, 270 * 16);
    }
    return image;
}

bool managerIsConnectorEvent(ZVNConnectionEvent event)
{
    switch (event) {
    case ZVNConnectionEvent::GoLogin:
    case ZVNConnectionEvent::SecondFactorPane:
    case ZVNConnectionEvent::DownloadResultPane:
    case ZVNConnectionEvent::BalancesResult:
    case ZVNConnectionEvent::AccountsBeforeUpload:
    case ZVNConnectionEvent::UploadPane:
    case ZVNConnectionEvent::ConfirmPaymentsPane:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Factories ------------------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::registerConnectorFactory(const QString& className, Factory factory)
{
    managerConnectorFactories().insert(className, std::move(factory));
}

void ZVNConnectorDelegatesManager::unregisterConnectorFactory(const QString& className)
{
    managerConnectorFactories().remove(className);
}

bool ZVNConnectorDelegatesManager::hasConnectorFactory(const QString& className)
{
    return managerConnectorFactories().contains(className);
}

namespace {

ZVNConnectionSheetServices& managerInstalledServices()
{
    static ZVNConnectionSheetServices services;
    return services;
}

} // namespace

void ZVNConnectorDelegatesManager::installServices(ZVNConnectionSheetServices services)
{
    managerInstalledServices() = std::move(services);
}

const ZVNConnectionSheetServices& ZVNConnectorDelegatesManager::installedServices()
{
    return managerInstalledServices();
}

void ZVNConnectorDelegatesManager::useInstalledServices()
{
    const ZVNConnectionSheetServices& services = managerInstalledServices();
    if (services.passwords)
        passwords_ = services.passwords;
    if (services.readFiles)
        readFiles_ = services.readFiles;
    if (services.binderName)
        binderName_ = services.binderName;
    if (services.preferences)
        setPreferences(services.preferences);
    if (services.internetReachable)
        reachable_ = services.internetReachable;
}

ZVNConnectorDelegatesManager::ZVNConnectorDelegatesManager(QObject* parent) : QObject(parent)
{
    checkDongleTimer_.setInterval(2000);
    checkDongleTimer_.setSingleShot(false);
    connect(&checkDongleTimer_, &QTimer::timeout, this, &ZVNConnectorDelegatesManager::checkDongleConnected);
    for (const auto& row : ZVNConnectorTable::rows()) {
        const auto factory = managerConnectorFactories().constFind(row.className);
        if (factory == managerConnectorFactories().constEnd() || !*factory)
            continue;
        std::unique_ptr<ZVNConnector> connector = (*factory)();
        if (!connector)
            continue;
        connector->setConnectorDelegatesManager(this);
        connectorsByClass_.insert(row.className, connector.get());
        allConnectorsOrdered_.push_back(connector.get());
        connectors_.push_back(std::move(connector));
    }
}

ZVNConnectorDelegatesManager::~ZVNConnectorDelegatesManager()
{
    checkDongleTimer_.stop();
    for (auto& connector : connectors_)
        connector->setConnectorDelegatesManager(nullptr);
}

void ZVNConnectorDelegatesManager::setView(ZVNConnectionSheetView* view)
{
    view_ = view;
    uploadSettings_ = view ? std::make_unique<ZVNUploadSettings>(*view, preferences_) : nullptr;
    if (uploadSettings_) {
        uploadSettings_->selectedOrdersSummary = [this] {
            return orders_ ? orders_->selectedOrdersSummary() : QVariantMap();
        };
        uploadSettings_->writeToSelectedOrder = [this](int type, bool batch) {
            if (hooks_.setAdviceTypeBatchBooking)
                hooks_.setAdviceTypeBatchBooking(type, batch);
        };
        uploadSettings_->flagExpress = [this](bool express) {
            if (hooks_.flagExpress)
                hooks_.flagExpress(express);
        };
    }
}

void ZVNConnectorDelegatesManager::setPreferences(ZVNAppsPreferences* preferences)
{
    preferences_ = preferences;
    setView(view_);
}

void ZVNConnectorDelegatesManager::setOrdersList(ZVNOrdersListSource* orders, ZVNOrdersListHooks hooks)
{
    orders_ = orders;
    hooks_ = std::move(hooks);
}

// --- Connectors -----------------------------------------------------------------------------------------

ZVNConnector* ZVNConnectorDelegatesManager::connectorForClassName(const QString& className) const
{
    return connectorsByClass_.value(className);
}

void ZVNConnectorDelegatesManager::setCurrentConnector(ZVNConnector* connector)
{
    currentConnector_ = connector;
    if (connector)
        missingConnectorClassName_.clear();
}

void ZVNConnectorDelegatesManager::clearConnectors()
{
    for (ZVNConnector* connector : allConnectorsOrdered_)
        connector->clear();
}

ZVNConnector* ZVNConnectorDelegatesManager::connectorForIBAN(const QString& iban) const
{
    const QString className = ZVNConnectorTable::connectorClassNameForIBAN(iban);
    return className.isEmpty() ? nullptr : connectorForClassName(className);
}

void ZVNConnectorDelegatesManager::setupBanksAndContractsWithAccountIsDownloadOnly(const QString& accountName,
                                                                                    bool isDownloadOnly)
{
    const std::shared_ptr<MyAccount> account = data_ ? data_->myAccountWithName(accountName) : nullptr;
    if (account && hooks_.addBankForAccount)
        hooks_.addBankForAccount(account);
    if (account) {
        QString className =
            ZVNConnectorTable::classNameForShortName(account->shortNameOfConnectionInterfaceID());
        // An account whose connection interface is not set is served by the bank its IBAN names, rather
        // than by whatever connector the sheet held before.
        if (className.isEmpty())
            className = ZVNConnectorTable::connectorClassNameForIBAN(account->myIBAN());
        if (!className.isEmpty()) {
            if (ZVNConnector* connector = connectorForClassName(className))
                setCurrentConnector(connector);
            else
                missingConnectorClassName_ = className;
        }
    }
    setupConnectorWithMyAccountIsDownloadOnly(account, isDownloadOnly);
}

void ZVNConnectorDelegatesManager::setupConnectorWithMyAccountIsDownloadOnly(
    const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    if (view_) {
        view_->setControlText(QStringLiteral("paneBalanceResultMessageView"), QString());
        animate(QStringLiteral("paneBalanceResultProgress"), true);
    }
    if (currentConnector_ && account)
        currentConnector_->setupWithMyAccount(account, isDownloadOnly);
}

void ZVNConnectorDelegatesManager::orderRowSelected(int row, const std::shared_ptr<MyAccount>& account)
{
    if (row < 0) {
        if (view_)
            view_->resizeSheetToHeight(210);
        selectMiscInPaneOrdersSummary();
        setCurrentConnector(nullptr);
        missingConnectorClassName_.clear();
        return;
    }
    const QString iban = account ? account->myIBAN() : QString();
    ZVNConnector* connector = connectorForIBAN(iban);
    missingConnectorClassName_.clear();
    if (connector && account)
        connector->setupWithMyAccount(account, false);
    setCurrentConnector(connector);
    expandSheetAndDisplayPaneForSelectedIndex(row);
}

void ZVNConnectorDelegatesManager::expandSheetAndDisplayPaneForSelectedIndex(int row)
{
    const int tab = hooks_.tabIdForSelectedRow ? hooks_.tabIdForSelectedRow(row) : 0;
    const ZVNOrderRowLayout layout = ZVNConnectorTable::layoutForTab(tab);
    ZVNConnector* connector = layout.className.isEmpty() ? nullptr : connectorForClassName(layout.className);
    setCurrentConnector(connector);
    // A bank whose connector is not part of this edition: the row stays listed and says so.
    missingConnectorClassName_ = (!layout.className.isEmpty() && !connector) ? layout.className : QString();
    if (uploadSettings_)
        uploadSettings_->setupPain001SettingsInInterface();
    if (!view_)
        return;
    if (connector)
        view_->setImage(QStringLiteral("bankLogoAutomaticAdvice"), connector->bankLogo());
    if (!missingConnectorClassName_.isEmpty()) {
        const ZVNConnectorTableRow* tableRow = ZVNConnectorTable::rowForClassName(missingConnectorClassName_);
        const QString bank = tableRow ? localizedMiscString(tableRow->shortName) : missingConnectorClassName_;
        view_->setControlText(QStringLiteral("connectorMissingLabel"),
                              localizedMiscString(QStringLiteral("connectorNotAvailable")).arg(bank));
    }
    view_->setControlVisible(QStringLiteral("connectorMissingLabel"), !missingConnectorClassName_.isEmpty());
    view_->setControlEnabled(QStringLiteral("paneOrdersOKButton"), connector != nullptr);
    view_->setControlEnabled(QStringLiteral("paneOrdersDownloadAccountBalancesButton"), connector != nullptr);
    // A bank without its own explanation shows none rather than the bare key.
    auto explanation = [](const QString& key) {
        const QString text = key.isEmpty() ? QString() : localizedMiscString(key);
        return text == key ? QString() : text;
    };
    setText(QStringLiteral("authentificationMethodAutomaticAdviceA"), explanation(layout.textKeyA));
    setText(QStringLiteral("authentificationMethodAutomaticAdviceB"), explanation(layout.textKeyB));
    view_->showTabItem(QStringLiteral("subTabView"), layout.subTabItem);
    view_->resizeSheetToHeight(layout.height);
}

bool ZVNConnectorDelegatesManager::isIso() const
{
    return currentConnector_ && currentConnector_->isIso();
}

bool ZVNConnectorDelegatesManager::wantsDongle() const
{
    return currentConnector_ && currentConnector_->wantsDongle();
}

bool ZVNConnectorDelegatesManager::hasDongle() const
{
    return currentConnector_ && currentConnector_->hasDongle();
}

bool ZVNConnectorDelegatesManager::wantsMobileID() const
{
    return currentConnector_ && currentConnector_->wantsMobileID();
}

bool ZVNConnectorDelegatesManager::wantsAuthentificationApp() const
{
    return currentConnector_ && currentConnector_->wantsAuthentificationApp();
}

// --- Hop, moves and connections -------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::hop(std::function<void()> work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    const quint64 number = connectionNumber_.load();
    QMetaObject::invokeMethod(
        this,
        [this, number, work = std::move(work)] {
            // A callback of a connection that ended (cancelled, finished) while it was queued.
            if (number != connectionNumber_.load()) {
                ++droppedLate_;
                return;
            }
            work();
        },
        Qt::QueuedConnection);
}

ZVNConnectionPaneState::Sizing ZVNConnectorDelegatesManager::sizing() const
{
    ZVNConnectionPaneState::Sizing sizing;
    sizing.balancesOnly = isGetBalancesOnly_;
    sizing.hasConnector = currentConnector_ != nullptr;
    sizing.startSheetHeight = currentConnector_ ? currentConnector_->startSheetHeight() : 395;
    sizing.wantsDongle = wantsDongle();
    return sizing;
}

void ZVNConnectorDelegatesManager::resizeSheetForIdentifier(const QString& pane)
{
    if (view_)
        view_->resizeSheetToHeight(paneState_.heightForShowing(pane, sizing(), view_->frameExtraHeight()));
}

void ZVNConnectorDelegatesManager::goPaneWithIdentifier(const QString& pane)
{
    resizeSheetForIdentifier(pane);
    if (view_)
        view_->showPane(pane);
    paneState_.setCurrentPane(pane);
}

void ZVNConnectorDelegatesManager::showPaneNow(const QString& pane)
{
    goPaneWithIdentifier(pane);
}

bool ZVNConnectorDelegatesManager::move(ZVNConnectionEvent event, const QString& requested)
{
    const QString from = paneState_.currentPane();
    const ZVNConnectionPaneState::Move step =
        ZVNConnectionPaneState::transition(from, event, isGetBalancesOnly_, requested);
    if (!step.allowed) {
        ++refused_;
        qWarning().noquote() << "connection sheet: " << ZVNConnectionPaneState::eventName(event)
                             << " refused on " << (from.isEmpty() ? QStringLiteral("no pane") : from);
        if (managerIsConnectorEvent(event) && paneState_.isConnectionRunning() && view_)
            view_->showAlert(localizedAlertString(QStringLiteral("560a")),
                             localizedAlertString(QStringLiteral("560b")), true);
        return false;
    }
    const bool startsConnection = !paneState_.isConnectionRunning() && !step.to.isEmpty() &&
                                  step.to != Panes::ordersSummary;
    const bool endsConnection = paneState_.isConnectionRunning() &&
                                (step.to.isEmpty() || step.to == Panes::ordersSummary);
    // The bank let the login through: the typed login may now be remembered.
    if ((from == Panes::loginPassword || from == Panes::loginPassword2) && !step.to.isEmpty() &&
        step.to != Panes::loginPassword && step.to != Panes::loginPassword2 && step.to != Panes::info &&
        step.to != Panes::ordersSummary)
        rememberTypedLogin();
    if (startsConnection)
        beginConnection();
    if (endsConnection)
        endConnection();
    if (step.to.isEmpty())
        endSheet(event == ZVNConnectionEvent::CancelLogin ||
                         event == ZVNConnectionEvent::BalanceResultCancel
                     ? 0
                     : 1);
    else if (step.to != from || event != ZVNConnectionEvent::SecondFactorOk)
        showPaneNow(step.to);
    return true;
}

void ZVNConnectorDelegatesManager::beginConnection()
{
    connectionNumber_.fetch_add(1);
}

void ZVNConnectorDelegatesManager::endConnection()
{
    // Whatever a worker still sends for this connection is dropped from now on.
    connectionNumber_.fetch_add(1);
    invalidateCheckDongleTimer();
    typedLogin_.reset();
    if (currentConnector_) {
        currentConnector_->killAllTimers();
        // The logoff goes out on the ended session, with its cookies (one sent before ending was canceled).
        if (currentConnector_->endUrlSession())
            currentConnector_->logoff();
        currentConnector_->setPassword(QString());
        currentConnector_->setSecure(QString());
        currentConnector_->setChangedPassword(QString());
        currentConnector_->setLoginID(QString());
        currentConnector_->setLoginID2(QString());
    }
    emptyLoginFields();
    clearSecureField();
}

void ZVNConnectorDelegatesManager::endSheet(int code)
{
    paneState_.setEnded();
    if (view_)
        view_->endSheet(code);
    if (sheetEnded)
        sheetEnded(code);
}

void ZVNConnectorDelegatesManager::setText(const QString& outlet, const QString& text)
{
    if (view_)
        view_->setControlText(outlet, text);
}

QString ZVNConnectorDelegatesManager::text(const QString& outlet) const
{
    return view_ ? view_->controlText(outlet) : QString();
}

void ZVNConnectorDelegatesManager::enable(const QString& outlet, bool enabled)
{
    if (view_)
        view_->setControlEnabled(outlet, enabled);
}

void ZVNConnectorDelegatesManager::animate(const QString& outlet, bool animate)
{
    if (view_)
        view_->animateProgress(outlet, animate);
}

void ZVNConnectorDelegatesManager::selectFirstOrder()
{
    hop([this] {
        if (hooks_.selectFirstOrder)
            hooks_.selectFirstOrder();
        move(ZVNConnectionEvent::ShowOrders);
        expandSheetAndDisplayPaneForSelectedIndex(0);
    });
}

void ZVNConnectorDelegatesManager::selectMiscInPaneOrdersSummary()
{
    hop([this] {
        if (view_)
            view_->showTabItem(QStringLiteral("subTabView"), QStringLiteral("0_misc"));
    });
}

void ZVNConnectorDelegatesManager::goPaneOrdersSummary()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::ShowOrders))
            return;
        if (hooks_.selectFirstOrder)
            hooks_.selectFirstOrder();
    });
}

void ZVNConnectorDelegatesManager::setupBankLogos()
{
    if (!view_)
        return;
    const QImage logo = currentConnector_ ? currentConnector_->bankLogo() : QImage();
    for (const QString& outlet : managerLogoViews)
        view_->setImage(outlet, logo);
}

// --- Login pane ------------------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::emptyLoginFields()
{
    for (const char* outlet : {"loginField", "passwordField", "user2Field", "changedPasswordField",
                               "changedPasswordField2"})
        setText(QLatin1String(outlet), QString());
}

void ZVNConnectorDelegatesManager::resetPasswordFields()
{
    if (view_)
        view_->setControlChecked(QStringLiteral("shouldRememberPasswordCheckBox"), false);
    emptyLoginFields();
}

void ZVNConnectorDelegatesManager::setupLoginAndPasswordFields()
{
    ZVNConnector* connector = currentConnector_;
    const QString binder = binderName_ ? binderName_() : QString();
    const QString login = (connector && passwords_)
                              ? passwords_->loginForBankIbanLoginNumber(connector->bank(), connector->iban(), 1)
                              : QString();
    if (login.isEmpty() || binder.isEmpty()) {
        resetPasswordFields();
        showHideChangePasswordButton();
        return;
    }
    const quint64 number = connectionNumber_.load();
    const QString login2 = connector == connectorForClassName(QStringLiteral("ZVNConnectorPF"))
                               ? passwords_->loginForBankIbanLoginNumber(QStringLiteral("PF"), connector->iban(), 2)
                               : QString();
    ZVNPasswordManager::passwordForBinderBankLogin(
        binder, connector->bank(), login, this, [this, number, login, login2](const QString& password, int) {
            // The keyring answered after the connection ended or the user started typing.
            if (number != connectionNumber_.load() || paneState_.currentPane() != Panes::loginPassword)
                return;
            if (!text(QStringLiteral("loginField")).isEmpty() || !text(QStringLiteral("passwordField")).isEmpty())
                return;
            if (password.isEmpty()) {
                resetPasswordFields();
            } else {
                view_->setControlChecked(QStringLiteral("shouldRememberPasswordCheckBox"), true);
                setText(QStringLiteral("loginField"), login);
                setText(QStringLiteral("passwordField"), password);
                if (!login2.isEmpty())
                    setText(QStringLiteral("user2Field"), login2);
            }
            showHideChangePasswordButton();
        });
    showHideChangePasswordButton();
}

void ZVNConnectorDelegatesManager::dealInterfaceInPaneLoginAndPassword()
{
    hop([this] {
        if (!view_)
            return;
        ZVNConnector* connector = currentConnector_;
        setText(QStringLiteral("loginLabel"), connector ? connector->loginLabel() : QString());
        setText(QStringLiteral("passwordLabel"), connector ? connector->passwordLabel() : QString());
        const bool passwordShown = !connector || connector->needsPasswordField();
        view_->setControlVisible(QStringLiteral("passwordLabel"), passwordShown);
        view_->setControlVisible(QStringLiteral("passwordField"), passwordShown);
        const bool dongle = connector && connector->hasDongle();
        setText(QStringLiteral("connectWithDongleCheckBox"),
                connector ? connector->connectsWithDongleCheckboxLabel() : QString());
        view_->setControlVisible(QStringLiteral("connectWithDongleCheckBox"), dongle);
        enable(QStringLiteral("connectWithDongleCheckBox"), dongle);
        if (dongle)
            view_->setControlChecked(QStringLiteral("connectWithDongleCheckBox"), connector->wantsDongle());
        const bool choice = !dongle && connector && connector->hasMobileID() && connector->hasAuthentificationApp();
        view_->setControlVisible(QStringLiteral("mobileIdChoiceRadio"), choice);
        enable(QStringLiteral("mobileIdChoiceRadio"), choice);
        if (choice) {
            const int tag = connector->wantsMobileID() ? 2 : connector->wantsAuthentificationApp() ? 3 : 1;
            setText(QStringLiteral("mobileIdChoiceRadio"), QString::number(tag));
        }
    });
}

void ZVNConnectorDelegatesManager::showHideChangePasswordButton()
{
    if (!view_)
        return;
    const bool offered = currentConnector_ && currentConnector_->enablesPasswordChange();
    const bool filled = !text(QStringLiteral("loginField")).isEmpty() && !text(QStringLiteral("passwordField")).isEmpty();
    view_->setControlVisible(QStringLiteral("paneLoginAndPasswordChangePasswordButton"), offered);
    enable(QStringLiteral("paneLoginAndPasswordChangePasswordButton"), offered && filled);
}

void ZVNConnectorDelegatesManager::showHideResendSMSButton()
{
    if (!view_)
        return;
    const bool hidden = currentConnector_ && currentConnector_->resendSMSButtonShouldBeHidden();
    view_->setControlVisible(QStringLiteral("paneSecureSMSResendButton"), !hidden);
    enable(QStringLiteral("paneSecureSMSResendButton"), !hidden);
}

void ZVNConnectorDelegatesManager::goPaneLoginAndPassword()
{
    hop([this] { goPaneLoginAndPasswordNoThread(); });
}

void ZVNConnectorDelegatesManager::goPaneLoginAndPasswordNoThread()
{
    const bool ownerStart = paneState_.currentPane().isEmpty() && isGetBalancesOnly_;
    if (!move(ownerStart ? ZVNConnectionEvent::OwnerStartsBalances : ZVNConnectionEvent::GoLogin))
        return;
    // A login the bank turned back is not remembered.
    typedLogin_.reset();
    if (currentConnector_) {
        currentConnector_->killAllTimers();
        currentConnector_->endUrlSession();
    }
    emptyLoginFields();
    clearSecureField();
    animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
    setupLoginAndPasswordFields();
    refreshPaneLoginAndPassword();
    enable(QStringLiteral("shouldRememberPasswordCheckBox"), true);
    setupBankLogos();
    showHideResendSMSButton();
    showHideChangePasswordButton();
    if (currentConnector_)
        currentConnector_->logoffIfNeededAfterGoingPaneLoginAndPassword();
}

void ZVNConnectorDelegatesManager::refreshPaneLoginAndPassword()
{
    hop([this] {
        dealInterfaceInPaneLoginAndPassword();
        animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
        enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        enableSecureOKButton();
    });
}

void ZVNConnectorDelegatesManager::enableLoginAndPasswordOKButton()
{
    hop([this] { enable(QStringLiteral("paneLoginAndPasswordOKButton"), true); });
}

void ZVNConnectorDelegatesManager::animatePaneLoginAndPasswordProgress(bool animating)
{
    hop([this, animating] { animate(QStringLiteral("paneLoginAndPasswordProgress"), animating); });
}

void ZVNConnectorDelegatesManager::okPaneOrders()
{
    shouldDownloadAccountsBalances_ = false;
    if (!currentConnector_ || !move(ZVNConnectionEvent::LeaveOrders))
        return;
    enable(QStringLiteral("connectWithDongleCheckBox"), true);
    enable(QStringLiteral("shouldRememberPasswordCheckBox"), true);
    emptyLoginFields();
    clearSecureField();
    animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
    setupLoginAndPasswordFields();
    dealInterfaceInPaneLoginAndPassword();
    enableSecureOKButton();
    setupBankLogos();
    showHideResendSMSButton();
}

void ZVNConnectorDelegatesManager::okPaneOrdersDownloadAccountBalances()
{
    okPaneOrders();
    shouldDownloadAccountsBalances_ = currentConnector_ != nullptr;
}

bool ZVNConnectorDelegatesManager::loginAndPasswordValid(bool showErrors)
{
    QVariantMap passwordError, loginError;
    const bool passwordOk =
        currentConnector_->isPasswordValid(text(QStringLiteral("passwordField")), &passwordError);
    const bool loginOk = currentConnector_->isUserIDValid(text(QStringLiteral("loginField")), &loginError);
    if (passwordOk && loginOk)
        return true;
    if (showErrors)
        displayMessageForInfo(!passwordOk ? passwordError : loginError);
    return false;
}

bool ZVNConnectorDelegatesManager::internetReachable() const
{
    return reachable_ ? reachable_() : isInternetReachable();
}

void ZVNConnectorDelegatesManager::noteTypedLogin()
{
    TypedLogin typed;
    typed.login = text(QStringLiteral("loginField"));
    typed.login2 = text(QStringLiteral("user2Field")).remove(QLatin1Char(' '));
    typed.password = text(QStringLiteral("passwordField"));
    typed.bank = currentConnector_->bank();
    typed.iban = currentConnector_->iban();
    typed.binder = binderName_ ? binderName_() : QString();
    typed.remember = view_ && view_->isControlChecked(QStringLiteral("shouldRememberPasswordCheckBox"));
    const bool usable = !typed.password.isEmpty() || !currentConnector_->needsPasswordField();
    if (!typed.remember || !usable || typed.login.isEmpty()) {
        // Forgetting is safe at once: it cannot replace a good password by a wrong one.
        forgetRememberedLogin();
        typedLogin_.reset();
        return;
    }
    typedLogin_ = typed;
}

namespace {

const char* const rememberingContext = "-[ZVNConnectorDelegatesManager storeOrRemovePasswordInKeychain]";

} // namespace

void ZVNConnectorDelegatesManager::forgetRememberedLogin()
{
    if (!passwords_ || !currentConnector_)
        return;
    const QString bank = currentConnector_->bank();
    const QString iban = currentConnector_->iban();
    const QString remembered = passwords_->loginForBankIbanLoginNumber(bank, iban, 1);
    passwords_->removeLoginForBankIbanLoginNumber(bank, iban, 1);
    if (currentConnector_ == connectorForClassName(QStringLiteral("ZVNConnectorPF")))
        passwords_->removeLoginForBankIbanLoginNumber(bank, iban, 2);
    const QString binder = binderName_ ? binderName_() : QString();
    const QString login = remembered.isEmpty() ? text(QStringLiteral("loginField")) : remembered;
    if (!login.isEmpty() && !iban.isEmpty() && !binder.isEmpty())
        ZVNPasswordManager::deletePasswordForBinderBankLogin(
            binder, bank, login, this,
            ZVNPasswordManager::reportingFailureToErrorLog("remove", rememberingContext));
}

void ZVNConnectorDelegatesManager::rememberTypedLogin()
{
    if (!typedLogin_ || !passwords_)
        return;
    const TypedLogin typed = *typedLogin_;
    typedLogin_.reset();
    std::shared_ptr<ZVNPasswordManager> passwords = passwords_;
    const bool secondLogin = currentConnector_ == connectorForClassName(QStringLiteral("ZVNConnectorPF"));
    ZVNPasswordManager::passwordForBinderBankLogin(
        typed.binder, typed.bank, typed.login, this, [this, typed, passwords, secondLogin](const QString& stored, int) {
            if (!stored.isEmpty() && stored == typed.password)
                return;
            passwords->storeLoginForBankIbanLoginNumber(typed.login, typed.bank, typed.iban, 1);
            if (secondLogin && !typed.login2.isEmpty())
                passwords->storeLoginForBankIbanLoginNumber(typed.login2, typed.bank, typed.iban, 2);
            if (typed.password.isEmpty())
                return;
            auto done = ZVNPasswordManager::reportingFailureToErrorLog(stored.isEmpty() ? "store" : "replace",
                                                                       rememberingContext);
            if (stored.isEmpty())
                ZVNPasswordManager::storePasswordForBinderBankLogin(typed.password, typed.binder, typed.bank,
                                                                    typed.login, this, done);
            else
                ZVNPasswordManager::updateWithPasswordForBinderBankLogin(typed.password, typed.binder,
                                                                         typed.bank, typed.login, this, done);
        });
}

void ZVNConnectorDelegatesManager::okPaneLoginAndPassword()
{
    if (!currentConnector_ || paneState_.currentPane() != Panes::loginPassword)
        return;
    currentConnector_->setWantsPasswordChanged(false);
    const QString className = connectorsByClass_.key(currentConnector_);
    if (className == QLatin1String("ZVNConnectorUBS"))
        loginUbsRoad();
    else if (className == QLatin1String("ZVNConnectorPF"))
        loginPostFinanceRoad();
    else if (className == QLatin1String("ZVNConnectorBCN"))
        loginBcnRoad();
    else
        loginCommonRoad();
}

void ZVNConnectorDelegatesManager::changePassword()
{
    if (!currentConnector_ || paneState_.currentPane() != Panes::loginPassword)
        return;
    currentConnector_->setWantsPasswordChanged(true);
    const QString className = connectorsByClass_.key(currentConnector_);
    if (className == QLatin1String("ZVNConnectorUBS"))
        loginUbsRoad();
    else if (className == QLatin1String("ZVNConnectorPF"))
        loginPostFinanceRoad();
    else
        loginCommonRoad();
}

void ZVNConnectorDelegatesManager::loginCommonRoad()
{
    if (!loginAndPasswordValid(true))
        return;
    noteTypedLogin();
    if (!internetReachable()) {
        displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNNoInternetError")}});
        return;
    }
    currentConnector_->setLoginID(text(QStringLiteral("loginField")));
    currentConnector_->setPassword(text(QStringLiteral("passwordField")));
    animate(QStringLiteral("paneLoginAndPasswordProgress"), true);
    enable(QStringLiteral("paneLoginAndPasswordOKButton"), false);
    currentConnector_->authRequest();
}

void ZVNConnectorDelegatesManager::loginUbsRoad()
{
    if (!view_->isControlChecked(QStringLiteral("connectWithDongleCheckBox"))) {
        currentConnector_->storeWantsDongle(false);
        loginCommonRoad();
        return;
    }
    if (!loginAndPasswordValid(true))
        return;
    if (!currentConnector_->isDongleConnected()) {
        const QString message = currentConnector_->noDongleMessage();
        QTimer::singleShot(500, this, [this, message] { checkDongleAndDisplayMessage(message); });
        return;
    }
    // The key's own program is never started from here: the user starts it, and its connection then
    // goes through the login as on every other road.
    loginCommonRoad();
}

void ZVNConnectorDelegatesManager::loginBcnRoad()
{
    if (!currentConnector_->wantsDongle()) {
        loginCommonRoad();
        return;
    }
    if (!currentConnector_->isDongleConnected()) {
        view_->showAlert(QString(), currentConnector_->noDongleMessage(), true);
        return;
    }
    view_->showAlert(currentConnector_->enterPinInDongleTitle(), currentConnector_->enterPinInDongleMessage(),
                     true);
    noteTypedLogin();
    if (!internetReachable()) {
        displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNNoInternetError")}});
        return;
    }
    enable(QStringLiteral("paneLoginAndPasswordOKButton"), false);
    currentConnector_->setLoginID(text(QStringLiteral("loginField")));
    currentConnector_->setPassword(text(QStringLiteral("passwordField")));
    animate(QStringLiteral("paneLoginAndPasswordProgress"), true);
    currentConnector_->authRequest();
}

void ZVNConnectorDelegatesManager::loginPostFinanceRoad()
{
    QVariantMap error;
    if (!currentConnector_->isPasswordValid(text(QStringLiteral("passwordField")), &error)) {
        currentConnector_->displayMessageForInfo(error);
        return;
    }
    currentConnector_->setLoginID(text(QStringLiteral("loginField")));
    currentConnector_->setPassword(text(QStringLiteral("passwordField")));
    if (move(ZVNConnectionEvent::LoginOkSecondPane))
        enable(QStringLiteral("paneLoginAndPassword2OKButton"), true);
}

void ZVNConnectorDelegatesManager::okPaneLoginAndPassword2()
{
    if (!currentConnector_ || paneState_.currentPane() != Panes::loginPassword2)
        return;
    const QString login2 = text(QStringLiteral("user2Field"));
    currentConnector_->setLoginID(text(QStringLiteral("loginField")));
    currentConnector_->setLoginID2(QString(login2).remove(QLatin1Char(' ')));
    currentConnector_->setPassword(text(QStringLiteral("passwordField")));
    noteTypedLogin();
    currentConnector_->setLoginID2(login2);
    enable(QStringLiteral("paneLoginAndPasswordOKButton"), false);
    enable(QStringLiteral("paneLoginAndPassword2OKButton"), false);
    animate(QStringLiteral("paneLoginAndPasswordProgress"), true);
    currentConnector_->authRequest();
}

void ZVNConnectorDelegatesManager::cancelPaneLoginAndPassword()
{
    hop([this] {
        // Cancelling never stores a password the bank has not seen; it only forgets when asked to.
        if (view_ && !view_->isControlChecked(QStringLiteral("shouldRememberPasswordCheckBox")))
            forgetRememberedLogin();
        if (currentConnector_)
            currentConnector_->logoffCancellingLoginAndPassword();
        move(ZVNConnectionEvent::CancelLogin);
    });
}

void ZVNConnectorDelegatesManager::okPaneInfos()
{
    if (paneState_.currentPane() != Panes::info)
        return;
    // Back to the login pane with the fields as they were.
    if (move(ZVNConnectionEvent::SecondFactorCancel)) {
        enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    }
}

void ZVNConnectorDelegatesManager::cancelPaneInfos()
{
    cancelPaneLoginAndPassword();
}

void ZVNConnectorDelegatesManager::okPaneNewPassword()
{
    if (!currentConnector_ || paneState_.currentPane() != Panes::newPassword)
        return;
    const QString first = text(QStringLiteral("changedPasswordField"));
    if (first != text(QStringLiteral("changedPasswordField2"))) {
        displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNDissimilarPasswordsError")}});
        return;
    }
    QVariantMap error;
    if (!currentConnector_->isPasswordValid(first, &error)) {
        displayMessageForInfo(error);
        return;
    }
    animate(QStringLiteral("paneNewPasswordProgress"), true);
    enable(QStringLiteral("paneNewPasswordOKButton"), false);
    enable(QStringLiteral("paneNewPasswordCancelButton"), false);
    currentConnector_->changePasswordRequestWithPassword(first);
}

void ZVNConnectorDelegatesManager::cancelPaneNewPassword()
{
    goPaneLoginAndPassword();
    if (currentConnector_)
        currentConnector_->logoff();
}

void ZVNConnectorDelegatesManager::storeWantsDongleConnection(bool wants)
{
    if (!currentConnector_)
        return;
    currentConnector_->storeWantsDongle(wants);
    currentConnector_->setWantsDongle(wants);
    resizeSheetForIdentifier(Panes::loginPassword);
    dealInterfaceInPaneLoginAndPassword();
}

void ZVNConnectorDelegatesManager::storeWantsMobileIDConnection(int tag)
{
    if (!currentConnector_)
        return;
    currentConnector_->storeWantsMobileID(tag == 2);
    currentConnector_->storeWantsAuthentificationApp(tag == 3);
}

// --- Hardware login key ----------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::checkDongleAndDisplayMessage(const QString& message)
{
    hop([this, message] {
        if (!view_)
            return;
        scheduleCheckDongleTimer();
        view_->showDongleSheet(message, [this](int code) {
            invalidateCheckDongleTimer();
            if (code == 1) {
                dealInterfaceInPaneLoginAndPassword();
                if (currentConnector_ && currentConnector_->wantsReturningToLoginAndPasswordAfterDongleCheck())
                    move(ZVNConnectionEvent::GoLogin);
                else
                    okPaneLoginAndPassword();
            } else {
                enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
                animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
                dealInterfaceInPaneLoginAndPassword();
            }
        });
        enable(QStringLiteral("checkDongleSheetOKButton"), false);
        setText(QStringLiteral("checkDongleSheetMessageField"), message);
    });
}

void ZVNConnectorDelegatesManager::scheduleCheckDongleTimer()
{
    checkDongleTimer_.start();
}

void ZVNConnectorDelegatesManager::invalidateCheckDongleTimer()
{
    checkDongleTimer_.stop();
}

void ZVNConnectorDelegatesManager::checkDongleConnected()
{
    if (currentConnector_ && currentConnector_->isDongleConnected()) {
        enable(QStringLiteral("checkDongleSheetOKButton"), true);
        invalidateCheckDongleTimer();
    }
}

void ZVNConnectorDelegatesManager::okCheckDongleSheet()
{
    invalidateCheckDongleTimer();
    if (view_)
        view_->endDongleSheet(1);
}

void ZVNConnectorDelegatesManager::cancelCheckDongleSheet()
{
    invalidateCheckDongleTimer();
    if (view_)
        view_->endDongleSheet(0);
}

// --- Second factor ---------------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::enableSecureOKButton()
{
    hop([this] {
        for (const char* outlet : {"paneSecureWithChallengeOKButton", "paneSecureSmsOKButton",
                                   "paneSecureIdentyKeyOKButton", "paneSecureQRCodeOKButton"})
            enable(QLatin1String(outlet), true);
        for (const char* outlet : {"secureWithChallengeField", "secureSMSField", "secureQRCodeField"})
            setText(QLatin1String(outlet), QString());
    });
}

void ZVNConnectorDelegatesManager::clearSecureField()
{
    hop([this] {
        for (const QString& outlet : managerSecureFields)
            setText(outlet, QString());
    });
}

void ZVNConnectorDelegatesManager::animatePaneSecureProgress(bool animating)
{
    hop([this, animating] {
        for (const QString& outlet : managerSecureProgress)
            animate(outlet, animating);
    });
}

void ZVNConnectorDelegatesManager::goPaneSecureWithChallenge(const QString& challenge)
{
    hop([this, challenge] {
        if (!move(ZVNConnectionEvent::SecondFactorPane, Panes::secureChallenge))
            return;
        animatePaneSecureProgress(false);
        enableSecureOKButton();
        clearSecureField();
        if (!challenge.isNull())
            setText(QStringLiteral("secureChallengeMessageField"), challenge);
        view_->focusControl(QStringLiteral("secureWithChallengeField"));
    });
}

void ZVNConnectorDelegatesManager::goPaneSecureWithChallengeLastLogin(const QString& challenge,
                                                                      const QString& lastLogin)
{
    const QString message =
        lastLogin.isEmpty()
            ? localizedMiscString(QStringLiteral("pfChallengeMessageNoDate")).replace(QLatin1String("%@"), challenge)
            : localizedMiscString(QStringLiteral("pfChallengeMessage")).arg(lastLogin, challenge);
    goPaneSecureWithChallenge(message);
}

void ZVNConnectorDelegatesManager::goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind)
{
    if (kind == 4) {
        goPaneSecureSMS();
        return;
    }
    if (kind == 10000000LL || kind == 100000000000LL) {
        goPaneSecureQRCodeWithImage(QImage::fromData(challenge.toLatin1()));
        return;
    }
    // One text per authentication type; a type without its own text shows the challenge alone.
    const QString key = QStringLiteral("authentificationChallengeMessage") + QString::number(kind);
    QString format = localizedMiscString(key);
    if (format == key)
        format = QStringLiteral("%@");
    format.replace(QLatin1String("%@"), kind == -1 ? QString() : challenge);
    goPaneSecureWithChallenge(format);
}

void ZVNConnectorDelegatesManager::goPaneSecureSMS()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::SecondFactorPane, Panes::secureSms))
            return;
        clearSecureField();
        enable(QStringLiteral("paneSecureSMSResendButton"), true);
        enable(QStringLiteral("paneconfirmPaymentsSMSResendButton"), true);
        showHideResendSMSButton();
        enableSecureOKButton();
        animatePaneSecureProgress(false);
        view_->focusControl(QStringLiteral("secureSMSField"));
    });
}

void ZVNConnectorDelegatesManager::goPaneSecureIdentyKey()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::SecondFactorPane, Panes::secureIdentyCode))
            return;
        setText(QStringLiteral("paneSecureIdentyKeyLabel"), localizedMiscString(QStringLiteral("labelIdentykey")));
        clearSecureField();
        enable(QStringLiteral("paneSecureIdentyKeyOKButton"), true);
        enable(QStringLiteral("paneSecureIdentyKeyCancelButton"), true);
    });
}

void ZVNConnectorDelegatesManager::goPaneSecureOTP()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::SecondFactorPane, Panes::secureIdentyCode))
            return;
        setText(QStringLiteral("paneSecureIdentyKeyLabel"), localizedMiscString(QStringLiteral("labelOTP")));
        clearSecureField();
    });
}

void ZVNConnectorDelegatesManager::goPaneSecureQRCodeWithImage(const QImage& image)
{
    hop([this, image] {
        if (!move(ZVNConnectionEvent::SecondFactorPane, Panes::secureQrCode))
            return;
        view_->setImage(QStringLiteral("qrCodeView"), image);
        clearSecureField();
        enableSecureOKButton();
    });
}

void ZVNConnectorDelegatesManager::goPaneSecureKeyFileWithChallenge(const QString&)
{
    hop([this] {
        if (move(ZVNConnectionEvent::GoLogin))
            enableSecureOKButton();
    });
}

void ZVNConnectorDelegatesManager::goPaneSecureChoicesWithItems(const QVariantList& items)
{
    hop([this, items] {
        if (items.isEmpty()) {
            // A bank that offers no device leaves nothing to choose: the login pane stays usable.
            displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNFetchingTokensError"), QString());
            move(ZVNConnectionEvent::GoLogin);
            return;
        }
        if (!move(ZVNConnectionEvent::SecondFactorPane, Panes::secureChoice))
            return;
        devices_ = items;
        QList<QStringList> rows;
        for (const QVariant& item : items) {
            const QVariantMap device = item.toMap();
            rows.append({device.value(QStringLiteral("art")).toString(),
                         device.value(QStringLiteral("bezeichnung")).toString()});
        }
        view_->setTableRows(QStringLiteral("paneSecureTokenChoiceTableView"), rows);
        enable(QStringLiteral("paneSecureTokenChoiceOKButton"), false);
    });
}

QString ZVNConnectorDelegatesManager::secure() const
{
    return text(QStringLiteral("secureWithChallengeField"));
}

void ZVNConnectorDelegatesManager::cancelPaneSecure()
{
    hop([this] {
        if (currentConnector_)
            currentConnector_->cancelPaneSecure();
        cancelPaneSecureChallenge();
    });
}

void ZVNConnectorDelegatesManager::sendSecureCode(const QString& code, bool qrPane)
{
    if (!currentConnector_)
        return;
    if (code.isEmpty()) {
        currentConnector_->displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNSecureNeeded"), QString());
        return;
    }
    currentConnector_->setSecure(code);
    for (const char* outlet : {"paneSecureWithChallengeOKButton", "paneSecureSmsOKButton",
                               "paneSecureIdentyKeyOKButton", "paneSecureQRCodeOKButton"})
        enable(QLatin1String(outlet), false);
    if (qrPane)
        animate(QStringLiteral("paneSecureQRCodeProgress"), true);
    else
        animatePaneSecureProgress(true);
    if (isGetBalancesOnly_) {
        enable(QStringLiteral("paneBalanceResultOKButton"), false);
        animate(QStringLiteral("paneBalanceResultProgress"), true);
        setText(QStringLiteral("paneBalanceResultMessageView"),
                localizedMiscString(QStringLiteral("getBalancesInProgressMessage")));
        if (view_)
            view_->setImage(QStringLiteral("statusViewResultGetBalances"),
                            managerStatusImage(false));
    }
    move(ZVNConnectionEvent::SecondFactorOk);
    currentConnector_->login();
}

void ZVNConnectorDelegatesManager::okPaneSecureChallenge()
{
    sendSecureCode(text(QStringLiteral("secureWithChallengeField")), false);
}

void ZVNConnectorDelegatesManager::okPaneSecureSMS()
{
    sendSecureCode(text(QStringLiteral("secureSMSField")), false);
}

void ZVNConnectorDelegatesManager::okPaneSecureQRCode()
{
    sendSecureCode(text(QStringLiteral("secureQRCodeField")), true);
}

void ZVNConnectorDelegatesManager::okPaneSecureIdentyKey()
{
    sendSecureCode(text(QStringLiteral("secureIdentyKeyField")), false);
}

void ZVNConnectorDelegatesManager::cancelPaneSecureChallenge()
{
    if (ZVNConnectionPaneState::transition(paneState_.currentPane(), ZVNConnectionEvent::SecondFactorCancel,
                                           isGetBalancesOnly_)
            .allowed)
        goPaneLoginAndPasswordNoThread();
}

void ZVNConnectorDelegatesManager::cancelPaneSecureQRCode()
{
    if (view_)
        view_->resizeSheetToHeight(isGetBalancesOnly_ ? 352 : 360);
    cancelPaneSecureChallenge();
}

void ZVNConnectorDelegatesManager::cancelPaneSecureMobileId()
{
    if (currentConnector_)
        currentConnector_->killAllTimers();
    cancelPaneSecureChallenge();
}

void ZVNConnectorDelegatesManager::cancelPaneSecureAuthentificationApp()
{
    cancelPaneSecureMobileId();
}

void ZVNConnectorDelegatesManager::okPaneTokenChoice()
{
    const int row = view_ ? view_->selectedTableRow(QStringLiteral("paneSecureTokenChoiceTableView")) : -1;
    if (row < 0 || row >= devices_.size() || !currentConnector_) {
        if (view_)
            view_->showAlert(QString(), QString(), true);
        return;
    }
    enable(QStringLiteral("paneSecureTokenChoiceOKButton"), false);
    currentConnector_->setChosenToken(devices_.at(row).toMap());
    currentConnector_->tokenSelectionRequest();
}

void ZVNConnectorDelegatesManager::raiseTokenChoiceSheetWithTokens(const QVariantList& tokens)
{
    animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
    if (tokens.isEmpty() || !view_) {
        displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNFetchingTokensError"), QString());
        return;
    }
    QStringList titles;
    for (const QVariant& token : tokens) {
        const QVariantMap option = token.toMap();
        titles.append(QStringLiteral("%1 %2").arg(option.value(QStringLiteral("AuthOptionMethod")).toString(),
                                                   option.value(QStringLiteral("AuthOptionInfo")).toString()));
    }
    const quint64 number = connectionNumber_.load();
    view_->showChoiceSheet(titles, 0, [this, tokens, number](int index) {
        if (number != connectionNumber_.load() || index < 0 || index >= tokens.size() || !currentConnector_)
            return;
        const QVariantMap option = tokens.at(index).toMap();
        const qint64 type = option.value(QStringLiteral("AuthOptionType")).toLongLong();
        if (type == 10000000LL)
            currentConnector_->authRequestWithAuthMethod(option.value(QStringLiteral("AuthOptionMethod")).toString());
        else
            goPaneSecureWithChallengeForAuthType(option.value(QStringLiteral("challenge")).toString(), type);
    });
}

void ZVNConnectorDelegatesManager::requestNewSMS()
{
    if (currentConnector_)
        currentConnector_->resendSMSRequest();
}

void ZVNConnectorDelegatesManager::displayMobileIdMessage(const QString& message)
{
    hop([this, message] {
        animate(QStringLiteral("paneSecureMobileIdProgress"), false);
        setText(QStringLiteral("secureMobileIdDisplay"), message);
    });
}

void ZVNConnectorDelegatesManager::displayAuthentificationAppErrorMessage(const QString& message)
{
    hop([this, message] {
        setText(QStringLiteral("paneSecureAuthentificationAppMessageField"), message);
        animate(QStringLiteral("paneSecureAuthentificationAppProgress"), false);
    });
}

void ZVNConnectorDelegatesManager::displayFidoKey(const QString& key)
{
    hop([this, key] {
        setText(QStringLiteral("paneSecureAuthentificationAppMessageField"),
                localizedMiscString(QStringLiteral("accessApplicationWaitMessageWithFidoKey")) +
                    (key.isNull() ? QStringLiteral("???") : key));
        animate(QStringLiteral("paneSecureAuthentificationAppProgress"), false);
    });
}

void ZVNConnectorDelegatesManager::goPaneNewPassword()
{
    hop([this] {
        if (move(ZVNConnectionEvent::SecondFactorPane, Panes::newPassword))
            refreshPaneLoginAndPassword();
    });
}

void ZVNConnectorDelegatesManager::refreshPaneNewPassword()
{
    hop([this] {
        enable(QStringLiteral("paneNewPasswordOKButton"), true);
        enable(QStringLiteral("paneNewPasswordCancelButton"), true);
        animate(QStringLiteral("paneNewPasswordProgress"), false);
    });
}

// --- Payment confirmations -------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::okConfirmPaymentsWithSMS()
{
    const QString code = text(QStringLiteral("confirmPaymentsWithSMSField"));
    if (!currentConnector_)
        return;
    if (code.isEmpty()) {
        currentConnector_->displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNSecureNeeded"), QString());
        return;
    }
    enable(QStringLiteral("paneConfirmPaymentsWithMtanOKButton"), false);
    animate(QStringLiteral("mTanPaymentsConfirmationProgress"), true);
    currentConnector_->confirmUploadedFileRequestWithTan(code);
}

void ZVNConnectorDelegatesManager::okConfirmPaymentsWithPhototan()
{
    const QString code = text(QStringLiteral("confirmPaymentsWithPhototanField"));
    if (!currentConnector_)
        return;
    if (code.isEmpty()) {
        currentConnector_->displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNSecureNeeded"), QString());
        return;
    }
    enable(QStringLiteral("paneConfirmPaymentsWithPhototanOKButton"), false);
    animate(QStringLiteral("photoTanPaymentsConfirmationProgress"), true);
    currentConnector_->confirmUploadedFileRequestWithTan(code);
}

void ZVNConnectorDelegatesManager::continueAfterDongleConfirmation()
{
    if (!currentConnector_)
        return;
    enable(QStringLiteral("paneConfirmPaymentsWithZTanOKButton"), false);
    animate(QStringLiteral("zTanPaymentsConfirmationProgress"), true);
    currentConnector_->confirmUploadedFileRequestWithZTan();
}

void ZVNConnectorDelegatesManager::cancelConfirmPayments()
{
    if (!currentConnector_)
        return;
    currentConnector_->cancelUploadedPaymentsConfimation();
    if (orders_)
        orders_->removePaymentsFileOfSelectedOrder();
}

// --- Downloads and results -------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::updateGetBalancesInProgressWithMessage(const QString& message)
{
    hop([this, message] {
        setText(QStringLiteral("paneBalanceResultMessageView"),
                localizedMiscString(QStringLiteral("getBalancesInProgressMessage")) + QLatin1Char('\n') + message);
    });
}

void ZVNConnectorDelegatesManager::displayEDocumentsDownloadResultMessage(const QString& message)
{
    hop([this, message] { setText(QStringLiteral("paneBalanceResultMessageView"), message); });
}

void ZVNConnectorDelegatesManager::goPaneBalancesDownloadResult()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::DownloadResultPane))
            return;
        enable(QStringLiteral("paneBalanceResultOKButton"), false);
        animate(QStringLiteral("paneBalanceResultProgress"), true);
        if (view_)
            view_->setImage(QStringLiteral("statusViewResultGetBalances"),
                            managerStatusImage(false));
    });
}

void ZVNConnectorDelegatesManager::enablePaneBalanceResultOKButton()
{
    hop([this] {
        enable(QStringLiteral("paneBalanceResultOKButton"), true);
        animate(QStringLiteral("paneBalanceResultProgress"), false);
    });
}

void ZVNConnectorDelegatesManager::disablePaneBalanceResultOKButton()
{
    hop([this] {
        enable(QStringLiteral("paneBalanceResultOKButton"), false);
        animate(QStringLiteral("paneBalanceResultProgress"), true);
    });
}

void ZVNConnectorDelegatesManager::animatePaneDtaExportResultProgress(bool animating)
{
    hop([this, animating] { animate(QStringLiteral("paneDtaExportResultProgress"), animating); });
}

void ZVNConnectorDelegatesManager::goPaneAccountsBalancesBeforeUpload()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::AccountsBeforeUpload))
            return;
        animate(QStringLiteral("accountsStateProgress"), true);
        enable(QStringLiteral("accountsStateContinueButton"), false);
        if (view_)
            view_->setTableRows(QStringLiteral("accountsStateTableView"), accountsState_);
    });
}

void ZVNConnectorDelegatesManager::goPanePaymentsUploadResult()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::UploadPane))
            return;
        if (view_)
            view_->setImage(QStringLiteral("statusViewResultUploadDTA"),
                            managerStatusImage(false));
    });
}

void ZVNConnectorDelegatesManager::displayFileUploadInProgress()
{
    hop([this] {
        if (!move(ZVNConnectionEvent::UploadPane))
            return;
        setText(QStringLiteral("paneDtaExportResultMessageView"),
                localizedMiscString(QStringLiteral("GenericDTAUploadMessage")));
        animate(QStringLiteral("paneDtaExportResultProgress"), true);
        enable(QStringLiteral("paneDtaExportResultOKButton"), false);
    });
}

void ZVNConnectorDelegatesManager::displayPaymentsUploadResultMessage(const QString& message)
{
    hop([this, message] {
        if (!move(ZVNConnectionEvent::UploadPane))
            return;
        if (!message.isNull())
            setText(QStringLiteral("paneDtaExportResultMessageView"), message);
        // The bank has answered: the picture says so too, not only the text.
        if (view_)
            view_->setImage(QStringLiteral("statusViewResultUploadDTA"), managerStatusImage(true));
        animate(QStringLiteral("paneDtaExportResultProgress"), false);
        enable(QStringLiteral("paneDtaExportResultOKButton"), true);
        if (view_)
            view_->focusControl(QStringLiteral("paneDtaExportResultOKButton"));
    });
}

void ZVNConnectorDelegatesManager::displayPaymentsUploadResultMessageSuccess(const QString& message, bool)
{
    displayPaymentsUploadResultMessage(message.isNull() ? QString(QLatin1String("")) : message);
}

void ZVNConnectorDelegatesManager::displayAccountsBalances(const QSet<QString>& success,
                                                           const QSet<QString>& failure)
{
    hop([this, success, failure] {
        if (isGetBalancesOnly_) {
            if (!move(ZVNConnectionEvent::BalancesResult))
                return;
            parseAndHandleErrorsForFiles(success, failure);
            return;
        }
        if (!paneState_.isConnectionRunning()) {
            ++refused_;
            return;
        }
        parseFiles(success, failure, [this](const QSet<QString>& failures) {
            failedAccountRows_.clear();
            for (const QString& entry : failures)
                addSummaryRowForUnMatchedAccount(entry);
            setupAccountsBalances();
        });
    });
}

void ZVNConnectorDelegatesManager::setFileConverter(
    std::function<bool(const QString& path, const QString& bank)> convert)
{
    if (!convert) {
        readFiles_ = nullptr;
        return;
    }
    readFiles_ = [convert = std::move(convert)](const QStringList& paths, const QString& bank, QObject*,
                                                std::function<void(const QSet<QString>&)> done) {
        QSet<QString> unread;
        for (const QString& path : paths)
            if (!convert(path, bank))
                unread.insert(path);
        done(unread);
    };
}

void ZVNConnectorDelegatesManager::parseFiles(const QSet<QString>& paths, const QSet<QString>& failures,
                                              std::function<void(const QSet<QString>& failures)> then)
{
    if (paths.isEmpty() || !readFiles_) {
        then(failures);
        return;
    }
    const QString bank = currentConnector_ ? currentConnector_->bank() : QString();
    QStringList ordered(paths.cbegin(), paths.cend());
    ordered.sort();
    const quint64 number = connectionNumber_.load();
    readingFiles_ = true;
    QPointer<ZVNConnectorDelegatesManager> guard(this);
    readFiles_(ordered, bank, this,
               [guard, number, failures, then = std::move(then)](const QSet<QString>& unread) {
                   if (!guard)
                       return;
                   guard->readingFiles_ = false;
                   // The user ended the connection while its files were read: the entries are kept, the
                   // sheet stays where the user took it.
                   if (number != guard->connectionNumber_.load()) {
                       ++guard->droppedLate_;
                       return;
                   }
                   // A file no reader accepts stays in Downloads for a later re-read and is named as a
                   // failure.
                   then(failures + unread);
               });
}

void ZVNConnectorDelegatesManager::parseAndHandleErrorsForFiles(const QSet<QString>& success,
                                                                const QSet<QString>& failure)
{
    if (success.isEmpty()) {
        showBalancesResult({}, failure);
        return;
    }
    // The OK waits for the files to be in the binder: ending earlier would save a binder without them.
    enable(QStringLiteral("paneBalanceResultOKButton"), false);
    animate(QStringLiteral("paneBalanceResultProgress"), true);
    parseFiles(success, failure, [this, success](const QSet<QString>& failures) {
        QSet<QString> successes;
        for (const QString& path : success)
            if (!failures.contains(path))
                successes.insert(path);
        if (currentConnector_ && !successes.isEmpty())
            currentConnector_->logBankMessageOfType(QString(), 3);
        showBalancesResult(successes, failures);
    });
}

void ZVNConnectorDelegatesManager::showBalancesResult(const QSet<QString>& successes,
                                                      const QSet<QString>& failures)
{
    QString message;
    if (!successes.isEmpty() && !failures.isEmpty())
        message = successMessageForPaths(successes) + QLatin1Char('\n') + failureMessageForPaths(failures);
    else if (!successes.isEmpty())
        message = successMessageForPaths(successes);
    else if (!failures.isEmpty())
        message = failureMessageForPaths(failures);
    else
        message = localizedMiscString(QStringLiteral("balancesOkMessage"));
    animatePaneSecureProgress(false);
    if (view_)
        view_->setImage(QStringLiteral("statusViewResultGetBalances"),
                        managerStatusImage(true));
    enable(QStringLiteral("paneBalanceResultOKButton"), true);
    animate(QStringLiteral("paneBalanceResultProgress"), false);
    setText(QStringLiteral("paneBalanceResultMessageView"), message);
    if (view_)
        view_->focusControl(QStringLiteral("paneBalanceResultOKButton"));
}

QString ZVNConnectorDelegatesManager::accountNameForRepresentation(const QString& representation) const
{
    if (data_) {
        if (const auto account = data_->myAccountWithAnyAccountRepresentation(representation))
            return account->myAccountName();
    }
    return representation;
}

QString ZVNConnectorDelegatesManager::accountsStringInSet(const QSet<QString>& entries, bool* isOne) const
{
    QStringList names;
    for (const QString& entry : entries) {
        const QString representation = isSwissIBAN(entry)
                                           ? QString(entry).remove(QLatin1Char(' '))
                                           : QFileInfo(QFileInfo(entry).path()).fileName();
        const QString name = accountNameForRepresentation(representation);
        if (!names.contains(name))
            names.append(name);
    }
    names.sort();
    if (isOne)
        *isOne = names.size() == 1;
    return names.join(QStringLiteral(", "));
}

QString ZVNConnectorDelegatesManager::successMessageForPaths(const QSet<QString>& paths) const
{
    bool one = false;
    const QString names = accountsStringInSet(paths, &one);
    return localizedMiscString(one ? QStringLiteral("getBalanceResultMessage1Success")
                                   : QStringLiteral("getBalanceResultMessageSuccesses"))
        .replace(QLatin1String("%@"), names);
}

QString ZVNConnectorDelegatesManager::failureMessageForPaths(const QSet<QString>& paths) const
{
    bool one = false;
    const QString names = accountsStringInSet(paths, &one);
    return localizedMiscString(one ? QStringLiteral("getBalanceResultMessage1Failure")
                                   : QStringLiteral("getBalanceResultMessageFailures"))
        .replace(QLatin1String("%@"), names);
}

// --- Accounts state --------------------------------------------------------------------------------------

QString ZVNConnectorDelegatesManager::ordersTotalForAccount(const QString& accountName) const
{
    return hooks_.ordersTotalForAccount ? hooks_.ordersTotalForAccount(accountName) : QString();
}

QString ZVNConnectorDelegatesManager::balanceOfAccount(const QString& representation) const
{
    Decimal balance;
    QDateTime date, updated;
    if (!data_ || !data_->getCurrentBalanceGetDateGetDateUpdatedForAccount(&balance, &date, &updated, representation))
        balance = Decimal();
    return formattedAmountString(balance);
}

void ZVNConnectorDelegatesManager::addSummaryRowForAccount(const QString& representation)
{
    const auto account = data_ ? data_->myAccountWithAnyAccountRepresentation(representation) : nullptr;
    if (!account)
        return;
    const QString name = account->myAccountName();
    for (const QStringList& row : accountsState_)
        if (row.value(0) == name)
            return;
    accountsState_.append({name, ordersTotalForAccount(name), balanceOfAccount(representation)});
}

void ZVNConnectorDelegatesManager::addSummaryRowForUnMatchedAccount(const QString& entry)
{
    const QString representation =
        isSwissIBAN(entry) ? QString(entry).remove(QLatin1Char(' ')) : QFileInfo(QFileInfo(entry).path()).fileName();
    const auto account = data_ ? data_->myAccountWithAnyAccountRepresentation(representation) : nullptr;
    if (!account)
        return;
    const QString name = account->myAccountName();
    for (const QStringList& row : failedAccountRows_)
        if (row.value(0) == name)
            return;
    failedAccountRows_.append({name, ordersTotalForAccount(name), QStringLiteral("?")});
}

void ZVNConnectorDelegatesManager::setupAccountsBalances()
{
    accountsState_.clear();
    QStringList seen;
    if (orders_ && data_) {
        if (const auto file = orders_->paymentsFileForSelectedOrder())
            for (const QString& representation : file->myAccounts())
                if (!seen.contains(representation))
                    seen.append(representation);
        const QString iban = orders_->selectedMyIban();
        if (seen.isEmpty() && !iban.isEmpty())
            seen.append(iban);
    }
    for (const QString& representation : seen) {
        const auto account = data_->myAccountWithAnyAccountRepresentation(representation);
        if (account && account->wantsDownload())
            addSummaryRowForAccount(representation);
    }
    // Accounts whose download failed stay, after the others, so a missing balance is seen before paying.
    QStringList names;
    for (const QStringList& row : accountsState_)
        names.append(row.value(0));
    for (const QStringList& row : failedAccountRows_) {
        if (names.contains(row.value(0))) {
            for (QStringList& existing : accountsState_)
                if (existing.value(0) == row.value(0))
                    existing[2] = QStringLiteral("?");
            continue;
        }
        accountsState_.append(row);
    }
    goPaneAccountsBalancesBeforeUpload();
    const quint64 number = connectionNumber_.load();
    QTimer::singleShot(100, this, [this, number] {
        if (number == connectionNumber_.load())
            reloadAccountsStateTableView();
    });
}

void ZVNConnectorDelegatesManager::reloadAccountsStateTableView()
{
    animate(QStringLiteral("accountsStateProgress"), false);
    enable(QStringLiteral("accountsStateContinueButton"), true);
    if (view_)
        view_->setTableRows(QStringLiteral("accountsStateTableView"), accountsState_);
}

void ZVNConnectorDelegatesManager::flushDatasource()
{
    accountsState_.clear();
    failedAccountRows_.clear();
    if (view_)
        view_->setTableRows(QStringLiteral("accountsStateTableView"), accountsState_);
}

void ZVNConnectorDelegatesManager::addAccountForBankInterfaceMatch(const QVariantMap& record)
{
    hop([this, record] {
        const QString bank = record.value(QStringLiteral("bank")).toString();
        auto& entry = accountsToMatchByBank_[bank];
        const QString account = record.value(QStringLiteral("account")).toString();
        if (!account.isEmpty())
            entry.first.insert(account);
        for (const QVariant& server : record.value(QStringLiteral("accountsOnServer")).toList())
            entry.second.insert(server.toString());
    });
}

QVariantList ZVNConnectorDelegatesManager::accountsToMatch() const
{
    QVariantList items;
    for (auto bank = accountsToMatchByBank_.cbegin(); bank != accountsToMatchByBank_.cend(); ++bank) {
        QStringList servers(bank->second.cbegin(), bank->second.cend());
        servers.sort();
        QStringList mine(bank->first.cbegin(), bank->first.cend());
        mine.sort();
        for (const QString& account : mine)
            items.append(QVariantMap{{QStringLiteral("notMatchedMyAccount"), account},
                                     {QStringLiteral("accountsOnServer"), servers}});
    }
    return items;
}

QVariantMap ZVNConnectorDelegatesManager::filesDictionaryForTelebankingContract(const QString&) const
{
    return orders_ ? orders_->selectedOrdersSummary() : QVariantMap();
}

// --- Ends of a connection --------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::okPaneBalanceResult()
{
    const QString from = paneState_.currentPane();
    if (from != Panes::downloadResult && from != Panes::accountsBeforeUpload)
        return;
    if (isGetBalancesOnly_) {
        if (postNotification) {
            postNotification(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"));
            postNotification(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
        }
        ZVNConnector* connector = currentConnector_;
        if (connector)
            connector->logoff();
        move(ZVNConnectionEvent::BalanceResultOk);
        setCurrentConnector(nullptr);
        if (postNotification)
            postNotification(QStringLiteral("ZVNCurrentButtonBarSettingsShouldBeRefreshedNotification"));
        return;
    }
    if (!currentConnector_)
        return;
    flushDatasource();
    enable(QStringLiteral("accountsStateContinueButton"), false);
    enable(QStringLiteral("paneBalanceResultOKButton"), false);
    move(ZVNConnectionEvent::BalanceResultOk);
    currentConnector_->uploadPaymentsFileImmediately();
    if (postNotification) {
        postNotification(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"));
        postNotification(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    }
}

void ZVNConnectorDelegatesManager::cancelPaneBalanceResult()
{
    ZVNConnector* connector = currentConnector_;
    if (connector)
        connector->logoff();
    if (!move(ZVNConnectionEvent::BalanceResultCancel))
        return;
    if (!isGetBalancesOnly_ && hooks_.selectFirstOrder)
        hooks_.selectFirstOrder();
    if (postNotification)
        postNotification(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    if (connector)
        connector->deleteCookies();
}

void ZVNConnectorDelegatesManager::okFileUploadResult()
{
    if (paneState_.currentPane() != Panes::uploadResult)
        return;
    const bool allDone = hooks_.areAllFilesExportedOrUploaded ? hooks_.areAllFilesExportedOrUploaded() : true;
    const bool succeeded = currentConnector_ && currentConnector_->paymentsUploadSucceeded();
    // Both moves end the connection, which logs off.
    if (succeeded && !allDone && !isGetBalancesOnly_) {
        move(ZVNConnectionEvent::UploadResultOk);
        if (hooks_.selectFirstOrder)
            hooks_.selectFirstOrder();
        return;
    }
    move(ZVNConnectionEvent::UploadResultOkEnd);
    if (postNotification)
        postNotification(QStringLiteral("ZVNCurrentButtonBarSettingsShouldBeRefreshedNotification"));
}

// --- Messages --------------------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::displayMessageForInfo(const QVariantMap& info)
{
    displayErrorMessageForIdentifierMessage(info.value(QStringLiteral("type")).toString(),
                                            info.value(QStringLiteral("message")).toString());
}

void ZVNConnectorDelegatesManager::displayErrorMessageForIdentifierMessage(const QString& identifier,
                                                                         const QString& message)
{
    hop([this, identifier, message] {
        const ZVNConnectorMessage shown = ZVNSheetMessages::forIdentifierWithMessage(identifier, message);
        if (shown.shouldLog && currentConnector_)
            currentConnector_->logBankMessageOfType(shown.text, shown.logType);
        if (shown.logType == 2) {
            animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
            enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        }
        if (view_)
            view_->showAlert(shown.title, shown.text, true);
    });
}

void ZVNConnectorDelegatesManager::showConnectorAlert(const QString& title, const QString& message)
{
    hop([this, title, message] {
        if (view_)
            view_->showAlert(title, message, true);
    });
}

void ZVNConnectorDelegatesManager::displayErrorMessageWithTitle(const QString& message, const QString& title)
{
    showConnectorAlert(title, message);
}

void ZVNConnectorDelegatesManager::displayMessage(const QString& message)
{
    hop([this, message] {
        if (view_)
            view_->showAlert(localizedMiscString(QStringLiteral("warningTitle")), message, false);
    });
}

void ZVNConnectorDelegatesManager::displayInfo(const QString& message)
{
    hop([this, message] {
        if (!move(ZVNConnectionEvent::SecondFactorPane, Panes::info))
            return;
        setText(QStringLiteral("infoMessageView"), message);
        enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    });
}

void ZVNConnectorDelegatesManager::handleAuthRequestFailureWithInfo(const QVariantMap& info)
{
    hop([this, info] {
        if (info.value(QStringLiteral("type")).toString() == QLatin1String("csTokenMustBeChosen")) {
            raiseTokenChoiceSheetWithTokens(info.value(QStringLiteral("tokens")).toList());
            return;
        }
        if (currentConnector_)
            currentConnector_->displayMessageForInfo(info);
        refreshPaneLoginAndPassword();
        goPaneLoginAndPasswordNoThread();
    });
}

void ZVNConnectorDelegatesManager::handleLoginRequestFailureWithInfo(const QVariantMap& info)
{
    hop([this, info] {
        if (info.value(QStringLiteral("type")).toString() == QLatin1String("csTokenMustBeChosen")) {
            raiseTokenChoiceSheetWithTokens(info.value(QStringLiteral("tokens")).toList());
            return;
        }
        displayMessageForInfo(info);
        refreshPaneLoginAndPassword();
        goPaneLoginAndPasswordNoThread();
    });
}
