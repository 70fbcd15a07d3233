/*
 * Gathers the values a set of payments has in common, tracks what the user types or ticks, and
 * turns that into a list of attribute changes that can be done and undone. setupUI() resets the
 * state and fills the fields; the editing methods then keep texts, ticks and the linked
 * bookkeeping date in step. changes() checks the typed amount and date and compares each value
 * with the payment's own, but writes nothing. Writing is left to applyChanges(), which the undo
 * command runs in both directions and which keeps the payment index up to date.
 */
#include "slips/ZVNInfosSheetController.h"

#include "binder/PaymentAttributeIndex.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/Payment.h"
#include "platform/Decimal.h"
#include "rules/ZVNDateFormatter.h"
#include "rules/ZVNNumberFormatter.h"

namespace {

using Field = ZVNInfosSheetController::Field;

QString infosSheetText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return ZVNNumberFormatter().stringForObjectValue(value);
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return dottedDateString(value.toDateTime());
    return value.toString();
}

// A missing value and an empty string both count as nothing; an amount of zero counts as a value.
bool infosSheetHasValue(const QVariant& value)
{
    return value.isValid() &&
           !(value.metaType() == QMetaType::fromType<QString>() && value.toString().isEmpty());
}

// Decides both what the payments have in common and what counts as a change. Two absent values are
// equal, so emptying an attribute that was missing records nothing. Dates are compared by day:
// 09:00 and 17:00 of one day are the same value. Values of different types are compared by their
// text.
bool infosSheetSameValue(const QVariant& a, const QVariant& b)
{
    if (!infosSheetHasValue(a) || !infosSheetHasValue(b))
        return !infosSheetHasValue(a) && !infosSheetHasValue(b);
    if (a.metaType() == QMetaType::fromType<QDateTime>() && b.metaType() == QMetaType::fromType<QDateTime>())
        return isSameDay(a.toDateTime(), b.toDateTime());
    if (a.metaType() == QMetaType::fromType<Decimal>() && b.metaType() == QMetaType::fromType<Decimal>())
        return a.value<Decimal>() == b.value<Decimal>();
    return a.toString() == b.toString();
}

std::optional<QDateTime> infosSheetDate(const QString& text)
{
    ZVNDateFormatter formatter;
    formatter.setDateFormat(QStringLiteral("dd'.'MM'.'yyyy"));
    QVariant object;
    // Both tests are needed: the text must be readable, and what comes back must be a date.
    if (!formatter.getObjectValueForStringErrorDescription(&object, text, nullptr) ||
        object.metaType() != QMetaType::fromType<QDateTime>())
        return std::nullopt;
    return object.toDateTime();
}

} // namespace

QString ZVNInfosSheetController::identifierForField(Field field)
{
    // Each name stands at the index of its Field value, so this table and the enum have to change
    // together.
    static const char* const identifiers[fieldsCount] = {
        "myAccountName", "amount",  "date",        "benCommunications", "accMyAccountNumber", "beneficiary",
        "memo",          "accText", "accAnything", "accDate",           "accAccountNumber"};
    return QString::fromLatin1(identifiers[field]);
}

QStringList ZVNInfosSheetController::commonIdentifiers(const QList<std::shared_ptr<Payment>>& payments,
                                                       bool* allHaveCommunications)
{
    // Starts from all identifiers and strikes out those on which the payments differ. The first
    // value with content becomes the reference: amounts of 100, 100 and 250 lose "amount" at the
    // third payment. Empty values before the reference are passed over, those after it strike the
    // identifier out; as fill() shows the first payment's value, the field is empty in both cases.
    QStringList common;
    for (int field = Amount; field < fieldsCount; ++field)
        common << identifierForField(Field(field));
    common << identifierForField(MyAccount);
    bool communications = true;
    QHash<QString, QVariant> reference;
    for (const std::shared_ptr<Payment>& payment : payments) {
        if (communications && !payment->respondsToAttribute(QStringLiteral("benCommunications"))) {
            communications = false;
            common.removeAll(QStringLiteral("benCommunications"));
        }
        // Walks over a copy, because the loop removes identifiers from the list itself.
        for (const QString& identifier : QStringList(common)) {
            const QVariant value = payment->valueForKey(identifier);
            if (!reference.contains(identifier)) {
                if (infosSheetHasValue(value))
                    reference.insert(identifier, value);
                continue;
            }
            if (!infosSheetSameValue(reference.value(identifier), value))
                common.removeAll(identifier);
        }
    }
    // False as soon as one payment lacks the attribute; an empty list of payments gives true.
    if (allHaveCommunications)
        *allHaveCommunications = communications;
    return common;
}

