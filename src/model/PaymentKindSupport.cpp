#include "model/PaymentKindSupport.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DateExtensions.h"
#include "foundation/Localization.h"
#include "model/AttributeTable.h"
#include "model/Payment.h"

namespace KindArchive {

void putText(QVariantMap& values, const char* key, const QString& text)
{
    if (!text.isNull())
        values.insert(QString::fromLatin1(key), text);
}

} // namespace KindArchive

namespace KindPrinting {

namespace {
QString orEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

Line row(const QString& date, const QString& beneficiary, const QString& institution, const QString& fourth,
         const QString& amount)
{
    return {orEmpty(date), orEmpty(beneficiary), orEmpty(institution), orEmpty(fourth), orEmpty(amount)};
}

Line detailRow(const QString& second, const QString& third)
{
    return row(QString(), second, third, QString(), QString());
}

QString post()
{
    return localizedMiscString(QStringLiteral("post"));
}

void putSerial(Lines& lines, const Payment& payment, int row)
{
    if (row < lines.size())
        lines[row][0] = payment.serialAsString();
}

void finish(Lines& lines, const Payment& payment, const std::optional<Line>& communications)
{
    if (communications)
        lines.append(*communications);
    if (const auto memo = payment.memoLineForPrinting())
        lines.append(*memo);
    lines.append(Payment::emptyLineForPrinting());
}

std::optional<Line> communicationsLine(const QString& communications)
{
    if (communications.isEmpty())
        return std::nullopt;
    return detailRow(communications);
}

} // namespace KindPrinting
