// Fakes for the slip form logic: a view that keeps each control's state in memory, a data source that
// answers from real payments and records every read and write, and a list selection.
#pragma once

#include "model/Payment.h"
#include "slips/ZVNSlipBox.h"
#include "slips/ZVNSlipDataSource.h"
#include "slips/ZVNSlipFormView.h"
#include "slips/ZVNSlipHost.h"
#include "slips/ZVNSlipListSelection.h"

#include <QMap>
#include <QStringList>
#include <memory>
#include <vector>

// Unlike a view with formatters, this one keeps the object value and the text of a control apart.
// A test can therefore pair the text "1'250.50" with a decimal, or leave it as a plain string, and
// see how the form copes with each.
class FakeSlipView : public ZVNSlipFormView
{
public:
    struct Control
    {
        QVariant value;       // what setFieldValue showed or the user "typed" (object value)
        QString text;         // text shown
        QString defaultTitle; // placeholder
        // -1 means the control is no pop-up or has nothing chosen; a test sets 0 or more to make
        // it behave as one.
        int selectedIndex = -1;
        // True from clearField until the next setFieldValue or type, which tells a placeholder
        // shown by clearing from the same text set as a value.
        bool cleared = false;
    };

    explicit FakeSlipView(const QList<int>& tags);

    QList<int> fieldTags() const override { return tags; }
    void setFieldValue(int tag, const QVariant& value) override;
    // Reads by value(), so an unknown tag answers as an empty control and is not added to the map.
    QVariant fieldValue(int tag) const override { return controls.value(tag).value; }
    QString fieldText(int tag) const override { return controls.value(tag).text; }
    int selectedIndex(int tag) const override { return controls.value(tag).selectedIndex; }
    QString defaultTitle(int tag) const override { return controls.value(tag).defaultTitle; }
    void clearField(int tag) override;
    void setAllFieldsEnabled(bool value) override { enabled = value; }
    void setCorrectColors() override { ++colourings; }
    int editingFieldTag() const override { return editing; }
    // Only forgets the edited tag; nothing is committed from here.
    void endEditing() override { editing = noTag; }
    void setRecurrenceIconHidden(bool hidden) override { recurrenceIconHidden = hidden; }
    void selectRecurrenceType(int type) override { recurrenceType = type; }
    void beep() override { ++beeps; }

    // The user types `text` into a control (object value: the text unless given).
    void type(int tag, const QString& text, const QVariant& object = QVariant());

    QList<int> tags;
    QMap<int, Control> controls;
    bool enabled = true;
    int colourings = 0;
    int editing = noTag;
    bool recurrenceIconHidden = false;
    int recurrenceType = -1;
    int beeps = 0;
};

// `selected` and `selectedCount` are independent, so a test that needs them to agree has to set
// both. Values are read from the real payments, but writes stay in the log: reading after a write
// still gives the old value.
class FakeSlipList : public ZVNSlipDataSource, public ZVNSlipListSelection
{
public:
    struct Write
    {
        QVariant value;
        QString identifier;
        int row;
    };

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC* controller, const QString& identifier,
                                                       int row) const override;
    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC* controller, const QVariant& value,
                                                      const QString& identifier, int row) override;
    int selectedRowIndex() const override { return selected; }
    int numberOfPayments() const override { return int(payments.size()); }
    // Gives null for a row outside the list, and the value reader then answers an invalid
    // QVariant.
    std::shared_ptr<Payment> paymentAtRow(int row) const override;
    int selectedRowsCount() const override { return selectedCount; }

    PaymentList payments;
    int selected = noSelection;
    int selectedCount = 0;
    // Mutable because the data source's read method is const.
    mutable QStringList reads; // "identifier@row"
    QList<Write> writes;
    // When set, writes are still logged but answered with false.
    bool refuseWrites = false;
};

// Accepts a replacement in any case and remembers only the latest one, without changing any list.
class FakeSlipHost : public ZVNSlipHost
{
public:
    bool isCurrentPaymentsTabSelected() const override { return currentTab; }
    void setMainWindowEnabled(bool enabled) override { mainWindowEnabled = enabled; }
    void dateWasCommitted(const QDateTime& date) override { committedDates << date; }
    // Only the title is kept; the second text is dropped.
    void raiseSimpleAlert(const QString& title, const QString&) override { alerts << title; }
    bool replacePaymentWithPaymentAtRow(const std::shared_ptr<Payment>& old,
                                        const std::shared_ptr<Payment>& newPayment, int row) override
    {
        replaced = old;
        replacement = newPayment;
        replacedRow = row;
        return true;
    }
    std::shared_ptr<Payment> replaced;
    std::shared_ptr<Payment> replacement;
    int replacedRow = -1;

    bool currentTab = true;
    bool mainWindowEnabled = true;
    QList<QDateTime> committedDates;
    QStringList alerts;
};

class AbstractSC;

// A slip box that makes a FakeSlipView over each controller's map and records what it shows.
class FakeSlipBox : public ZVNSlipBox
{
public:
    ZVNSlipFormView* loadViewNamed(const QString& viewName, AbstractSC& controller) override;
    void setContentView(ZVNSlipFormView& view) override { shown = &view; }

    // Owns the views, while `shown` is a bare pointer: a view must stay in here as long as it is
    // shown.
    std::vector<std::unique_ptr<FakeSlipView>> views;
    QStringList loaded; // view names, in order
    ZVNSlipFormView* shown = nullptr;
};
