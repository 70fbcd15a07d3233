/*
 * Sits between a form's controls and the payment selected in the shown list: it fills the
 * controls, checks and reformats what the user typed, and commits it through the list's data
 * source. When a control is left, controlTextShouldEndEditing clears the old refusal, commits the
 * control together with those linked to it, and then runs any payment conversion that is pending.
 * Code that fills controls holds a FillGuard, and the commit paths test isFilling(), so a widget's
 * reports during a fill do not reach the payment. The formatters, the own-account names and the
 * pending post account are state shared between these steps. Alerts and correction sheets may end
 * later, so their continuations run only if the same payment is still selected.
 */
#include "slips/SlipController.h"

#include "foundation/Localization.h"
#include "foundation/PostalCodeDirectory.h"
#include "foundation/StringExtensions.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNDateFormatter.h"
#include "rules/ZVNForOpticalReadingFormatter.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/SlipControllerCorrections.h"
#include "slips/ZVNSlipDataSource.h"

SlipControllerView::~SlipControllerView() = default;
SlipControllerCorrections::~SlipControllerCorrections() = default;

// The default knows one town control and ignores any other tag, so a view with a second town field
// has to handle that tag itself.
void SlipControllerView::setTownChoicesForTag(int tag, const QStringList& towns)
{
    if (tag == SlipController::TagCity)
        setTownChoices(towns);
}

// This default and those after it ignore their arguments, so a view without such controls can
// leave them as they are.
void SlipControllerView::setPopupItems(int tag, const QString& title, const QStringList& titles)
{
    Q_UNUSED(tag);
    Q_UNUSED(title);
    Q_UNUSED(titles);
}

void SlipControllerView::setFieldEnabled(int tag, bool enabled)
{
    Q_UNUSED(tag);
    Q_UNUSED(enabled);
}

void SlipControllerView::setFieldHidden(int tag, bool hidden)
{
    Q_UNUSED(tag);
    Q_UNUSED(hidden);
}

void SlipControllerView::setTabOrder(const QList<int>& tags)
{
    Q_UNUSED(tags);
}

void SlipControllerView::setClearingPreviousValue(const QString& text)
{
    Q_UNUSED(text);
}
SlipControllerServices::~SlipControllerServices() = default;

SlipController::SlipController(QObject* parent) : AbstractSC(parent)
{
    observeNotifications();
}

SlipController::~SlipController() = default;

// The popup is rebuilt when the list of accounts changes, while a change to a single account only
// reselects it and refreshes its summary. The handlers can run before a view is set, so what they
// call has to cope with a null slipView().
void SlipController::observeNotifications()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("ZVNMyAccountsListHasChangedNotification"), nullptr, this,
                       [this](const Notification&) { setupPopup(); });
    center.addObserver(QStringLiteral("ZVNMyClearingHasChangedNotification"), nullptr, this,
                       [this](const Notification&) { reloadData(); });
    center.addObserver(QStringLiteral("ZVNPaymentIsNotDebitedNotification"), nullptr, this,
                       [this](const Notification&) { resetMyAccountsPopup(); });
    center.addObserver(QStringLiteral("ZVNMyAccountHasChangedNotification"), nullptr, this,
                       [this](const Notification&) { myAccountHasChanged(); });
}

// Null both when no view is set and when the view is of another type, so callers test the result
// before use.
SlipControllerView* SlipController::slipView() const
{
    return dynamic_cast<SlipControllerView*>(view());
}

// --- Formatters -------------------------------------------------------------------------------------------

void SlipController::ensureFormatters()
{
    if (formattersMade_)
        return;
    // Set before the call, so a setupFormatters that asks for formatterForTag does not enter
    // itself again.
    formattersMade_ = true;
    setupFormatters();
}

// Makes the formatters on first use, so checks work even when awakeFromNib has not run. Answers
// null for a tag without one.
std::shared_ptr<FieldFormatter> SlipController::formatterForTag(int tag)
{
    ensureFormatters();
    return formatters_.value(tag);
}

