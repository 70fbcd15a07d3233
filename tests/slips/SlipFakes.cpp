/*
 * Backs the in-memory view and list: controls live in a map by tag, payments are looked up by row,
 * and accesses are logged, with writes recorded but not applied.
 */
#include "SlipFakes.h"

FakeSlipView::FakeSlipView(const QList<int>& fieldTags) : tags(fieldTags)
{
    for (int tag : fieldTags)
        controls.insert(tag, Control());
}

void FakeSlipView::setFieldValue(int tag, const QVariant& value)
{
    // A tag absent from the map gets a new control here instead of failing.
    Control& control = controls[tag];
    control.value = value;
    control.text = value.toString();
    control.cleared = false;
}

void FakeSlipView::clearField(int tag)
{
    Control& control = controls[tag];
    control.value = QVariant();
    control.text = control.defaultTitle;
    // A pop-up returns to its first item (2 becomes 0), while -1 stays -1.
    control.selectedIndex = control.selectedIndex >= 0 ? 0 : -1;
    control.cleared = true;
}

void FakeSlipView::type(int tag, const QString& text, const QVariant& object)
{
    Control& control = controls[tag];
    control.text = text;
    // Without an object the value is the text itself, as for "8001".
    control.value = object.isValid() ? object : QVariant(text);
    control.cleared = false;
}

QVariant FakeSlipList::slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier,
                                                                 int row) const
{
    // Logged before the lookup, so reads of a missing row show up too.
    reads << QStringLiteral("%1@%2").arg(identifier).arg(row);
    const auto payment = paymentAtRow(row);
    return payment ? payment->valueForKey(identifier) : QVariant();
}

bool FakeSlipList::slipControllerSetObjectValueForIdentifierRow(AbstractSC*, const QVariant& value,
                                                                const QString& identifier, int row)
{
    writes.append({value, identifier, row});
    return !refuseWrites;
}

std::shared_ptr<Payment> FakeSlipList::paymentAtRow(int row) const
{
    return row >= 0 && row < payments.size() ? payments.at(row) : nullptr;
}
