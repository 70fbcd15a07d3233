// The records read from UBS Pay's tables: one payment of "epopen.dbf" or "eparchiv.dbf" (UPPayment), one own
// account of "eplast.dbf" (UPMyAccount). Plain value holders made and filled by their readers; each class
// has one fixed table from the table's field names to its setters, so nothing is looked up by built names.
#pragma once

#include "foundation/ImportedValues.h"
#include "platform/Decimal.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MyAccount;

class UPEntry
{
public:
    // "set" + the field name with its first letter in upper case and the rest in lower case ("EBPP_TYPE"
    // gives "setEbpp_type"), as the setters of the tables are named.
    static QString setterForField(const QString& field);

    // The record's number in its table, from 1 (deleted records counted), for messages.
    int recordNumber = 0;
};

class UPPayment : public UPEntry
{
public:
    using Setter = void (*)(UPPayment&, const QString&);
    // The setter of a table field name (in capitals); null when the record has none.
    static Setter setterForFieldName(const QString& field);
    static const QStringList& fieldNames();

    QString za;
    QDateTime termin;
    QDateTime archiv;
    QString lastkontoStored;
    QString kontoart;
    std::optional<Decimal> betrag;
    QString endkonto, endaddr1, endaddr2, endaddr3, endplz, endort;
    QString bankkonto, bankswift, bankaddr1, bankaddr2, bankaddr3, bankplz, bankort;
    QString anbc, buchung, refnum, grund;
    bool ausland = false;
    bool swift = false;
    QString waehrung, land, instrukt;
    bool salaer = false;
    QString soll, kst, haben, bookid;
    bool exportiert = false;
    QString resnum1, resstr1, ebpp_type, ebpp_id, kategorie;

    // The debit account without blanks.
    QString lastkonto() const;

    // The first field whose text could not be read as its amount or date: such a record is refused, never
    // converted with a made-up value.
    ImportedValueFault refusal = ImportedValueFault::None;
    QString refusalField;
    QString refusalText;
    void refuse(ImportedValueFault fault, const QString& field, const QString& text);
};

class UPMyAccount : public UPEntry
{
public:
    using Setter = void (*)(UPMyAccount&, const QString&);
    static Setter setterForFieldName(const QString& field);
    static const QStringList& fieldNames();

    QString kontoStored;
    QString bc; // the clearing's decimal integer, "0" for a text that is no number
    QString bezeichner;
    QString adresse1, adresse2, adresse3, plz, ort, waehrung;

    // The account number or IBAN without blanks.
    QString konto() const;
    // konto when it is a Swiss IBAN, else null.
    QString iban() const;
    static QString filteredUpMyAccount(const QString& text);
    bool isKontoAnIbanOfAccount(const QString& account) const;
    // By name.
    bool compare(const UPMyAccount& other) const { return bezeichner < other.bezeichner; }
    std::shared_ptr<MyAccount> myAccountRepresentation() const;
};
