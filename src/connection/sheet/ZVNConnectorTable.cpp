/*
 * Maps a bank's short name, clearing head or order row tab to the class name of its connector, and
 * a tab to the layout of its order row. The data are a fixed list, built once, and a second static
 * list that addRow and removeAddedRows change. The lookups go through the fixed rows first and
 * then the added ones. An IBAN is resolved in steps, from institution id through clearing head to
 * class name, and an empty result of one step ends the search. Nothing here locks, so the added
 * rows must not change while another thread reads them.
 */
#include "connection/sheet/ZVNConnectorTable.h"

#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

namespace {

ZVNConnectorTableRow builtInConnectorRow(const char* shortName, std::initializer_list<const char*> heads, int tab,
                              const char* texts)
{
    ZVNConnectorTableRow row;
    row.shortName = QString::fromLatin1(shortName);
    // The class name is derived, so "UBS" gives "ZVNConnectorUBS"; changing a short name changes
    // the class the row stands for.
    row.className = QStringLiteral("ZVNConnector") + row.shortName;
    for (const char* head : heads)
        row.clearingHeads.append(QString::fromLatin1(head));
    row.tab = tab;
    // A null texts becomes an empty string, which layoutForTab takes as "no explanation keys".
    row.texts = texts ? QString::fromLatin1(texts) : QString();
    return row;
}

QList<ZVNConnectorTableRow>& connectorTableAddedRows()
{
    static QList<ZVNConnectorTableRow> added;
    return added;
}

} // namespace

