#include "model/PaymentStreetSplit.h"

#include "foundation/StringExtensions.h"
#include "model/Payment.h"

namespace PaymentStreetSplit {

namespace {
QString lineBreaksAsSpaces(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

Parts splitAddressLine(const QString& line)
{
    Parts parts;
    if (line.isNull())
        return parts;
    const QString cleaned = swiftFilteredString(stringByReplacingDoubleSpacesWithSpaces(line));
    QString number, text;
    bool inNumber = false;
    for (const QChar c : cleaned) {
        if (c.isDigit() && c.unicode() < 128) {
            number.append(c);
            inNumber = true;
        } else if (inNumber) {
            if (c == QLatin1Char(' '))
                inNumber = false;
            else
                number.append(c);
        } else {
            text.append(text.isEmpty() ? c.toUpper() : c);
        }
    }
    number = swiftFilteredString(lineBreaksAsSpaces(number).left(16));
    if (!number.isEmpty())
        parts.number = number;
    if (!text.trimmed().isEmpty())
        parts.text = swiftFilteredString(lineBreaksAsSpaces(text).trimmed());
    return parts;
}

void resetBenStreetAndBenStreetNumberFromBenAdress(Payment& payment)
{
    if (!payment.benStreet().isEmpty() && !payment.benStreetNumber().isEmpty())
        return;
    const Parts parts = splitAddressLine(payment.benAdress());
    payment.setBenStreet(parts.text);
    payment.setBenStreetNumber(parts.number);
}

} // namespace PaymentStreetSplit
