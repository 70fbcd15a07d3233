// Splitting an address line into its text and number parts ("Bahnhofstrasse 12a" -> "Bahnhofstrasse" and
// "12a", "8001 Zürich" -> "Zürich" and "8001"), and refilling a payment's street and house number from its
// street line. The kinds with a street line call the refill whenever the line is set.
#pragma once

#include <QString>

class Payment;

namespace PaymentStreetSplit {

struct Parts
{
    QString text;   // null when the line holds no text
    QString number; // null when the line holds no number; at most 16 characters
};

// Both parts filtered to the payment character set.
Parts splitAddressLine(const QString& line);

// When the street or the house number is empty, both are replaced by the parts of the street line
// (even when a part is missing).
void resetBenStreetAndBenStreetNumberFromBenAdress(Payment& payment);

} // namespace PaymentStreetSplit
