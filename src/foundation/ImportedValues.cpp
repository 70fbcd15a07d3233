/*
 * Turns the text of an imported field into a value, or into a fault without one. An amount loses
 * its sign, is split at the decimal mark, has its parts checked and is rebuilt in plain form
 * before Decimal parses it. A date is tried against the caller's forms in order until one gives an
 * acceptable day. The fault travels inside the result, and importedValueRefusalText turns it into
 * a sentence for the user.
 */
#include "foundation/ImportedValues.h"

#include "foundation/Localization.h"

#include <QRegularExpression>

namespace {

// Far more than any payment: a longer whole part is a number of another kind (an account, a reference).
constexpr int mostWholeDigits = 15;
// QDate accepts a year such as 0025, which the four-digit patterns let through; this bound refuses
// it.
constexpr int earliestYear = 1900;

// Accepts ASCII digits only, where QChar::isDigit would also take those of other scripts. An empty
// text passes, so callers test for emptiness themselves.
bool isDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The codes are the curly apostrophe and the no-break, thin and narrow no-break spaces.
bool isGroupSeparator(QChar c, DecimalMark mark)
{
    return c == u'\'' || c == QChar(0x2019) || c == u' ' || c == QChar(0x00A0) || c == QChar(0x2009) ||
           c == QChar(0x202F) || (mark == DecimalMark::Comma && c == u'.');
}

// The digits of a whole part written plainly or in groups of three with one kind of separator; null when
// it is neither.
QString wholeDigits(const QString& whole, DecimalMark mark)
{
    QChar separator;
    for (const QChar c : whole) {
        if (!isGroupSeparator(c, mark))
            continue;
        // "1'234'567" passes, but "1'234 567" mixes two separators and is refused.
        if (!separator.isNull() && c != separator)
            return QString();
        separator = c;
    }
    if (separator.isNull())
        return isDigits(whole) ? whole : QString();
    const QStringList groups = whole.split(separator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& group = groups.at(i);
        // "12'345" gives "12345", while "1234'567" and "1'23" are refused. A separator at either
        // end leaves an empty group, which fails here too.
        const bool sized = i == 0 ? group.size() >= 1 && group.size() <= 3 : group.size() == 3;
        if (!sized || !isDigits(group))
            return QString();
    }
    return groups.join(QString());
}

QChar decimalMarkIn(const QString& text, DecimalMark mark)
{
    switch (mark) {
    case DecimalMark::Point:
        return u'.';
    case DecimalMark::Comma:
        return u',';
    case DecimalMark::PointOrComma:
        break;
    }
    // With both marks present the point wins, so "1,234.50" is refused later: its comma then
    // separates no groups.
    return text.contains(u',') && !text.contains(u'.') ? QChar(u',') : QChar(u'.');
}

ImportedAmount refusedAmount(ImportedValueFault fault)
{
    ImportedAmount result;
    result.fault = fault;
    return result;
}

ImportedDate refusedDate(ImportedValueFault fault)
{
    ImportedDate result;
    result.fault = fault;
    return result;
}

int number(const QRegularExpressionMatch& match, int group)
{
    return match.captured(group).toInt();
}

// The year of "25" in a window of 80 years before today and 20 after.
int yearOfShortYear(int shortYear, const QDate& today)
{
    const int thisYear = today.year();
    int year = thisYear - thisYear % 100 + shortYear;
    // With today in 2025, 45 stays 2045 and 46 becomes 1946. The second branch matters late in a
    // century: in 2090, 10 becomes 2110. The window spans exactly 100 years, so each two-digit
    // year has one answer.
    if (year > thisYear + 20)
        year -= 100;
    else if (year <= thisYear - 80)
        year += 100;
    return year;
}

// The result is null or invalid when the text does not fit the form or names no real day, such as
// 30 February; the caller tests for that.
QDate dateInForm(const QString& text, ImportedDateForm form, const QDate& today)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})$"));
    static const QRegularExpression looseDotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression dottedShort(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})$"));
    static const QRegularExpression slashed(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression stamp(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2}) ?(?:Z|([+-])(\\d{2}):?(\\d{2}))$"));
    QRegularExpressionMatch match;
    switch (form) {
    case ImportedDateForm::DayMonthYear:
        if ((match = dotted.match(text)).hasMatch())
            return QDate(number(match, 3), number(match, 2), number(match, 1));
        break;
    case ImportedDateForm::LooseDayMonthYear:
        if ((match = looseDotted.match(text)).hasMatch())
            return QDate(number(match, 3), number(match, 2), number(match, 1));
        break;
    case ImportedDateForm::DayMonthShortYear:
        if ((match = dottedShort.match(text)).hasMatch())
            return QDate(yearOfShortYear(number(match, 3), today), number(match, 2), number(match, 1));
        break;
    case ImportedDateForm::SlashedDayMonthYear:
        if ((match = slashed.match(text)).hasMatch())
            return QDate(number(match, 3), number(match, 2), number(match, 1));
        break;
    case ImportedDateForm::IsoDate:
        if ((match = iso.match(text)).hasMatch())
            return QDate(number(match, 1), number(match, 2), number(match, 3));
        break;
    case ImportedDateForm::CompactDate:
        if ((match = compact.match(text)).hasMatch())
            return QDate(number(match, 1), number(match, 2), number(match, 3));
        break;
    case ImportedDateForm::UtcStamp: {
        if (!(match = stamp.match(text)).hasMatch())
            break;
        const QDate day(number(match, 1), number(match, 2), number(match, 3));
        const QTime time(number(match, 4), number(match, 5), number(match, 6));
        // The pattern takes any two digits, so an hour of 25 or an offset of +99:99 is stopped
        // here. For "Z" the groups 7 to 9 are empty and count as 0.
        if (!day.isValid() || !time.isValid() || number(match, 8) > 23 || number(match, 9) > 59)
            break;
        // In seconds: +0130 gives (1 * 60 + 30) * 60 = 5400, and -0130 gives -5400.
        int offset = (number(match, 8) * 60 + number(match, 9)) * 60;
        if (match.captured(7) == QLatin1String("-"))
            offset = -offset;
        // The file holds the moment; the payment's day is the one it is here at that moment.
        const QDateTime moment(day, time, Qt::OffsetFromUTC, offset);
        return moment.toLocalTime().date();
    }
    }
    return QDate();
}

} // namespace

