// The course of one connection of the bank connection sheet, without widgets: which pane is shown, the
// sheet's height for each pane, the one-time extra height of a balances-only sheet, and which event may
// move the sheet from which pane (the transitions table). The sheet asks it before every move: an event the
// table does not allow from the pane shown (a connector's callback out of turn, or one arriving when no
// connection runs) moves nothing and is reported.
//
// Main thread.
#pragma once

#include <QString>
#include <QStringList>

namespace ZVNConnectionPanes {
inline const QString ordersSummary = QStringLiteral("pane-orders-summary");
inline const QString loginPassword = QStringLiteral("pane-login-password");
inline const QString loginPassword2 = QStringLiteral("pane-login-password-2");
inline const QString newPassword = QStringLiteral("pane-new-password");
inline const QString info = QStringLiteral("pane-info");
inline const QString secureChallenge = QStringLiteral("pane-secure-challenge");
inline const QString secureSms = QStringLiteral("pane-secure-sms");
inline const QString secureQrCode = QStringLiteral("pane-secure-qrcode");
inline const QString secureMobileId = QStringLiteral("pane-secure-mobileid");
inline const QString secureApp = QStringLiteral("pane-secure-authentificationapp");
inline const QString secureIdentyCode = QStringLiteral("pane-secure-identy-code");
inline const QString secureChoice = QStringLiteral("pane-secure-choice");
inline const QString confirmSms = QStringLiteral("pane-confirm-payments-sms");
inline const QString confirmIdentyKey = QStringLiteral("pane-confirm-payments-identykey");
inline const QString confirmPhototan = QStringLiteral("pane-confirm-payments-phototan");
inline const QString downloadResult = QStringLiteral("pane-download-result");
inline const QString accountsBeforeUpload = QStringLiteral("account-balance-before-upload");
inline const QString uploadResult = QStringLiteral("pane-dta-export-result");
// The sheet has ended (or was never shown): no pane.
inline const QString ended = QString();

// Every pane identifier, in the order of the sheet's pages.
const QStringList& all();
// The second-factor panes (login continues from them) and the payment confirmations.
const QStringList& secondFactor();
const QStringList& confirmations();
} // namespace ZVNConnectionPanes

// Events that move the sheet.
enum class ZVNConnectionEvent {
    // The user
    ShowOrders,          // the export sheet shows the orders (first showing, later goPaneOrdersSummary)
    OwnerStartsBalances, // the balances sheet's owner opens the login pane
    LeaveOrders,         // okPaneOrders: / okPaneOrdersDownloadAccountBalances:
    CancelLogin,         // cancel of the login pane (or of the information pane)
    LoginOkSecondPane,   // OK of the login pane, PostFinance: the second login pane
    SecondFactorOk,      // OK of a second-factor pane with a code
    SecondFactorCancel,  // cancel of a second-factor, choice, information or new-password pane
    BalanceResultOk,     // OK of the download result / Continue of the accounts state
    BalanceResultCancel,
    UploadResultOk,      // OK of the upload result: next order
    UploadResultOkEnd,   // OK of the upload result: the sheet ends
    // A connector
    GoLogin,             // goPaneLoginAndPassword (after an error or a cancel)
    SecondFactorPane,    // a second-factor pane, a device choice, information
    NewPasswordPane,     // goPaneNewPassword: the bank wants a new password, also in answer to the code
    DownloadResultPane,  // goPaneBalancesDownloadResult
    BalancesResult,      // displayAccountsBalances: of a balances-only connection
    AccountsBeforeUpload, // goPaneAccountsBalancesBeforeUpload, displayAccountsBalances: of an upload
    UploadPane,          // displayFileUploadInProgress, goPanePaymentsUploadResult, an upload's result
    ConfirmPaymentsPane, // one of the three payment confirmations
};

class ZVNConnectionPaneState
{
public:
    // What the heights depend on besides the pane.
    struct Sizing
    {
        bool balancesOnly = false;
        bool hasConnector = false;
        double startSheetHeight = 395; // the current connector's
        bool wantsDongle = false;
    };

    // The frame height of the sheet for the pane.
    static double heightForIdentifier(const QString& pane, const Sizing& sizing);
    // The pane an event leads to from `from`, with `requested` the pane the event names (a second-factor
    // pane, a confirmation); ZVNConnectionPanes::ended for the end of the sheet; a null optional when the
    // table does not allow the event there.
    struct Move
    {
        bool allowed = false;
        QString to; // null: the sheet ends
    };
    static Move transition(const QString& from, ZVNConnectionEvent event, bool balancesOnly,
                           const QString& requested = QString());
    static QString eventName(ZVNConnectionEvent event);

    // --- The running sheet
    QString currentPane() const { return current_; }
    bool isShown() const { return shown_; }
    // A connection runs: a pane past the orders summary is shown.
    bool isConnectionRunning() const;
    bool isFirstShot() const { return firstShot_; }
    void setIsFirstShot(bool value) { firstShot_ = value; }
    // The height to give the sheet now for showing `pane`: in a balances-only sheet the first one adds the
    // window's frame (frameExtra, the frame's height less the content's) once.
    double heightForShowing(const QString& pane, const Sizing& sizing, double frameExtra);
    // Records the pane shown; an ended sheet shows none.
    void setCurrentPane(const QString& pane);
    void setEnded();

private:
    QString current_;
    bool shown_ = false;
    bool firstShot_ = true;
};
