// Payloads of QR-bills for the tests: a valid bill as lines, changed line by line by the cases.
#pragma once

#include <QFile>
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

inline QString joined(const QStringList& lines, const QString& separator = QStringLiteral("\n"))
{
    return lines.join(separator);
}

inline QString fixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/qrbill/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace qrbilltest
