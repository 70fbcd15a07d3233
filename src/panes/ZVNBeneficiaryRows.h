// What one beneficiary row of the beneficiaries manager shows: the row info of each column (kind and
// conversion offer, name and address, bank and account, accounting fields, recurrence), the attribute
// each field tag edits, which fields are shown and editable for each payment kind (the table is the
// resource ":/panes/BeneficiaryRows.json"), and each kind's icon and label.
//
// Building row info only reads: a bank line or town the row shows split in two is split for the row and
// never written back into the stored beneficiary. Main thread only.
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

class Payment;
class ZVNRecurrenceManager;

namespace ZVNBeneficiaryRows {

// Column identifiers of the beneficiaries table.
inline QString typeColumn()
{
    return QStringLiteral("type");
}
inline QString benColumn()
{
    return QStringLiteral("ben");
}
inline QString bankColumn()
{
    return QStringLiteral("bank");
}
inline QString accountingColumn()
{
    return QStringLiteral("accounting");
}
inline QString recurrenceColumn()
{
    return QStringLiteral("recurrence");
}

// The row info of a column: "accountIsSwissIBAN", "accountIsIban" and "paymentsClassName" always, plus
// the column's own keys. The recurrence column needs the binder's recurrence manager (none: no
// recurrence).
QVariantMap rowInfo(const Payment& beneficiary, const QString& column,
                    const ZVNRecurrenceManager* recurrences = nullptr);

// The attribute a field's tag edits for the beneficiary; null for a tag that edits none.
QString identifierForTag(const Payment& beneficiary, int tag);

// The field tags of a column (tags 21-28 for "ben", 31-39 for "bank"; none for the others).
QList<int> tagsOfColumn(const QString& column);

struct FieldState
{
    bool hidden = false;
    bool enabled = false;
    bool operator==(const FieldState&) const = default;
};
// The table's entry for a kind and a tag; absent means no.
bool isTagHiddenForPaymentsClassName(int tag, const QString& className);
bool isTagEnabledForPaymentsClassName(int tag, const QString& className);
// Every field of the column with its state for the row (rules of the IBAN and BIC kinds, a postal
// account in a bank transfer, else the table); empty for a column without such fields.
QMap<int, FieldState> fieldStatesForColumn(const QString& column, const QVariantMap& rowInfo);

// The kind's icon resource name ("IconQR") and label key ("tbShortQRMANUAL"); null for a kind without.
QString iconNameForPaymentsClassName(const QString& className, QString* labelKey = nullptr);

} // namespace ZVNBeneficiaryRows