void ZVNInfosSheetController::setupUI(QList<std::shared_ptr<Payment>> payments, bool isArchive,
                                      const QStringList& activeAccounts, bool accDateLinked)
{
    payments_ = std::move(payments);
    isArchive_ = isArchive;
    accDateLinked_ = accDateLinked;
    // An account chosen in an earlier opening is never applied to these payments.
    myAccountChosen_ = false;
    chosenAccount_.clear();
    // Has to precede fill(), which writes just the common fields and would otherwise leave texts
    // of the previous payments in the others.
    for (int field = 0; field < fieldsCount; ++field) {
        texts_[field].clear();
        checked_[field] = false;
        fieldOpen_[field] = true;
    }
    // The first item stands for no account; chooseMyAccount() recognises it by comparing with this
    // entry.
    myAccountItems_ =
        QStringList{localizedMiscString(QStringLiteral("myAccountsPopupDefaultTitle"))} + activeAccounts;
    bool allHaveCommunications = true;
    const QStringList common = commonIdentifiers(payments_, &allHaveCommunications);
    allHaveCommunications_ = allHaveCommunications;
    fill(common, allHaveCommunications);
    // Shows the linked bookkeeping date from the start but leaves its box unticked, since nothing
    // has been edited yet.
    if (accDateLinked_ && !isArchive_ && !texts_[Date].isEmpty())
        texts_[AccDate] = texts_[Date];
}

void ZVNInfosSheetController::fill(const QStringList& common, bool allHaveCommunications)
{
    if (payments_.isEmpty())
        return;
    const std::shared_ptr<Payment>& first = payments_.first();
    for (int field = 0; field < fieldsCount; ++field) {
        const QString identifier = identifierForField(Field(field));
        if (!common.contains(identifier))
            continue;
        if (field == Communications && !allHaveCommunications)
            continue;
        QString shown = infosSheetText(first->valueForKey(identifier));
        // The pop-up lists active accounts, so an inactive one shared by several payments is shown
        // as no choice. A single payment still shows its inactive account, as does any selection
        // when no activity test is set.
        if (field == MyAccount && !shown.isEmpty() && payments_.size() > 1 && isAccountActive_ &&
            !isAccountActive_(shown))
            shown.clear();
        texts_[field] = shown;
    }
}

QString ZVNInfosSheetController::title() const
{
    return localizedMiscString(payments_.size() < 2 ? QStringLiteral("infosForOnePayment")
                                                    : QStringLiteral("infosForSeveralPayments"));
}

bool ZVNInfosSheetController::isCheckBoxEnabled(Field field) const
{
    // In the archive the values of the payment itself are locked, while the beneficiary, memo and
    // bookkeeping fields stay open. applies() asks this too, so a locked field cannot produce a
    // change.
    switch (field) {
    case MyAccount:
    case Amount:
    case Date:
        return !isArchive_;
    case Communications:
        return !isArchive_ && allHaveCommunications_;
    default:
        return true;
    }
}

bool ZVNInfosSheetController::isFieldEnabled(Field field) const
{
    // Fields are open to typing (which ticks their box); only the bookkeeping own account closes with its
    // box.
    return isCheckBoxEnabled(field) && fieldOpen_[field];
}

void ZVNInfosSheetController::fieldEdited(Field field, const QString& text)
{
    texts_[field] = text;
    // The beneficiary's box follows the text both ways, so emptying the name withdraws the change.
    // Emptying another field leaves its box as it was: if ticked, the empty text is applied and
    // clears the attribute.
    if (field == Beneficiary)
        checked_[field] = !text.isEmpty();
    else if (!text.isEmpty())
        checked_[field] = true;
    // An emptied date is not copied here; changes() works out the linked bookkeeping date from the
    // final one.
    if (field == Date && accDateLinked_ && !isArchive_ && !text.isEmpty()) {
        checked_[AccDate] = true;
        texts_[AccDate] = text;
    }
}

