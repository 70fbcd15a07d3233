/*
 * Fills the archived payments table. A subset with its year, quarter and currency, or a search
 * text, is turned into a list of payments read from the binder, and the payments that are still
 * current are taken out of it. The result goes through setDatasourceAndSort, which hands it to the
 * table model, sorts it and announces that the summary is out of date. What the archives pane has
 * chosen comes from a state provider, and several displays hand over to optional hooks of the
 * orders list, with a fallback here when a hook is not set. The rest acts on the rows shown or
 * selected: status reasons, the export file name, column restoring, command validation and the
 * flags of the bills.
 */
#include "mainwindow/ZVNDonePVC.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/AttributedText.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNMenuValidation.h"
#include "model/AttributeOrder.h"
#include "model/Payment.h"
#include "platform/DateFormat.h"
#include "platform/NotificationCenter.h"
#include "rules/ZVNDateFormatter.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr int donePVCColumnsRetryMs = 100;

// An empty value counts as no restriction, so a state without a year, quarter or currency filters
// nothing. The comparison is case-sensitive: "All" would be taken as a value to look for.
bool donePVCIsAll(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("all");
}

// The sub-items of the pane as texts (names) or numbers (orders), whatever list type carried them.
QStringList donePVCNames(const QVariant& value)
{
    // A single text becomes a list of one name, so "all" alone arrives as {"all"}, the form the
    // callers test for.
    if (value.metaType().id() == QMetaType::QString)
        return {value.toString()};
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    // A variant that holds no list gives no names here, and the caller then shows an empty table,
    // not the whole period.
    QStringList names;
    for (const QVariant& item : value.toList())
        names.append(item.toString());
    return names;
}

QList<qint64> donePVCNumbers(const QVariant& value)
{
    QList<qint64> numbers;
    // A lone number or text is wrapped as a list of one item, so 12, "12" and {12} all give {12}.
    const QVariantList items = value.canConvert<QVariantList>() && value.metaType().id() != QMetaType::QString
                                   ? value.toList()
                                   : QVariantList{value};
    for (const QVariant& item : items) {
        bool ok = false;
        const qint64 number = item.toLongLong(&ok);
        // Items that are not numbers are dropped silently: {"12", "x", -1} gives {12, -1}. The
        // marker -1 is kept, since the callers give it a meaning of its own.
        if (ok)
            numbers.append(number);
    }
    return numbers;
}

// The parsed search text: the number it begins with (if any) and the day it names (if any).
struct DonePVCSearchText
{
    QString text;
    // Empty when the text does not begin with a number; numeric values then match nothing.
    std::optional<Decimal> number;
    // Invalid when the text names no day; date values then match nothing.
    QDate day;
};

std::optional<Decimal> donePVCLeadingNumber(const QString& text)
{
    // Only the start of the text counts, after blanks, and only a point separates decimals: "12.50
    // EUR" gives 12.50, "12,50" gives 12, "-.5" gives -.5 and "EUR 12" gives nothing.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d+)?|\\.\\d+))"));
    const auto match = leading.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Decimal::fromString(match.captured(1));
}

// The type of the stored value decides the comparison. Texts match on any part, numbers and dates
// only as a whole: "12" finds the memo "Invoice 120" but not the amount 120.
bool donePVCValueMatches(const QVariant& value, const DonePVCSearchText& search)
{
    if (!value.isValid())
        return false;
    const int type = value.metaType().id();
    if (type == QMetaType::QString) {
        const QString text = value.toString();
        // The length test spares the case-insensitive scan when the value is shorter than the text
        // searched.
        return text.size() >= search.text.size() && text.contains(search.text, Qt::CaseInsensitive);
    }
    if (type == qMetaTypeId<Decimal>())
        return search.number && value.value<Decimal>() == *search.number;
    // Plain numbers go through their text into a Decimal, so they are compared in the same form as
    // the number searched. Testing search.number first keeps a text without a leading number from
    // matching here.
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double)
        return search.number && Decimal::fromString(value.toString()) == search.number;
    // The day is taken in local time and the hour is ignored. With a clock two hours ahead of UTC,
    // 23:30 UTC on 4 May is found under 5 May.
    if (type == QMetaType::QDateTime)
        return search.day.isValid() && value.toDateTime().toLocalTime().date() == search.day;
    return false;
}

} // namespace

