// Sort comparators for dictionaries and arrays of values, as the lists of the program sort them.
// Each answers -1 (ascending: the receiver first), 0 (same) or 1 (descending).
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Compares the values under `key`: a missing value sorts first, a value that cannot be compared (not a
// text, number or date) sorts before one that can, and two comparable values by their own order.
int compareWithKey(const QVariantMap& receiver, const QVariantMap& other, const QString& key);
int compareWithAccountForMenuKey(const QVariantMap& receiver, const QVariantMap& other);
int compareWithCityKey(const QVariantMap& receiver, const QVariantMap& other);
int compareWithBankShortKey(const QVariantMap& receiver, const QVariantMap& other);

// Order titles of the archive drawer: the elements at index 1 compared by their own order.
int compareOrderTitles(const QVariantList& receiver, const QVariantList& other);

// The line-end characters (line feed and carriage return) by which text files are split into lines.
bool isZvnNewLine(QChar c);
