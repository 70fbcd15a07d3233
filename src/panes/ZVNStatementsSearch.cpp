#include "panes/ZVNStatementsSearch.h"

#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"

#include <algorithm>
#include <limits>

namespace {

// The leading run of digits as a number; 0 without digits (or beyond what a whole amount can hold).
qint64 statementsSearchLeadingInteger(QStringView text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

Decimal ZVNStatementsSearch::decimalNumberWithString(const QString& typed)
{
    QString text = typed;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char('\''));
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    }
    if (text.isEmpty())
        return Decimal();
    qint64 cents = 0;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        const qint64 whole = statementsSearchLeadingInteger(QStringView(text).left(point));
        const QStringView fraction = QStringView(text).mid(point + 1).left(2);
        qint64 part = statementsSearchLeadingInteger(fraction);
        // One character counts tenths; further digits are cut, not rounded.
        if (fraction.size() == 1)
            part *= 10;
        if (whole > std::numeric_limits<qint64>::max() / 100 - 100)
            return Decimal();
        cents = whole * 100 + part;
    } else {
        const qint64 whole = statementsSearchLeadingInteger(text);
        if (whole > std::numeric_limits<qint64>::max() / 100)
            return Decimal();
        cents = whole * 100;
    }
    if (cents == 0)
        return Decimal();
    const Decimal value =
        Decimal::fromParts(Decimal::Mantissa(quint64(cents)), -2, negative).value_or(Decimal());
    return value;
}

void ZVNStatementsSearch::setSearchText(const QString& text)
{
    searched_ = text.toLower();
    searchedAmount_ = searched_.isEmpty() ? Decimal() : decimalNumberWithString(searched_);
    searchedDate_ = searched_.isEmpty() ? QDateTime() : dateFromPartialDateString(searched_);
    built_ = false;
    currentDisplayIndex_ = -1;
}

void ZVNStatementsSearch::setEntries(const EntryList& entries)
{
    entries_ = entries;
    built_ = false;
    if (currentDisplayIndex_ > foundResultsCount())
        currentDisplayIndex_ = foundResultsCount() > 0 ? foundResultsCount() : -1;
}

void ZVNStatementsSearch::build() const
{
    found_.clear();
    built_ = true;
    if (searched_.isEmpty())
        return;
    for (int row = 0; row < entries_.size(); ++row) {
        const ZVNBankEntry& entry = *entries_.at(row);
        if ((entry.detailedText() + entry.text()).toLower().contains(searched_) ||
            amountIsSearched(entry.amount()) || amountIsSearched(entry.balance()) ||
            dateIsSearched(entry.date()) || dateIsSearched(entry.dateValue()))
            found_.append(row);
    }
}

const QList<int>& ZVNStatementsSearch::foundIndexes() const
{
    if (!built_)
        build();
    return found_;
}

int ZVNStatementsSearch::next()
{
    const int count = foundResultsCount();
    if (count == 0)
        return -1;
    currentDisplayIndex_ = currentDisplayIndex_ < 1 ? 1 : std::min(currentDisplayIndex_ + 1, count);
    return currentRow();
}

int ZVNStatementsSearch::previous()
{
    if (foundResultsCount() == 0)
        return -1;
    currentDisplayIndex_ = std::max(currentDisplayIndex_ - 1, 1);
    return currentRow();
}

int ZVNStatementsSearch::displayFirstFound()
{
    currentDisplayIndex_ = -1;
    return next();
}

int ZVNStatementsSearch::currentRow() const
{
    const QList<int>& found = foundIndexes();
    return currentDisplayIndex_ >= 1 && currentDisplayIndex_ <= found.size() ? found.at(currentDisplayIndex_ - 1)
                                                                            : -1;
}

QString ZVNStatementsSearch::positionText() const
{
    if (currentDisplayIndex_ < 1)
        return QString();
    return QStringLiteral("%1 / %2").arg(currentDisplayIndex_).arg(foundResultsCount());
}

bool ZVNStatementsSearch::textContainsSearched(const QString& text) const
{
    return !searched_.isEmpty() && text.toLower().contains(searched_);
}

qsizetype ZVNStatementsSearch::highlightStart(const QString& text) const
{
    return searched_.isEmpty() ? -1 : text.toLower().indexOf(searched_);
}

bool ZVNStatementsSearch::amountIsSearched(const std::optional<Decimal>& amount) const
{
    if (searched_.isEmpty() || searchedAmount_.isZero() || !amount)
        return false;
    return *amount == searchedAmount_ || (!searchedAmount_.isNegative() && *amount == -searchedAmount_);
}

bool ZVNStatementsSearch::dateIsSearched(const QDateTime& date) const
{
    return !searched_.isEmpty() && searchedDate_.isValid() && isSameDayAsDate(date, searchedDate_);
}
