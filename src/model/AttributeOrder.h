// The order of records by one attribute (Entry::compareForAttribute), resolved once for a whole sort.
//
// Comparing pair by pair looks the attribute up in both records' tables and reads both values through
// QVariant at every comparison. An order resolves the attribute once per record class and turns each
// record's value into a typed key once; sorting then compares keys only. The order of the keys is exactly
// the one compareForAttribute() defines (which is itself built on them).
#pragma once

#include "model/AttributeTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class AttributeOrder
{
public:
    explicit AttributeOrder(QString attribute);
    // The order of a list column (the columns Entry::comparatorForAttribute() knows); nothing for others.
    static std::optional<AttributeOrder> forColumn(const QString& column);

    const QString& attribute() const { return attribute_; }

    // One record's value in the form it compares in.
    struct Key
    {
        // A present value sorts before a missing one, and both before a record that lacks the attribute.
        enum class Presence : quint8 { Present, Missing, Lacking };
        Presence presence = Presence::Lacking;
        AttributeComparison comparison = AttributeComparison::Generic;
        quint8 rank = 0;     // Generic values: numbers 1, texts 2, moments 3, anything else 4
        qint64 whole = 0;    // Status numbers; days (Julian day, the lowest number for an unreadable one)
        Decimal number;      // amounts and Generic numbers
        QString text;        // Generic texts and other values as text
        QByteArray folded;   // a Generic text of ASCII only, lower-cased (compared without folding again)
        QDateTime moment;    // Generic moments
    };
    Key keyOf(const Entry& record) const;
    // The key looked up without the order's cache (for a single comparison).
    static Key keyOf(const Entry& record, const QString& attribute);
    // -1, 0 or 1.
    static int compare(const Key& a, const Key& b);
    int compare(const Entry& a, const Entry& b) const { return compare(keyOf(a), keyOf(b)); }
    // Two records compared by the attribute without an order (a single comparison, or a sort pair by pair):
    // the same result as comparing their keys.
    static int compare(const Entry& a, const Entry& b, const QString& attribute);

    // Sorts records (pointers of any kind to Entry or a subclass) ascending and stably; each record's value is
    // read once.
    template <class Container> void sort(Container& records) const
    {
        std::vector<const Entry*> entries;
        entries.reserve(size_t(records.size()));
        for (const auto& record : records)
            entries.push_back(&*record);
        const std::vector<qsizetype> positions = sortedPositions(entries);
        Container sorted;
        sorted.reserve(records.size());
        for (const qsizetype position : positions)
            sorted.push_back(std::move(records[position]));
        records = std::move(sorted);
    }
    // The positions of `records` in ascending order (stable).
    std::vector<qsizetype> sortedPositions(const std::vector<const Entry*>& records) const;

private:
    // The attribute of the table to read (after following a flattened comparison); null when the records of
    // the table lack it.
    const AttributeSpec* resolve(const AttributeTable& table) const;
    static const AttributeSpec* resolveUncached(const AttributeTable& table, const QString& attribute);
    // Through the few (table, attribute) pairs this thread resolved lately.
    static const AttributeSpec* resolveRecently(const AttributeTable& table, const QString& attribute);
    // With `foldTexts`, an ASCII text also gets its lower-cased form (worth it for a key compared many times).
    static Key keyFor(const Entry& record, const AttributeSpec* spec, bool foldTexts);
    // The sorted positions when every key is a whole number (amounts in exact hundredths); nothing else.
    std::optional<std::vector<qsizetype>> sortedByWholeNumbers(const std::vector<const Entry*>& records) const;
    // The sorted positions when every present value is a text of a generic attribute; nothing else.
    std::optional<std::vector<qsizetype>> sortedByTexts(const std::vector<const Entry*>& records) const;

    QString attribute_;
    // Per record class: its table and what it resolves to. A sort meets few classes.
    mutable std::vector<std::pair<const AttributeTable*, const AttributeSpec*>> resolved_;
};
