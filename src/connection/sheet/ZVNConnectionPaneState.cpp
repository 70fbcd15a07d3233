#include "connection/sheet/ZVNConnectionPaneState.h"

namespace ZVNConnectionPanes {

const QStringList& all()
{
    static const QStringList panes = {
        ordersSummary,  loginPassword,    loginPassword2,   newPassword,      info,
        secureChallenge, secureSms,       secureQrCode,     secureMobileId,   secureApp,
        secureIdentyCode, secureChoice,   confirmSms,       confirmIdentyKey, confirmPhototan,
        downloadResult, accountsBeforeUpload, uploadResult,
    };
    return panes;
}

const QStringList& secondFactor()
{
    static const QStringList panes = {secureChallenge, secureSms,        secureQrCode, secureMobileId,
                                      secureApp,       secureIdentyCode, secureChoice};
    return panes;
}

const QStringList& confirmations()
{
    static const QStringList panes = {confirmSms, confirmIdentyKey, confirmPhototan};
    return panes;
}

} // namespace ZVNConnectionPanes

namespace {

namespace PaneIds = ZVNConnectionPanes;

enum class PaneMode { Any, Upload, Balances };

// A pane set of the transitions table.
enum class PaneFrom {
    NotShown,      // the sheet before its first pane (or after its end)
    Anywhere,      // any pane, the orders summary included
    Connection,    // any pane past the orders summary
    Orders,
    Login,
    LoginAndInfo,  // the login pane and the information pane
    BeforeLogin,   // login, second login, information, new password and the second-factor panes
    SecondFactor,  // the second-factor panes and the second login pane
    CancelToLogin, // the panes whose cancel returns to the login pane
    Downloads,     // download result and accounts state
    AfterLogin,    // a balances result may come while the code's pane or the result is shown
    Upload,
    UploadAndConfirm,
};

// Where the event leads.
enum class PaneTo { Pane, Same, Requested, End };

struct TransitionRow
{
    PaneFrom from;
    ZVNConnectionEvent event;
    PaneMode mode;
    PaneTo to;
    const QString* pane; // for PaneTo::Pane
};

bool paneIsIn(const QString& pane, PaneFrom set)
{
    const bool connection = !pane.isEmpty() && pane != PaneIds::ordersSummary;
    switch (set) {
    case PaneFrom::NotShown:
        return pane.isEmpty();
    case PaneFrom::Anywhere:
        return !pane.isEmpty();
    case PaneFrom::Connection:
        return connection;
    case PaneFrom::Orders:
        return pane == PaneIds::ordersSummary;
    case PaneFrom::Login:
        return pane == PaneIds::loginPassword;
    case PaneFrom::LoginAndInfo:
        return pane == PaneIds::loginPassword || pane == PaneIds::info;
    case PaneFrom::BeforeLogin:
        return pane == PaneIds::loginPassword || pane == PaneIds::loginPassword2 || pane == PaneIds::info || pane == PaneIds::newPassword ||
               PaneIds::secondFactor().contains(pane);
    case PaneFrom::SecondFactor:
        return pane == PaneIds::loginPassword2 || PaneIds::secondFactor().contains(pane);
    case PaneFrom::CancelToLogin:
        return pane == PaneIds::loginPassword2 || pane == PaneIds::info || pane == PaneIds::newPassword || PaneIds::secondFactor().contains(pane);
    case PaneFrom::Downloads:
        return pane == PaneIds::downloadResult || pane == PaneIds::accountsBeforeUpload;
    case PaneFrom::AfterLogin:
        return pane == PaneIds::downloadResult || pane == PaneIds::loginPassword || pane == PaneIds::loginPassword2 ||
               PaneIds::secondFactor().contains(pane);
    case PaneFrom::Upload:
        return pane == PaneIds::uploadResult;
    case PaneFrom::UploadAndConfirm:
        return pane == PaneIds::uploadResult || PaneIds::confirmations().contains(pane);
    }
    return false;
}

using PaneEvent = ZVNConnectionEvent;

const TransitionRow paneTransitionRows[] = {
    {PaneFrom::NotShown, PaneEvent::ShowOrders, PaneMode::Upload, PaneTo::Pane, &PaneIds::ordersSummary},
    {PaneFrom::Anywhere, PaneEvent::ShowOrders, PaneMode::Upload, PaneTo::Pane, &PaneIds::ordersSummary},
    {PaneFrom::NotShown, PaneEvent::OwnerStartsBalances, PaneMode::Balances, PaneTo::Pane, &PaneIds::loginPassword},
    {PaneFrom::Orders, PaneEvent::LeaveOrders, PaneMode::Upload, PaneTo::Pane, &PaneIds::loginPassword},
    {PaneFrom::LoginAndInfo, PaneEvent::CancelLogin, PaneMode::Upload, PaneTo::Pane, &PaneIds::ordersSummary},
    {PaneFrom::LoginAndInfo, PaneEvent::CancelLogin, PaneMode::Balances, PaneTo::End, nullptr},
    {PaneFrom::Login, PaneEvent::LoginOkSecondPane, PaneMode::Any, PaneTo::Pane, &PaneIds::loginPassword2},
    {PaneFrom::SecondFactor, PaneEvent::SecondFactorOk, PaneMode::Balances, PaneTo::Pane, &PaneIds::downloadResult},
    {PaneFrom::SecondFactor, PaneEvent::SecondFactorOk, PaneMode::Upload, PaneTo::Same, nullptr},
    {PaneFrom::CancelToLogin, PaneEvent::SecondFactorCancel, PaneMode::Any, PaneTo::Pane, &PaneIds::loginPassword},
    {PaneFrom::Downloads, PaneEvent::BalanceResultOk, PaneMode::Balances, PaneTo::End, nullptr},
    {PaneFrom::Downloads, PaneEvent::BalanceResultOk, PaneMode::Upload, PaneTo::Same, nullptr},
    {PaneFrom::Downloads, PaneEvent::BalanceResultCancel, PaneMode::Upload, PaneTo::Pane, &PaneIds::ordersSummary},
    {PaneFrom::Downloads, PaneEvent::BalanceResultCancel, PaneMode::Balances, PaneTo::End, nullptr},
    {PaneFrom::Upload, PaneEvent::UploadResultOk, PaneMode::Upload, PaneTo::Pane, &PaneIds::ordersSummary},
    {PaneFrom::Upload, PaneEvent::UploadResultOkEnd, PaneMode::Any, PaneTo::End, nullptr},
    {PaneFrom::Connection, PaneEvent::GoLogin, PaneMode::Any, PaneTo::Pane, &PaneIds::loginPassword},
    {PaneFrom::BeforeLogin, PaneEvent::SecondFactorPane, PaneMode::Any, PaneTo::Requested, nullptr},
    {PaneFrom::BeforeLogin, PaneEvent::NewPasswordPane, PaneMode::Any, PaneTo::Pane, &PaneIds::newPassword},
    // A balances connection shows its result pane once the code is sent; the bank may still answer the
    // code by wanting a new password.
    {PaneFrom::Downloads, PaneEvent::NewPasswordPane, PaneMode::Balances, PaneTo::Pane, &PaneIds::newPassword},
    {PaneFrom::Connection, PaneEvent::DownloadResultPane, PaneMode::Any, PaneTo::Pane, &PaneIds::downloadResult},
    {PaneFrom::AfterLogin, PaneEvent::BalancesResult, PaneMode::Balances, PaneTo::Pane, &PaneIds::downloadResult},
    {PaneFrom::Connection, PaneEvent::AccountsBeforeUpload, PaneMode::Upload, PaneTo::Pane, &PaneIds::accountsBeforeUpload},
    {PaneFrom::Connection, PaneEvent::UploadPane, PaneMode::Upload, PaneTo::Pane, &PaneIds::uploadResult},
    {PaneFrom::UploadAndConfirm, PaneEvent::ConfirmPaymentsPane, PaneMode::Upload, PaneTo::Requested, nullptr},
};

} // namespace