// A tag without identifier in this form's map is skipped, which lets the shared setup name
// controls that some forms lack. The default title is set on the formatter itself, so each tag
// needs a formatter object of its own.
void SlipController::setFormatter(int tag, std::shared_ptr<FieldFormatter> formatter)
{
    if (identifierForTag(tag).isEmpty())
        return;
    if (formatter) {
        const QString title = zvnDefaultTextForTag(QString::number(tag));
        // A null title means the form has no default-text table; the formatter then gets an empty
        // title.
        formatter->setDefaultTitle(title.isNull() ? QStringLiteral("") : title);
    }
    formatters_.insert(tag, std::move(formatter));
}

std::shared_ptr<TextLengthFormatter> SlipController::textOfLength(int length)
{
    auto formatter = std::make_shared<TextLengthFormatter>();
    formatter->setTextLength(length);
    return formatter;
}

void SlipController::setupFormatters()
{
    setFormatter(TagName, textOfLength(70));
    setFormatter(TagAmount, std::make_shared<ZVNNumberFormatter>());
    auto date = std::make_shared<ZVNDateFormatter>();
    // The quoted dots are literal: 5 March 2024 is shown as 05.03.2024.
    date->setDateFormat(QStringLiteral("dd'.'MM'.'yyyy"));
    setFormatter(TagDate, date);
    for (int tag : {TagZip, TagCity, TagAccAccountNumber, TagAccDate, TagAccText, TagAccAnything,
                    TagBeneficiary, TagMemo})
        setFormatter(tag, std::make_shared<ZVNForOpticalReadingFormatter>());
}

void SlipController::awakeFromNib()
{
    AbstractSC::awakeFromNib();
    ensureFormatters();
    if (SlipControllerView* view = slipView())
        view->setMyAccountDetails(QStringLiteral(""));
}

// --- Reading and writing
// ------------------------------------------------------------------------------------

QVariant SlipController::objectValueForIdentifier(const QString& identifier)
{
    ZVNSlipDataSource* source = currentDatasource();
    const int row = getRow();
    if (!source || row < 0)
        return QVariant();
    return source->slipControllerObjectValueForIdentifierRow(this, identifier, row);
}

// Answers false when the write is not attempted, otherwise what the data source answered.
bool SlipController::setObjectValueForIdentifier(const QVariant& value, const QString& identifier)
{
    // Showing a payment must never change it, whatever a widget reports while it is being filled; archived
    // payments are read-only.
    if (isFilling() || identifier.isEmpty() || !showsCurrentPayments())
        return false;
    ZVNSlipDataSource* source = currentDatasource();
    const int row = getRow();
    if (!source || row < 0)
        return false;
    return source->slipControllerSetObjectValueForIdentifierRow(this, value, identifier, row);
}

// Reads a control as the user means it: a field showing its default title counts as empty. With
// the title "Name", a field showing "Name" yields "", and so does a user's entry of exactly that
// word.
QString SlipController::text(int tag) const
{
    if (!view() || tag == noTag)
        return QString();
    const QString shown = view()->fieldText(tag);
    const QString title = view()->defaultTitle(tag);
    return !title.isEmpty() && shown == title ? QStringLiteral("") : shown;
}

bool SlipController::isEmptyField(int tag) const
{
    return text(tag).trimmed().isEmpty();
}

// Changes only the control, so the caller must follow with validateField to commit. An empty text
// is passed on as an invalid value, meaning no value.
void SlipController::setText(int tag, const QString& text)
{
    if (!view() || tag == noTag)
        return;
    view()->setFieldValue(tag, text.isEmpty() ? QVariant() : QVariant(text));
    checkFieldsColor();
}

// Refuses while a payment is being shown, so filling a control cannot write its value back, and
// for controls the form declares read-only.
bool SlipController::validateField(int tag)
{
    if (isFilling() || isTagReadOnly(tag))
        return false;
    return AbstractSC::validateField(tag);
}