ZVNDonePVC::ZVNDonePVC(PaymentsTableModel& model, QObject* parent) : ZVNViewController(model, parent)
{
    auto& center = NotificationCenter::defaultCenter();
    // This notification only sorts the rows already shown; the binder is not asked for a new list.
    // this-> is needed because the constructor's parameter hides the method model().
    center.addObserver(QStringLiteral("ZVNTableViewShouldReloadDataNotification"), nullptr, this,
                       [this](const Notification&) { this->model().sortPayments(); });
    center.addObserver(QStringLiteral("ZVNAllPaymentsShouldBeDisplayedNotification"), nullptr, this,
                       [this](const Notification&) { displayAllPayments(); });
}

ZVNDonePVC::~ZVNDonePVC()
{
    // The observers capture this, so they must be gone before the object is; a later notification
    // would otherwise call into a destroyed controller.
    NotificationCenter::defaultCenter().removeObserver(this);
}

ZVNDonePVC::ArchiveState ZVNDonePVC::archiveState() const
{
    // Asked anew on each call and not cached, so a method that needs one consistent state reads it
    // once into a local.
    return stateProvider_ ? stateProvider_() : ArchiveState();
}

const ZVNData* ZVNDonePVC::data() const
{
    // Null while there is no document, which callers have to test. The pointer belongs to the
    // document and is not to be kept.
    return document() ? &document()->zvnData() : nullptr;
}

// Payments are recognised by address, not by content, so an equal copy of a current payment stays
// in. The order and any repeated entries of the list are preserved. Without a binder the result is
// empty.
PaymentList ZVNDonePVC::withoutCurrentPayments(const PaymentList& payments) const
{
    const ZVNData* binder = data();
    if (!binder)
        return {};
    QSet<const Payment*> current;
    for (const auto& payment : binder->currentPaymentsArray())
        current.insert(payment.get());
    if (current.isEmpty())
        return payments;
    PaymentList kept;
    kept.reserve(payments.size());
    for (const auto& payment : payments)
        if (!current.contains(payment.get()))
            kept.append(payment);
    return kept;
}

void ZVNDonePVC::setDatasourceAndSort(const PaymentList& payments)
{
    // The order matters: the sort works on the list just set, and the signal comes last so that
    // its receivers find the new rows in place.
    model().setPaymentsDatasourceArray(payments);
    model().sortPayments();
    emit summaryShouldBeUpdated();
}

// --- What is shown -----------------------------------------------------------------------------------------

std::optional<PaymentList>
ZVNDonePVC::paymentsForSubsetValueYearQuarterCurrency(int tag, const QVariant& value, const QString& year,
                                                      const QString& quarter, const QString& currency) const
{
    const ZVNData* binder = data();
    // An empty list, unlike nullopt, is a valid answer: the caller clears the table for the first
    // and goes to the last order for the second.
    if (!binder)
        return PaymentList();
    const QStringList names = donePVCNames(value);
    // "all" has this meaning only when it stands alone; in {"all", "Rent"} it is looked up as an
    // ordinary name.
    const bool singleAll = names.size() == 1 && names.first() == QLatin1String("all");
    const auto allOfPeriod = [&] {
        return withoutCurrentPayments(binder->paymentsInYearQuarterWithCurrency(year, quarter, currency));
    };
    PaymentList shown;
    switch (tag) {
    case AllSubset:
        return allOfPeriod();
    case BeneficiariesSubset:
        if (singleAll)
            return allOfPeriod();
        for (const QString& name : names)
            shown.append(
                binder->paymentsInYearQuarterWithCurrencyForBeneficiary(year, quarter, currency, name));
        return withoutCurrentPayments(shown);
    case GroupsSubset:
        // A payment found through two groups is listed under each.
        if (singleAll)
            return allOfPeriod();
        for (const QString& name : names)
            shown.append(binder->paymentsInYearQuarterWithCurrencyForGroup(year, quarter, currency, name));
        return withoutCurrentPayments(shown);
    case OrdersSubset: {
        const QList<qint64> numbers = donePVCNumbers(value);
        // Orders are shown whole: the year, quarter and currency apply only when -1 alone asks for
        // all orders.
        if (numbers == QList<qint64>{-1})
            return allOfPeriod();
        // Numbers below 1 are skipped: 0 is the order number of the current payments, and -1
        // beside real numbers adds nothing. {-1, 7} shows order 7 alone, and a number for which
        // the binder has no order is passed over.
        for (qint64 number : numbers)
            if (number > 0)
                if (auto order = binder->paymentsInOrder(number))
                    shown.append(*order);
        return withoutCurrentPayments(shown);
    }
    case MyAccountsSubset: {
        // Only the first name is used. With none, "all" goes to the binder, which receives it like
        // any account name, without the shortcut the other subsets take.
        const QString account = names.value(0, QStringLiteral("all"));
        return withoutCurrentPayments(
            binder->paymentsInYearQuarterWithCurrencyForMyAccount(year, quarter, currency, account));
    }
    default:
        // Only an unknown tag ends here.
        return std::nullopt;
    }
}

