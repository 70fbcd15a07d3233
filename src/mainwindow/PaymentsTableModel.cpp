/*
 * Presents a list of payments as a flat Qt table whose cell texts, fonts and icons are worked out
 * on demand and kept in one cache per row. The payment list and the cache list run in parallel and
 * must change together, between the matching Qt signals; a null cache means the row has not been
 * worked out yet. A changed payment keeps showing its old text until its row is reloaded. Sorting
 * reorders both lists, summaries add up amounts per currency, and deletion only passes the chosen
 * payments to a handler.
 */
#include "mainwindow/PaymentsTableModel.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DateExtensions.h"
#include "foundation/Localization.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "model/AttributeOrder.h"
#include "model/PaymentCompleteness.h"
#include "model/PaymentStatus.h"
#include "preferences/PaymentStatusDisplay.h"
#include "rules/AccountRules.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// The execution date counts as due when it is less than two days away (or past).
constexpr qint64 paymentsTableDueSeconds = 172800;

// The kinds that pay through a postal account show "post" as their bank.
bool paymentsTableIsPostalKind(const Payment& payment)
{
    // Class names are matched exactly; a kind not listed shows its own bankName.
    static const QSet<QString> kinds = {QStringLiteral("PaymentBP"), QStringLiteral("PaymentVP"),
                                        QStringLiteral("PaymentEURO"), QStringLiteral("PaymentEUROREF"),
                                        QStringLiteral("PaymentEPP")};
    return kinds.contains(payment.className());
}

bool paymentsTableIsDateColumn(const QString& identifier)
{
    // Date values are formatted only for these columns: a QDateTime in another text column is no
    // string and would end up as empty text.
    static const QSet<QString> dates = {QStringLiteral("date"), QStringLiteral("swico11"),
                                        QStringLiteral("swico31"), QStringLiteral("swico31a"),
                                        QStringLiteral("swico31b")};
    return dates.contains(identifier);
}

// Only a real string passes; a number or a date gives a null string instead of Qt's conversion.
QString paymentsTableStringValue(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

// The status icons, made once per image name for the run (both pixel sizes, for high-density screens).
const QIcon& paymentsTableStatusIcon(const QString& name)
{
    // The returned reference points into this hash, and a later insert may move the entries, so a
    // caller must copy the icon before asking for another. QPixmap also ties the function to the
    // GUI thread.
    static QHash<QString, QIcon> icons;
    auto found = icons.find(name);
    if (found == icons.end()) {
        QIcon icon;
        if (!name.isNull()) {
            for (const int size : {16, 32}) {
                const QImage image = PaymentStatusDisplay::imageNamed(name, size);
                if (!image.isNull())
                    icon.addPixmap(QPixmap::fromImage(image));
            }
        }
        // A null name, or one without images, is stored as an empty icon too, so it is not looked
        // up again.
        found = icons.insert(name, icon);
    }
    return *found;
}

} // namespace

// What a row shows, worked out when the row is first drawn.
struct PaymentsTableModel::RowCache
{
    // The bit number is the position given by indexOfIdentifier, so thirty columns fit into 32
    // bits. The text alone cannot tell whether a cell was worked out, because a null string is a
    // valid result.
    quint32 filled = 0; // one bit per identifier among the thirty
    std::array<QString, PaymentColumns::identifierCount> texts;
    bool flagsReady = false;
    bool bold = false;
    bool dateDue = false;
    QString statusImageName;
};

// The model starts with a sort descriptor of its own, so the pointer can be used unchecked;
// setSortDescriptor may replace it with one shared between models.
PaymentsTableModel::PaymentsTableModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), sortDescriptor_(std::make_shared<PaymentsSortDescriptor>())
{}

PaymentsTableModel::~PaymentsTableModel() = default;

// --- Payments
// ------------------------------------------------------------------------------------------------

void PaymentsTableModel::setPaymentsDatasourceArray(const PaymentList& payments)
{
    beginResetModel();
    payments_ = payments;
    // Clearing first leaves null entries after the resize; otherwise a row would keep the cache of
    // the payment that stood there before.
    rowCaches_.clear();
    rowCaches_.resize(size_t(payments_.size()));
    endResetModel();
}