bool SlipController::isTagReadOnly(int tag) const
{
    Q_UNUSED(tag);
    return false;
}

bool SlipController::controlTextShouldBeginEditing(int tag)
{
    Q_UNUSED(tag);
    return true;
}

bool SlipController::answersRefusedText(int tag) const
{
    Q_UNUSED(tag);
    return false;
}

// Asked by raiseCorrectionSheet once the corrected text is already in the control; a form that
// answers false here stops the commit.
bool SlipController::takesCorrectedText(int tag)
{
    Q_UNUSED(tag);
    return true;
}

// Gives the text as the field's formatter would show it, by parsing what was typed and formatting
// the result. Answers false only when the formatter refuses the text, and then leaves *shown
// untouched. An empty field or one without formatter succeeds.
bool SlipController::formattedText(int tag, QString* shown)
{
    const QString typed = text(tag);
    if (typed.trimmed().isEmpty()) {
        *shown = QStringLiteral("");
        return true;
    }
    const std::shared_ptr<FieldFormatter> formatter = formatterForTag(tag);
    if (!formatter) {
        *shown = typed;
        return true;
    }
    QVariant object;
    if (!formatter->getObjectValueForStringErrorDescription(&object, typed, nullptr))
        return false;
    const QString display = formatter->stringForObjectValue(object);
    *shown = display.isNull() ? typed : display;
    return true;
}

// Drops what was typed by showing the payment's own value again. The guard keeps this refill from
// being committed as an edit.
void SlipController::showStoredValue(int tag)
{
    if (!view() || getRow() < 0)
        return;
    FillGuard guard(*this);
    const QString identifier = identifierForTag(tag);
    pseudoSetterWithIdentifierAndValue(identifier, objectValueForIdentifier(identifier));
    checkFieldsColor();
}

void SlipController::raiseAlert(const QString& key, std::function<void()> ended)
{
    if (view())
        view()->beep();
    // The alert may end after the user has moved to another payment, so the continuation compares
    // the selection with the one at the time of raising. The captured shared pointer keeps that
    // payment alive, so its address cannot be reused by a new one meanwhile.
    auto end = [this, ended = std::move(ended), raisedFor = selectedPayment()] {
        if (selectedPayment() == raisedFor && ended)
            ended();
    };
    if (corrections_)
        corrections_->raiseAlert(key, std::move(end));
    else
        end();
}

// Offers a corrected text for a field. Without a corrections service the field is refused with
// refusalKey and answered is not called. It is also not called when the selection has changed by
// the time the sheet ends, or when the field refuses the corrected text.
void SlipController::raiseCorrectionSheet(int tag, int kind, const QString& postAccount,
                                          const QString& refusalKey, bool gip,
                                          std::function<void(bool)> answered)
{
    if (!corrections_) {
        refuse(tag, refusalKey);
        return;
    }
    setMainWindowEnabled(false);
    corrections_->raiseCorrectionSheet(
        ZVNFormatterCorrectionController::Kind(kind), text(tag), postAccount, gip,
        [this, tag, answered = std::move(answered), raisedFor = selectedPayment()](int returnCode,
                                                                                   const QString& corrected) {
            // Comes before the early returns below; otherwise a changed selection would leave the
            // main window disabled.
            setMainWindowEnabled(true);
            // A sheet's answer belongs to the payment it was raised for.
            if (selectedPayment() != raisedFor || !view())
                return;
            // Return code 1 confirms; any other code puts the stored value back.
            const bool confirmed = returnCode == 1;
            if (confirmed) {
                setText(tag, corrected);
                // A text the sheet took that the field still refuses is never written.
                if (!takesCorrectedText(tag))
                    return;
                // The correction is brought into the field's display form before it is committed,
                // and the control is set again only if that changes the text.
                QString shown;
                if (formattedText(tag, &shown) && shown != text(tag))
                    setText(tag, shown);
                validateField(tag);
            } else {
                showStoredValue(tag);
            }
            view()->focusField(tag);
            if (answered)
                answered(confirmed);
        });
}

