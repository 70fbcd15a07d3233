#include "statements/StatementReader.h"

#include "foundation/DateHelpers.h"
#include "foundation/ZVNErrorsReporting.h"

void StatementReader::report(const QString& description, const char* context)
{
    ++reportCount_;
    if (reports_.size() < maxKeptReports)
        reports_.append(description);
    if (!reportsToErrorLog_ || reportCount_ > maxLoggedReports)
        return;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
    if (reportCount_ == maxLoggedReports)
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Further reports on the file %1 are left out of the log").arg(fileName()),
            context);
}

void StatementReader::noteWrongBalance(const QString& account, const QString& statement,
                                       const Decimal& expected, const std::optional<Decimal>& closing,
                                       const char* context)
{
    ++wrongBalanceCount_;
    report(QStringLiteral("Closing balance is wrong: account %1, statement %2, opening balance plus entries "
                          "%3, closing balance %4")
               .arg(account, statement, expected.toString(),
                    closing ? closing->toString() : QStringLiteral("missing")),
           context);
}

std::optional<Decimal> statementAmountFromText(const QString& input)
{
    QString text = input.trimmed();
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    // Some banks write the decimal comma of their country.
    if (!text.contains(QLatin1Char('.')) && text.count(QLatin1Char(',')) == 1)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty() || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return std::nullopt;
    return Decimal::fromString(text);
}

QDateTime statementDateFromLeadingDigits(const QString& text)
{
    if (text.size() < 8)
        return QDateTime();
    for (int i = 0; i < 8; ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return QDateTime();
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    const int day = text.mid(6, 2).toInt();
    if (!QDate::isValid(year, month, day))
        return QDateTime();
    return dateWithYearMonthDay(year, month, day);
}

qsizetype lineNumberAt(QStringView text, qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    return text.left(position).count(QLatin1Char('\n')) + 1;
}

qsizetype LineCounter::lineAt(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text_.size());
    if (position < offset_) {
        offset_ = 0;
        line_ = 1;
    }
    line_ += text_.mid(offset_, position - offset_).count(QLatin1Char('\n'));
    offset_ = position;
    return line_;
}