void ZVNDonePVC::displayPaymentsForSubsetValueYearQuarterCurrency(int tag, const QVariant& value,
                                                                  const QString& year, const QString& quarter,
                                                                  const QString& currency)
{
    // The orders list is told which orders to select before the table receives their payments.
    // {-1} is left out because it names no particular order.
    if (tag == OrdersSubset && ordersList_.selectOrderWithNumbers) {
        const QList<qint64> numbers = donePVCNumbers(value);
        if (numbers != QList<qint64>{-1})
            ordersList_.selectOrderWithNumbers(numbers);
    }
    const auto payments = paymentsForSubsetValueYearQuarterCurrency(tag, value, year, quarter, currency);
    // An unknown subset shows the last order, and the table is then filled on that path and not
    // below.
    if (!payments) {
        displayLastOrder();
        return;
    }
    setDatasourceAndSort(*payments);
}

void ZVNDonePVC::displayDataForCurrentInterface()
{
    const ArchiveState state = archiveState();
    // The selection refers to rows of the old list, so it is dropped before the list is replaced.
    deselectAll();
    // The orders list is told to refresh first, because the display that follows may ask it to
    // select orders.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNOrdersListDatasourceShouldBeUpdatedNotification"));
    displayPaymentsForSubsetValueYearQuarterCurrency(state.tag, state.subItems, state.year, state.quarter,
                                                     state.currency);
    // This also covers an unknown tag handed to the showLastOrder hook, a path that does not pass
    // through setDatasourceAndSort here.
    emit summaryShouldBeUpdated();
}

// Reloads the same subset and finds the selected payments again by identity, since their row
// numbers may change with the new list and its sort. If the payments of rows 2 and 5 were
// selected, the first now stands in row 0 and the second is gone, row 0 alone is selected.
void ZVNDonePVC::updateTableViewKeepingSelection()
{
    const PaymentList selected = selectedPayments();
    const ArchiveState state = archiveState();
    // While this is set, tableViewSelectionDidChange does nothing, so a refresh does not bring up
    // status reasons. It has to be cleared on every way out; an early return added below would
    // leave them silenced.
    keepingSelection_ = true;
    displayPaymentsForSubsetValueYearQuarterCurrency(state.tag, state.subItems, state.year, state.quarter,
                                                     state.currency);
    QList<int> rows;
    for (const auto& payment : selected)
        if (const int row = model().rowOfPayment(payment.get()); row >= 0)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    selectRows(rows);
    keepingSelection_ = false;
}

void ZVNDonePVC::displayAllPaymentsInYearQuarterWithCurrency(const QString& year, const QString& quarter,
                                                             const QString& currency)
{
    displayPaymentsForSubsetValueYearQuarterCurrency(AllSubset, QVariant(), year, quarter, currency);
}

void ZVNDonePVC::displayAllPaymentsInChosenYearCurrencyAndQuarter()
{
    // Uses the period kept in the binder, not the state of the archives pane. Without a binder the
    // table stays as it is.
    if (const ZVNData* binder = data())
        displayAllPaymentsInYearQuarterWithCurrency(binder->currentYear(), binder->currentQuarter(),
                                                    binder->currentCurrency());
}

