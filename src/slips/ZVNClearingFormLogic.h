// The common logic of the bank-transfer forms: the payment's row, the one write path (every value, also
// those of pop-ups, check boxes and the charges choice, goes through the slip data source, so each write is
// indexed, re-statused and backed up), the commit of a control, the refusal of a formatter, the town list of
// a bank postal code, the field checks and the post-account swap. Each form (SlipControllerCC and its
// family, IPI, ISO) derives from it and talks to its widgets through ZVNClearingFormView.
// Main thread only.
#pragma once

#include "slips/ZVNClearingFormView.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class AbstractSC;
class FieldFormatter;
class Payment;
class ZVNSlipDataSource;

// Where a bank-transfer form finds the payment it shows: the list shown, its selected row (-1 for none,
// -2 for several) and whether that list is the current payments (archived ones are read-only).
class SlipFormHost
{
public:
    virtual ~SlipFormHost();
    virtual ZVNSlipDataSource* currentDatasource() const = 0;
    virtual int selectedRow() const = 0;
    virtual bool isShowingCurrentPayments() const = 0;
    // The controller handed to the data source with each read and write.
    virtual AbstractSC* slipControllerForDataSource() const = 0;
    // The payment on screen (null for none or several): a sheet's answer belongs to the payment it was
    // raised for.
    virtual std::shared_ptr<Payment> shownPayment() const = 0;
};

class ZVNClearingFormLogic
{
public:
    ZVNClearingFormLogic(ZVNClearingFormView& view, ZVNSlipDataSource* dataSource);
    virtual ~ZVNClearingFormLogic();
    ZVNClearingFormLogic(const ZVNClearingFormLogic&) = delete;
    ZVNClearingFormLogic& operator=(const ZVNClearingFormLogic&) = delete;

    // The slip container's host: once set, the shown list's data source, its selected row, whether it
    // is the current payments and the controller handed to the data source all come from it, so the form
    // follows the selection and the tab. Without a host the values set below are used (tests, a form
    // shown alone).
    void setHost(SlipFormHost* host) { m_host = host; }
    void setController(AbstractSC* controller) { m_controller = controller; }
    void setDataSource(ZVNSlipDataSource* dataSource) { m_dataSource = dataSource; }
    // The selected row of the shown payments; negative for none or several.
    int row() const;
    // The payment on screen as the host sees it; null without host.
    std::shared_ptr<Payment> shownPayment() const;
    void setRow(int row) { m_row = row; }
    // Whether the shown list is the current payments (archived payments are read-only).
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const;

    // The identifiers of the form's own fields (those of the common form are not among them).
    virtual QStringList identifiers() const = 0;
    // Each own field's formatter (null for none: pop-ups, boxes).
    virtual std::unique_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const;
    void setupFormatters();
    // Fills the own fields from the payment on screen.
    virtual void updateFields();

    // A field is left: the form's rules, then the commit. Answers whether the field may lose the focus.
    virtual bool textShouldEndEditing(const QString& identifier);
    // After the field lost the focus.
    virtual void controlTextDidEndEditing(const QString& identifier);
    // A formatter refused the finished text: true lets the text stand as typed, false keeps the focus and
    // commits nothing. A refusal is a refusal unless a form handles it.
    virtual bool didFailToFormatString(const QString& identifier, const QString& text,
                                       const QString& errorDescription);
    // Before the selection moves: whether the field being edited may be left as it is.
    virtual bool checkField(const QString& identifier);

    // Commits the control's value (nothing for the placeholder or an empty text) through the data source.
    virtual bool validateField(const QString& identifier);
    // The one write path; false when there is no payment on screen or the data source refuses the value.
    bool writeValue(const QString& identifier, const QVariant& value);
    QVariant paymentValue(const QString& identifier) const;

    // --- shared rules ---
    // The towns of a postal code ("NPA" table); an unknown code gives none.
    static QStringList townsForZip(const QString& zip);
    // A bank postal code fills the bank town with its first town and offers them all; none: the town
    // shows its placeholder. The town is then committed.
    void fillTownForZip(const QString& zipIdentifier, const QString& cityIdentifier);
    // The amount text is accepted when the number it starts with is above 0 (empty passes).
    bool checkAmountText(const QString& text) const;
    // The payment kind a post account asks for (red slip, orange slip, euro orange slip); null for none.
    static QString paymentTypeForPostAccount(const QString& account, bool throughBank);
    // The three-letter currency codes of the "ISO" table, once each, sorted.
    static QStringList isoCurrencies();
    bool isSwapping() const { return m_isSwapping; }
    QString refusedPostAccount() const { return m_refusedPostAccount; }

protected:
    ZVNClearingFormView& view() const { return m_view; }
    void setRefusedPostAccountSwapping(const QString& account);
    // The text a field commits: null for the placeholder or an empty text.
    QString committedText(const QString& identifier) const;
    bool isDefaultOrEmpty(const QString& identifier) const
    {
        return m_view.isDefaultTitleOrEmpty(identifier);
    }
    // Shows a stored value: its text, or the placeholder when there is none.
    void showValue(const QString& identifier, const QVariant& value);

private:
    ZVNSlipDataSource* dataSource() const;
    AbstractSC* controller() const;

    ZVNClearingFormView& m_view;
    SlipFormHost* m_host = nullptr;
    ZVNSlipDataSource* m_dataSource;
    AbstractSC* m_controller = nullptr;
    int m_row = -1;
    bool m_editable = true;
    bool m_isSwapping = false;
    QString m_refusedPostAccount;
};