QDate ZVNInfosSheetController::calendarDate(const QDate& today) const
{
    const std::optional<QDateTime> typed = infosSheetDate(texts_[Date]);
    // A text that is not a date, or an empty field, opens the calendar on the day the caller
    // passes in.
    return typed && typed->date().isValid() ? typed->date() : today;
}

void ZVNInfosSheetController::calendarDateChosen(const QDate& date)
{
    if (!date.isValid() || !isFieldEnabled(Date))
        return;
    // Goes through fieldEdited() as if typed, so the box and the linked bookkeeping date follow.
    fieldEdited(Date, dottedDateString(QDateTime(date, QTime(12, 0))));
}

void ZVNInfosSheetController::setChecked(Field field, bool checked)
{
    if (!isCheckBoxEnabled(field))
        return;
    checked_[field] = checked;
    // With several payments the field opens and closes with its box; with one or none it stays
    // open.
    if (field == AccMyAccount)
        fieldOpen_[field] = checked || payments_.size() < 2;
    if (checked) {
        // Ticks the linked box without copying a text; changes() supplies the date.
        if (field == Date && accDateLinked_)
            checked_[AccDate] = true;
        return;
    }
    if (field == AccMyAccount)
        return; // keeps its text, closed
    // Unticking drops what was typed. A bookkeeping date ticked through the link keeps its own
    // tick and text.
    texts_[field].clear();
}

void ZVNInfosSheetController::chooseMyAccount(const QString& name)
{
    if (isArchive_)
        return;
    // Remembered apart from the name, because choosing the first item gives an empty name that
    // still counts as a choice.
    myAccountChosen_ = true;
    chosenAccount_ = name == myAccountItems_.value(0) ? QString() : name;
    texts_[MyAccount] = chosenAccount_;
    // A single payment needs no tick, as applies() takes its open fields in any case.
    if (payments_.size() > 1)
        checked_[MyAccount] = true;
}

void ZVNInfosSheetController::setAccDateLinked(bool linked)
{
    accDateLinked_ = linked;
    // Linking copies the date if its box is ticked; unlinking leaves the bookkeeping date and its
    // tick as they are.
    if (linked && checked_[Date] && !isArchive_) {
        checked_[AccDate] = true;
        texts_[AccDate] = texts_[Date];
    }
}

bool ZVNInfosSheetController::applies(Field field) const
{
    if (!isCheckBoxEnabled(field))
        return false;
    // With one payment each enabled field takes part, ticked or not; with three, just the ticked
    // ones do. Untouched fields of a single payment drop out later, when their values prove equal.
    return payments_.size() == 1 || checked_[field];
}