void ZVNDonePVC::displayPaymentsInMyAccountInYearQuarterWithCurrency(const QString& account,
                                                                     const QString& year,
                                                                     const QString& quarter,
                                                                     const QString& currency)
{
    displayPaymentsForSubsetValueYearQuarterCurrency(MyAccountsSubset, account, year, quarter, currency);
}

void ZVNDonePVC::displayPaymentsInGroupInYearQuarterWithCurrency(const QStringList& groups,
                                                                 const QString& year, const QString& quarter,
                                                                 const QString& currency)
{
    displayPaymentsForSubsetValueYearQuarterCurrency(GroupsSubset, groups, year, quarter, currency);
}

void ZVNDonePVC::displayPaymentsForBeneficiaryInYearQuarterWithCurrency(const QStringList& beneficiaries,
                                                                        const QString& year,
                                                                        const QString& quarter,
                                                                        const QString& currency)
{
    displayPaymentsForSubsetValueYearQuarterCurrency(BeneficiariesSubset, beneficiaries, year, quarter,
                                                     currency);
}

// Takes no account of year, quarter or currency and does not select the orders in the orders list.
// An empty list clears the table, which the last-order fallbacks rely on when there is no order.
void ZVNDonePVC::displayPaymentsForOrders(const QList<qint64>& orderNumbers)
{
    const ZVNData* binder = data();
    PaymentList shown;
    // -1 stands for no order chosen: it adds nothing (not the whole archive).
    for (qint64 number : orderNumbers)
        if (binder && number > 0)
            if (auto order = binder->paymentsInOrder(number))
                shown.append(*order);
    setDatasourceAndSort(withoutCurrentPayments(shown));
}

void ZVNDonePVC::displayPaymentsInMyAccount(const QString& account)
{
    const ZVNData* binder = data();
    // The account may be given in any form the binder recognises; a null name means that it was
    // not recognised, and the table is emptied.
    const QString name = binder ? binder->myAccountNameWithAnyAccountRepresentation(account) : QString();
    setDatasourceAndSort(binder && !name.isNull()
                             ? withoutCurrentPayments(binder->paymentsDebitedFromMyAccount(name))
                             : PaymentList());
}

void ZVNDonePVC::displayPaymentsInGroup(const QStringList& groups)
{
    // The groups' lists are simply joined, over the whole archive, so a payment found through two
    // groups appears twice.
    PaymentList shown;
    for (const QString& group : groups)
        if (const ZVNData* binder = data())
            shown.append(binder->allPaymentsInGroup(group));
    setDatasourceAndSort(withoutCurrentPayments(shown));
}

void ZVNDonePVC::displayPaymentsForBeneficiary(const QStringList& beneficiaries)
{
    PaymentList shown;
    for (const QString& name : beneficiaries)
        if (const ZVNData* binder = data())
            shown.append(binder->allPaymentsWithBeneficiary(name));
    setDatasourceAndSort(withoutCurrentPayments(shown));
}

void ZVNDonePVC::displayLastOrder()
{
    // When the orders list has its own way to show the last order, it takes over completely and
    // the table is not touched here.
    if (ordersList_.showLastOrder) {
        ordersList_.showLastOrder();
        return;
    }
    const auto last = document() ? document()->zvnData().lastOrderNumber() : std::nullopt;
    displayPaymentsForOrders(last ? QList<qint64>{*last} : QList<qint64>{});
}

void ZVNDonePVC::displayLastOrderForAccount(const QString& account)
{
    if (ordersList_.showLastOrderForAccount) {
        ordersList_.showLastOrderForAccount(account);
        return;
    }
    const auto last = data() ? data()->lastOrderNumberForAccount(account) : std::nullopt;
    displayPaymentsForOrders(last ? QList<qint64>{*last} : QList<qint64>{});
}

void ZVNDonePVC::displayLastOrderForSelectedAccount()
{
    displayLastOrderForAccount(selectedAccount());
}

void ZVNDonePVC::displayAllPayments()
{
    // A hook may replace the default, which asks for every year, quarter and currency. The
    // notification observed in the constructor arrives here too.
    if (displayAll_)
        displayAll_();
    else
        displayAllPaymentsInYearQuarterWithCurrency(QStringLiteral("all"), QStringLiteral("all"),
                                                    QStringLiteral("all"));
}

