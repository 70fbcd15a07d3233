// The thirty payment kinds by class name, and how a payment of a kind is made from its name (decoding an
// archive, a slip type chosen in the main window). Adding a kind is one line in the kinds table of
// AllPayments.cpp: its class name with its factory `&PaymentXY::classArchiveInstance`. A kind whose class is
// not built yet has no factory; asking for it gives a null pointer.
#pragma once

#include "platform/ArchiveObject.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Entry;
class Payment;

class AllPayments
{
public:
    using Factory = ArchiveClassSet::Factory;
    // Makes a payment of a class name (null when unknown); archive readers take one of these, so tests and
    // other readers can add classes of their own.
    using ClassFactory = std::function<std::shared_ptr<Payment>(const QString& className)>;

    // The kind classes, in their fixed order; Payment and Entry are not among them.
    static const QStringList& allPaymentsClasses();
    // The same classes as a set: every archive that can hold payments allows them.
    static const QSet<QString>& secureCodingClasses();

    // A new payment of the kind with all its defaults; null for an unknown kind or one not built yet.
    static std::shared_ptr<Payment> newPaymentOfClass(const QString& className);
    // A payment of the kind, constructed but not initialised (what a decoder fills); null as above.
    static std::shared_ptr<Payment> blankPaymentOfClass(const QString& className);
    static bool isKindAvailable(const QString& className);
    static ClassFactory defaultClassFactory();
    // The classes every archive that can hold payments allows: the value classes of the records and each
    // kind that is built. Readers unite it with their own classes.
    static const ArchiveClassSet& archiveClassSet();
    // Whether the record is exactly a record, a payment or one of the kinds above (not a class derived from
    // one elsewhere): their initWithArchiveValues read the values only through KindArchive's look-ups.
    static bool readsArchiveValuesByKeyOnly(const Entry& record);
};
