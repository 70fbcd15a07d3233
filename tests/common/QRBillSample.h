// The sample QR-bill that tests and benchmarks start from, as its lines; each case changes the lines it is
// about, so that what a case shows stands beside it.
#pragma once

#include <QString>
#include <QStringList>

namespace qrbilltest {

// A bill to a QR-IBAN with a QR reference, structured creditor and debtor, amount in CHF, no bill
// information: 31 lines.
inline QStringList qrrLines()
{
    return {QStringLiteral("SPC"),
            QStringLiteral("0200"),
            QStringLiteral("1"),
            QStringLiteral("CH4431999123000889012"),
            QStringLiteral("S"),
            QStringLiteral("Robert Schneider AG"),
            QStringLiteral("Rue du Lac"),
            QStringLiteral("1268"),
            QStringLiteral("2501"),
            QStringLiteral("Biel"),
            QStringLiteral("CH"),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QStringLiteral("1949.75"),
            QStringLiteral("CHF"),
            QStringLiteral("S"),
            QStringLiteral("Pia-Maria Rutschmann-Schnyder"),
            QStringLiteral("Grosse Marktgasse"),
            QStringLiteral("28"),
            QStringLiteral("9400"),
            QStringLiteral("Rorschach"),
            QStringLiteral("CH"),
            QStringLiteral("QRR"),
            QStringLiteral("210000000003139471430009017"),
            QStringLiteral("Order of 15 June 2024"),
            QStringLiteral("EPD")};
}

// The same bill to an ordinary IBAN with a creditor reference.
inline QStringList scorLines()
{
    QStringList lines = qrrLines();
    lines[3] = QStringLiteral("CH3709000000304442225");
    lines[27] = QStringLiteral("SCOR");
    lines[28] = QStringLiteral("RF18539007547034");
    return lines;
}

// The first line of each party's address block: its address type, then name, two address lines, postal
// code and town.
constexpr int kCreditor = 4;
constexpr int kDebtor = 20;

// Gives a party a combined address: two free lines instead of street, number, postal code and town.
inline void setCombinedAddress(QStringList& lines, int party, const QString& firstLine,
                               const QString& secondLine)
{
    lines[party] = QStringLiteral("K");
    lines[party + 2] = firstLine;
    lines[party + 3] = secondLine;
    lines[party + 4] = QString();
    lines[party + 5] = QString();
}

// The QR bill as an invoicing program prints it: structured bill information after the trailer (invoice
// 10201409 of 15 March 2024, VAT number and 8.1 %, 2 % discount within 10 days, net within 30).
inline QStringList qrrLinesWithBillInformation()
{
    return qrrLines() << QStringLiteral(
               "//S1/10/10201409/11/240315/20/1400.000-53/30/106017086/32/8.1/40/2:10;0:30");
}

inline QString joined(const QStringList& lines, const QString& separator = QStringLiteral("\n"))
{
    return lines.join(separator);
}

} // namespace qrbilltest