// --- Showing a payment
// --------------------------------------------------------------------------------------

int SlipController::myAccountIndexForName(const QString& name) const
{
    const int index = int(myAccountNames_.indexOf(name));
    return index < 0 ? -1 : index + 2;
}

// Only "myAccountName" is handled here, as it drives two things: the popup and the summary beside
// it. An empty name or the popup's own title counts as no account. The summary is read from the
// payment, so it is shown even if the popup does not list the name.
bool SlipController::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    SlipControllerView* view = slipView();
    if (identifier != QLatin1String("myAccountName") || !view)
        return AbstractSC::pseudoSetFieldForIdentifier(identifier, value);
    const QString name = value.toString();
    if (!name.isEmpty() && name != defaultMyAccountsPopupTitle()) {
        view->setMyAccountDetails(objectValueForIdentifier(QStringLiteral("summaryForMyAccount")).toString());
        view->selectMyAccountIndex(myAccountIndexForName(name));
    } else {
        view->setMyAccountDetails(QStringLiteral(""));
        view->selectMyAccountIndex(0);
    }
    return true;
}

void SlipController::updateFields()
{
    if (getRow() < 0)
        return;
    FillGuard guard(*this);
    // The base fill comes first because fillTownChoices reads the postal code from the control,
    // not from the payment.
    AbstractSC::updateFields();
    fillTownChoices();
}

void SlipController::reloadData()
{
    updateFields();
    displayMyAccountSummary();
}

// An empty summary leaves the shown details alone; clearing them is done where the account name
// itself is shown.
void SlipController::displayMyAccountSummary()
{
    SlipControllerView* view = slipView();
    if (!view || getRow() < 0)
        return;
    const QString summary = objectValueForIdentifier(QStringLiteral("summaryForMyAccount")).toString();
    if (!summary.isEmpty())
        view->setMyAccountDetails(summary);
}

void SlipController::setupPopup()
{
    // Kept in step with the popup's items, since myAccountIndexForName computes popup indexes from
    // this list. Without services the list is empty.
    myAccountNames_ = services_ ? services_->activeMyAccountNames() : QStringList();
    if (SlipControllerView* view = slipView()) {
        FillGuard guard(*this);
        view->setMyAccountItems(defaultMyAccountsPopupTitle(), myAccountNames_);
    }
}

// Liechtenstein is asked only when the Swiss lookup finds no town, so a code known in both gives
// the Swiss towns.
QStringList SlipController::townsForPostalCode(const QString& zip)
{
    const PostalCodeDirectory& directory = PostalCodeDirectory::sharedPostalCodeDirectory();
    const QStringList towns = directory.townsForPostalCode(zip, QStringLiteral("CH"));
    return towns.isEmpty() ? directory.townsForPostalCode(zip, QStringLiteral("LI")) : towns;
}

// Offers the towns for the code now shown without touching the town field. An empty code empties
// the choices; a form without a postal code field keeps its choices as they are.
void SlipController::fillTownChoices()
{
    SlipControllerView* view = slipView();
    if (!view || identifierForTag(TagZip).isEmpty())
        return;
    const QString zip = text(TagZip).trimmed();
    cityDataSource_ = zip.isEmpty() ? QStringList() : townsForPostalCode(zip);
    view->setTownChoices(cityDataSource_);
}

// Unlike endEditingZip, this puts in the first town even if the field already holds another one
// from the list. For an unknown code the town stays, but the choices are emptied. The town is
// committed here; the postal code is left to the caller.
QStringList SlipController::fillTownOfPostalCode(int zipTag, int cityTag)
{
    const QStringList towns = townsForPostalCode(text(zipTag).trimmed());
    if (!towns.isEmpty())
        setText(cityTag, towns.first());
    if (SlipControllerView* view = slipView())
        view->setTownChoicesForTag(cityTag, towns);
    validateField(cityTag);
    return towns;
}

