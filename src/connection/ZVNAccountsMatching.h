// Pairing own accounts with the accounts a bank names its own way: the records the main window builds from
// what the connectors reported, the choices of the matching sheet, and what the binder takes from them.
//
// A record (a row of the sheet) holds "myAccountName", "myAccount", "myBank" (bank code),
// "accountsOnServer" (the bank's identifiers offered for it), "myAccountForBankConnection" (the chosen
// identifier, empty for none) and "myAccountShouldBeDisabled".
//
// A proposal keeps its bank and identifier as they are: a choice is never recovered from the shown title,
// a stored identifier matches a proposal only when it is the same text, and a row offers only the
// proposals of its own bank, so no account of another bank, and no identifier that merely contains the
// stored one, can be paired.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ZVNData;

class ZVNAccountsMatching
{
public:
    struct Proposal
    {
        QString bank;       // bank code
        QString identifier; // as the bank reported it
        QString title;      // "%1: %2" of bank name and identifier
    };

    // --- The main window's hand-off
    // ------------------------------------------------------------------------- The sheet's records for the
    // items the connection gathered ({"notMatchedMyAccount": the own account's name, IBAN or number;
    // "accountsOnServer": identifiers}). Automatic: only own accounts without a bank-connection account, each
    // once, offered every identifier its bank reported; otherwise every item as it is. Accounts of banks that
    // connect by IBAN are never asked; unknown accounts are left out.
    static QList<QVariantMap> recordsToMatch(const ZVNData& data, const QList<QVariantMap>& items,
                                             bool matchAutomatically);
    // The sheet ended with OK: a chosen identifier goes into the own account of that name, a row marked
    // disabled without choice makes the account inactive. Answers the records applied (for the registry of
    // own accounts); others are skipped.
    static QList<QVariantMap> applyMatchedRecords(ZVNData& data, const QList<QVariantMap>& records);
    // applyMatchedRecords, then the registry of own accounts of all binders learns the applied records and
    // "ZVNAccountsBalancesShouldBeUpdatedNotification" is posted (when any was applied).
    static QList<QVariantMap> applyMatchedRecordsAndNotify(ZVNData& data, const QList<QVariantMap>& records,
                                                           const void* notificationObject);

    // --- The sheet's state
    // ----------------------------------------------------------------------------------
    void setupWithInfos(const QList<QVariantMap>& infos);
    const QList<QVariantMap>& myAccountsDictionaries() const { return rows_; }
    // Every distinct (bank, identifier), sorted by title; empty identifiers and "ZVN_NOT_FOUND" left out.
    const QList<Proposal>& proposals() const { return proposals_; }
    // The proposals of the row's bank.
    QList<Proposal> proposalsForRow(int row) const;
    static QString selectTitle();
    static QString disableTitle();
    // The row's menu: selectTitle, disableTitle, then its bank's proposal titles.
    QStringList menuTitlesForRow(int row) const;
    // The item the row shows: the proposal equal to its identifier, else disableTitle (1) when marked
    // disabled, else selectTitle (0).
    int menuIndexForRow(int row) const;
    // The user's choice of item `index` in the row's menu.
    void chooseMenuIndexForRow(int row, int index);
    bool hasDisabledRow() const;

private:
    QList<QVariantMap> rows_;
    QList<Proposal> proposals_;
};
