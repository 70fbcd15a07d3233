// Reads PayMaker Mac's debit accounts and payments out of the dumps of its two keyed archives (see
// PlistExplorer) by position: each value stands a fixed number of tokens after a marker token (a class or key
// name), as PayMaker Mac's classes lay their keys out. Every text it returns is a token of the dump, or empty
// where a position is missing; nothing fails.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A debit account or a payment of PayMaker Mac: record key -> text.
using PMMRecord = QMap<QString, QString>;

class ZVNPayMakerMacImporter
{
public:
    // Account records by account identifier; a taken identifier n moves to the first free n + 1, n + 2, ...
    static QMap<QString, PMMRecord> parsedMyAccounts(const QStringList& dump);
    static QList<PMMRecord> parsedPayments(const QStringList& dump);
    // One attribute of one payment's group of tokens; empty when its marker or position is missing.
    static QString valueForAttribute(const QString& attribute, const QStringList& group);

    // PayMaker Mac's nine payment classes.
    static const QStringList& paymentClasses();
};
