// The columns of the two payments tables: the thirty column identifiers (each one also the name of the
// payment attribute its cells show), their default geometry, the permanent, default and own-account sets,
// the stored form of a column (a dictionary "identifier", "width", "minWidth", "maxWidth") and the rules
// that turn a stored layout or a choice of optional columns into the columns to show. Pure functions over
// values: the payments table view applies them and keeps the columns' present widths.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

struct PaymentColumn
{
    QString identifier;
    double width = 100;
    double minWidth = 30;
    double maxWidth = 1000;
    bool operator==(const PaymentColumn&) const = default;
};
using PaymentColumnList = QList<PaymentColumn>;

class PaymentColumns
{
public:
    static constexpr int identifierCount = 30;

    // The thirty identifiers in their fixed order, and the position of one in it (-1 for others).
    static const QStringList& allIdentifiers();
    static int indexOfIdentifier(const QString& identifier);
    // "tableColumn" followed by each identifier with its first letter in upper case.
    static QStringList allTableColumnsNamesInNib();

    // A column of the identifier with its default geometry; nothing for an identifier not among the thirty.
    static std::optional<PaymentColumn>
    tableColumnConfigurationDictionaryForIdentifier(const QString& identifier);
    // Whether the identifier's cells and header are right-justified (the amount).
    static bool isRightJustified(const QString& identifier);
    // The header title (string table "LocalizedColumnTitles").
    static QString localizedTitle(const QString& identifier);

    static const QStringList& permanentColumnIdentifiers(); // status, amount, beneficiary, date
    static const QStringList&
    defaultColumnIdentifiers(); // status, amount, myAccountName, beneficiary, memo, date
    static const QStringList&
    myAccountColumnIdentifiers(); // status, myAccountName, myName, myAccount, accMyAccountNumber
    static PaymentColumnList defaultTableColumns();
    // The identifiers that may be chosen besides the permanent ones, in the fixed order.
    static QStringList optionalColumnIdentifiers();

    // The stored form of a column, and back. A stored column whose identifier is none of the thirty gives
    // nothing; widths that are no usable numbers take the column's default geometry, and the width is kept
    // between the minimum and the maximum.
    static QVariantMap dictionaryForColumn(const PaymentColumn& column);
    static std::optional<PaymentColumn> columnFromDictionary(const QVariant& stored);
    static QVariantList dictionariesForColumns(const PaymentColumnList& columns);

    // The columns of a stored layout. A layout that is empty, or lacks a permanent column, gives the default
    // columns; `error` then receives the text to report (none for an empty layout, which is the first
    // start). Entries that name no column and repeated identifiers add nothing.
    static PaymentColumnList restoredColumns(const QVariantList& stored, QString* error = nullptr);

    // The columns after the user chose the optional ones: the permanent identifiers followed by `optional`;
    // shown columns that are still wanted keep their order and geometry, shown ones no longer wanted go,
    // new ones are appended with their default geometry in the order given.
    static PaymentColumnList columnsWithExtraColumns(const PaymentColumnList& shown,
                                                     const QStringList& optional);

    // The widths for laying out a printed column layout ("identifiers", "columnWidth") across `tableWidth`:
    // amount 60, date 50, the other columns sharing the rest in proportion to their stored widths. A layout
    // whose width list is shorter than its identifiers takes the default width for the missing ones, and a
    // layout with no room left or no proportional width keeps the stored widths.
    static QList<double> columnWidthsWithRepresentation(const QVariantMap& representation, double tableWidth,
                                                        double intercellSpacing);
};