double ZVNConnectionPaneState::heightForIdentifier(const QString& pane, const Sizing& sizing)
{
    struct Height
    {
        const QString* pane;
        double balancesOnly;
        double otherwise;
    };
    static const Height fixedHeights[] = {
        {&PaneIds::secureQrCode, 415, 404},   {&PaneIds::loginPassword2, 352, 360},  {&PaneIds::newPassword, 315, 360},
        {&PaneIds::secureChallenge, 294, 286}, {&PaneIds::secureMobileId, 249, 286}, {&PaneIds::secureApp, 249, 286},
        {&PaneIds::secureSms, 317, 286},      {&PaneIds::secureIdentyCode, 251, 248}, {&PaneIds::confirmSms, 352, 285},
        {&PaneIds::confirmIdentyKey, 352, 285}, {&PaneIds::confirmPhototan, 352, 404},
    };
    for (const Height& height : fixedHeights)
        if (*height.pane == pane)
            return sizing.balancesOnly ? height.balancesOnly : height.otherwise;
    if (sizing.balancesOnly)
        return 352;
    if (pane == PaneIds::ordersSummary)
        return sizing.hasConnector ? sizing.startSheetHeight : 395;
    if (pane == PaneIds::loginPassword)
        return sizing.wantsDongle ? 390 : 360;
    return 360;
}

