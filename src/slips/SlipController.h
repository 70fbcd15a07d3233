// The rules every payment slip form shares: the own debit account pop-up and its summary, the beneficiary's
// name, postal code and town, the amount, the execution date with its calendar, the accounting fields, the
// entry's beneficiary label and the memo. It sets the fields' formatters, fills the town from the postal
// code, provides the field checks the concrete forms call before the selection moves, and carries a
// refused post account until the payment is converted to the kind that fits it.
//
// Forms read and write the payment only through the shown list's slip data source, by field identifier.
// They talk to their widgets through SlipFormView (texts by identifier), so that every rule runs headless;
// the application's side (selection, own accounts, preferences, swapping a payment) comes through
// SlipFormHost. Owned by the slip container, one per slip key; main thread only.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class AbstractSC;
class FieldFormatter;
class ZVNSlipDataSource;

// The widgets of a form as its logic sees them. A text field that shows its default title (its placeholder)
// answers "" for its text.
class SlipFormView
{
public:
    virtual ~SlipFormView();

    virtual QString fieldText(const QString& identifier) const = 0;
    virtual void setFieldText(const QString& identifier, const QString& text) = 0;
    // Every text empty (the default titles shown), pop-ups on their first item, check boxes off, refusal
    // texts hidden.
    virtual void clearAllFields() = 0;
    virtual void setFieldsEnabled(bool enabled) = 0;
    // The reason a field refuses its text, shown beside it; an empty reason hides it.
    virtual void showFieldRefusal(const QString& identifier, const QString& reason) = 0;
    virtual void beep() = 0;
    // The identifier of the field being edited; null when none.
    virtual QString editingField() const = 0;
    virtual void focusField(const QString& identifier) = 0;

    // The towns the town field offers.
    virtual void setTownChoices(const QStringList& towns) = 0;

    // The own-account pop-up: the default title, a separator, then one item per account name.
    virtual void setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames) = 0;
    // -1 for no selection.
    virtual void selectMyAccountIndex(int index) = 0;
    virtual int selectedMyAccountIndex() const = 0;
    virtual void setMyAccountDetails(const QString& summary) = 0;

    // The calendar over the form.
    virtual void showCalendar(const QDate& date) = 0;
    virtual void hideCalendar() = 0;
    virtual bool calendarIsHidden() const = 0;
    virtual QDate calendarDate() const = 0;
};

// What a form needs of the application around it. The neutral answers suit a form shown alone.
class SlipFormHost
{
public:
    virtual ~SlipFormHost();

    // The data source of the list shown (current or archived payments) and its selected row: -1 when no
    // payment, -2 when several are selected.
    virtual ZVNSlipDataSource* currentDatasource() const = 0;
    virtual int selectedRow() const = 0;
    // Forms of archived payments are read-only.
    virtual bool isShowingCurrentPayments() const = 0;
    // The controller handed to the data source with each read and write.
    virtual AbstractSC* slipControllerForDataSource() const { return nullptr; }

    // The names of the binder's active own accounts.
    virtual QStringList activeMyAccountNames() const { return {}; }
    virtual void openMyAccountsWindow() {}
    virtual void setMainWindowEnabled(bool enabled) { Q_UNUSED(enabled); }
    virtual bool usesLastDateUsed() const { return false; }
    virtual void setLastDateUsed(const QDateTime& date) { Q_UNUSED(date); }
    // The binder moves the next date of the recurring payment at `row`.
    virtual void updateRecurrenceDateForRow(int row) { Q_UNUSED(row); }
    // The payment class that a beneficiary post account asks for ("PaymentVP", ...); null when none.
    virtual QString paymentTypeForPostAccount(const QString& account) const
    {
        Q_UNUSED(account);
        return QString();
    }
    // Converts the selected payment to the kind of the post account and puts it in its place.
    virtual void swapPaymentsWithAccount(const QString& account) { Q_UNUSED(account); }
};

class SlipController : public QObject
{
    Q_OBJECT
public:
    // Tags of the shared fields; the field maps pair them with identifiers.
    enum Tag {
        TagAmount = 4,
        TagPostAccount = 11,
        TagName = 20,
        TagPostAccountAlternate = 21,
        TagZip = 23,
        TagCity = 24,
        TagDate = 26,
        TagMyAccountName = 30,
        TagAccAccountNumber = 31,
        TagAccDate = 32,
        TagAccText = 33,
        TagAccAnything = 34,
        TagBeneficiary = 35,
        TagMemo = 36,
    };

    explicit SlipController(SlipFormHost& host, QObject* parent = nullptr);
    ~SlipController() override;

    void setView(SlipFormView* view);
    SlipFormView* view() const { return view_; }
    SlipFormHost& host() const { return host_; }

