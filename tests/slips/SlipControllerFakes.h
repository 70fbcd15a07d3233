// Stand-ins around a slip form's logic: a data source over one real payment that records every write, a
// host with one selected row, a view that keeps texts by identifier, and correction sheets that answer
// what the test tells them.
#pragma once

#include "model/QRBillDisplayTexts.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "rules/CheckSum.h"
#include "slips/SlipControllerQRMANUAL.h"
#include "slips/ZVNSlipDataSource.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

namespace slipfakes {

class FakeDataSource : public ZVNSlipDataSource
{
public:
    explicit FakeDataSource(std::shared_ptr<Payment> payment) : payment(std::move(payment)) {}

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier, int row) const override
    {
        if (row != 0 || !payment)
            return QVariant();
        if (overrides.contains(identifier))
            return overrides.value(identifier);
        return payment->valueForKey(identifier);
    }
    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC*, const QVariant& value, const QString& identifier,
                                                      int row) override
    {
        writes.append({identifier, value});
        if (row != 0 || !payment)
            return false;
        return payment->setValueForKey(identifier, value);
    }
    // The identifiers written, in order.
    QStringList writtenIdentifiers() const
    {
        QStringList identifiers;
        for (const auto& write : writes)
            identifiers << write.first;
        return identifiers;
    }

    std::shared_ptr<Payment> payment;
    QHash<QString, QVariant> overrides;
    QList<QPair<QString, QVariant>> writes;
};

class FakeHost : public SlipFormHost
{
public:
    ZVNSlipDataSource* currentDatasource() const override { return source; }
    int selectedRow() const override { return row; }
    bool isShowingCurrentPayments() const override { return current; }
    QStringList activeMyAccountNames() const override { return accounts; }
    void openMyAccountsWindow() override { ++accountsWindowOpenings; }
    void setMainWindowEnabled(bool enabled) override { mainWindowEnabled = enabled; }
    void updateRecurrenceDateForRow(int) override { ++recurrenceUpdates; }
    // The kinds a post account asks for, tested in the base's order.
    QString paymentTypeForPostAccount(const QString& account) const override
    {
        if (CheckSum::checkPAWithoutRef(account))
            return QStringLiteral("PaymentVP");
        if (CheckSum::checkPAWithRef(account))
            return QStringLiteral("PaymentBP");
        if (CheckSum::checkPAWithEuroRef(account))
            return QStringLiteral("PaymentEUROREF");
        return QString();
    }
    void swapPaymentsWithAccount(const QString& account) override { swaps << account; }

    ZVNSlipDataSource* source = nullptr;
    int row = 0;
    bool current = true;
    QStringList accounts;
    int accountsWindowOpenings = 0;
    bool mainWindowEnabled = true;
    int recurrenceUpdates = 0;
    QStringList swaps;
};

class FakeView : public SlipControllerQRView
{
public:
    QString fieldText(const QString& identifier) const override { return texts.value(identifier); }
    void setFieldText(const QString& identifier, const QString& text) override
    {
        texts.insert(identifier, text);
        if (onSetText)
            onSetText(identifier, text);
    }
    void clearAllFields() override
    {
        texts.clear();
        refusals.clear();
        myAccountIndex = 0;
        ++clearings;
    }
    void setFieldsEnabled(bool enabled) override { fieldsEnabled = enabled; }
    void showFieldRefusal(const QString& identifier, const QString& reason) override
    {
        if (reason.isEmpty())
            refusals.remove(identifier);
        else
            refusals.insert(identifier, reason);
    }
    void beep() override { ++beeps; }
    QString editingField() const override { return editing; }
    void focusField(const QString& identifier) override { focused = identifier; }
    void setTownChoices(const QStringList& choices) override { towns = choices; }
    void setMyAccountItems(const QString& defaultTitle, const QStringList& names) override
    {
        accountItems = QStringList{defaultTitle, QString()} + names;
    }
    void selectMyAccountIndex(int index) override { myAccountIndex = index; }
    int selectedMyAccountIndex() const override { return myAccountIndex; }
    void setMyAccountDetails(const QString& summary) override { details = summary; }
    void showCalendar(const QDate& date) override
    {
        calendarShown = true;
        calendar = date;
    }
    void hideCalendar() override { calendarShown = false; }
    bool calendarIsHidden() const override { return !calendarShown; }
    QDate calendarDate() const override { return calendar; }
    void setQrBillTexts(const QRBillText& a, const QRBillText& b, const QRBillText& c) override
    {
        beneficiaryText = a;
        debtorText = b;
        dateDueText = c;
    }
    void setQrImage(const QImage& image) override { qrImage = image; }

    QHash<QString, QString> texts;
    QHash<QString, QString> refusals;
    std::function<void(const QString&, const QString&)> onSetText;
    int clearings = 0;
    bool fieldsEnabled = true;
    int beeps = 0;
    QString editing;
    QString focused;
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

class FakeCorrections : public SlipControllerQRMANUALCorrections
{
public:
    void raiseInvalidIbanCHSheet(const QString& account, TextCompletion completion) override
    {
        sheets << QStringLiteral("iban");
        shownText = account;
        pendingText = std::move(completion);
    }
    void raiseInvalidQRReferenceSheet(int ibanType, const QString& reference, TextCompletion completion) override
    {
        sheets << QStringLiteral("reference%1").arg(ibanType);
        shownText = reference;
        pendingText = std::move(completion);
    }
    void raiseQRReferenceAndIbanSheet(const QString& reference, IbanAndReferenceCompletion completion) override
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

// Everything a form test needs, wired together around one payment.
template <class Form> struct FormFixture
{
    explicit FormFixture(std::shared_ptr<Payment> payment) : source(std::move(payment)), form(host)
    {
        host.source = &source;
        form.setQRView(&view);
    }
    FakeDataSource source;
    FakeHost host;
    FakeView view;
    Form form;
};

} // namespace slipfakes