std::shared_ptr<Payment> PaymentsTableModel::paymentAtRow(int row) const
{
    // A row out of range gives null, which paymentsAtRows uses to drop such rows.
    return row >= 0 && row < payments_.size() ? payments_.at(row) : nullptr;
}

// Finds the payment by address, not by content, walking the list from the top; -1 when it is null
// or not in the table.
int PaymentsTableModel::rowOfPayment(const Payment* payment) const
{
    if (!payment)
        return -1;
    for (qsizetype row = 0; row < payments_.size(); ++row)
        if (payments_.at(row).get() == payment)
            return int(row);
    return -1;
}

PaymentList PaymentsTableModel::paymentsAtRows(const QList<int>& rows) const
{
    PaymentList out;
    for (const int row : rows)
        if (auto payment = paymentAtRow(row))
            out.append(payment);
    return out;
}

void PaymentsTableModel::removePayments(const PaymentList& payments)
{
    // Addresses are compared here as well; the set spares a search through `payments` for each
    // row.
    QSet<const Payment*> gone;
    for (const auto& payment : payments)
        gone.insert(payment.get());
    // From the bottom up, so the rows above keep their numbers.
    for (int row = int(payments_.size()) - 1; row >= 0; --row) {
        if (!gone.contains(payments_.at(row).get()))
            continue;
        // One signal pair per row copes with scattered rows, and both lists must shrink between
        // the two calls.
        beginRemoveRows(QModelIndex(), row, row);
        payments_.removeAt(row);
        rowCaches_.erase(rowCaches_.begin() + row);
        endRemoveRows();
    }
}

void PaymentsTableModel::reloadRows(const QList<int>& rows)
{
    for (const int row : rows) {
        if (row < 0 || row >= payments_.size())
            continue;
        // Drops texts and flags together; the row is worked out again when it is next asked for.
        rowCaches_[size_t(row)].reset();
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    }
}

void PaymentsTableModel::reloadPayment(const Payment* payment)
{
    const int row = rowOfPayment(payment);
    if (row >= 0)
        reloadRows({row});
}