// --- Own account
// --------------------------------------------------------------------------------------------

void SlipController::setMyAccount()
{
    // validateField would refuse during a fill anyway, but the reload below would still run,
    // starting a second fill from within the first.
    if (isFilling())
        return;
    validateField(TagMyAccountName);
    // The account summary is derived from the account just committed, so the form is read again
    // after the commit.
    reloadData();
}

// Refreshes only the popup and the summary, so text being typed in other fields is kept. Here an
// empty summary does clear the details.
void SlipController::myAccountHasChanged()
{
    SlipControllerView* view = slipView();
    if (!view || getRow() < 0)
        return;
    const QString name = objectValueForIdentifier(QStringLiteral("myAccountName")).toString();
    const QString summary = objectValueForIdentifier(QStringLiteral("summaryForMyAccount")).toString();
    FillGuard guard(*this);
    view->selectMyAccountIndex(name.isEmpty() ? 0 : myAccountIndexForName(name));
    view->setMyAccountDetails(summary);
}

// Moves only the popup back to its first item; the payment and the shown summary are not changed.
void SlipController::resetMyAccountsPopup()
{
    if (SlipControllerView* view = slipView()) {
        FillGuard guard(*this);
        view->selectMyAccountIndex(0);
    }
}

// Answers true when the click is dealt with here: there is no account to choose, so the accounts
// window is opened instead. With accounts present it answers false.
bool SlipController::popupWasClicked()
{
    if (!myAccountNames_.isEmpty())
        return false;
    if (services_)
        services_->openMyAccountsWindow();
    return true;
}

// --- Editing
// ------------------------------------------------------------------------------------------------

void SlipController::refuseWithReason(int tag, const QString& reason)
{
    if (!view())
        return;
    view()->beep();
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, reason);
}

void SlipController::refuse(int tag, const QString& reasonKey)
{
    refuseWithReason(tag, localizedMiscString(reasonKey));
}

// Answers true in every case, so a refused text does not hold the user in the field.
bool SlipController::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    // The earlier refusal is cleared before the commits, so a new one raised by them stays
    // visible.
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    slipControllerControlTextShouldEndEditing(tag);
    // Must follow the commit step, which tests isSwapping_ to hold back the post account; this
    // call resets that flag.
    controlTextDidEndEditing(tag);
    return true;
}

void SlipController::slipControllerControlTextShouldEndEditing(int tag)
{
    switch (tag) {
    case TagMyAccountName:
        setMyAccount();
        break;
    case TagName:
        endEditingName();
        break;
    case TagZip:
        endEditingZip();
        break;
    case TagDate:
        endEditingDate();
        break;
    default:
        // An account of another kind is not written here: the payment is converted with it when the field
        // ends its editing, and the one replaced keeps what it had.
        if (!((tag == TagPostAccount || tag == TagPostAccountAlternate) && isSwapping_))
            validateField(tag);
        break;
    }
}

// A name also serves as beneficiary, but only on forms that have that field and only while it is
// empty, so a beneficiary typed by the user is not replaced.
void SlipController::endEditingName()
{
    const QString typed = text(TagName);
    if (!identifierForTag(TagBeneficiary).isEmpty() && isEmptyField(TagBeneficiary) && !typed.isEmpty())
        setText(TagBeneficiary, typed);
    validateField(TagBeneficiary);
    checkFieldsColor();
    validateField(TagName);
}

void SlipController::endEditingZip()
{
    // A code the table does not know (a new one, or one of abroad typed on a Swiss form) says nothing
    // about the town: what the user typed there stays.
    const QStringList towns = townsForPostalCode(text(TagZip).trimmed());
    cityDataSource_ = towns;
    if (!towns.isEmpty()) {
        // A town that belongs to the code is kept. If the code has towns A and B, B stays, while C
        // or an empty field becomes A.
        const QString town = text(TagCity);
        if (town.isEmpty() || !towns.contains(town))
            setText(TagCity, towns.first());
    }
    if (SlipControllerView* view = slipView())
        view->setTownChoices(cityDataSource_);
    checkFieldsColor();
    validateField(TagCity);
    validateField(TagZip);
}

