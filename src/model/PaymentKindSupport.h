// Small shared pieces of the payment kinds: reading and writing their own archive keys, and the rows of
// the printed payment lists (five texts: date, beneficiary, institution, fourth column, amount).
#pragma once

#include "model/AttributeTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class Payment;

namespace KindArchive {

// The value stored under the key, read as T the way attributes read values (a default T when absent or
// not readable as T; dates also from the texts older editions stored).
template <typename T> T read(const QVariantMap& values, const char* key)
{
    T out{};
    AttributeValue::to(values.value(QString::fromLatin1(key)), out);
    return out;
}
// The text stored under the key; null when absent or not readable as text.
inline QString text(const QVariantMap& values, const char* key)
{
    return read<QString>(values, key);
}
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
// The second row of a VAT block gets the serial in its first column.
void putSerial(Lines& lines, const Payment& payment, int row = 1);
// Appends the communication row (when any), the memo row (when any) and the empty row.
void finish(Lines& lines, const Payment& payment, const std::optional<Line>& communications = std::nullopt);
// The row of a message to the beneficiary; none for a null or empty message.
std::optional<Line> communicationsLine(const QString& communications);

} // namespace KindPrinting