void PaymentsTableModel::reloadAll()
{
    for (auto& cache : rowCaches_)
        cache.reset();
    // dataChanged needs two valid corners, which a table without rows or columns cannot give.
    if (!payments_.isEmpty() && !columns_.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- Columns
// -------------------------------------------------------------------------------------------------

void PaymentsTableModel::setColumns(const PaymentColumnList& columns)
{
    beginResetModel();
    columns_.clear();
    columnSlots_.clear();
    for (const PaymentColumn& column : columns) {
        const int slot = PaymentColumns::indexOfIdentifier(column.identifier);
        // Unknown and repeated identifiers are dropped, so there may be fewer columns than were
        // passed in. columns_ and columnSlots_ grow together, since data() looks up the slot by
        // column number.
        if (slot < 0 || std::find(columnSlots_.begin(), columnSlots_.end(), slot) != columnSlots_.end())
            continue;
        columns_.append(column);
        columnSlots_.push_back(slot);
    }
    endResetModel();
}

QString PaymentsTableModel::identifierAtColumn(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_.at(column).identifier : QString();
}

int PaymentsTableModel::columnOfIdentifier(const QString& identifier) const
{
    for (qsizetype column = 0; column < columns_.size(); ++column)
        if (columns_.at(column).identifier == identifier)
            return int(column);
    return -1;
}

QStringList PaymentsTableModel::currentColumnIdentifiers() const
{
    QStringList out;
    for (const PaymentColumn& column : columns_)
        out.append(column.identifier);
    return out;
}

// --- Cells
// ---------------------------------------------------------------------------------------------------

QDateTime PaymentsTableModel::now() const
{
    return fixedNow_ ? *fixedNow_ : QDateTime::currentDateTime();
}

void PaymentsTableModel::setFixedNow(const std::optional<QDateTime>& now)
{
    fixedNow_ = now;
    // The cached bold and due flags were worked out against the former time, so they have to go.
    reloadAll();
}

// Label, icon and tooltip all take the status from here. A deprecated payment in the current table
// counts as 16 whatever status it holds, and a payment without a status counts as 0.
int PaymentsTableModel::statusNumberForPayment(const Payment& payment) const
{
    if (isCurrentPayments() && payment.isDeprecated())
        return 16;
    return payment.status().value_or(0);
}

QString PaymentsTableModel::statusLabelForPayment(const Payment& payment) const
{
    using namespace PaymentStatusDisplay;
    const int status = statusNumberForPayment(payment);
    const bool eBill = payment.isEBill();
    const bool recurring = payment.isRecurringPayment();
    // A handful of labels serve every row: each is looked up in the string tables once.
    const quint64 key = (quint64(quint32(payment.isoStatus())) << 34) | (quint64(quint32(status)) << 2) |
                        (eBill ? 2u : 0u) | (recurring ? 1u : 0u);
    // In the key, bit 0 is recurring, bit 1 e-bill, bits 2 to 33 hold the status and the ISO
    // status starts at bit 34. Status 3, recurring, no e-bill and ISO status 0 give 3 * 4 + 1 =
    // 13.
    const auto known = statusLabels_.constFind(key);
    if (known != statusLabels_.cend())
        return *known;
    QString label;
    // E-bill is tested before recurring, so a recurring e-bill in the current table gets the label
    // of its e-bill status.
    if (!isCurrentPayments())
        label =
            labelForIsoStatusPaymentStatusIsRecurringIsEBill(payment.isoStatus(), status, recurring, eBill);
    else if (eBill)
        label = labelForStatus(eBillStatusForStatus(status));
    else if (recurring)
        label = labelForStatus(recurringStatusForStatus(status));
    else
        label = labelForStatus(status);
    statusLabels_.insert(key, label);
    return label;
}

QString PaymentsTableModel::statusImageNameForPayment(const Payment& payment) const
{
    using namespace PaymentStatusDisplay;
    qint64 status = statusNumberForPayment(payment);
    // The archive takes its icon from the ISO status and the payment status together and skips the
    // e-bill conversion below.
    if (!isCurrentPayments())
        return iconNameForIsoStatusPaymentStatusIsRecurring(payment.isoStatus(), status,
                                                            payment.isRecurringPayment());
    // An e-bill shows the icon of its e-bill status (in its recurring form when it recurs).
    if (payment.isEBill())
        status = eBillStatusForStatus(status);
    return payment.isRecurringPayment() ? iconNameForStatusRecurring(status) : iconNameForStatus(status);
}

bool PaymentsTableModel::paymentIsDueWithIdentifier(const Payment& payment, const QString& identifier) const
{
    if (!isCurrentPayments() || identifier == QLatin1String("status"))
        return false;
    const QDateTime date = payment.date();
    // 172800 seconds are 48 hours: a date 47 hours ahead is due, one exactly 48 hours ahead is
    // not. A past date gives a negative difference and is due as well.
    return date.isValid() && now().secsTo(date) < paymentsTableDueSeconds;
}

bool PaymentsTableModel::paymentHasRecentHilite(const Payment& payment) const
{
    return isCurrentPayments() && payment.createdRecently(now());
}

QString PaymentsTableModel::computeCellText(const Payment& payment, const QString& identifier) const
{
    // A null string means that the payment has no such attribute, and data() then returns no
    // value. The branches below return an empty string, not a null one, for an attribute that
    // exists but has nothing to show.
    if (!payment.respondsToAttribute(identifier))
        return QString();
    if (identifier == QLatin1String("status"))
        return statusLabelForPayment(payment);
    if (identifier == QLatin1String("swico32") || identifier == QLatin1String("swico33") ||
        identifier == QLatin1String("swico40")) {
        const QString flattened =
            paymentsTableStringValue(payment.valueForKey(identifier + QStringLiteral("Flattened")));
        return flattened.isNull() ? QStringLiteral("") : flattened;
    }
    if (identifier == QLatin1String("bankName") && paymentsTableIsPostalKind(payment))
        return localizedMiscString(QStringLiteral("post"));

    // A value equal to the field's default text counts as not filled in; isShownText filters it
    // out.
    const QString defaultText = localizedTFDefaultsStringForIdentifier(identifier);
    const QVariant value = payment.valueForKey(identifier);
    const QString text = paymentsTableStringValue(value);
    const auto isShownText = [&](const QString& candidate) {
        return !candidate.isEmpty() && candidate != defaultText;
    };

    if (identifier == QLatin1String("amount")) {
        // A missing amount, an empty text and the default text all show 0.00. Any other text is
        // shown as it stands, and only values that are not text go through the amount formatting.
        if (!value.isValid() || value.isNull())
            return QStringLiteral("0.00");
        if (value.metaType().id() == QMetaType::QString)
            return isShownText(text) ? text : QStringLiteral("0.00");
        return formattedAmountString(value);
    }
    if (paymentsTableIsDateColumn(identifier)) {
        // An invalid QDateTime converts to an empty string, so it leaves here before it can be
        // formatted.
        if (!value.isValid() || value.isNull() || value.toString().isEmpty())
            return QStringLiteral("");
        if (value.metaType().id() == QMetaType::QDateTime)
            return zvnDescriptionWithFormat(value.toDateTime(), QStringLiteral("dd'.'MM'.'yyyy"));
        return text.isNull() ? QStringLiteral("") : text;
    }
    if (identifier == QLatin1String("benReference")) {
        QString reference = text;
        // The QR reference steps in only when the ordinary one is empty and the payment kind has
        // such an attribute; either is then shown in groups of five.
        if (reference.isEmpty() && payment.respondsToAttribute(QStringLiteral("benReferenceQr")))
            reference = paymentsTableStringValue(payment.valueForKey(QStringLiteral("benReferenceQr")));
        return reference.isEmpty() ? QStringLiteral("") : referenceInGroupsOfFive(reference);
    }
    return isShownText(text) ? text : QStringLiteral("");
}

PaymentsTableModel::RowCache& PaymentsTableModel::rowCache(int row) const
{
    // `row` must be in range; callers check it first. The flags are worked out together on first
    // use, the texts one by one later. Due and bold depend on the time of that first use and stay
    // as they are until the row is reloaded.
    auto& cache = rowCaches_[size_t(row)];
    if (!cache) {
        cache = std::make_unique<RowCache>();
        const Payment& payment = *payments_.at(row);
        cache->bold = payment.isUnseen() || paymentHasRecentHilite(payment);
        cache->dateDue = paymentIsDueWithIdentifier(payment, QStringLiteral("date"));
        cache->statusImageName = statusImageNameForPayment(payment);
        cache->flagsReady = true;
    }
    return *cache;
}

QString PaymentsTableModel::cellText(int row, const QString& identifier) const
{
    const int slot = PaymentColumns::indexOfIdentifier(identifier);
    if (row < 0 || row >= payments_.size() || slot < 0)
        return QString();
    RowCache& cache = rowCache(row);
    // Each column has its own bit: date is at position 4, so its bit is 1 << 4 = 16. The bit is
    // set only after the text is stored.
    if (!(cache.filled & (1u << slot))) {
        cache.texts[size_t(slot)] = computeCellText(*payments_.at(row), identifier);
        cache.filled |= 1u << slot;
    }
    return cache.texts[size_t(slot)];
}

bool PaymentsTableModel::isRowBold(int row) const
{
    return row >= 0 && row < payments_.size() && rowCache(row).bold;
}

bool PaymentsTableModel::isCellDue(int row, const QString& identifier) const
{
    return identifier == QLatin1String("date") && row >= 0 && row < payments_.size() && rowCache(row).dateDue;
}

// --- QAbstractItemModel
// ----------------------------------------------------------------------------------------

int PaymentsTableModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children; a table model must answer 0 for a valid parent.
    return parent.isValid() ? 0 : int(payments_.size());
}

int PaymentsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant PaymentsTableModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (!index.isValid() || row >= payments_.size() || column >= columns_.size())
        return QVariant();
    // From here on columns are told apart by slot, the position in the fixed identifier order: 0
    // is status, 1 amount and 4 date. Reordering the geometry table in PaymentColumns means
    // changing these numbers too.
    const int slot = columnSlots_[size_t(column)];
    const QString& identifier = PaymentColumns::allIdentifiers().at(slot);
    RowCache& cache = rowCache(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // The tooltip needs the text as well, because the reason is put on a line below it.
        if (!(cache.filled & (1u << slot))) {
            cache.texts[size_t(slot)] = computeCellText(*payments_.at(row), identifier);
            cache.filled |= 1u << slot;
        }
        const QString& text = cache.texts[size_t(slot)];
        if (role == Qt::ToolTipRole && slot != 0)
            return QVariant();
        // An incomplete current payment's status says why it cannot be exported yet: the reason the form
        // and the export give (asked for only when the tooltip is wanted).
        const int status = role == Qt::ToolTipRole ? statusNumberForPayment(*payments_.at(row)) : 0;
        // A payment sent to the bank (or refused by it) is past the question.
        if (role == Qt::ToolTipRole && isCurrentPayments() &&
            (status < PaymentStatus::Exported || status > PaymentStatus::RefusedAccExported)) {
            const QString reason = PaymentCompleteness::incompleteReason(*payments_.at(row));
            // A null reason means there is nothing to add, and the tooltip falls through to the
            // plain status label.
            if (!reason.isNull())
                return text.isEmpty() ? reason : text + QLatin1Char('\n') + reason;
        }
        if (text.isNull())
            return QVariant();
        return text;
    }
    case Qt::DecorationRole:
        // Only the status column carries an icon.
        if (slot != 0)
            return QVariant();
        return paymentsTableStatusIcon(cache.statusImageName);
    case StatusImageRole:
        if (slot != 0 || cache.statusImageName.isNull())
            return QVariant();
        return PaymentStatusDisplay::imageNamed(cache.statusImageName, 16);
    case Qt::FontRole:
        // The due colour replaces bold in the date cell of a due payment.
        if (cache.bold && !(slot == 4 && cache.dateDue))
            return ZVNFonts::zolVanListFontBold();
        return ZVNFonts::zolVanListFontStandard();
    case Qt::ForegroundRole:
        if (slot == 4 && cache.dateDue)
            return ZVNColors::zvnDueColor();
        return QVariant();
    case Qt::TextAlignmentRole:
        return slot == 1 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant PaymentsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range get the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString& identifier = columns_.at(section).identifier;
    switch (role) {
    case Qt::DisplayRole:
        // The status column is only as wide as its icons: its title is the tooltip.
        return identifier == QLatin1String("status") ? QString() : PaymentColumns::localizedTitle(identifier);
    case Qt::ToolTipRole:
        return PaymentColumns::localizedTitle(identifier);
    case Qt::TextAlignmentRole:
        return PaymentColumns::isRightJustified(identifier) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
    case IdentifierRole:
        return identifier;
    default:
        return QVariant();
    }
}

