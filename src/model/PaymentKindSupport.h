// Small shared pieces of the payment kinds: reading and writing their own archive keys, and the rows of
// the printed payment lists (five texts: date, beneficiary, institution, fourth column, amount).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class Payment;

namespace KindArchive {

// The text stored under the key; null when absent or not readable as text.
QString text(const QVariantMap& values, const char* key);
// Stores the text under the key unless it is null (a null text writes nothing).
void putText(QVariantMap& values, const char* key, const QString& text);

} // namespace KindArchive

namespace KindPrinting {

using Line = QStringList;
using Lines = QList<QStringList>;

// A row of five columns; a null text becomes the empty text.
Line row(const QString& date, const QString& beneficiary, const QString& institution, const QString& fourth,
         const QString& amount);
// A row with only the second (and third) column filled.
Line detailRow(const QString& second, const QString& third = QString());
// The localized word for the post.
QString post();
// The execution date as "dd.MM.yy", the localized "refused" for a refused payment, "" without date.
QString printedDateString(const Payment& payment);
// The amount in the printed pattern ("#,##0.00" with "'" grouping), 0.00 without amount.
QString printedAmountString(const Payment& payment);
// The second row of a VAT block gets the serial in its first column.
void putSerial(Lines& lines, const Payment& payment, int row = 1);
// Appends the communication row (when any), the memo row (when any) and the empty row.
void finish(Lines& lines, const Payment& payment, const std::optional<Line>& communications = std::nullopt);
// The row of a message to the beneficiary; none for a null or empty message.
std::optional<Line> communicationsLine(const QString& communications);

} // namespace KindPrinting
