#include "statements/StatementReader.h"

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
