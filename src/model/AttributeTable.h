// Attributes of the payment records addressed by name. Each record class has one static table: attribute
// name -> getter, setter over QVariant and the way its values compare. attributesNames, requestedFields,
// reading and writing by name and the column comparators are all served from these tables, so no name is
// ever built at run time. A class's table starts from its parent's: a kind only lists what it adds, and the
// getters call the record's virtual accessors, so a kind's override of an accessor applies by name too.
//
// Values cross the table as QVariant: an absent value (null text, invalid date, no number) is an invalid
// QVariant; texts are QString, whole numbers qlonglong, flags bool, dates QDateTime, amounts Decimal.
#pragma once

#include "platform/Decimal.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <type_traits>
#include <vector>

class Entry;

// How two values of an attribute are ordered (see Entry::compareForAttribute).
enum class AttributeComparison {
    Generic,       // by value; a missing value sorts last
    Amount,        // as decimals, a missing amount counting as zero
    Date,          // by day, a missing date counting as 1 January 2000
    Status,        // as numbers, a missing one counting as 0
    AccDate,       // a typed accounting date completed into a day, empty counting as 1 January 2000
    BillDate,      // a date of the bill information: like Date, only between records that both have it
    BillFlattened, // bill information compared by its flattened text (AttributeSpec::flattenedName)
};

struct AttributeSpec
{
    using Getter = QVariant (*)(const Entry&);
    using Setter = void (*)(Entry&, const QVariant&);

    QString name;
    Getter get = nullptr; // null for an attribute that is only written
    Setter set = nullptr; // null for a read-only attribute
    bool listed = false;  // part of attributesNames (copied between kinds, described)
    AttributeComparison comparison = AttributeComparison::Generic;
    QString flattenedName; // for BillFlattened: the attribute holding the flattened text
};

class AttributeTable
{
public:
    // The parent's attributes followed by `own` (an own attribute of a parent's name replaces it in place).
    // Without `requestedFields` the parent's list applies.
    AttributeTable(const AttributeTable* parent, std::vector<AttributeSpec> own,
                   std::optional<QStringList> requestedFields = std::nullopt);
    // Each table is its own: find() answers with addresses inside it.
    AttributeTable(const AttributeTable&) = delete;
    AttributeTable& operator=(const AttributeTable&) = delete;

    const AttributeSpec* find(const QString& name) const;
    const QStringList& attributesNames() const { return names_; }
    const QStringList& requestedFields() const { return requested_; }
    // Every attribute readable by name, listed or not.
    QStringList allNames() const;

private:
    const AttributeSpec* findByHash(const QString& name) const;

    QHash<QString, AttributeSpec> byName_;
    QStringList names_;
    QStringList requested_;
    quint64 serial_ = 0; // unique among the tables of the process, for find()'s recent answers
};

// --- Conversions between accessor types and attribute values ---------------------------------------------

namespace AttributeValue {

inline QVariant from(const QString& value)
{
    return value.isNull() ? QVariant() : QVariant(value);
}
inline QVariant from(bool value)
{
    return QVariant(value);
}
inline QVariant from(int value)
{
    return QVariant(qlonglong(value));
}
inline QVariant from(qint64 value)
{
    return QVariant(qlonglong(value));
}
inline QVariant from(const QDateTime& value)
{
    return value.isValid() ? QVariant(value) : QVariant();
}
inline QVariant from(const QStringList& value)
{
    return QVariant(value);
}
inline QVariant from(const Decimal& value)
{
    return QVariant::fromValue(value);
}
inline QVariant from(const QVariant& value)
{
    return value;
}
inline QVariant from(const QVariantList& value)
{
    return QVariant(value);
}
template <class T> QVariant from(const std::optional<T>& value)
{
    return value ? from(*value) : QVariant();
}

// The value as the accessor's type. Texts accept numbers (their decimal text); numbers accept texts that
// hold a whole number; flags accept numbers; dates accept typed texts ("15.3.2024", "1.2."). Anything
// unreadable gives the absent value.
void to(const QVariant& value, QString& out);
void to(const QVariant& value, bool& out);
void to(const QVariant& value, int& out);
void to(const QVariant& value, qint64& out);
void to(const QVariant& value, QDateTime& out);
void to(const QVariant& value, QStringList& out);
void to(const QVariant& value, QVariant& out);
void to(const QVariant& value, std::optional<int>& out);
void to(const QVariant& value, std::optional<qint64>& out);
void to(const QVariant& value, std::optional<QVariantList>& out);
// Amounts: a Decimal, a whole number, a text read as a decimal (never through binary floating point), or a
// double (only for values that already were one). Anything else is no amount.
void to(const QVariant& value, std::optional<Decimal>& out);

} // namespace AttributeValue

// --- Declaring attributes from accessors -------------------------------------------------------------------

namespace AttributeDetail {
template <class T> struct Getter;
template <class C, class R> struct Getter<R (C::*)() const>
{
    using Class = C;
};
template <class T> struct Setter;
template <class C, class A> struct Setter<void (C::*)(A)>
{
    using Class = C;
    using Value = std::remove_cvref_t<A>;
};
} // namespace AttributeDetail

enum class Listed { No, Yes };

// An attribute read by `get` and, unless null, written by `set` (member functions of the record class).
template <auto get, auto set = nullptr>
AttributeSpec attribute(const char* name, Listed listed = Listed::Yes,
                        AttributeComparison comparison = AttributeComparison::Generic)
{
    using GetClass = typename AttributeDetail::Getter<decltype(get)>::Class;
    AttributeSpec spec;
    spec.name = QString::fromLatin1(name);
    spec.listed = listed == Listed::Yes;
    spec.comparison = comparison;
    spec.get = [](const Entry& record) -> QVariant {
        return AttributeValue::from((static_cast<const GetClass&>(record).*get)());
    };
    if constexpr (!std::is_null_pointer_v<decltype(set)>) {
        spec.set = [](Entry& record, const QVariant& value) {
            using SetClass = typename AttributeDetail::Setter<decltype(set)>::Class;
            typename AttributeDetail::Setter<decltype(set)>::Value converted{};
            AttributeValue::to(value, converted);
            (static_cast<SetClass&>(record).*set)(converted);
        };
    }
    return spec;
}

// An attribute that only accepts values: a record of the class takes them and may drop them, but does not
// answer the attribute by name (a kind that holds the value declares it with its getter).
template <auto set> AttributeSpec writeOnlyAttribute(const char* name)
{
    AttributeSpec spec;
    spec.name = QString::fromLatin1(name);
    spec.set = [](Entry& record, const QVariant& value) {
        using SetClass = typename AttributeDetail::Setter<decltype(set)>::Class;
        typename AttributeDetail::Setter<decltype(set)>::Value converted{};
        AttributeValue::to(value, converted);
        (static_cast<SetClass&>(record).*set)(converted);
    };
    return spec;
}

// A read-only attribute compared by another attribute's flattened text (bill information).
inline AttributeSpec withFlattenedComparison(AttributeSpec spec, const char* flattenedName)
{
    spec.comparison = AttributeComparison::BillFlattened;
    spec.flattenedName = QString::fromLatin1(flattenedName);
    return spec;
}
