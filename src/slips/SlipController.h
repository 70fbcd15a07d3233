// The rules every payment slip form shares: the own debit account pop-up and its summary, the beneficiary's
// name, postal code and town, the amount, the execution date with its calendar, the accounting fields, the
// entry's beneficiary label and the memo. It makes the fields' formatters, fills the town from the postal
// code, provides the field checks the concrete forms call before the selection moves, and carries a
// refused post account until the payment is converted to the kind that fits it.
//
// Like every form it reads and writes the payment only through the shown list's slip data source
// (AbstractSC); its widgets are reached through SlipControllerView, so every rule runs headless. What it
// needs of the binder and the main window beyond the base comes through SlipControllerServices.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/AbstractSC.h"
#include "slips/ZVNSlipFormView.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class FieldFormatter;
class TextLengthFormatter;
class SlipControllerCorrections;

// The shared controls a form view shows beyond its tagged fields (ZVNSlipFormView): a view of these forms
// answers both interfaces.
class SlipControllerView
{
public:
    virtual ~SlipControllerView();

    // The towns the town field offers.
    virtual void setTownChoices(const QStringList& towns) = 0;
    // The towns another town control (a bank's, a final beneficiary's) offers; the beneficiary's town by
    // default.
    virtual void setTownChoicesForTag(int tag, const QStringList& towns);
    // A pop-up's items: its title (item 0, standing for no value), a separator, then the titles; a null
    // title: the titles alone. The selection is left to the form.
    virtual void setPopupItems(int tag, const QString& title, const QStringList& titles);
    // One control enabled or not (the form's rules; the archives disable them all).
    virtual void setFieldEnabled(int tag, bool enabled);
    // One control's row shown or not (what a choice of the form makes unnecessary).
    virtual void setFieldHidden(int tag, bool hidden);
    // The keyboard order of the form's own controls, as the form asks it for what it shows now; the
    // controls it leaves out follow in the view's order.
    virtual void setTabOrder(const QList<int>& tags);
    // The clearing field keeps the number it holds as unchanged (no new announcement when left as is).
    virtual void setClearingPreviousValue(const QString& text);
    // The own-account pop-up: the default title, a separator, then one item per account name; and the
    // chosen account's summary beside it.
    virtual void setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames) = 0;
    // -1 for no selection.
    virtual void selectMyAccountIndex(int index) = 0;
    virtual void setMyAccountDetails(const QString& summary) = 0;
    // Why a field refuses its text, shown beside it; an empty reason hides it.
    virtual void showFieldRefusal(int tag, const QString& reason) = 0;
    // The calendar over the form.
    virtual void showCalendar(const QDate& date) = 0;
    virtual void hideCalendar() = 0;
    virtual bool calendarIsHidden() const = 0;
    virtual QDate calendarDate() const = 0;
};

// What the common form asks of the binder and the main window. Neutral answers suit a form shown alone.
class SlipControllerServices
{
public:
    virtual ~SlipControllerServices();
    // The names of the binder's active own accounts.
    virtual QStringList activeMyAccountNames() const { return {}; }
    virtual void openMyAccountsWindow() {}
    // The binder moves the next date of the recurring payment at `row`.
    virtual void updateRecurrenceDateForRow(int row) { Q_UNUSED(row); }
};

class SlipController : public AbstractSC
{
    Q_OBJECT
public:
    // Tags of the shared controls (the field maps pair them with identifiers).
    enum Tag {
        TagMyAccountName = 1,
        TagAmount = 4,
        TagCity = 6,
        TagPostAccount = 11,
        TagCommittedAtEnd = 14,
        TagName = 20,
        TagPostAccountAlternate = 21,
        TagZip = 23,
        TagDate = 26,
        TagAccAccountNumber = 27,
        TagAccDate = 28,
        TagAccText = 29,
        TagAccAnything = 30,
        TagBeneficiary = 32,
        TagMemo = 33,
    };

    explicit SlipController(QObject* parent = nullptr);
    ~SlipController() override;

    void setServices(SlipControllerServices* services) { services_ = services; }
    SlipControllerServices* services() const { return services_; }
    // The correction sheets; without them a refused account or reference is only shown beside the field.
    void setCorrections(SlipControllerCorrections* corrections) { corrections_ = corrections; }
    SlipControllerCorrections* corrections() const { return corrections_; }
    SlipControllerView* slipView() const;

    // The field's formatter (made on first use); null for a field without one.
    std::shared_ptr<FieldFormatter> formatterForTag(int tag);

    // --- Showing a payment ---
    // Fills the form from the selected payment; no value is committed meanwhile.
    void updateFields() override;
    void reloadData() override;
    void awakeFromNib() override;
    // Rebuilds the own-account pop-up from the binder's active accounts.
    void setupPopup() override;
    void displayMyAccountSummary() override;
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;

    // --- Editing ---
    bool controlTextShouldEndEditing(int tag) override;
    void slipControllerControlTextShouldEndEditing(int tag);
    virtual void controlTextDidEndEditing(int tag);
    bool validateField(int tag) override;
    // Whether a field is shown only (never committed).
    virtual bool isTagReadOnly(int tag) const;
    // The user is about to type into a field: false keeps him out (a form asks for something first).
    virtual bool controlTextShouldBeginEditing(int tag);
    // Whether the form itself answers a text the field's formatter refuses (a sheet, another payment
    // kind): its view then lets such a text end the editing instead of holding it back.
    virtual bool answersRefusedText(int tag) const;
    // The town controls that offer the towns of a postal code, and the pop-ups that offer a list of
    // titles (the view makes them so).
    virtual QList<int> townTags() const { return {TagCity}; }
    virtual QList<int> popupTags() const { return {}; }
    // The kind's own controls in the order its slip is read (laid out and walked with Tab so); empty: the
    // view's own order.
    virtual QList<int> readingOrder() const { return {}; }
    // The control that is the bank's clearing field (the view makes it one that looks the number up), and
    // the field's announcements this form answers; noTag for a form without one.
    virtual int clearingFieldTag() const { return noTag; }
    virtual void observeClearingField(const void* sender) { Q_UNUSED(sender); }

