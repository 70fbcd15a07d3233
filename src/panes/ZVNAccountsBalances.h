// The balances beside the current payments: which own accounts are listed (active ones that take part in
// bank downloads, in the binder's order), each with its last known balance and date, and the geometry of
// the collapsible pane that shows them.
//
// The accounts are read from the binder on the main thread into a snapshot of plain values; the balances
// are then asked of a balance source by IBAN only, so whatever thread builds the rows never touches the
// binder. Main thread for snapshots, any thread for rows.
#pragma once

#include "platform/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class ZVNData;

class ZVNAccountsBalances
{
public:
    struct AccountSnapshot
    {
        QString name;
        QString currency;
        QString iban;
        QString interfaceShortName; // the bank connection's code, "" without one
        bool statementsLocked = false;
    };
    struct Balance
    {
        Decimal amount;
        QDateTime date;
    };
    // The last balance of an account by its IBAN, none when its statements hold none.
    using BalanceSource = std::function<std::optional<Balance>(const QString& iban)>;

    // Main thread: the listed accounts of a binder.
    static QList<AccountSnapshot> snapshotOf(const ZVNData& data);
    // The source that answers from the shared statement store for that binder (main thread).
    static BalanceSource storeSourceFor(const ZVNData& data);

    // One info per account: "account" (name), "amount" ("CHF 1'234.50", the amount part empty without a
    // balance), "date" (the "as of" label and dd.MM.yyyy, the date part empty without a balance) and
    // "isUpToDate" (both known).
    static QList<QVariantMap> infosFor(const QList<AccountSnapshot>& accounts, const BalanceSource& source);
    // The summary rows ("type", "nameOrDate", "amount", "status"): title, spacer, then per account its
    // name, its date and balance (or "never connected") with the bank connection's code, and a spacer.
    static QList<QVariantMap> rowsFor(const QList<AccountSnapshot>& accounts, const BalanceSource& source);

    // Geometry of the pane: its header, its collapsed height, the height its rows want, and where the
    // divider of a split view of height `splitHeight` goes when the pane is expanded.
    static constexpr int headerHeight = 30;
    static constexpr int collapsedHeight = 34;
    static int wantedHeight(int rows, int rowHeight) { return headerHeight + rows * rowHeight; }
    static int expandedDividerPosition(int splitHeight, int rows, int rowHeight);
    static bool isExpandedHeight(int paneHeight) { return paneHeight > collapsedHeight; }
};