namespace ZVNConnectorTable {

// Filled on the first call and constant afterwards, so pointers into it stay valid. Lookups by tab
// stop at the first match, so a tab of 0 or more should stand in one row only.
const QList<ZVNConnectorTableRow>& builtInRows()
{
    // AKB before BKB: the order the connectors are made and an account's short name is compared in.
    static const QList<ZVNConnectorTableRow> table = {
        builtInConnectorRow("CS", {"4835", "5881"}, 17, "CreditSuisse"),
        builtInConnectorRow("RAIF", {"80000"}, 19, "RAIFFESEN"),
        builtInConnectorRow("PF", {"9000"}, 16, "PostFinance"),
        builtInConnectorRow("BCF", {"768"}, 27, "BCJ"),
        builtInConnectorRow("UBS", {"230"}, 18, "UBS"),
        builtInConnectorRow("ZKB", {"700"}, 21, "ZKB"),
        builtInConnectorRow("BCVS", {"765"}, 22, "BCVS"),
        builtInConnectorRow("BCN", {"766"}, 23, "BCN"),
        builtInConnectorRow("BCGE", {"788"}, -1, nullptr),
        builtInConnectorRow("KBTG", {"784"}, 20, "KBTG"),
        builtInConnectorRow("GRKB", {"774"}, 25, "GRKB"),
        builtInConnectorRow("BCJ", {"789"}, 26, "BCJ"),
        builtInConnectorRow("MB", {"8401"}, 28, "MB"),
        builtInConnectorRow("KBSG", {"781"}, 29, "KBSG"),
        builtInConnectorRow("AKB", {"761"}, 30, "AKB"),
        builtInConnectorRow("BKB", {"770"}, 31, "BKB"),
        builtInConnectorRow("CLER", {"8440"}, 32, "CLER"),
        builtInConnectorRow("SSB", {"6186"}, 33, "SSB"),
        builtInConnectorRow("CEC", {"6240"}, 34, "CEC"),
        builtInConnectorRow("SKO", {"6428"}, 35, "SKO"),
        builtInConnectorRow("BIT", {"6434"}, 36, "BIT"),
        builtInConnectorRow("BOA", {"6450"}, 37, "BOA"),
        builtInConnectorRow("CKE", {"6575"}, 38, "CKE"),
        builtInConnectorRow("EBS", {"6670"}, 39, "EBS"),
        builtInConnectorRow("SPC", {"6814"}, 40, "SPC"),
        builtInConnectorRow("ZRB", {"6850"}, 41, "ZRB"),
        builtInConnectorRow("BSB", {"6858"}, 42, "BSB"),
        builtInConnectorRow("THA", {"6866"}, 43, "THA"),
        builtInConnectorRow("CBO", {"6935"}, 44, "CBO"),
        builtInConnectorRow("CBT", {"6955"}, 45, "CBT"),
        builtInConnectorRow("BAT", {"6977"}, 46, "BAT"),
        builtInConnectorRow("BBR", {"6980"}, 47, "BBR"),
        builtInConnectorRow("CCO", {"6182"}, 48, "CCO"),
        builtInConnectorRow("EKA", {"6387"}, 49, "EKA"),
        builtInConnectorRow("BLK", {"6588"}, 50, "BLK"),
        builtInConnectorRow("ZIM", {"6824"}, 51, "ZIM"),
        builtInConnectorRow("RBM", {"6828"}, 52, "RBM"),
        builtInConnectorRow("EKS", {"6835"}, 53, "EKS"),
        builtInConnectorRow("LKS", {"6875"}, 54, "LKS"),
        builtInConnectorRow("ZLB", {"6877"}, 55, "ZLB"),
        builtInConnectorRow("BIZ", {"6964"}, 56, "BIZ"),
        builtInConnectorRow("VLH", {"89117"}, 57, "VLH"),
    };
    return table;
}

QList<ZVNConnectorTableRow> rows()
{
    // Joins both lists into a new one on each call; a pointer to one of its rows must not outlive
    // that result.
    return builtInRows() + connectorTableAddedRows();
}

void addRow(const ZVNConnectorTableRow& row)
{
    auto& added = connectorTableAddedRows();
    for (auto& existing : added) {
        if (existing.className == row.className) {
            existing = row;
            return;
        }
    }
    added.append(row);
}

void removeAddedRows()
{
    // Pointers that rowForClassName gave out for added rows are invalid after this.
    connectorTableAddedRows().clear();
}

QStringList shortNamesInComparisonOrder()
{
    QStringList names;
    for (const auto& row : rows())
        names.append(row.shortName);
    return names;
}

QHash<QString, QString> connectorsForClearings()
{
    QHash<QString, QString> table;
    // One entry per head, so "4835" and "5881" both lead to "ZVNConnectorCS". Since insert
    // replaces, a head that occurs twice goes to the later row.
    for (const auto& row : rows())
        for (const auto& head : row.clearingHeads)
            table.insert(head, row.className);
    return table;
}

QString classNameForShortName(const QString& shortName)
{
    if (shortName.isEmpty())
        return QString();
    for (const auto& row : rows())
        if (row.shortName == shortName)
            return row.className;
    return QString();
}

QString classNameForClearingHead(const QString& head)
{
    return connectorsForClearings().value(head);
}

QString classNameForTab(int tab)
{
    // Without this check -1 would match the BCGE row, whose -1 means that it has no tab.
    if (tab < 0)
        return QString();
    for (const auto& row : rows())
        if (row.tab == tab)
            return row.className;
    return QString();
}

const ZVNConnectorTableRow* rowForClassName(const QString& className)
{
    // Searches the two static lists themselves and not rows(), whose result is a temporary that
    // the returned pointer would outlive. A pointer to an added row holds only until that list
    // changes.
    for (const auto& row : builtInRows())
        if (row.className == className)
            return &row;
    for (const auto& row : connectorTableAddedRows())
        if (row.className == className)
            return &row;
    return nullptr;
}

QString connectorClassNameForIBAN(const QString& iban)
{
    if (iban.isEmpty())
        return QString();
    const QString institution = institutionIdOfIBAN(iban);
    if (institution.isEmpty())
        return QString();
    // The table knows clearing heads only, so the institution id has to be turned into its head
    // first.
    const QString head = ZVNClearingsManager::sharedClearingsManager().clearingHeadForClearing(institution);
    if (head.isEmpty())
        return QString();
    return classNameForClearingHead(head);
}

ZVNOrderRowLayout layoutForTab(int tab)
{
    ZVNOrderRowLayout layout;
    if (tab == 0) {
        layout.subTabItem = QStringLiteral("0_misc");
        layout.height = 500;
        return layout;
    }
    if (tab == 13) {
        layout.subTabItem = QStringLiteral("0_misc_iso");
        layout.height = 360;
        return layout;
    }
    // The layout without a connection is filled in first and stands for tabs that have no row, and
    // for 14 and 24 even if an added row claims them.
    layout.subTabItem = QStringLiteral("0_misc_iso_advice");
    layout.height = 395;
    const QString className = classNameForTab(tab);
    if (className.isEmpty() || tab == 14 || tab == 24)
        return layout;
    // Tab 17, for example, gives "ZVNConnectorCS", height 500 and the keys
    // "authenticationTokenExplanation-CreditSuisse-A" and "-B".
    const ZVNConnectorTableRow* row = rowForClassName(className);
    layout.className = className;
    layout.subTabItem = QStringLiteral("0_connection_iso_advice");
    layout.height = 500;
    if (row && !row->texts.isEmpty()) {
        const QString stem = QStringLiteral("authenticationTokenExplanation-") + row->texts;
        layout.textKeyA = stem + QStringLiteral("-A");
        layout.textKeyB = stem + QStringLiteral("-B");
    }
    return layout;
}

} // namespace ZVNConnectorTable