std::optional<QList<qint64>> ZVNDonePVC::selectedOrderNumbers() const
{
    // Without a value, either the pane shows another subset or no particular order is chosen
    // (nothing, or -1 alone). A value therefore holds at least one number.
    const ArchiveState state = archiveState();
    if (state.tag != OrdersSubset)
        return std::nullopt;
    const QList<qint64> numbers = donePVCNumbers(state.subItems);
    if (numbers.isEmpty() || numbers == QList<qint64>{-1})
        return std::nullopt;
    return numbers;
}

// --- Search ------------------------------------------------------------------------------------------------

const QStringList& ZVNDonePVC::searchedAttributes()
{
    // "memo" twice: the order users know from the earlier editions, kept although the second adds nothing.
    static const QStringList attributes = {
        QStringLiteral("amount"),    QStringLiteral("myAccountName"), QStringLiteral("beneficiary"),
        QStringLiteral("memo"),      QStringLiteral("date"),          QStringLiteral("myName"),
        QStringLiteral("myAccount"), QStringLiteral("benName"),       QStringLiteral("benAccount"),
        QStringLiteral("bankName"),  QStringLiteral("benReference"),  QStringLiteral("benCommunications"),
        QStringLiteral("memo"),      QStringLiteral("currency"),      QStringLiteral("accText")};
    return attributes;
}

namespace {

DonePVCSearchText donePVCParseSearchText(const QString& text, const std::optional<QDateTime>& now)
{
    DonePVCSearchText search;
    search.text = text;
    // Number and day are read independently, and a text can give both: "12.05.2024" begins with
    // the number 12.05 and is also written as a day, so it can find amounts as well as dates.
    search.number = donePVCLeadingNumber(text);
    ZVNDateFormatter formatter;
    formatter.setDateFormat(QStringLiteral("dd'.'MM'.'yyyy"));
    // A fixed moment, when set, is handed to the formatter so that its reading does not depend on
    // the clock.
    if (now)
        formatter.setNow(*now);
    const QDateTime day = formatter.dateWithString(text);
    if (day.isValid())
        search.day = day.date();
    return search;
}

bool donePVCMatches(const Payment& payment, const DonePVCSearchText& search)
{
    for (const QString& attribute : ZVNDonePVC::searchedAttributes()) {
        // Attributes the payment does not know are skipped before their value is asked for.
        if (!payment.respondsToAttribute(attribute))
            continue;
        if (donePVCValueMatches(payment.valueForKey(attribute), search))
            return true;
    }
    return false;
}

} // namespace

bool ZVNDonePVC::paymentMatchesSearchText(const Payment& payment, const QString& text) const
{
    // The test for an empty text is essential: every string contains the empty one, so without it
    // every payment with a text would match. The text is parsed on each call, whereas
    // searchResults parses it once for its whole loop.
    return !text.isEmpty() && donePVCMatches(payment, donePVCParseSearchText(text, fixedNow_));
}

// Searches the binder's done payments, not the rows on display, within the pane's year, quarter
// and currency. A chosen account narrows the search too, but chosen beneficiaries, groups or
// orders do not.
PaymentList ZVNDonePVC::searchResults(const QString& text) const
{
    const ZVNData* binder = data();
    if (!binder || text.isEmpty())
        return {};
    const ArchiveState state = archiveState();
    const DonePVCSearchText search = donePVCParseSearchText(text, fixedNow_);
    // The account's payments are gathered once, so that the loop needs only a lookup for each
    // payment.
    QSet<const Payment*> ofAccount;
    const bool byAccount = state.tag == MyAccountsSubset && !donePVCIsAll(state.selectedAccount);
    if (byAccount) {
        const QString name = binder->myAccountNameWithAnyAccountRepresentation(state.selectedAccount);
        // When the binder cannot resolve the account to a name, the text chosen in the pane is
        // used as it stands.
        for (const auto& payment :
             binder->paymentsDebitedFromMyAccount(name.isNull() ? state.selectedAccount : name))
            ofAccount.insert(payment.get());
    }
    PaymentList found;
    for (const auto& payment : withoutCurrentPayments(binder->donePaymentsArray())) {
        if (!donePVCIsAll(state.year) && payment->paymentsYear() != state.year)
            continue;
        if (!donePVCIsAll(state.quarter) && payment->paymentsQuarter() != state.quarter)
            continue;
        // The payment's own currency, the one the year, quarter and currency lists select by.
        if (!donePVCIsAll(state.currency) && payment->currency() != state.currency)
            continue;
        if (byAccount && !ofAccount.contains(payment.get()))
            continue;
        // The text comparison comes last because it goes through up to fifteen attributes, while
        // the filters above are cheap.
        if (donePVCMatches(*payment, search))
            found.append(payment);
    }
    return found;
}