    // --- Field maps ---
    // The suffix of the form's resources ("QR": "IdsForTagsQR", "LocalizedTFDefaultsQR"); empty for none.
    virtual QString formKey() const { return QString(); }
    // The form's fields: tag -> identifier, from the field map ":/slips/IdsForTags<key>.json".
    const QHash<int, QString>& allIdentifiers() const { return allIdentifiers_; }
    QString identifierForTag(int tag) const { return allIdentifiers_.value(tag); }
    int tagForIdentifier(const QString& identifier) const { return allTags_.value(identifier, 0); }
    // The identifiers in tag order, so that a form is always filled the same way.
    QStringList identifiersInTagOrder() const;
    // The placeholder of a field, from the form's default-text table; "" when it has none.
    virtual QString zvnDefaultTextForTag(int tag) const;
    // The field's formatter; null for a field without one.
    std::shared_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const;

    // --- Showing a payment ---
    // Fills the form from the selected payment; writes nothing into it.
    virtual void updateFields();
    void reloadData();
    // Rebuilds the own-account pop-up from the binder's active accounts.
    virtual void setupPopup();
    QString defaultMyAccountsPopupTitle() const;

    // --- Editing ---
    // The view reports the end of editing of a field with the text typed. Runs the field's formatter (a
    // refusal is shown beside the field and answers false, the text stays for the user to mend), then the
    // form's end-of-editing rules.
    bool fieldDidEndEditing(int tag, const QString& text);
    // A form's own end-of-editing work; the common one commits. Answers whether the field may be left.
    virtual bool controlTextShouldEndEditing(int tag);
    void slipControllerControlTextShouldEndEditing(int tag);
    virtual void controlTextDidEndEditing(int tag);
    // Commits one field's value into the payment.
    virtual void validateField(int tag);
    // A form's check of one field before the selection moves; YES by default.
    virtual bool checkField(int tag);
    bool isSelectedFieldValid();
    void validateSelectedField();
    // Whether a field is shown only (never committed).
    virtual bool isTagReadOnly(int tag) const;

    // --- Field checks the forms call from checkField ---
    bool checkAmountField(int tag);
    bool checkSwissIbanField(int tag);
    bool checkSwissIbanOrQrIbanField(int tag);
    bool checkReferenceField(int tag);
    bool checkBicField(int tag);
    bool checkIbanField(int tag);
    // The tags of the beneficiary account and reference fields a check compares; 0 when the form has none.
    virtual int benAccountTag() const { return 0; }
    virtual int benReferenceTag() const { return 0; }
    virtual bool wantsBic() const { return false; }
    virtual bool wantsIban() const { return false; }

    // --- Own account ---
    // The pop-up's action: commits the chosen account (index 0, the default title, commits none), then
    // fills the form again.
    void setMyAccount(int index);
    void myAccountHasChanged();
    void resetMyAccountsPopup();
    // Answers true when the pop-up has no account to offer and the own-accounts editor was opened instead.
    bool popupWasClicked();

    // --- Calendar ---
    void showCalendar();
    // The calendar's action: the date chosen goes into the date field and is committed.
    void hideCalendar();
    void hideCalendarWithoutValidating();
    bool calendarIsHidden() const;

    // --- Town list ---
    const QStringList& cityDataSource() const { return cityDataSource_; }

    // --- Post account of another slip kind ---
    // A form's post-account formatter refused `account`; answers true (and remembers it) when another
    // payment kind fits it, so that the field keeps the text and the payment is converted when left.
    bool postAccountWasRefused(const QString& account);
    bool isSwapping() const { return isSwapping_; }
    void setIsSwapping(bool swapping) { isSwapping_ = swapping; }
    QString refusedPostAccount() const { return refusedPostAccount_; }
    void setRefusedPostAccount(const QString& account) { refusedPostAccount_ = account; }

protected:
    // Loads the field maps; called by each form's constructor once its key is known.
    void loadFieldMaps();
    virtual void setupFormatters();
    void setFormatter(int tag, std::shared_ptr<FieldFormatter> formatter);

    // Reads and writes through the data source of the list shown, for the selected row.
    QVariant objectValueForIdentifier(const QString& identifier) const;
    bool setObjectValueForIdentifier(const QVariant& value, const QString& identifier);
    int getRow() const { return host_.selectedRow(); }
    bool isFilling() const { return filling_ > 0; }

    // The text a stored value shows in a field (through its formatter).
    QString displayText(const QString& identifier, const QVariant& value) const;
    // Puts a stored value into its field.
    virtual void pseudoSetterWithIdentifier(const QString& identifier, const QVariant& value);
    // The value a field commits: none for an empty text.
    virtual QVariant committedValue(int tag) const;
    void checkFieldsEnabled();
    // The towns of the postal code shown, offered by the town field.
    void fillTownChoices();
    static QStringList townsForPostalCode(const QString& zip);
    void displayMyAccountSummary();
    void refuse(int tag, const QString& reasonKey);
    // The text of a field (empty when it shows its default title) and whether it has none.
    QString text(int tag) const;
    bool isEmptyField(int tag) const;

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
    void observeNotifications();

    SlipFormHost& host_;
    SlipFormView* view_ = nullptr;
    QHash<int, QString> allIdentifiers_;
    QHash<QString, int> allTags_;
    QHash<QString, std::shared_ptr<FieldFormatter>> formatters_;
    QStringList cityDataSource_;
    QStringList myAccountNames_;
    bool isSwapping_ = false;
    QString refusedPostAccount_;
    int filling_ = 0;
};
