#include "mainwindow/ZVNOrderIdentifiersSummary.h"

#include <QSaveFile>
#include <QStringList>
#include <map>

namespace ZVNOrderIdentifiersSummary {

namespace {

QString identifiersSummaryOrNull(const QString& identifier)
{
    return identifier.isEmpty() ? QStringLiteral("NULL") : identifier;
}

} // namespace

std::optional<QList<qint64>> selectedOrderNumbers(const PaymentList& selectedPayments)
{
    QList<qint64> numbers;
    for (const auto& payment : selectedPayments) {
        const qint64 number = payment ? payment->orderNumber().value_or(0) : 0;
        if (number > 0 && !numbers.contains(number))
            numbers << number;
    }
    if (numbers.isEmpty())
        return std::nullopt;
    return numbers;
}

QString paymentDescription(const Payment& payment)
{
    QStringList lines;
    const auto add = [&lines](const QString& text) {
        if (!text.trimmed().isEmpty())
            lines << text.trimmed();
    };
    add(payment.benName());
    add(payment.printedAccountString());
    add((payment.myCurrency() + QLatin1Char(' ') + payment.printedAmountString()).trimmed());
    add(payment.printedDateString());
    lines << QStringLiteral("EndToEndId: ") + identifiersSummaryOrNull(payment.endToEndId());
    return lines.join(QLatin1Char('\n'));
}

QString summaryStringForOrder(const QString& orderTitle, const PaymentList& payments)
{
    // Message identifier -> payment-information identifier -> end-to-end identifier -> descriptions.
    std::map<QString, std::map<QString, std::map<QString, QStringList>>> groups;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        groups[identifiersSummaryOrNull(payment->msgId())][identifiersSummaryOrNull(payment->pmtInfId())]
              [identifiersSummaryOrNull(payment->endToEndId())]
            << paymentDescription(*payment);
    }
    QString text = orderTitle + QStringLiteral("\n\n\n\n");
    for (const auto& [msgId, infos] : groups) {
        text += QStringLiteral("MsgId: ") + msgId + QStringLiteral("\n\n\n");
        for (const auto& [pmtInfId, endToEnds] : infos) {
            text += QStringLiteral("\nPmtInfId: ") + pmtInfId + QStringLiteral("\n\n");
            for (const auto& entry : endToEnds)
                text += entry.second.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n");
        }
    }
    return text;
}

bool writeSummary(const QString& text, const QString& path, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ZVNOrderIdentifiersSummary
