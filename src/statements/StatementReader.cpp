/*
 * Keeps the tallies behind a reader's answers and turns raw text of bank files into amounts, days
 * and line numbers. Reports pass through one method that limits what is kept and what is logged,
 * while the counters go on past those limits. Text that does not hold a usable value yields an
 * empty optional or an invalid date, so the caller can refuse the entry.
 */
#include "statements/StatementReader.h"

#include "foundation/DateHelpers.h"
#include "foundation/ZVNErrorsReporting.h"

#include <algorithm>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// With logging on, the 20th report is followed by one closing notice; later ones are still counted
// and, up to 1000 in all, kept.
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
    // Counted apart from the reports, so the number stays right after reports_ is full.
    ++wrongBalanceCount_;
    report(QStringLiteral("Closing balance is wrong: account %1, statement %2, opening balance plus entries "
                          "%3, closing balance %4")
               .arg(account, statement, expected.toString(),
                    closing ? closing->toString() : QStringLiteral("missing")),
           context);
}

void StatementReader::noteRefusedEntries(qint64 count, const QString& reason)
{
    constexpr qsizetype maxReasons = 5;
    // Clamping to the space left keeps the sum within int: a huge count stops at the maximum, and
    // a negative one adds nothing.
    refusedEntries_ += int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max() - refusedEntries_));
    if (!reason.isEmpty() && !refusalReasons_.contains(reason) && refusalReasons_.size() < maxReasons)
        refusalReasons_.append(reason);
}

// Leaves reports_ and the other counters as they are.
void StatementReader::clearRefusedEntries()
{
    refusedEntries_ = 0;
    refusalReasons_.clear();
}

// "+12,50" becomes "12.50", while "1,234.50" keeps its comma and goes to Decimal::fromString like
// that.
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
    // The check comes before toInt, which would also accept a sign or a blank, as in "+202".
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

// Counts the line feeds before the position, so a line feed itself still belongs to the line it
// ends.
qsizetype lineNumberAt(QStringView text, qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    return text.left(position).count(QLatin1Char('\n')) + 1;
}

// Counts only the stretch since the last position; a smaller position starts over from the
// beginning of the text.
qsizetype LineCounter::lineAt(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text_.size());
    if (position < offset_) {
        offset_ = 0;
        line_ = 1;
    }
    // Every character of a file passes here once: eight at a time where the processor allows.
    const char16_t* at = text_.utf16() + offset_;
    const char16_t* const end = text_.utf16() + position;
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi16('\n');
    while (end - at >= 8) {
        // Eight counters of at most 4,096 each, added up after each block.
        __m128i counts = _mm_setzero_si128();
        for (int block = 0; block < 4096 && end - at >= 8; ++block, at += 8) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            counts = _mm_sub_epi16(counts, _mm_cmpeq_epi16(chunk, lineFeed)); // a match is -1
        }
        alignas(16) quint16 lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
        for (quint16 lane : lanes)
            line_ += lane;
    }
#endif
    // Takes what is left, at most seven characters after the SSE2 loop: going from 0 to 20 means
    // two chunks of eight, then four here.
    line_ += std::count(at, end, u'\n');
    offset_ = position;
    return line_;
}