void SlipController::endEditingDate()
{
    const QString typed = text(TagDate);
    // A recurring payment (type other than 0) needs a date, so an emptied field gets today at
    // midnight. For other payments the field stays empty.
    if (typed.isEmpty() && objectValueForIdentifier(QStringLiteral("recurrenceType")).toLongLong() != 0) {
        view()->setFieldValue(TagDate, QDateTime(QDate::currentDate(), QTime(0, 0)));
        if (services_)
            services_->updateRecurrenceDateForRow(getRow());
    }
    // The typed date is copied only into an empty second date field, so one entered there is kept.
    if (!identifierForTag(TagAccDate).isEmpty() && isEmptyField(TagAccDate) && !typed.isEmpty())
        setText(TagAccDate, typed);
    validateField(TagAccDate);
    validateField(TagDate);
}

void SlipController::controlTextDidEndEditing(int tag)
{
    if ((tag == TagPostAccount || tag == TagPostAccountAlternate) && isSwapping_) {
        const QString account = refusedPostAccount_;
        // Reset before the conversion starts, so an end of editing reported while the payments are
        // exchanged does not start a second conversion.
        isSwapping_ = false;
        swapPaymentsWithAccount(account);
        refusedPostAccount_.clear();
    }
}

// Only records the account; the conversion waits until the field ends its editing, in
// controlTextDidEndEditing. Answers false, recording nothing, when the account asks for no payment
// kind.
bool SlipController::postAccountWasRefused(const QString& account)
{
    if (paymentTypeForPostAccount(account).isEmpty())
        return false;
    refusedPostAccount_ = account;
    isSwapping_ = true;
    return true;
}

// --- Field checks
// -------------------------------------------------------------------------------------------

bool SlipController::checkAmountField(int tag)
{
    if (isEmptyField(tag))
        return true;
    // The field's own reading, so that a text the field shows is never refused here.
    std::shared_ptr<FieldFormatter> reader = formatterForTag(tag);
    if (!reader)
        reader = std::make_shared<ZVNNumberFormatter>();
    QVariant object;
    QString description;
    if (reader->getObjectValueForStringErrorDescription(&object, text(tag), &description))
        return true;
    refuseWithReason(tag, description);
    return false;
}

// The text is upper-cased only for the test; the field keeps what was typed.
bool SlipController::checkSwissIbanField(int tag)
{
    if (isEmptyField(tag) || isSwissNonQRIBAN(text(tag).toUpper()))
        return true;
    refuse(tag, QStringLiteral("slipSwissIbanRefusedMessage"));
    return false;
}

// Checks the account first, then whether it fits the reference. A QR-IBAN goes with a QR
// reference, any other IBAN with a creditor reference; a creditor reference beside a QR-IBAN is
// refused.
bool SlipController::checkSwissIbanOrQrIbanField(int tag)
{
    if (isEmptyField(tag))
        return true;
    // People type IBANs in lower case too.
    const QString account = text(tag).toUpper();
    if (!CheckSum::checkIbanCH(account)) {
        refuse(tag, QStringLiteral("slipSwissIbanOrQrIbanRefusedMessage"));
        return false;
    }
    const QString formatted = ibanFormattedString(account);
    // Done before the pairing check, so the field keeps the formatted IBAN even when the reference
    // does not fit.
    setText(tag, formatted);
    const int referenceTag = benReferenceField();
    // With no reference yet there is nothing to compare; checkReferenceField makes the same
    // comparison from the other side, so the order of typing does not matter.
    if (referenceTag == noTag || isEmptyField(referenceTag))
        return true;
    const QString reference = text(referenceTag);
    const bool isQrIban = CheckSum::checkQrIbanCH(formatted);
    if (isQrIban ? CheckSum::checkRef(reference) : CheckSum::checkRefScor(reference))
        return true;
    refuse(tag, isQrIban ? QStringLiteral("slipQrIbanNeedsQrReferenceMessage")
                         : QStringLiteral("slipIbanNeedsCreditorReferenceMessage"));
    return false;
}