void ZVNDonePVC::search(const QString& text)
{
    // An empty text gives no results and so clears the table; it does not bring back the earlier
    // list.
    setDatasourceAndSort(searchResults(text));
}

// --- Status reasons ----------------------------------------------------------------------------------------

void ZVNDonePVC::tableViewSelectionDidChange()
{
    if (keepingSelection_)
        return;
    const QList<int> rows = selectedRows();
    // Only a selection of exactly one row shows its reasons. With several rows or none, nothing is
    // emitted here.
    if (rows.size() == 1)
        displayIsoStatusForRow(rows.first());
}

QString ZVNDonePVC::isoStatusTextForRow(int row) const
{
    const auto payment = model().paymentAtRow(row);
    return payment ? payment->pain002Reasons() : QString();
}

void ZVNDonePVC::displayIsoStatusForRow(int row)
{
    // -1 means no row and closes the display, so it must be tested before the range check, which
    // ignores other rows outside the table.
    if (row == -1) {
        emit isoStatusShouldBeClosed();
        return;
    }
    if (row < 0 || row >= model().rowCount())
        return;
    const QString reasons = isoStatusTextForRow(row);
    if (reasons.isEmpty())
        return;
    emit isoStatusShouldBeShown(row, reasons);
}

// Gives the size a text needs when wrapped to the rectangle's width, keeping its top left corner.
// The width follows the text and may shrink, but the height never falls below the rectangle's: in
// 200 by 17, a text measuring 150.2 by 31.5 gives 151 by 32, and one of 80 by 12 gives 80 by 17.
// An empty text gives width 0.
QRectF ZVNDonePVC::contentRectWithAttributedStringRect(const AttributedText& text, const QRectF& rect)
{
    QSizeF measured(0, 0);
    if (!text.isNull() && !text.runs().isEmpty()) {
        // The whole text is measured in the font of its first run; fonts of later runs do not
        // count.
        const QFontMetricsF metrics(text.runs().first().attributes.font);
        measured =
            metrics
                .boundingRect(QRectF(0, 0, rect.width(), 0), Qt::TextWordWrap | Qt::AlignLeft, text.string())
                .size();
    }
    // Going through float drops tiny excesses before rounding up, so 120.00000000001 gives 120 and
    // not 121.
    const qreal width = std::ceil(float(measured.width()));
    const qreal height = std::max<qreal>(std::ceil(float(measured.height())), rect.height());
    return QRectF(rect.topLeft(), QSizeF(width, height));
}

// --- Spreadsheet -------------------------------------------------------------------------------------------

QString ZVNDonePVC::excelExportFileName() const
{
    // A copy is sorted, so the order of the rows on screen is unaffected.
    PaymentList shown = model().paymentsDatasourceArray();
    AttributeOrder(QStringLiteral("date")).sort(shown);
    const auto dotted = [](const std::shared_ptr<Payment>& payment) {
        return payment ? DateFormat::format(payment->date(), QStringLiteral("dd.MM.yyyy")) : QString();
    };
    // The name carries the dates of the first and last payments in date order. For an empty table
    // both payments are null and both dates become empty texts.
    return localizedMiscString(QStringLiteral("excelExportFileName"))
        .arg(dotted(shown.value(0)), dotted(shown.isEmpty() ? nullptr : shown.last()));
}

// --- Columns and commands ----------------------------------------------------------------------------------