Qt::ItemFlags PaymentsTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be selected and dragged but not edited in place, as the editable flag is left out.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

// --- Summary
// -------------------------------------------------------------------------------------------------

PaymentsTableModel::Summaries
PaymentsTableModel::dictionaryWithSummaries(const QList<int>& selectedRows) const
{
    Summaries summaries;
    QSet<int> selected(selectedRows.cbegin(), selectedRows.cend());
    for (qsizetype row = 0; row < payments_.size(); ++row) {
        const Payment& payment = *payments_.at(row);
        // A barred payment adds zero but still creates the entry for its currency, so that
        // currency can appear in the summary with 0.00.
        const Decimal cents = payment.barred() ? Decimal() : payment.amountAsDecimal();
        const QString currency = payment.currency();
        const QString key = currency.isEmpty() ? QStringLiteral("?") : currency;
        // Sums are kept in cents: two CHF payments of 1050 and 250 give 1300, which the summary
        // line turns into 13.00.
        summaries.allPayments[key] = summaries.allPayments.value(key) + cents;
        if (selected.contains(int(row)))
            summaries.selectedPayments[key] = summaries.selectedPayments.value(key) + cents;
    }
    return summaries;
}

QString PaymentsTableModel::oneSummaryLineWithDictionary(const Summaries& summaries,
                                                         qsizetype numberOfPayments, bool isSelection)
{
    QString line = QString::number(numberOfPayments) + QLatin1Char(' ');
    // The word follows the language's plural rule ("0 payments", but "0 paiement").
    line += pluralCategory(interfaceLanguageCode(), numberOfPayments) == PluralCategory::One
                ? localizedMiscString(isSelection ? QStringLiteral("oneSelectedPayment")
                                                  : QStringLiteral("onePayment"))
                : localizedMiscString(isSelection ? QStringLiteral("severalSelectedPayments")
                                                  : QStringLiteral("severalPayments"));
    // The literal brings its own leading space, because the separating one is added only after
    // this return.
    if (numberOfPayments < 1)
        return line + QStringLiteral(" CHF 0.00");
    line += QLatin1Char(' ');
    static const Decimal hundredth = *Decimal::fromString(QStringLiteral("0.01"));
    // A QMap iterates in key order, so the currencies come out sorted, with "?" ahead of the
    // letters.
    const QMap<QString, Decimal>& sums = isSelection ? summaries.selectedPayments : summaries.allPayments;
    bool summed = false;
    for (auto sum = sums.cbegin(); sum != sums.cend(); ++sum) {
        // Payments without currency that hold no amount either (new ones, not yet filled in) add nothing
        // worth a line: an unknown currency is shown only for an amount.
        if (sum.key() == QLatin1String("?") && sum.value().isZero())
            continue;
        line += sum.key() + QLatin1Char(' ') + formattedAmountString(sum.value() * hundredth) +
                QStringLiteral(", ");
        summed = true;
    }
    // Reached without a sum when the only group was the unknown currency with a zero total.
    if (!summed)
        return line + QStringLiteral("CHF 0.00");
    if (line.endsWith(QStringLiteral(", ")))
        line.chop(2);
    return line;
}

