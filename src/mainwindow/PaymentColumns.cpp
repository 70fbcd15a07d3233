/*
 * Derives the payments tables' column rules from one constant geometry table: a row's position
 * there is the column's index, so the identifier list, the position lookup and the default
 * geometry agree. Stored layouts come back entry by entry through columnFromDictionary, and
 * restoredColumns accepts the result only when the permanent columns are in it. A new choice of
 * columns is merged into the shown ones, and print widths are scaled to the table width. No state
 * is kept beyond lists that are built on first use and then stay constant.
 */
#include "mainwindow/PaymentColumns.h"

#include "foundation/Localization.h"
#include "model/Entry.h"

#include <QSet>
#include <cmath>

namespace {

struct PaymentColumnsGeometry
{
    const char* identifier;
    double width;
    double minWidth;
    double maxWidth;
};

// Left to right in the order every list of the thirty follows.
constexpr PaymentColumnsGeometry paymentColumnsGeometry[PaymentColumns::identifierCount] = {
    {"status", 18, 18, 150},
    {"amount", 92, 70, 1000},
    {"myAccountName", 120, 70, 1000},
    {"beneficiary", 160, 70, 1000},
    {"date", 80, 80, 1000},
    {"myName", 100, 30, 1000},
    {"myAccount", 100, 30, 1000},
    {"benName", 100, 30, 1000},
    {"benAccount", 100, 30, 1000},
    {"bankName", 100, 30, 1000},
    {"benReference", 100, 30, 1000},
    {"benCommunications", 100, 30, 1000},
    {"memo", 287, 70, 1000},
    {"currency", 100, 30, 1000},
    {"accMyAccountNumber", 100, 30, 1000},
    {"accText", 100, 30, 1000},
    {"accAccountNumber", 100, 30, 1000},
    {"accDate", 100, 30, 1000},
    {"accAnything", 100, 30, 1000},
    {"unstructuredInfos", 100, 30, 1000},
    {"swico10", 100, 30, 1000},
    {"swico11", 100, 30, 1000},
    {"swico20", 100, 30, 1000},
    {"swico30", 100, 30, 1000},
    {"swico31", 100, 30, 1000},
    {"swico31a", 100, 30, 1000},
    {"swico31b", 100, 30, 1000},
    {"swico32", 100, 30, 1000},
    {"swico33", 100, 30, 1000},
    {"swico40", 100, 30, 1000},
};

QStringList paymentColumnsList(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* name : names)
        out.append(QString::fromLatin1(name));
    return out;
}

// A stored width: a finite number within the column's limits, else nothing.
std::optional<double> paymentColumnsStoredNumber(const QVariantMap& stored, const char* key)
{
    // A missing key gives an invalid variant, whose conversion fails like that of unusable text;
    // numeric text such as "250" does convert.
    const QVariant value = stored.value(QString::fromLatin1(key));
    bool ok = false;
    const double number = value.toDouble(&ok);
    // These bounds are the same for each column: above 0 and up to 100000. The column's own limits
    // are applied later, in columnFromDictionary.
    if (!ok || !std::isfinite(number) || number <= 0 || number > 100000)
        return std::nullopt;
    return number;
}

} // namespace

const QStringList& PaymentColumns::allIdentifiers()
{
    static const QStringList identifiers = [] {
        QStringList out;
        for (const auto& column : paymentColumnsGeometry)
            out.append(QString::fromLatin1(column.identifier));
        return out;
    }();
    return identifiers;
}

int PaymentColumns::indexOfIdentifier(const QString& identifier)
{
    static const QHash<QString, int> positions = [] {
        QHash<QString, int> out;
        for (int i = 0; i < identifierCount; ++i)
            out.insert(allIdentifiers().at(i), i);
        return out;
    }();
    return positions.value(identifier, -1);
}

QStringList PaymentColumns::allTableColumnsNamesInNib()
{
    QStringList out;
    for (const QString& identifier : allIdentifiers())
        out.append(QStringLiteral("tableColumn") + Entry::firstLetterCapitalizedStringWithString(identifier));
    return out;
}

std::optional<PaymentColumn>
PaymentColumns::tableColumnConfigurationDictionaryForIdentifier(const QString& identifier)
{
    const int index = indexOfIdentifier(identifier);
    if (index < 0)
        return std::nullopt;
    const auto& geometry = paymentColumnsGeometry[index];
    return PaymentColumn{allIdentifiers().at(index), geometry.width, geometry.minWidth, geometry.maxWidth};
}

