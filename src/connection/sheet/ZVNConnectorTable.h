// The banks a connection can reach, as data: per connector class its interface short name (an own account's
// connection interface), the clearing heads that lead to it, the tab identifier of an export order row and
// the middle word of that row's explanation texts. 42 classes; 43 clearing heads ("4835" and "5881" are both
// Credit Suisse). A connector class exists in the program only once its bank class registers a factory
// (ZVNConnectorDelegatesManager::registerConnectorFactory); the table still knows the bank before that, so
// the sheet can say that its connection is not available yet.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct ZVNConnectorTableRow
{
    QString className;
    QString shortName;
    QStringList clearingHeads;
    int tab = -1;     // -1: no order row leads to it
    QString texts;    // middle word of "authenticationTokenExplanation-<texts>-A"/"-B"; empty for none
};

// What an order row of a tab identifier shows below the orders list.
struct ZVNOrderRowLayout
{
    QString className;    // the connector of the row, empty for rows without connection
    QString textKeyA;     // "authenticationTokenExplanation-…-A", empty without connection
    QString textKeyB;
    QString subTabItem;   // "0_misc", "0_misc_iso", "0_misc_iso_advice" or "0_connection_iso_advice"
    double height = 0;
};

namespace ZVNConnectorTable {

// The 42 rows in the order of the connector fields; the built-in ones only (never test rows).
const QList<ZVNConnectorTableRow>& builtInRows();
// The built-in rows and the rows added by addRow (tests, banks outside the table), in that order.
QList<ZVNConnectorTableRow> rows();
// Adds a row for a connector outside the built-in table (a test bank); a row of an existing class name
// replaces that one. Main thread.
void addRow(const ZVNConnectorTableRow& row);
void removeAddedRows();

// The order in which `setupBanksAndContractsWithAccount` compares an account's interface short name.
QStringList shortNamesInComparisonOrder();
// Clearing head -> class name ("connectorsForClearings"): 43 built-in entries plus the added rows'.
QHash<QString, QString> connectorsForClearings();
// The class of a short name, of a clearing head, of a tab; empty when none.
QString classNameForShortName(const QString& shortName);
QString classNameForClearingHead(const QString& head);
QString classNameForTab(int tab);
const ZVNConnectorTableRow* rowForClassName(const QString& className);
// The connector class of the bank of a Swiss or Liechtenstein IBAN: the institution id (five characters
// after the first four), its clearing head by the clearing directory, that head in the table. Empty when
// one step finds nothing.
QString connectorClassNameForIBAN(const QString& iban);
// The layout of an order row with that tab identifier.
ZVNOrderRowLayout layoutForTab(int tab);

} // namespace ZVNConnectorTable