ImportedAmount importedAmount(const QString& text, DecimalMark mark, bool emptyAllowed)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return emptyAllowed ? ImportedAmount() : refusedAmount(ImportedValueFault::Missing);
    QString body = trimmed;
    bool negative = false;
    // One sign is taken off; a second, as in "--5", stays in the whole part and fails the digit
    // check.
    if (body.startsWith(u'-') || body.startsWith(u'+')) {
        negative = body.startsWith(u'-');
        body.remove(0, 1);
    }
    const QChar decimal = decimalMarkIn(body, mark);
    const QStringList parts = body.split(decimal);
    if (parts.size() > 2)
        return refusedAmount(ImportedValueFault::NotAnAmount);
    const QString fraction = parts.size() == 2 ? parts.at(1) : QString();
    const QString whole = parts.at(0).isEmpty() ? QString() : wholeDigits(parts.at(0), mark);
    // ".5" is read as 0.5 and "5." as 5, but a mark alone is refused. When the whole part has
    // text, an empty result from wholeDigits means it was badly written.
    const bool wholeOk = parts.at(0).isEmpty() ? !fraction.isEmpty() : !whole.isEmpty();
    if (!wholeOk || !isDigits(fraction) || whole.size() > mostWholeDigits)
        return refusedAmount(ImportedValueFault::NotAnAmount);
    // Decimal gets a point and no grouping whatever the file's convention: "-1'234,50" under Comma
    // becomes "-1234.50".
    const QString plain = (negative ? QStringLiteral("-") : QString()) + (whole.isEmpty() ? QStringLiteral("0") : whole) +
                          (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    const std::optional<Decimal> amount = Decimal::fromString(plain);
    if (!amount || amount->isNaN())
        return refusedAmount(ImportedValueFault::NotAnAmount);
    // Tested only after parsing, so that "-abc" is reported as NotAnAmount and not as Negative.
    if (amount->isNegative())
        return refusedAmount(ImportedValueFault::Negative);
    ImportedAmount result;
    result.amount = *amount;
    return result;
}

QDateTime ImportedDate::startOfDay() const
{
    // QDate::startOfDay also copes with days on which a clock change skips midnight.
    return date.isValid() ? date.startOfDay() : QDateTime();
}

ImportedDate importedDate(const QString& text, std::initializer_list<ImportedDateForm> forms, bool emptyAllowed,
                          const QDate& today)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return emptyAllowed ? ImportedDate() : refusedDate(ImportedValueFault::Missing);
    for (const ImportedDateForm form : forms) {
        const QDate date = dateInForm(trimmed, form, today);
        // A form that fits but gives an impossible day or too early a year does not end the
        // search; the next form is tried.
        if (date.isValid() && date.year() >= earliestYear) {
            ImportedDate result;
            result.date = date;
            return result;
        }
    }
    return refusedDate(ImportedValueFault::NotADate);
}

ImportedDate importedDate(const QString& text, std::initializer_list<ImportedDateForm> forms, bool emptyAllowed)
{
    // Today's date affects only DayMonthShortYear; the overload taking it gives results that do
    // not depend on the clock.
    return importedDate(text, forms, emptyAllowed, QDate::currentDate());
}

QString importedValueRefusalText(ImportedValueFault fault, const QString& where, const QString& field,
                                 const QString& text)
{
    const char* key = nullptr;
    switch (fault) {
    case ImportedValueFault::None:
        return QString();
    case ImportedValueFault::Missing:
        key = "refusedMissing";
        break;
    case ImportedValueFault::NotAnAmount:
        key = "refusedNotAnAmount";
        break;
    case ImportedValueFault::Negative:
        key = "refusedNegativeAmount";
        break;
    case ImportedValueFault::NotADate:
        key = "refusedNotADate";
        break;
    }
    // One arg call with three texts fills the markers in a single pass, so a "%2" inside the
    // imported text is left as it is.
    return localizedStringFromTable(QStringLiteral("LocalizedImports"), QString::fromLatin1(key))
        .arg(where, field, text);
}