bool PaymentColumns::isRightJustified(const QString& identifier)
{
    return identifier == QLatin1String("amount");
}

QString PaymentColumns::localizedTitle(const QString& identifier)
{
    return localizedColumnTitle(identifier);
}

const QStringList& PaymentColumns::permanentColumnIdentifiers()
{
    // The order matters: columnsWithExtraColumns appends permanent columns that are not shown yet
    // in this order.
    static const QStringList identifiers = paymentColumnsList({"status", "amount", "beneficiary", "date"});
    return identifiers;
}

const QStringList& PaymentColumns::defaultColumnIdentifiers()
{
    static const QStringList identifiers =
        paymentColumnsList({"status", "amount", "myAccountName", "beneficiary", "memo", "date"});
    return identifiers;
}

const QStringList& PaymentColumns::myAccountColumnIdentifiers()
{
    static const QStringList identifiers =
        paymentColumnsList({"status", "myAccountName", "myName", "myAccount", "accMyAccountNumber"});
    return identifiers;
}

PaymentColumnList PaymentColumns::defaultTableColumns()
{
    PaymentColumnList out;
    // The optional is dereferenced unchecked, which holds as long as each default identifier is a
    // row of the geometry table.
    for (const QString& identifier : defaultColumnIdentifiers())
        out.append(*tableColumnConfigurationDictionaryForIdentifier(identifier));
    return out;
}

QStringList PaymentColumns::optionalColumnIdentifiers()
{
    QStringList out;
    for (const QString& identifier : allIdentifiers())
        if (!permanentColumnIdentifiers().contains(identifier))
            out.append(identifier);
    return out;
}

// Going through float rounds a fractional width: 100.1 is stored as about 100.0999985, so a column
// read back need not equal the one written. Whole widths such as 92 stay exact.
QVariantMap PaymentColumns::dictionaryForColumn(const PaymentColumn& column)
{
    // Single-precision numbers, as the layouts were always stored.
    return {{QStringLiteral("identifier"), column.identifier},
            {QStringLiteral("width"), double(float(column.width))},
            {QStringLiteral("minWidth"), double(float(column.minWidth))},
            {QStringLiteral("maxWidth"), double(float(column.maxWidth))}};
}

std::optional<PaymentColumn> PaymentColumns::columnFromDictionary(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = stored.toMap();
    const QVariant identifier = map.value(QStringLiteral("identifier"));
    if (identifier.metaType().id() != QMetaType::QString)
        return std::nullopt;
    // Starts from the default geometry, so a stored value rejected below leaves a usable one in
    // place.
    std::optional<PaymentColumn> column =
        tableColumnConfigurationDictionaryForIdentifier(identifier.toString());
    if (!column)
        return std::nullopt;
    const auto minWidth = paymentColumnsStoredNumber(map, "minWidth");
    const auto maxWidth = paymentColumnsStoredNumber(map, "maxWidth");
    // The limits are taken only as a pair and in the right order, because std::clamp is undefined
    // when the minimum exceeds the maximum.
    if (minWidth && maxWidth && *minWidth <= *maxWidth) {
        column->minWidth = *minWidth;
        column->maxWidth = *maxWidth;
    }
    // The default width is clamped as well, since stored limits may exclude it: memo with limits
    // 300 to 500 and no width gets 300 instead of 287. A stored width of 2000 would become 500.
    if (const auto width = paymentColumnsStoredNumber(map, "width"))
        column->width = std::clamp(*width, column->minWidth, column->maxWidth);
    else
        column->width = std::clamp(column->width, column->minWidth, column->maxWidth);
    return column;
}

QVariantList PaymentColumns::dictionariesForColumns(const PaymentColumnList& columns)
{
    QVariantList out;
    out.reserve(columns.size());
    for (const PaymentColumn& column : columns)
        out.append(dictionaryForColumn(column));
    return out;
}