std::optional<ZVNInfosSheetController::Result> ZVNInfosSheetController::changes(QString* refusal) const
{
    // Typed values are read as their fields' rules read them; a text they refuse stops the OK.
    std::optional<Decimal> amount;
    // A blank amount is no refusal: it stays unset and becomes an invalid value below, which
    // clears the attribute. The date is treated likewise. Both checks come before the first change
    // is collected, so a refusal returns no partial list.
    if (applies(Amount) && !texts_[Amount].trimmed().isEmpty()) {
        QString reasonKey;
        amount = ZVNNumberFormatter::amountFromTypedString(texts_[Amount], &reasonKey);
        if (!amount) {
            if (refusal)
                *refusal = localizedMiscString(reasonKey.isEmpty() ? QStringLiteral("infosRefusedAmount")
                                                                   : reasonKey);
            return std::nullopt;
        }
    }
    std::optional<QDateTime> date;
    if (applies(Date) && !texts_[Date].trimmed().isEmpty()) {
        date = infosSheetDate(texts_[Date].trimmed());
        if (!date) {
            if (refusal)
                *refusal = localizedMiscString(QStringLiteral("infosRefusedDate"));
            return std::nullopt;
        }
    }

    Result result;
    // Records a change when the value really differs, so the result holds no entries that would do
    // nothing on undo.
    const auto change = [&result](const std::shared_ptr<Payment>& payment, const QString& identifier,
                                  const QVariant& newValue) {
        const QVariant oldValue = payment->valueForKey(identifier);
        if (!infosSheetSameValue(oldValue, newValue))
            result.changes.append({payment, identifier, oldValue, newValue});
    };
    for (const std::shared_ptr<Payment>& payment : payments_) {
        if (applies(Amount))
            change(payment, identifierForField(Amount), amount ? QVariant::fromValue(*amount) : QVariant());
        // Worked out afresh for each payment, since the recurrence rule below can give one payment
        // a date and the next none.
        QString accDate = texts_[AccDate];
        if (applies(Date)) {
            QVariant newDate = date ? QVariant(*date) : QVariant();
            // A recurring payment is not left without a date: an emptied field gives it today at
            // 00:00, while other payments lose theirs.
            if (!date && hasRecurrence_ && hasRecurrence_(*payment))
                newDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            change(payment, identifierForField(Date), newDate);
            if (accDateLinked_)
                accDate = newDate.isValid() ? dottedDateString(newDate.toDateTime()) : QString();
        }
        if (applies(Communications) && payment->respondsToAttribute(QStringLiteral("benCommunications")))
            change(payment, identifierForField(Communications), texts_[Communications]);
        for (Field field : {AccMyAccount, Beneficiary, Memo, AccText, AccAnything, AccDate, AccAccount}) {
            // With the link on, the bookkeeping date is written along with the payment date even
            // if its own box is not ticked.
            const bool linkedDate = field == AccDate && accDateLinked_ && applies(Date);
            if (!applies(field) && !linkedDate)
                continue;
            const QString newText = field == AccDate ? accDate : texts_[field];
            // The list grows only when the value differed, so comparing sizes tells whether the
            // last entry is this payment's new name; its old name is then kept for the caller.
            const int before = int(result.changes.size());
            change(payment, identifierForField(field), newText);
            if (field == Beneficiary && result.changes.size() > before)
                result.renamedBeneficiaries.append({payment, result.changes.last().oldValue.toString()});
        }
    }
    // Handed back apart from the changes, so applyChanges() does not write it. A tick without a
    // choice made in this opening reports no account.
    if (applies(MyAccount) && myAccountChosen_)
        result.debitAccount = chosenAccount_;
    return result;
}

void ZVNInfosSheetController::applyChanges(const QList<Change>& changes, bool undo)
{
    const QStringList& indexed = PaymentAttributeIndex::indexedAttributes();
    const auto write = [&indexed](const Change& change) {
        Payment& payment = *change.payment;
        // All indexed attributes are read before the write, not just the changed one, because
        // updateStatus() may alter others. The index is then told the old and new value of each,
        // after the status is settled; reading the old values later would leave outdated index
        // entries.
        QVariantList before;
        before.reserve(indexed.size());
        for (const QString& attribute : indexed)
            before.append(payment.valueForKey(attribute));
        payment.setValueForKey(change.identifier, change.newValue);
        payment.updateStatus();
        for (qsizetype i = 0; i < indexed.size(); ++i)
            payment.indexWithOldValue(before.at(i), payment.valueForKey(indexed.at(i)), indexed.at(i));
    };
    if (!undo) {
        for (const Change& change : changes)
            write(change);
        return;
    }
    // Runs backwards with old and new swapped. If one attribute went from A to B and then to C,
    // this order ends at A, where running forwards would end at B.
    for (auto it = changes.crbegin(); it != changes.crend(); ++it)
        write(Change{it->payment, it->identifier, it->newValue, it->oldValue});
}

// Keeps the changes, and through their shared pointers the payments, for as long as the command
// exists.
ZVNInfosSheetCommand::ZVNInfosSheetCommand(QList<ZVNInfosSheetController::Change> changes,
                                           const QString& text, std::function<void()> afterEachRun)
    : QUndoCommand(text), changes_(std::move(changes)), afterEachRun_(std::move(afterEachRun))
{}

void ZVNInfosSheetCommand::redo()
{
    // QUndoStack::push() calls redo() at once, so pushing the command is what first applies the
    // changes; the caller should not apply them beforehand.
    ZVNInfosSheetController::applyChanges(changes_, false);
    if (afterEachRun_)
        afterEachRun_();
}

void ZVNInfosSheetCommand::undo()
{
    ZVNInfosSheetController::applyChanges(changes_, true);
    // Runs after the payments are written and indexed again, so the callback sees the restored
    // values.
    if (afterEachRun_)
        afterEachRun_();
}