QString PaymentsTableModel::summaryString(const QList<int>& selectedRows) const
{
    QList<int> rows;
    for (const int row : selectedRows)
        if (row >= 0 && row < payments_.size())
            rows.append(row);
    const Summaries summaries = dictionaryWithSummaries(rows);
    // When no valid row is selected, including when the rows given are all out of range, the line
    // covers the whole table.
    if (!rows.isEmpty())
        return oneSummaryLineWithDictionary(summaries, rows.size(), true);
    return oneSummaryLineWithDictionary(summaries, payments_.size(), false);
}

// --- Sorting
// -------------------------------------------------------------------------------------------------

void PaymentsTableModel::setSortDescriptor(std::shared_ptr<PaymentsSortDescriptor> descriptor)
{
    // Null is ignored, which keeps the descriptor usable without checks. The rows stay in their
    // order until sortPayments is called.
    if (descriptor)
        sortDescriptor_ = std::move(descriptor);
}

void PaymentsTableModel::loadSortDescriptor(const QVariantMap& stored)
{
    // The flag travels with the descriptor: when two models share one, the first to load decides
    // and the second leaves its values alone.
    if (sortDescriptor_->loaded)
        return;
    const QVariant identifier = stored.value(QStringLiteral("identifier"));
    const QVariant descending = stored.value(QStringLiteral("isDescendingSort"));
    // An identifier that is not text, or that isColumnsWithIdentifierShown turns down, gives
    // status in ascending order.
    if (identifier.metaType().id() == QMetaType::QString &&
        isColumnsWithIdentifierShown(identifier.toString())) {
        sortDescriptor_->identifier = identifier.toString();
        // Only a real Boolean can ask for descending order; a number or a text counts as
        // ascending.
        sortDescriptor_->isDescendingSort =
            descending.metaType().id() == QMetaType::Bool && descending.toBool();
    } else {
        sortDescriptor_->identifier = QStringLiteral("status");
        sortDescriptor_->isDescendingSort = false;
    }
    sortDescriptor_->loaded = true;
}

