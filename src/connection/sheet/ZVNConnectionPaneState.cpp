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

using namespace ZVNConnectionPanes;

enum class PaneMode { Any, Upload, Balances };

// A pane set of the transitions table.
enum class From {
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
enum class To { Pane, Same, Requested, End };

struct TransitionRow
{
    From from;
    ZVNConnectionEvent event;
    PaneMode mode;
    To to;
    const QString* pane; // for To::Pane
};

bool paneIsIn(const QString& pane, From set)
{
    const bool connection = !pane.isEmpty() && pane != ordersSummary;
    switch (set) {
    case From::NotShown:
        return pane.isEmpty();
    case From::Anywhere:
        return !pane.isEmpty();
    case From::Connection:
        return connection;
    case From::Orders:
        return pane == ordersSummary;
    case From::Login:
        return pane == loginPassword;
    case From::LoginAndInfo:
        return pane == loginPassword || pane == info;
    case From::BeforeLogin:
        return pane == loginPassword || pane == loginPassword2 || pane == info || pane == newPassword ||
               secondFactor().contains(pane);
    case From::SecondFactor:
        return pane == loginPassword2 || secondFactor().contains(pane);
    case From::CancelToLogin:
        return pane == loginPassword2 || pane == info || pane == newPassword || secondFactor().contains(pane);
    case From::Downloads:
        return pane == downloadResult || pane == accountsBeforeUpload;
    case From::AfterLogin:
        return pane == downloadResult || pane == loginPassword || pane == loginPassword2 ||
               secondFactor().contains(pane);
    case From::Upload:
        return pane == uploadResult;
    case From::UploadAndConfirm:
        return pane == uploadResult || confirmations().contains(pane);
    }
    return false;
}

using E = ZVNConnectionEvent;

const TransitionRow paneTransitionRows[] = {
    {From::NotShown, E::ShowOrders, PaneMode::Upload, To::Pane, &ordersSummary},
    {From::Anywhere, E::ShowOrders, PaneMode::Upload, To::Pane, &ordersSummary},
    {From::NotShown, E::OwnerStartsBalances, PaneMode::Balances, To::Pane, &loginPassword},
    {From::Orders, E::LeaveOrders, PaneMode::Upload, To::Pane, &loginPassword},
    {From::LoginAndInfo, E::CancelLogin, PaneMode::Upload, To::Pane, &ordersSummary},
    {From::LoginAndInfo, E::CancelLogin, PaneMode::Balances, To::End, nullptr},
    {From::Login, E::LoginOkSecondPane, PaneMode::Any, To::Pane, &loginPassword2},
    {From::SecondFactor, E::SecondFactorOk, PaneMode::Balances, To::Pane, &downloadResult},
    {From::SecondFactor, E::SecondFactorOk, PaneMode::Upload, To::Same, nullptr},
    {From::CancelToLogin, E::SecondFactorCancel, PaneMode::Any, To::Pane, &loginPassword},
    {From::Downloads, E::BalanceResultOk, PaneMode::Balances, To::End, nullptr},
    {From::Downloads, E::BalanceResultOk, PaneMode::Upload, To::Same, nullptr},
    {From::Downloads, E::BalanceResultCancel, PaneMode::Upload, To::Pane, &ordersSummary},
    {From::Downloads, E::BalanceResultCancel, PaneMode::Balances, To::End, nullptr},
    {From::Upload, E::UploadResultOk, PaneMode::Upload, To::Pane, &ordersSummary},
    {From::Upload, E::UploadResultOkEnd, PaneMode::Any, To::End, nullptr},
    {From::Connection, E::GoLogin, PaneMode::Any, To::Pane, &loginPassword},
    {From::BeforeLogin, E::SecondFactorPane, PaneMode::Any, To::Requested, nullptr},
    {From::Connection, E::DownloadResultPane, PaneMode::Any, To::Pane, &downloadResult},
    {From::AfterLogin, E::BalancesResult, PaneMode::Balances, To::Pane, &downloadResult},
    {From::Connection, E::AccountsBeforeUpload, PaneMode::Upload, To::Pane, &accountsBeforeUpload},
    {From::Connection, E::UploadPane, PaneMode::Upload, To::Pane, &uploadResult},
    {From::UploadAndConfirm, E::ConfirmPaymentsPane, PaneMode::Upload, To::Requested, nullptr},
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
        {&secureQrCode, 415, 404},   {&loginPassword2, 352, 360},  {&newPassword, 315, 360},
        {&secureChallenge, 294, 286}, {&secureMobileId, 249, 286}, {&secureApp, 249, 286},
        {&secureSms, 317, 286},      {&secureIdentyCode, 251, 248}, {&confirmSms, 352, 285},
        {&confirmIdentyKey, 352, 285}, {&confirmPhototan, 352, 404},
    };
    for (const Height& height : fixedHeights)
        if (*height.pane == pane)
            return sizing.balancesOnly ? height.balancesOnly : height.otherwise;
    if (sizing.balancesOnly)
        return 352;
    if (pane == ordersSummary)
        return sizing.hasConnector ? sizing.startSheetHeight : 395;
    if (pane == loginPassword)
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
        case To::Pane:
            move.to = *row.pane;
            break;
        case To::Same:
            move.to = from;
            break;
        case To::Requested:
            if (requested.isEmpty() || !ZVNConnectionPanes::all().contains(requested))
                return Move();
            move.to = requested;
            break;
        case To::End:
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
    case E::ShowOrders: return QStringLiteral("goPaneOrdersSummary");
    case E::OwnerStartsBalances: return QStringLiteral("goPaneLoginAndPassword");
    case E::LeaveOrders: return QStringLiteral("okPaneOrders");
    case E::CancelLogin: return QStringLiteral("cancelPaneLoginAndPassword");
    case E::LoginOkSecondPane: return QStringLiteral("goPanePassword2");
    case E::SecondFactorOk: return QStringLiteral("okPaneSecure");
    case E::SecondFactorCancel: return QStringLiteral("cancelPaneSecure");
    case E::BalanceResultOk: return QStringLiteral("okPaneBalanceResult");
    case E::BalanceResultCancel: return QStringLiteral("cancelPaneBalanceResult");
    case E::UploadResultOk:
    case E::UploadResultOkEnd: return QStringLiteral("okFileUploadResult");
    case E::GoLogin: return QStringLiteral("goPaneLoginAndPassword");
    case E::SecondFactorPane: return QStringLiteral("second factor");
    case E::DownloadResultPane: return QStringLiteral("goPaneBalancesDownloadResult");
    case E::BalancesResult: return QStringLiteral("displayAccountsBalances");
    case E::AccountsBeforeUpload: return QStringLiteral("goPaneAccountsBalancesBeforeUpload");
    case E::UploadPane: return QStringLiteral("displayFileUploadInProgress");
    case E::ConfirmPaymentsPane: return QStringLiteral("confirm payments");
    }
    return QString();
}

bool ZVNConnectionPaneState::isConnectionRunning() const
{
    return shown_ && !current_.isEmpty() && current_ != ordersSummary;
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
