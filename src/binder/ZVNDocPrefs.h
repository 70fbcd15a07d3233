// The choices one binder keeps for itself: what the archive and account views show (year, quarter,
// currency, account, display mode of marked statement entries, the chosen graph), the accounting program
// and the own account last debited, how the user logs in to some banks, and a few values that are only
// carried in the binder file. Stored inside the binder's data root under "docPrefs"; owned by that root.
#pragma once

#include "platform/ArchiveObject.h"

#include <QString>
#include <QVariantMap>
#include <optional>

class ZVNDocPrefs : public ArchiveObject
{
public:
    // A new object with every default: "all" for the view choices, display mode 1, everything else
    // unset, empty, 0 or off.
    ZVNDocPrefs();

    static QString staticArchiveClassName() { return QStringLiteral("ZVNDocPrefs"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    // Only what is set is written; a file without a key reads as the defaults say (see the .cpp).
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

    // "all" when unset (and stored so from then on).
    QString currentCurrency() const;
    void setCurrentCurrency(const QString& value) { currentCurrency_ = value; }
    QString currentYear() const;
    void setCurrentYear(const QString& value) { currentYear_ = value; }
    QString currentQuarter() const;
    void setCurrentQuarter(const QString& value) { currentQuarter_ = value; }
    // As held: "all" for a new binder, unset when a file had none.
    QString currentAccount() const { return currentAccount_; }
    void setCurrentAccount(const QString& value) { currentAccount_ = value; }
    // When unset, takes the application's accounting program, or "Standard" when it has none, and keeps
    // that name for good.
    QString accountingApp() const;
    void setAccountingApp(const QString& value) { accountingApp_ = value; }
    QString lastDebitedMyAccount() const { return lastDebitedMyAccount_; }
    void setLastDebitedMyAccount(const QString& value) { lastDebitedMyAccount_ = value; }
    QString chosenCSToken() const { return chosenCSToken_; }
    void setChosenCSToken(const QString& value) { chosenCSToken_ = value; }
    // None when unset.
    std::optional<QVariantMap> archiveDrawerState() const;
    void setArchiveDrawerState(const std::optional<QVariantMap>& value);
    // The page setup chosen for this binder's printing: "printerName", "paper" (a page size's key, as
    // "A4"), "orientation" (0 portrait, 1 landscape) and "margins" (left, top, right, bottom in points).
    // None when never chosen.
    std::optional<QVariantMap> pageSetup() const;
    void setPageSetup(const std::optional<QVariantMap>& value);
    qint64 tagForWantedGraph() const { return tagForWantedGraph_; }
    void setTagForWantedGraph(qint64 value) { tagForWantedGraph_ = value; }
    qint64 tagForWantedPrintOption() const { return tagForWantedPrintOption_; }
    void setTagForWantedPrintOption(qint64 value) { tagForWantedPrintOption_ = value; }
    qint64 markedDisplayModeInPreferences() const { return markedDisplayModeInPreferences_; }
    void setMarkedDisplayModeInPreferences(qint64 value) { markedDisplayModeInPreferences_ = value; }
    qint64 pfExpressMode() const { return pfExpressMode_; }
    void setPfExpressMode(qint64 value) { pfExpressMode_ = value; }
    bool pfFileAdviceB() const { return pfFileAdviceB_; }
    void setPfFileAdviceB(bool value) { pfFileAdviceB_ = value; }
    bool pfPaymentsAdviceB() const { return pfPaymentsAdviceB_; }
    void setPfPaymentsAdviceB(bool value) { pfPaymentsAdviceB_ = value; }
    bool pfFileOrPaymentsAdvice() const { return pfFileOrPaymentsAdvice_; }
    void setPfFileOrPaymentsAdvice(bool value) { pfFileOrPaymentsAdvice_ = value; }
    bool wantsAccessKey() const { return wantsAccessKey_; }
    void setWantsAccessKey(bool value) { wantsAccessKey_ = value; }
    bool wantsBcnNetkey() const { return wantsBcnNetkey_; }
    void setWantsBcnNetkey(bool value) { wantsBcnNetkey_ = value; }
    bool wantsPfMobileID() const { return wantsPfMobileID_; }
    void setWantsPfMobileID(bool value) { wantsPfMobileID_ = value; }
    bool wantsPFAuthentificationApp() const { return wantsPFAuthentificationApp_; }
    void setWantsPFAuthentificationApp(bool value) { wantsPFAuthentificationApp_ = value; }

    // Carried in the file unread: the values as stored (a mutable dictionary and a mutable set when new).
    const ArchiveValue& ezagOrderNumbers() const { return ezagOrderNumbers_; }
    const ArchiveValue& zkbInfos() const { return zkbInfos_; }

private:
    ArchiveValue ezagOrderNumbers_;
    QString lastDebitedMyAccount_;
    ArchiveValue archiveDrawerState_; // kept in its archive form, so it is written as held
    ArchiveValue pageSetup_;
    mutable QString currentCurrency_;
    mutable QString currentYear_;
    mutable QString currentQuarter_;
    QString currentAccount_;
    mutable QString accountingApp_;
    QString chosenCSToken_;
    ArchiveValue zkbInfos_;
    qint64 tagForWantedGraph_ = 0;
    qint64 tagForWantedPrintOption_ = 0;
    bool pfFileAdviceB_ = false;
    bool pfPaymentsAdviceB_ = false;
    bool pfFileOrPaymentsAdvice_ = false;
    bool wantsAccessKey_ = false;
    bool wantsBcnNetkey_ = false;
    bool wantsPfMobileID_ = false;
    bool wantsPFAuthentificationApp_ = false;
    qint64 pfExpressMode_ = 0;
    qint64 markedDisplayModeInPreferences_ = 1;
};
