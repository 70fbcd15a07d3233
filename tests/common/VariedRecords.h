// Records with something in every field a kind lets be set by name, made the same way every time: for
// tests of what the archive of such records holds, byte for byte.
#pragma once

#include "model/AllPayments.h"
#include "model/Payment.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zvtest {

// A text of record `i` for attribute `k`: most repeat between records (a file writes each text once), some
// are of other scripts (written in two bytes a character), some empty and some long.
inline QString variedText(int i, int k)
{
    switch ((i + k) % 9) {
    case 0:
        return QStringLiteral("Zürich Straße %1 – ñ").arg(i % 5);
    case 1:
        return QString();
    case 2:
        return QStringLiteral("long %1 ").arg(k).repeated(40);
    case 3:
        return QStringLiteral("😀 %1").arg(i % 3);
    case 4:
        return QStringLiteral("unique %1/%2").arg(i).arg(k);
    default:
        return QStringLiteral("text %1").arg((i * 7 + k) % 13);
    }
}

// Summer and winter, whole and odd seconds, in the zone the test runs in.
inline QDateTime variedDate(int i, int k)
{
    return QDateTime(QDate(2018 + (i + k) % 7, 1 + (i * 5 + k) % 12, 1 + (i * 3) % 28),
                     QTime((i + k) % 24, (i * 7) % 60, (i * 13 + k) % 60, (i % 4) * 250));
}

// Whole and fractional, negative, zero and past the 53 bits of a double.
inline Decimal variedAmount(int i)
{
    switch (i % 6) {
    case 0:
        return Decimal(0);
    case 1:
        return *Decimal::fromString(QStringLiteral("-1250.5"));
    case 2:
        return *Decimal::fromString(QStringLiteral("98765432109876543.21"));
    default:
        return *Decimal::fromParts(Decimal::Mantissa(i * 1009 % 500000 + 100), -2, false);
    }
}

// Every attribute the kind lets be set by name gets a value of its type: a text where texts are taken, else
// a number, else a date, else an amount.
inline void fillEveryAttribute(Payment& payment, int i)
{
    QStringList names = payment.attributeTable().allNames();
    names.sort(); // the table keeps no order

    for (int k = 0; k < names.size(); ++k) {
        const QString& name = names.at(k);
        // "benAdress" is a setter most kinds only log a complaint about.
        if (!payment.respondsToSetter(name) || name == u"serial" || name == u"creationDate" ||
            name == u"benAdress")
            continue;
        const QVariant tries[] = {QVariant(variedText(i, k)), QVariant(qlonglong((i + k) % 5)),
                                  QVariant(variedDate(i, k)), QVariant::fromValue(variedAmount(i + k))};
        for (const QVariant& value : tries) {
            payment.setValueForKey(name, value);
            if (payment.valueForKey(name).isValid())
                break;
        }
    }
}

// `count` records of every kind in turn, each with its serial (from `firstSerial` on), creation date and
// amount set and every other field filled.
inline PaymentList variedPayments(int count, qint64 firstSerial = 1000)
{
    const QStringList& kinds = AllPayments::allPaymentsClasses();
    PaymentList list;
    for (int i = 0; i < count; ++i) {
        auto payment = AllPayments::newPaymentOfClass(kinds.at(i % kinds.size()));
        fillEveryAttribute(*payment, i);
        payment->setSerial(firstSerial + i);
        payment->setCreationDate(variedDate(i, 0));
        payment->setAmount(variedAmount(i));
        list.append(payment);
    }
    return list;
}

} // namespace zvtest
