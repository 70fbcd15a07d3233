// Stand-ins around the common and QR-bill forms' logic: a list over one real payment that records every
// write, a host and services that record what the form asked, a view that keeps each field's text and
// shows and reads values through the form's own formatters, as the real text fields do, and correction
// sheets that answer what the test tells them.
#pragma once

#include "model/QRBillDisplayTexts.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "rules/FieldFormatter.h"
#include "slips/SlipControllerQRMANUAL.h"
#include "slips/ZVNSlipDataSource.h"
#include "slips/ZVNSlipFormView.h"
#include "slips/ZVNSlipHost.h"
#include "slips/ZVNSlipListSelection.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

namespace slipfakes {

// Plays both the data source and the selection, so a form reads values and finds its selected row
// in the same object. Only row 0 holds the payment; a test that sets `row` to another value gets a
// form whose selection points at nothing, while numberOfPayments still answers 1.
class OnePaymentList : public ZVNSlipDataSource, public ZVNSlipListSelection
{
public:
    // The inner `payment` is the parameter, which hides the member of the same name here; a null
    // pointer is accepted and makes reads invalid and writes refused.
    explicit OnePaymentList(std::shared_ptr<Payment> payment) : payment(std::move(payment)) {}

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier,
                                                       int row) const override
    {
        if (row != 0 || !payment)
            return QVariant();
        // Tested by presence and not by validity, so an override holding an invalid QVariant still
        // hides the payment's own value. Writes don't touch the overrides: an overridden
        // identifier keeps reading the same after a successful write.
        if (overrides.contains(identifier))
            return overrides.value(identifier);
        return payment->valueForKey(identifier);
    }
    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC*, const QVariant& value,
                                                      const QString& identifier, int row) override
    {
        // Recorded before the row and the payment are checked, so refused writes are in the list
        // too and its size is the number of attempts.
        writes.append({identifier, value});
        if (row != 0 || !payment)
            return false;
        // The payment's own answer goes back to the form, so a value it refuses looks refused to
        // the form as well.
        return payment->setValueForKey(identifier, value);
    }
    int selectedRowIndex() const override { return row; }
    int numberOfPayments() const override { return 1; }
    // Depends on the row asked for and not on the member `row`, so row 0 can be fetched even while
    // the selection is elsewhere.
    std::shared_ptr<Payment> paymentAtRow(int r) const override { return r == 0 ? payment : nullptr; }
    void reloadKeepingSelection() const override { ++reloads; }

    QStringList writtenIdentifiers() const
    {
        // Keeps the order of the attempts and any repeats, so a comparison with an expected list
        // also catches a field written twice.
        QStringList identifiers;
        for (const auto& write : writes)
            identifiers << write.first;
        return identifiers;
    }

    std::shared_ptr<Payment> payment;
    int row = 0;
    QHash<QString, QVariant> overrides;
    QList<QPair<QString, QVariant>> writes;
    mutable int reloads = 0;
};

// One object stands in for both interfaces, and the fixtures pass it to setHost and setServices
// alike. Committed dates and simple alerts are accepted but leave no trace here.
class RecordingHost : public ZVNSlipHost, public SlipControllerServices
{
public:
    bool isCurrentPaymentsTabSelected() const override { return current; }
    void setMainWindowEnabled(bool enabled) override { mainWindowEnabled = enabled; }
    void dateWasCommitted(const QDateTime&) override {}
    void raiseSimpleAlert(const QString&, const QString&) override {}
    QStringList activeMyAccountNames() const override { return accounts; }
    void openMyAccountsWindow() override { ++accountsWindowOpenings; }
    void updateRecurrenceDateForRow(int) override { ++recurrenceUpdates; }
    bool replacePaymentWithPaymentAtRow(const std::shared_ptr<Payment>&,
                                        const std::shared_ptr<Payment>& replacement, int row) override
    {
        // Each request becomes one string such as "none@0" for a null replacement at row 0. The
        // list is not changed, so a test that needs the new payment shown must put it there
        // itself.
        swaps << QStringLiteral("%1@%2")
                     .arg(replacement ? replacement->className() : QStringLiteral("none"))
                     .arg(row);
        return replacement != nullptr;
    }

    bool current = true;
    bool mainWindowEnabled = true;
    QStringList accounts;
    int accountsWindowOpenings = 0;
    int recurrenceUpdates = 0;
    QStringList swaps;
};

// Stores text only; object values are worked out again through the form's formatter at each read,
// so what a field returns depends on the formatter in force at that moment. The form is held by
// reference and must outlive the view.
class TextView : public ZVNSlipFormView, public SlipControllerQRView
{
public:
    explicit TextView(SlipController& form) : form(form) {}

