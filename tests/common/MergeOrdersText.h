// Payments in orders written as text, for the tests of merging binders: a binder's payments from
// "number:yyyyMMdd[Thhmm]:account:serial,serial;..." ("0:::" for the current payments), and a sequence of
// payments as "serial=number@yyyyMMdd" ("@" alone for no order date).
#pragma once

#include "model/Payment.h"
#include "model/kinds/PaymentQR.h"
#include "platform/DateFormat.h"

#include <QDateTime>
#include <QStringList>

namespace mergetext {

inline PaymentList paymentsInOrders(const QString& spec)
{
    PaymentList payments;
    for (const QString& order : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = order.split(QLatin1Char(':'));
        const QString when = parts.at(1);
        QDateTime date;
        if (!when.isEmpty())
            date = DateFormat::parse(when.size() == 8 ? when + QStringLiteral("T1200") : when,
                                     QStringLiteral("yyyyMMdd'T'HHmm"));
        for (const QString& serial : parts.at(3).split(QLatin1Char(','))) {
            auto payment = Entry::create<PaymentQR>();
            payment->setSerial(serial.toLongLong());
            payment->setOrderNumber(parts.at(0).toLongLong());
            payment->setOrderDate(date);
            payment->setMyAccountName(parts.at(2));
            payment->setBeneficiary(QStringLiteral("B") + serial);
            payments.append(payment);
        }
    }
    return payments;
}

inline QString ordersOf(const PaymentList& payments)
{
    QStringList items;
    for (const auto& payment : payments) {
        const QDateTime date = payment->orderDate();
        items << QStringLiteral("%1=%2@%3")
                     .arg(payment->serial())
                     .arg(payment->orderNumber().value_or(-1))
                     .arg(date.isValid() ? DateFormat::format(date, QStringLiteral("yyyyMMdd")) : QString());
    }
    return items.join(QLatin1Char(' '));
}

} // namespace mergetext