PaymentColumnList PaymentColumns::restoredColumns(const QVariantList& stored, QString* error)
{
    PaymentColumnList columns;
    QSet<QString> identifiers;
    for (const QVariant& entry : stored) {
        const std::optional<PaymentColumn> column = columnFromDictionary(entry);
        // The first entry of an identifier wins, and the stored order is kept.
        if (column && !identifiers.contains(column->identifier)) {
            identifiers.insert(column->identifier);
            columns.append(*column);
        }
    }
    // All or nothing: status, amount and date without beneficiary give the six default columns,
    // and the other stored entries are dropped with them.
    bool complete = !columns.isEmpty();
    for (const QString& identifier : permanentColumnIdentifiers())
        complete = complete && identifiers.contains(identifier);
    if (complete)
        return columns;
    // `error` is written only here, so it keeps its former content after a good or an empty
    // layout.
    if (error && !stored.isEmpty()) {
        QStringList found(identifiers.cbegin(), identifiers.cend());
        // A set has no fixed order; sorting makes the message the same each time.
        found.sort();
        *error = QStringLiteral(
                     "Zolvan: requested identifiers were not a subset of identifiers from preferences {(%1)}")
                     .arg(found.join(QStringLiteral(", ")));
    }
    return defaultTableColumns();
}

// With status, memo, amount, beneficiary and date shown and only currency chosen, memo's slot
// stays empty and is skipped: the result is status, amount, beneficiary, date, currency.
PaymentColumnList PaymentColumns::columnsWithExtraColumns(const PaymentColumnList& shown,
                                                          const QStringList& optional)
{
    // One slot per shown column; wanted columns that are shown fill their own slot, new ones are appended.
    QList<std::optional<PaymentColumn>> columnSlots(shown.size());
    QSet<QString> placed;
    const QStringList wanted = permanentColumnIdentifiers() + optional;
    for (const QString& identifier : wanted) {
        // Guards against an optional identifier that repeats or is also permanent, which could
        // otherwise be appended twice.
        if (placed.contains(identifier))
            continue;
        const auto position = std::find_if(shown.cbegin(), shown.cend(), [&](const PaymentColumn& column) {
            return column.identifier == identifier;
        });
        // New slots go behind the first shown.size() ones, so a position in `shown` stays valid as
        // a slot index.
        if (position != shown.cend()) {
            columnSlots[position - shown.cbegin()] = *position;
            placed.insert(identifier);
        } else if (const auto column = tableColumnConfigurationDictionaryForIdentifier(identifier)) {
            columnSlots.append(*column);
            placed.insert(identifier);
        }
    }
    PaymentColumnList out;
    for (const auto& slot : columnSlots)
        if (slot)
            out.append(*slot);
    return out;
}

QList<double> PaymentColumns::columnWidthsWithRepresentation(const QVariantMap& representation,
                                                             double tableWidth, double intercellSpacing)
{
    const QVariantList identifiers = representation.value(QStringLiteral("identifiers")).toList();
    const QVariantList stored = representation.value(QStringLiteral("columnWidth")).toList();
    const qsizetype count = identifiers.size();
    if (count == 0)
        return {};
    QList<double> widths;
    widths.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        // `ok` stays false when the width list is too short, which sends the entry to the default
        // below.
        double width = i < stored.size() ? stored.at(i).toDouble(&ok) : 0;
        if (!ok || !std::isfinite(width) || width < 0) {
            const auto column = tableColumnConfigurationDictionaryForIdentifier(identifiers.at(i).toString());
            width = column ? column->width : 100;
        }
        widths.append(width);
    }
    // Each column costs one spacing, and 60 and 50 are reserved for amount and date. For width
    // 500, spacing 2 and the columns amount, date, memo (300) and beneficiary (100), 500 - 8 - 110
    // leaves 382.
    const double available = tableWidth - intercellSpacing * double(count) - 60 - 50;
    double proportional = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString identifier = identifiers.at(i).toString();
        if (identifier != QLatin1String("amount") && identifier != QLatin1String("date"))
            proportional += widths.at(i);
    }
    // In that example 400 / 382 is about 1.047, so memo gets 286.5 and beneficiary 95.5, together
    // 382.
    const double factor = proportional / available;
    // With no room, or no width to scale, the other columns keep their widths, while amount and
    // date are still set to 60 and 50.
    const bool scales = available > 0 && proportional > 0 && std::isfinite(factor);
    for (qsizetype i = 0; i < count; ++i) {
        const QString identifier = identifiers.at(i).toString();
        if (identifier == QLatin1String("amount"))
            widths[i] = 60;
        else if (identifier == QLatin1String("date"))
            widths[i] = 50;
        else if (scales)
            widths[i] = widths.at(i) / factor;
    }
    return widths;
}