void ZVNDonePVC::setColumnsHooks(std::function<bool()> areAllTableColumnsLoaded,
                                 std::function<void()> restoreTableColumnsFromPreferences)
{
    // To be set before the columns are first restored: once columnsRestored_ is true, a hook given
    // later is not run. Either hook may be empty; without the first, the columns count as loaded.
    areAllTableColumnsLoaded_ = std::move(areAllTableColumnsLoaded);
    restoreTableColumns_ = std::move(restoreTableColumnsFromPreferences);
}

void ZVNDonePVC::restoreArchivedPaymentsTableColumnsFromDefaults()
{
    if (columnsRestored_)
        return;
    // Asked again after a pause, never in a tight loop: the columns come from the event loop.
    if (areAllTableColumnsLoaded_ && !areAllTableColumnsLoaded_()) {
        // Having this as its context, the timer does not fire once the controller is destroyed.
        // The checks repeat without limit until the columns are loaded.
        QTimer::singleShot(donePVCColumnsRetryMs, this,
                           [this] { restoreArchivedPaymentsTableColumnsFromDefaults(); });
        return;
    }
    // Set before the hook runs, so a call made from within it returns at once.
    columnsRestored_ = true;
    if (restoreTableColumns_)
        restoreTableColumns_();
}

bool ZVNDonePVC::validateAction(const QString& action, bool archivesShown, bool orderRowInFocus) const
{
    ZVNMenuValidation::State state;
    // An empty tab name tells the validation that the archives are not the list in front.
    state.selectedTab = archivesShown ? QStringLiteral("donePayments") : QString();
    state.selectedPayments = int(selectedRows().size());
    state.archiveType = archiveState().tag;
    // The one flag answers both questions: a row of the pane counts as selected only when it also
    // has the focus.
    state.archivesPaneRowSelected = orderRowInFocus;
    state.archivesPaneHasFocus = orderRowInFocus;
    return ZVNMenuValidation::validateArchivedPaymentsListItem(action, state);
}

// --- Bills of the archived payments ------------------------------------------------------------------------

PaymentList ZVNDonePVC::paymentsWithoutPdf() const
{
    const ZVNPdfOcrManager* bills = document() ? document()->zvnData().pdfOcrManager().get() : nullptr;
    if (!bills)
        return {};
    // Filters the rows shown now, so the result stays within the subset or search on display, and
    // repeating it can only narrow the list.
    PaymentList kept;
    // A payment is kept when it has no bill and is still expected to have one; those marked by
    // markSelectedPaymentsWithoutPdf drop out.
    for (const auto& payment : model().paymentsDatasourceArray())
        if (payment && !bills->hasPaymentAPdfAttached(payment.get()) &&
            bills->shouldPaymentHaveAPdfAttached(payment.get()))
            kept.append(payment);
    return kept;
}

void ZVNDonePVC::displayPaymentsWithoutPdf()
{
    // Without a document the table is left alone; with a document that has no bills manager it is
    // emptied.
    if (document())
        setDatasourceAndSort(paymentsWithoutPdf());
}

bool ZVNDonePVC::markSelectedPaymentsWithoutPdf()
{
    ZVNPdfOcrManager* bills = document() ? document()->zvnData().pdfOcrManager().get() : nullptr;
    const PaymentList selected = selectedPayments();
    if (!bills || selected.isEmpty())
        return false;
    for (const auto& payment : selected)
        bills->setShouldPaymentHaveAPdfAttachedFlag(payment.get(), false);
    // The crash backup keeps the bills index with the current payments.
    saveDocumentFast();
    // Only the selected rows are redrawn, since the list and its order have not changed.
    reloadSelectedRows();
    return true;
}

bool ZVNDonePVC::deletePdfBillIndexesForSelectedPayments()
{
    ZVNPdfOcrManager* bills = document() ? document()->zvnData().pdfOcrManager().get() : nullptr;
    const PaymentList selected = selectedPayments();
    if (!bills || selected.isEmpty())
        return false;
    // The selection is reset in one call, then saved and redrawn as in
    // markSelectedPaymentsWithoutPdf. False is returned only when there was nothing to act on.
    bills->resetIndexOfPayments(selected);
    saveDocumentFast();
    reloadSelectedRows();
    return true;
}
