/*
 * Builds the orders list of the archives pane and brings single orders into view.
 * setupDatasource() takes the distinct order numbers of the chosen year, makes one titled row for
 * each that has a usable first payment, and then records each row's position by number. The
 * lookups by number read that record, so they depend on the last setupDatasource(). The width of
 * the number column is settled before the titles are cut, because the space left for the account
 * name depends on it. Lookups that find no order beep through the host.
 */
#include "panes/ArchiveDrawerOrdersController.h"

#include "binder/ZVNData.h"
#include "foundation/DateHelpers.h"
#include "foundation/ZVNErrorsReporting.h"
#include "foundation/ZVNFonts.h"
#include "model/Payment.h"
#include "panes/ArchiveDrawerHost.h"

#include <QFontMetricsF>
#include <QSet>
#include <algorithm>

ArchiveDrawerOrdersController::ArchiveDrawerOrdersController(ArchiveDrawerHost& host) : host_(host) {}

int ArchiveDrawerOrdersController::digitsOf(qint64 number)
{
    // The loop drops the last decimal digit until nothing is left: 1234 takes four rounds and
    // gives 4, while 0 enters no round and gives 0.
    int digits = 0;
    for (qint64 rest = number < 0 ? -number : number; rest > 0; rest /= 10)
        ++digits;
    return digits;
}

QList<double> ArchiveDrawerOrdersController::tabStops() const
{
    if (!numbersShown_)
        return {70};
    // With four-digit order numbers the stops are 32 and 102, eight units per digit and then 70
    // for the date.
    return {8.0 * orderTitlesDigits_, 8.0 * orderTitlesDigits_ + 70};
}

double ArchiveDrawerOrdersController::tabLocation() const
{
    // Must equal the last entry of tabStops(), since setupDatasource() takes the account name's
    // room from it.
    return numbersShown_ ? 8.0 * orderTitlesDigits_ + 70 : 70;
}

QList<qint64> ArchiveDrawerOrdersController::orderNumbersForOrdersYear(const QString& year) const
{
    const ZVNData* data = host_.zvnData();
    if (!data)
        return {};
    // Several payments can share one order, so the set keeps each number once. It has no order of
    // its own, hence the sort below.
    QSet<qint64> numbers;
    for (const auto& payment : data->paymentsForOrdersYear(year))
        if (payment && payment->orderNumber())
            numbers.insert(*payment->orderNumber());
    QList<qint64> sorted(numbers.begin(), numbers.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void ArchiveDrawerOrdersController::setupDatasource(double listWidth)
{
    rows_.clear();
    indexesOfOrderNumbers_.clear();
    numbersShown_ = host_.wantsOrderNumbersShownInDrawer();
    if (numbersShown_) {
        // The width comes from the application's highest number, not from this year's, so the
        // column stays equally wide whichever year is shown.
        const int digits = digitsOf(host_.highestOrderNumber());
        resetOrderTitlesDigits_ = digits != orderTitlesDigits_;
        orderTitlesDigits_ = digits;
    }
    // At width 200 with four-digit numbers this leaves 200 - 20 - 102 = 78 for the name. A narrow
    // list can make it negative, which the cut below treats as 0.
    const double room = listWidth - 20 - tabLocation();
    const QFontMetricsF metrics(ZVNFonts::zolVanDrawerListFont());
    const ZVNData* data = host_.zvnData();
    for (qint64 number : orderNumbersForOrdersYear(host_.selectedYear())) {
        const std::optional<PaymentList> payments = data ? data->paymentsInOrder(number) : std::nullopt;
        if (!payments || payments->isEmpty() || !payments->first())
            continue;
        const Payment& first = *payments->first();
        const QString date = dottedDateString(first.orderDate());
        const QString name = first.myAccountName();
        const QString cut = metrics.elidedText(name, Qt::ElideRight, std::max(0.0, room));
        const QString prefix = numbersShown_ ? QStringLiteral("%1\t| ").arg(qint32(number)) : QString();
        rows_ << Row{prefix + date + QStringLiteral("  ") + cut, number,
                     prefix + date + QStringLiteral("  ") + name};
    }
    if (host_.wantsInvertedSortForOrdersList())
        std::reverse(rows_.begin(), rows_.end());
    // Positions are recorded after the possible reversal, because they must match the rows as
    // shown: orders 5, 7, 9 inverted put 9 at 0 and 5 at 2.
    for (int i = 0; i < rows_.size(); ++i)
        indexesOfOrderNumbers_.insert(rows_.at(i).number, i);
}

int ArchiveDrawerOrdersController::indexOfOrderWithNumber(qint64 number) const
{
    return indexesOfOrderNumbers_.value(number, -1);
}

QList<int> ArchiveDrawerOrdersController::rowsOfOrderNumbers(const QList<qint64>& numbers) const
{
    QList<int> indexes;
    for (qint64 number : numbers) {
        const int index = indexOfOrderWithNumber(number);
        // clearDatasource() empties the rows but not the map, so a position found there may no
        // longer have a row.
        if (index >= 0 && index < rows_.size() && !indexes.contains(index))
            indexes << index;
    }
    return indexes;
}

bool ArchiveDrawerOrdersController::showOrderWithOrderNumber(qint64 number)
{
    ZVNData::OrderSummary summary;
    const ZVNData* data = host_.zvnData();
    const bool found = data && number != -1 && data->forOrderNumber(number, &summary);
    if (!found) {
        // The lookup was handed this summary to fill, so it is reset to keep leftovers out of the
        // display call below.
        summary = ZVNData::OrderSummary();
        host_.beep();
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Order with number %1 not found").arg(number),
            "-[ArchiveDrawerOrdersController showOrderWithOrderNumber:]");
    }
    host_.showArchivesFor(summary.account, summary.year, summary.quarter);
    return found;
}

std::optional<qint64> ArchiveDrawerOrdersController::lastOrderNumberForAccount(const QString& account)
{
    ZVNData* data = host_.zvnData();
    if (!data) {
        host_.beep();
        return std::nullopt;
    }
    std::optional<qint64> number =
        account == QLatin1String("all") ? data->lastOrderNumber() : data->lastOrderNumberForAccount(account);
    // An account without an order of its own falls back to the binder's last one, so the beep is
    // left for a binder without orders.
    if (!number || *number <= 0)
        number = data->lastOrderNumber();
    if (!number || *number <= 0) {
        host_.beep();
        return std::nullopt;
    }
    return number;
}
