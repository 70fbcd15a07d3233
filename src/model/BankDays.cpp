#include "model/BankDays.h"

#include "foundation/DateExtensions.h"
#include "foundation/ErrorLogBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// More consecutive closed days than any calendar has: a guard against a corrupt list.
constexpr int kMaximumSteps = 400;

QStringList loadHolidays()
{
    QFile file(QStringLiteral(":/BanksExceptionsDates.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        errorLogReport(QStringLiteral("Bank holiday list missing"),
                       QStringLiteral("BankDays::sharedBankDays"));
        return {};
    }
    QStringList days;
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& day : list)
        days.append(day.toString());
    return days;
}

} // namespace

BankDays::BankDays(const QStringList& holidays) : holidays_(holidays.begin(), holidays.end()) {}

const BankDays& BankDays::sharedBankDays()
{
    static const BankDays shared(loadHolidays());
    return shared;
}

bool BankDays::isBankDay(const QDateTime& date) const
{
    const int weekday = date.date().dayOfWeek(); // 6 Saturday, 7 Sunday
    if (weekday >= 6)
        return false;
    return !holidays_.contains(zvnDescriptionWithFormat(date, QStringLiteral("yyMMdd")));
}

QDateTime BankDays::firstNextValidPaymentsDate(const QDateTime& date) const
{
    if (!date.isValid())
        return QDateTime();
    QDateTime day = date;
    for (int step = 0; step < kMaximumSteps && !isBankDay(day); ++step)
        day = day.addDays(1);
    return day;
}

QDateTime BankDays::firstPreviousValidPaymentsDate(const QDateTime& date, const QDateTime& now) const
{
    if (!date.isValid())
        return QDateTime();
    QDateTime day = date;
    for (int step = 0; step < kMaximumSteps; ++step) {
        if (day < now)
            return QDateTime();
        if (isBankDay(day))
            return day;
        day = day.addDays(-1);
    }
    return QDateTime();
}

QDateTime BankDays::firstValidPaymentsDate(const QDateTime& date, const QDateTime& now) const
{
    const QDateTime previous = firstPreviousValidPaymentsDate(date, now);
    return previous.isValid() ? previous : firstNextValidPaymentsDate(date);
}