QVariantMap PaymentsTableModel::sortDescriptorForPreferences() const
{
    return {{QStringLiteral("identifier"), sortDescriptor_->sortedColumnIdentifier()},
            {QStringLiteral("isDescendingSort"), sortDescriptor_->isDescendingSort}};
}

QString PaymentsTableModel::effectiveSortIdentifier() const
{
    const QString identifier = sortDescriptor_->sortedColumnIdentifier();
    // The descriptor keeps its identifier while its column is not shown; only the sorting falls
    // back to serial order.
    return isColumnsWithIdentifierShown(identifier) ? identifier : QStringLiteral("serial");
}

void PaymentsTableModel::sortPayments()
{
    const QString key = effectiveSortIdentifier();
    const qsizetype count = payments_.size();
    // Creation order first; the column's order is stable on top of it, so ties stay in serial order. The
    // serials are read once, not twice per comparison.
    std::vector<std::pair<qint64, qsizetype>> serials(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        serials[size_t(i)] = {payments_.at(i)->serial(), i};
    // Pairs compare by serial first and by former row second, so payments with equal serials keep
    // their present order.
    std::sort(serials.begin(), serials.end());
    std::vector<qsizetype> order(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        order[size_t(i)] = serials[size_t(i)].second;
    if (key != QLatin1String("serial")) {
        // A column without an attribute order leaves the rows in serial order.
        if (const std::optional<AttributeOrder> attributeOrder = AttributeOrder::forColumn(key)) {
            std::vector<const Entry*> entries;
            entries.reserve(size_t(count));
            for (const qsizetype position : order)
                entries.push_back(payments_.at(position).get());
            // These positions count within `entries`, which follows `order`, so they are
            // translated back to rows. With order {2, 0, 1} and positions {1, 2, 0} the result is
            // {0, 1, 2}.
            const std::vector<qsizetype> positions = attributeOrder->sortedPositions(entries);
            std::vector<qsizetype> sorted;
            sorted.reserve(size_t(count));
            for (const qsizetype position : positions)
                sorted.push_back(order[size_t(position)]);
            order = std::move(sorted);
        }
    }
    // Reversing the whole list also reverses ties: payments with equal values then run from the
    // highest serial to the lowest.
    if (sortDescriptor_->isDescendingSort)
        std::reverse(order.begin(), order.end());

    // Must come before any row moves, so that views can save their selection and position as
    // persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    PaymentList payments;
    payments.reserve(count);
    std::vector<std::unique_ptr<RowCache>> caches(static_cast<size_t>(count));
    std::vector<int> newRowOfOld(static_cast<size_t>(count));
    for (qsizetype row = 0; row < count; ++row) {
        // Each cache moves along with its payment, so sorting makes no text stale. The moves leave
        // null pointers in the old lists; nothing may read those until both are replaced after the
        // loop.
        const qsizetype old = order[size_t(row)];
        payments.append(std::move(payments_[old]));
        caches[size_t(row)] = std::move(rowCaches_[size_t(old)]);
        newRowOfOld[size_t(old)] = int(row);
    }
    payments_ = std::move(payments);
    rowCaches_ = std::move(caches);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    // Persistent indexes follow their payment, which keeps the selection on the same payments: if
    // old row 3 is now row 0, newRowOfOld[3] is 0 and the index goes there with its column
    // unchanged.
    for (const QModelIndex& index : persistent)
        moved.append(index.row() < count ? this->index(newRowOfOld[size_t(index.row())], index.column())
                                         : QModelIndex());
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit paymentsSorted();
}

void PaymentsTableModel::didClickColumnWithIdentifier(const QString& identifier)
{
    // Each click flips the direction, also when it lands on another column: with status ascending,
    // a click on amount sorts by amount descending.
    sortDescriptor_->isDescendingSort = !sortDescriptor_->isDescendingSort;
    sortDescriptor_->identifier = identifier;
    sortPayments();
}

// --- Deleting
// ------------------------------------------------------------------------------------------------

void PaymentsTableModel::deleteSelectedRows(const QList<int>& rows)
{
    // Works with payments instead of row numbers, because the handler may change the table while
    // it runs. The list shares ownership, so they stay alive meanwhile. Nothing is removed from
    // the model here, and without a handler nothing happens.
    const PaymentList payments = paymentsAtRows(rows);
    if (deleteHandler_ && !payments.isEmpty())
        deleteHandler_(payments);
}

// --- Due-date filter
// -----------------------------------------------------------------------------------------

int PaymentsTableModel::dueDateRangeForStoredValue(qint64 stored)
{
    // Values outside 0 to 3 fall back to 0, the range for which daysForDateRange returns 0.
    return stored >= 0 && stored <= 3 ? int(stored) : 0;
}

// The result is in seconds, not days: 2678400 is 31 * 86400, 5184000 is 60 * 86400 and 7776000 is
// 90 * 86400.
double PaymentsTableModel::daysForDateRange(int range)
{
    switch (range) {
    case 1:
        return 2678400;
    case 2:
        return 5184000;
    case 3:
        return 7776000;
    default:
        return 0;
    }
}

int PaymentsTableModel::dateRangeForDays(double seconds)
{
    // Converting NaN, infinity or a number beyond the range of qint64 is undefined, so those are
    // turned away before the cast.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return 0;
    // The inverse of daysForDateRange. The cast drops the fraction, so 2678400.9 still gives 1,
    // while 2678401 matches nothing and gives 0.
    switch (qint64(seconds)) {
    case 2678400:
        return 1;
    case 5184000:
        return 2;
    case 7776000:
        return 3;
    default:
        return 0;
    }
}