ZVNConnectionPaneState::Move ZVNConnectionPaneState::transition(const QString& from, ZVNConnectionEvent event,
                                                                bool balancesOnly, const QString& requested)
{
    for (const TransitionRow& row : paneTransitionRows) {
        if (row.event != event || !paneIsIn(from, row.from))
            continue;
        if ((row.mode == PaneMode::Upload && balancesOnly) || (row.mode == PaneMode::Balances && !balancesOnly))
            continue;
        Move move;
        move.allowed = true;
        switch (row.to) {
        case PaneTo::Pane:
            move.to = *row.pane;
            break;
        case PaneTo::Same:
            move.to = from;
            break;
        case PaneTo::Requested:
            if (requested.isEmpty() || !ZVNConnectionPanes::all().contains(requested))
                return Move();
            move.to = requested;
            break;
        case PaneTo::End:
            move.to = ZVNConnectionPanes::ended;
            break;
        }
        return move;
    }
    return Move();
}

QString ZVNConnectionPaneState::eventName(ZVNConnectionEvent event)
{
    switch (event) {
    case PaneEvent::ShowOrders: return QStringLiteral("goPaneOrdersSummary");
    case PaneEvent::OwnerStartsBalances: return QStringLiteral("goPaneLoginAndPassword");
    case PaneEvent::LeaveOrders: return QStringLiteral("okPaneOrders");
    case PaneEvent::CancelLogin: return QStringLiteral("cancelPaneLoginAndPassword");
    case PaneEvent::LoginOkSecondPane: return QStringLiteral("goPanePassword2");
    case PaneEvent::SecondFactorOk: return QStringLiteral("okPaneSecure");
    case PaneEvent::SecondFactorCancel: return QStringLiteral("cancelPaneSecure");
    case PaneEvent::BalanceResultOk: return QStringLiteral("okPaneBalanceResult");
    case PaneEvent::BalanceResultCancel: return QStringLiteral("cancelPaneBalanceResult");
    case PaneEvent::UploadResultOk:
    case PaneEvent::UploadResultOkEnd: return QStringLiteral("okFileUploadResult");
    case PaneEvent::GoLogin: return QStringLiteral("goPaneLoginAndPassword");
    case PaneEvent::SecondFactorPane: return QStringLiteral("second factor");
    case PaneEvent::NewPasswordPane: return QStringLiteral("goPaneNewPassword");
    case PaneEvent::DownloadResultPane: return QStringLiteral("goPaneBalancesDownloadResult");
    case PaneEvent::BalancesResult: return QStringLiteral("displayAccountsBalances");
    case PaneEvent::AccountsBeforeUpload: return QStringLiteral("goPaneAccountsBalancesBeforeUpload");
    case PaneEvent::UploadPane: return QStringLiteral("displayFileUploadInProgress");
    case PaneEvent::ConfirmPaymentsPane: return QStringLiteral("confirm payments");
    }
    return QString();
}

bool ZVNConnectionPaneState::isConnectionRunning() const
{
    return shown_ && !current_.isEmpty() && current_ != PaneIds::ordersSummary;
}

double ZVNConnectionPaneState::heightForShowing(const QString& pane, const Sizing& sizing, double frameExtra)
{
    double height = heightForIdentifier(pane, sizing);
    if (sizing.balancesOnly && firstShot_) {
        height += frameExtra;
        firstShot_ = false;
    }
    return height;
}

void ZVNConnectionPaneState::setCurrentPane(const QString& pane)
{
    current_ = pane;
    shown_ = !pane.isEmpty();
}

void ZVNConnectionPaneState::setEnded()
{
    current_.clear();
    shown_ = false;
}