    // --- Field checks the forms call from checkField ---
    bool checkAmountField(int tag);
    bool checkSwissIbanField(int tag);
    bool checkSwissIbanOrQrIbanField(int tag);
    bool checkReferenceField(int tag);
    bool checkBicField(int tag);
    bool checkIbanField(int tag);
    // The tags of the account and reference controls a check compares; noTag when the form has none.
    virtual int benAccountField() const { return noTag; }
    virtual int benReferenceField() const { return noTag; }
    virtual bool wantsBic() const { return false; }
    virtual bool wantsIban() const { return false; }

    // --- Own account ---
    // The pop-up's action: commits the chosen account (index 0, the default title, commits none), then
    // fills the form again.
    void setMyAccount();
    void myAccountHasChanged();
    void resetMyAccountsPopup();
    // True when the pop-up has no account to offer and the own-accounts editor was opened instead.
    bool popupWasClicked();
    const QStringList& myAccountNames() const { return myAccountNames_; }

    // --- Calendar ---
    void showCalendar();
    // The calendar's action: its date goes into the date field and is committed.
    void hideCalendar();
    void hideCalendarWithoutValidating() override;
    bool calendarIsHidden() const override;

    // --- Towns ---
    const QStringList& cityDataSource() const { return cityDataSource_; }
    static QStringList townsForPostalCode(const QString& zip);

    // --- Post account of another slip kind ---
    // A form's post-account formatter refused `account`: answers true (and remembers it) when another
    // payment kind takes it, so that the field keeps the text and the payment is converted when left.
    bool postAccountWasRefused(const QString& account);
    bool isSwapping() const { return isSwapping_; }
    void setIsSwapping(bool swapping) { isSwapping_ = swapping; }
    QString refusedPostAccount() const { return refusedPostAccount_; }
    void setRefusedPostAccount(const QString& account) { refusedPostAccount_ = account; }

protected:
    // Makes each field's formatter; forms add theirs after the common ones.
    void setupFormatters() override;
    void setFormatter(int tag, std::shared_ptr<FieldFormatter> formatter);
    // The formatter of a bounded text field of `length` characters, as every form makes it.
    static std::shared_ptr<TextLengthFormatter> textOfLength(int length);

    QVariant objectValueForIdentifier(const QString& identifier);
    bool setObjectValueForIdentifier(const QVariant& value, const QString& identifier);
    bool isFilling() const { return filling_ > 0; }
    // The text of a field; "" while it shows its default title.
    QString text(int tag) const;
    bool isEmptyField(int tag) const;
    void setText(int tag, const QString& text);
    void fillTownChoices();
    // A postal code left in `zipTag`: a code the table knows puts its first town into `cityTag` (whatever
    // it held) and offers its towns there; an unknown one says nothing about the town, so what the user
    // typed stays. The town is committed either way. Answers the code's towns.
    QStringList fillTownOfPostalCode(int zipTag, int cityTag);
    void refuse(int tag, const QString& reasonKey);
    void refuseWithReason(int tag, const QString& reason);
    // Reads the field through its formatter: true and the text it shows (its display form) when the
    // formatter takes it or the field has none; false when it refuses it. An empty field passes as "".
    bool formattedText(int tag, QString* shown);
    // The field's text refused by its rule: the sheet of `kind` (window disabled until it ends). Its
    // confirmed text goes into the field and is committed; a cancelled sheet shows the payment's value
    // again. `answered` runs after either. An answer for a payment no longer shown is dropped. Without
    // sheets the refusal is shown beside the field (`refusalKey`).
    void raiseCorrectionSheet(int tag, int kind, const QString& postAccount, const QString& refusalKey,
                              bool gip = false, std::function<void(bool confirmed)> answered = {});
    // The sheet confirmed a text for the field (already shown in it): false when the field's own rule,
    // stricter than the sheet's, still refuses it; the form then answers it (a sheet again) and nothing is
    // written.
    virtual bool takesCorrectedText(int tag);
    // Shows the payment's stored value of one field again.
    void showStoredValue(int tag);
    // An alert of the alert table (key "540": "540a" and "540b"); `ended` runs when it ends, and only while
    // the payment it was raised for is still shown. Without sheets it ends at once.
    void raiseAlert(const QString& key, std::function<void()> ended);

    // Counts nested fills: no value is committed while the form shows a payment.
    struct FillGuard
    {
        explicit FillGuard(SlipController& c) : controller(c) { ++controller.filling_; }
        ~FillGuard() { --controller.filling_; }
        SlipController& controller;
    };

private:
    void endEditingName();
    void endEditingZip();
    void endEditingDate();
    void ensureFormatters();
    void observeNotifications();
    int myAccountIndexForName(const QString& name) const;

    SlipControllerServices* services_ = nullptr;
    SlipControllerCorrections* corrections_ = nullptr;
    QHash<int, std::shared_ptr<FieldFormatter>> formatters_;
    bool formattersMade_ = false;
    QStringList cityDataSource_;
    QStringList myAccountNames_;
    bool isSwapping_ = false;
    QString refusedPostAccount_;
    int filling_ = 0;
};