// The reference must be valid as one of the two kinds by itself, and then be the kind the account
// calls for.
bool SlipController::checkReferenceField(int tag)
{
    if (isEmptyField(tag))
        return true;
    const QString reference = text(tag);
    const bool qr = CheckSum::checkRef(reference);
    const bool scor = CheckSum::checkRefScor(reference);
    if (!qr && !scor) {
        refuse(tag, QStringLiteral("slipReferenceRefusedMessage"));
        return false;
    }
    const int accountTag = benAccountField();
    if (accountTag == noTag || isEmptyField(accountTag))
        return true;
    const QString account = text(accountTag).toUpper();
    // An invalid account cannot tell which kind is needed, so the reference is not refused on its
    // account; the account field has its own check.
    if (!CheckSum::checkIbanCH(account))
        return true;
    const bool isQrIban = CheckSum::checkQrIbanCH(account);
    if (isQrIban ? qr : scor)
        return true;
    refuse(tag, isQrIban ? QStringLiteral("slipQrIbanNeedsQrReferenceMessage")
                         : QStringLiteral("slipIbanNeedsCreditorReferenceMessage"));
    return false;
}

bool SlipController::checkBicField(int tag)
{
    // A text is tested only when the form wants a BIC; otherwise anything passes. checkIbanField
    // follows the same rule with wantsIban().
    if (isEmptyField(tag) || !wantsBic() || isValidBIC(text(tag)))
        return true;
    refuse(tag, QStringLiteral("slipBicRefusedMessage"));
    return false;
}

bool SlipController::checkIbanField(int tag)
{
    if (isEmptyField(tag) || !wantsIban() || CheckSum::checkIban(text(tag)))
        return true;
    refuse(tag, QStringLiteral("slipIbanRefusedMessage"));
    return false;
}

// --- Calendar
// -----------------------------------------------------------------------------------------------

void SlipController::showCalendar()
{
    SlipControllerView* view = slipView();
    if (!view)
        return;
    // Ends the current edit first, so a date just typed is committed before the calendar opens on
    // it.
    this->view()->endEditing();
    QDate date = QDate::currentDate();
    QVariant object;
    const std::shared_ptr<FieldFormatter> formatter = formatterForTag(TagDate);
    // The calendar opens on the field's date. An empty or unreadable text, or a parsed value that
    // is not a QDateTime, leaves today.
    if (formatter && formatter->getObjectValueForStringErrorDescription(&object, text(TagDate), nullptr) &&
        object.metaType().id() == QMetaType::QDateTime)
        date = object.toDateTime().date();
    view->showCalendar(date);
}

// Takes the chosen date into the field and commits it. A calendar that is already hidden does
// nothing, so a repeated call does not commit again.
void SlipController::hideCalendar()
{
    SlipControllerView* view = slipView();
    if (!view || view->calendarIsHidden())
        return;
    // Read while the calendar is still open. An invalid date leaves the field's text, which is
    // then committed as it stands.
    const QDate date = view->calendarDate();
    view->hideCalendar();
    if (date.isValid())
        this->view()->setFieldValue(TagDate, QDateTime(date, QTime(0, 0)));
    validateField(TagDate);
    this->view()->focusField(TagDate);
}

// Closes the calendar without taking over its date: neither the field nor the payment changes.
void SlipController::hideCalendarWithoutValidating()
{
    if (SlipControllerView* view = slipView())
        view->hideCalendar();
}

bool SlipController::calendarIsHidden() const
{
    SlipControllerView* view = slipView();
    // Without a view of the right type the calendar counts as hidden.
    return !view || view->calendarIsHidden();
}