    // ZVNSlipFormView
    QList<int> fieldTags() const override { return form.fieldMaps().tags(); }
    void setFieldValue(int tag, const QVariant& value) override
    {
        // An invalid value becomes empty text without asking the formatter; fields that have no
        // formatter show the variant's plain string.
        QString shown;
        if (const std::shared_ptr<FieldFormatter> formatter = form.formatterForTag(tag))
            shown = value.isValid() ? formatter->stringForObjectValue(value) : QString();
        else
            shown = value.toString();
        // A formatter's default title counts as an empty field, so that fieldValue later answers
        // an invalid value instead of trying to parse the placeholder.
        if (const std::shared_ptr<FieldFormatter> formatter = form.formatterForTag(tag))
            if (shown == formatter->defaultTitle())
                shown.clear();
        texts.insert(tag, shown);
        // Called once the text is stored, so the callback already sees the new content.
        if (onSetValue)
            onSetValue(tag);
    }
    QVariant fieldValue(int tag) const override
    {
        const QString text = texts.value(tag);
        if (text.isEmpty())
            return QVariant();
        if (const std::shared_ptr<FieldFormatter> formatter = form.formatterForTag(tag)) {
            QVariant object;
            // Text the formatter can't parse reads as an invalid value, just like an empty field;
            // fieldText tells the two apart.
            return formatter->getObjectValueForStringErrorDescription(&object, text, nullptr) ? object
                                                                                              : QVariant();
        }
        return text;
    }
    QString fieldText(int tag) const override { return texts.value(tag); }
    int selectedIndex(int tag) const override
    {
        // Only the account pop-up has an index; -1 marks the other controls as having none.
        return tag == SlipController::TagMyAccountName ? myAccountIndex : -1;
    }
    QString defaultTitle(int) const override { return QStringLiteral(""); }
    void clearField(int tag) override
    {
        // Clearing also drops the field's refusal and sends the account pop-up back to index 0,
        // though its text becomes empty and not the default title.
        texts.remove(tag);
        refusals.remove(tag);
        if (tag == SlipController::TagMyAccountName)
            myAccountIndex = 0;
        ++clearings;
    }
    void setAllFieldsEnabled(bool enabled) override { fieldsEnabled = enabled; }
    void setCorrectColors() override {}
    int editingFieldTag() const override { return editing; }
    void endEditing() override { editing = noTag; }
    void focusField(int tag) override { focused = tag; }
    void beep() override { ++beeps; }

    // SlipControllerView
    void setTownChoices(const QStringList& choices) override { towns = choices; }
    void setMyAccountItems(const QString& defaultTitle, const QStringList& names) override
    {
        // Two entries precede the names, the default title at 0 and an empty string at 1, so the
        // first account is index 2.
        accountItems = QStringList{defaultTitle, QString()} + names;
    }
    void selectMyAccountIndex(int index) override
    {
        myAccountIndex = index;
        // An index outside the items gives an empty text, while myAccountIndex still keeps the
        // number it was given.
        texts.insert(SlipController::TagMyAccountName, accountItems.value(index));
    }
    void setMyAccountDetails(const QString& summary) override { details = summary; }
    void showFieldRefusal(int tag, const QString& reason) override
    {
        // An empty reason withdraws an earlier refusal, so `refusals` holds just the fields
        // refused at present.
        if (reason.isEmpty())
            refusals.remove(tag);
        else
            refusals.insert(tag, reason);
    }
    void showCalendar(const QDate& date) override
    {
        calendarShown = true;
        calendar = date;
    }
    void hideCalendar() override { calendarShown = false; }
    bool calendarIsHidden() const override { return !calendarShown; }
    QDate calendarDate() const override { return calendar; }

    // SlipControllerQRView
    void setQrBillTexts(const QRBillText& a, const QRBillText& b, const QRBillText& c) override
    {
        beneficiaryText = a;
        debtorText = b;
        dateDueText = c;
    }
    void setQrImage(const QImage& image) override { qrImage = image; }

    // What the user does: types into a field, then leaves it.
    bool type(int tag, const QString& text)
    {
        // Stored before the form is asked, so that anything it reads back is the new text. A false
        // answer doesn't restore the earlier text.
        texts.insert(tag, text);
        return form.controlTextShouldEndEditing(tag);
    }

    SlipController& form;
    QHash<int, QString> texts;
    QHash<int, QString> refusals;
    std::function<void(int)> onSetValue;
    int clearings = 0;
    bool fieldsEnabled = true;
    int beeps = 0;
    int editing = noTag;
    int focused = noTag;
    QStringList towns;
    QStringList accountItems;
    int myAccountIndex = 0;
    QString details;
    bool calendarShown = false;
    QDate calendar;
    QRBillText beneficiaryText;
    QRBillText debtorText;
    QRBillText dateDueText;
    QImage qrImage;
};

// Sheets stay open until the test calls the stored completion. Both single-text sheets share
// pendingText, so raising a second one replaces the first one's completion.
class AnsweringCorrections : public SlipControllerQRMANUALCorrections
{
public:
    void raiseInvalidIbanCHSheet(const QString& account, TextCompletion completion) override
    {
        sheets << QStringLiteral("iban");
        shownText = account;
        pendingText = std::move(completion);
    }
    void raiseInvalidQRReferenceSheet(int ibanType, const QString& reference,
                                      TextCompletion completion) override
    {
        // The type becomes part of the entry, so type 1 is recorded as "reference1".
        sheets << QStringLiteral("reference%1").arg(ibanType);
        shownText = reference;
        pendingText = std::move(completion);
    }
    void raiseQRReferenceAndIbanSheet(const QString& reference,
                                      IbanAndReferenceCompletion completion) override
    {
        sheets << QStringLiteral("ibanAndReference");
        shownText = reference;
        pendingBoth = std::move(completion);
    }

    QStringList sheets;
    QString shownText;
    TextCompletion pendingText;
    IbanAndReferenceCompletion pendingBoth;
};

// A form wired to one payment, as the slip container wires it.
template <class Form> struct FormFixture
{
    // `view` binds to `form`, which works because members are built in the order they are
    // declared, with `form` first.
    explicit FormFixture(std::shared_ptr<Payment> payment) : list(std::move(payment)), view(form)
    {
        form.init();
        form.setHost(&host);
        form.setServices(&host);
        // Both tabs share one list, so switching host.current changes the tab the form believes in
        // but not the payment it finds.
        form.setCurrentPaymentsDataSource(&list, &list);
        form.setDonePaymentsDataSource(&list, &list);
        form.setView(&view);
        form.awakeFromNib();
        form.setupPopup();
    }
    Form form;
    OnePaymentList list;
    RecordingHost host;
    TextView view;
};

} // namespace slipfakes
