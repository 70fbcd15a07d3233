/*
 * Carries the values of the selected payment between a data source and the fields of a form view.
 * The view is loaded at its first showing; updateFieldsBase then clears the fields and fills them
 * tag by tag, using maps that pair field tags with payment identifiers and are looked up at first
 * use. Edits go back through checkField, valueToCommitForField and the data source, where an
 * invalid QVariant stands for "no value". The host's selected tab decides whether the current or
 * the done payments are in use, and data source and list selection switch together.
 */
#include "slips/AbstractSC.h"

#include "foundation/Localization.h"
#include "foundation/ZVNDebugLogManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "model/ZVNPaymentsConverter.h"
#include "platform/Decimal.h"
#include "rules/CheckSum.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/ZVNSlipBox.h"
#include "slips/ZVNSlipDataSource.h"
#include "slips/ZVNSlipFormView.h"
#include "slips/ZVNSlipHost.h"
#include "slips/ZVNSlipListSelection.h"

#include <QDate>
#include <QDebug>

namespace {

// Changes the first character only, so "benZip" becomes "BenZip" and the inner capital survives.
QString abstractSCCapitalisedIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return identifier;
    return identifier.left(1).toUpper() + identifier.mid(1);
}

// An amount committed as the payment keeps it: a Decimal. A text the amount formatter reads exactly
// becomes its Decimal; any other value is passed on for the data source to refuse.
QVariant abstractSCAmountValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    // The exact type is tested as well, because canConvert alone also accepts types that merely
    // convert to Decimal.
    if (value.canConvert<Decimal>() && value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().isZero() ? QVariant() : value;
    // A numeric zero counts as no amount, while any other number keeps its type: an int 0 gives an
    // empty value, an int 250 goes on as the int 250.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() == 0.0 ? QVariant() : value;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() == 0 ? QVariant() : value;
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.isEmpty())
            return QVariant();
        if (const auto amount = ZVNNumberFormatter::amountFromTypedString(text))
            return QVariant::fromValue(*amount);
        return value;
    }
    default:
        return value;
    }
}

} // namespace

// Only the names are set here; the maps wait for init(), which fieldMaps() triggers when first
// needed.
AbstractSC::AbstractSC(QObject* parent) : QObject(parent)
{
    identifiersFileName_ = ZVNSlipFieldMaps::baseIdentifiersFileName();
    tagsFileName_ = ZVNSlipFieldMaps::baseTagsFileName();
}

AbstractSC::~AbstractSC() = default;

void AbstractSC::init()
{
    if (initialised_)
        return;
    // Raised before the names are settled, so that setIdentifiersFileNames already treats the
    // controller as initialised and switches the maps itself.
    initialised_ = true;
    // This call settles the names at the first initialisation, replacing those stored by the
    // constructor.
    setIdentifiersFileName();
    // Only the address is kept, so the maps have to outlive this controller's use of them.
    maps_ = &ZVNSlipFieldMaps::mapsForResourceName(identifiersFileName_);
}

void AbstractSC::ensureMaps()
{
    if (!initialised_)
        init();
}

void AbstractSC::setIdentifiersFileName()
{
    setIdentifiersFileNames(ZVNSlipFieldMaps::baseIdentifiersFileName(),
                            ZVNSlipFieldMaps::baseTagsFileName());
}

void AbstractSC::setIdentifiersFileNameSuffix(const QString& suffix)
{
    setIdentifiersFileNames(ZVNSlipFieldMaps::identifiersFileNameForSuffix(suffix),
                            ZVNSlipFieldMaps::tagsFileNameForSuffix(suffix));
}

// Before init() this only stores the names; afterwards it switches the maps at once, so the next
// tag lookup follows the new file. The identifiers name alone selects the maps.
void AbstractSC::setIdentifiersFileNames(const QString& identifiersFileName, const QString& tagsFileName)
{
    identifiersFileName_ = identifiersFileName;
    tagsFileName_ = tagsFileName;
    if (initialised_)
        maps_ = &ZVNSlipFieldMaps::mapsForResourceName(identifiersFileName_);
}

const ZVNSlipFieldMaps& AbstractSC::fieldMaps()
{
    ensureMaps();
    return *maps_;
}

QString AbstractSC::missingNibName()
{
    return QStringLiteral("No nib name !\rnibName must be overridden");
}

// The answer is a message and not a usable name: showInBox passes it to the loader, and if loading
// fails the text appears in the reported error.
QString AbstractSC::nibName() const
{
    return missingNibName();
}

QString AbstractSC::zvnDefaultTextForTag(const QString& tag) const
{
    const QString suffix = defaultTextTableSuffix();
    // A null suffix means there is no table at all; a suffix that is empty but not null still
    // leads to a lookup.
    if (suffix.isNull())
        return QString();
    return defaultTextFromTable(suffix, tag);
}

// The suffix is appended to the table's base name, so "X" reads from "LocalizedTFDefaultsX". An
// empty tag is answered without a lookup.
QString AbstractSC::defaultTextFromTable(const QString& tableSuffix, const QString& tag)
{
    if (tag.isEmpty())
        return QStringLiteral("");
    const QString text = localizedStringFromTable(QStringLiteral("LocalizedTFDefaults") + tableSuffix, tag);
    // The tables answer a missing key with the key itself: a tag is never a placeholder.
    return text == tag ? QStringLiteral("") : text;
}

QString AbstractSC::defaultMyAccountsPopupTitle()
{
    return localizedMiscString(QStringLiteral("myAccountsPopupDefaultTitle"));
}

void AbstractSC::setView(ZVNSlipFormView* view)
{
    // Setting the same view again must not run awakeFromNib a second time, as that would hide the
    // recurrence icon of the payment on show.
    if (view_ == view)
        return;
    view_ = view;
    if (view_)
        awakeFromNib();
}

void AbstractSC::setCurrentPaymentsDataSource(ZVNSlipDataSource* dataSource,
                                              const ZVNSlipListSelection* selection)
{
    currentDataSource_ = dataSource;
    currentSelection_ = selection;
}

void AbstractSC::setDonePaymentsDataSource(ZVNSlipDataSource* dataSource,
                                           const ZVNSlipListSelection* selection)
{
    doneDataSource_ = dataSource;
    doneSelection_ = selection;
}

// Without a host there are no tabs to ask, and the current payments are assumed.
bool AbstractSC::showsCurrentPayments() const
{
    return !host_ || host_->isCurrentPaymentsTabSelected();
}

ZVNSlipDataSource* AbstractSC::currentDatasource() const
{
    return showsCurrentPayments() ? currentDataSource_ : doneDataSource_;
}

const ZVNSlipListSelection* AbstractSC::currentSelection() const
{
    return showsCurrentPayments() ? currentSelection_ : doneSelection_;
}

void AbstractSC::showInBox(ZVNSlipBox& box)
{
    // The view is made once and reused by later calls. A failed load is reported and leaves view_
    // null, so the box keeps its content and the next call tries again.
    if (!view_) {
        const QString name = nibName();
        if (ZVNSlipFormView* made = box.loadViewNamed(name, *this))
            setView(made);
        else
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("Unable to load nib named %1").arg(name), "-[AbstractSC showInBox:]");
    }
    if (view_)
        box.setContentView(*view_);
    setupPopup();
}

void AbstractSC::awakeFromNib()
{
    dealRecurrenciesInterface();
}

void AbstractSC::setupFormatters()
{
    logEmptyImplementation("setupFormatters", metaObject()->className());
}

// Gives the selected row checked against the list's present length: with 3 payments, row 2 is
// returned and row 3 becomes noSelection. Negative rows pass through unchanged, which is why
// callers test for a row below zero.
int AbstractSC::getRow() const
{
    const ZVNSlipListSelection* selection = currentSelection();
    if (!selection)
        return ZVNSlipListSelection::noSelection;
    const int row = selection->selectedRowIndex();
    // A row the list no longer holds counts as no selection.
    if (row >= 0 && row >= selection->numberOfPayments())
        return ZVNSlipListSelection::noSelection;
    return row;
}

std::shared_ptr<Payment> AbstractSC::selectedPayment() const
{
    const int row = getRow();
    const ZVNSlipListSelection* selection = currentSelection();
    if (row < 0 || !selection)
        return nullptr;
    return selection->paymentAtRow(row);
}

// Refills the form from the selected row. Without a row or a data source it returns before
// clearing, so the fields keep what they show.
void AbstractSC::updateFieldsBase()
{
    const int row = getRow();
    ZVNSlipDataSource* dataSource = currentDatasource();
    if (row < 0 || !dataSource)
        return;
    const std::shared_ptr<Payment> payment = selectedPayment();
    // Held in a local so that clearing and refilling the fields cannot alter the type selected at
    // the end; 0 when there is no payment.
    const int recurrenceType = payment ? payment->recurrenceType() : 0;
    // Has to come before the loop: the setter leaves a control untouched when its value is
    // invalid, so text of the previous payment would otherwise remain.
    clearAllFields();
    for (int tag : fieldMaps().tags()) {
        const QString identifier = fieldMaps().identifierForTag(tag);
        pseudoSetterWithIdentifierAndValue(
            identifier, dataSource->slipControllerObjectValueForIdentifierRow(this, identifier, row));
    }
    checkFieldsColor();
    checkFieldsEnabled();
    checkRecurrenceIconHidden();
    // Being shown in the form is what marks a payment as seen.
    if (payment)
        payment->setIsUnseen(false);
    if (view_)
        view_->selectRecurrenceType(recurrenceType);
}

void AbstractSC::clearAllFields()
{
    clearFields(allFields());
}

void AbstractSC::clearFields(const QList<int>& tags)
{
    if (!view_)
        return;
    for (int tag : tags)
        view_->clearField(tag);
}

QList<int> AbstractSC::allFields() const
{
    return view_ ? view_->fieldTags() : QList<int>();
}

void AbstractSC::setAllFieldsEnabled(bool enabled)
{
    if (view_)
        view_->setAllFieldsEnabled(enabled);
}

void AbstractSC::checkFieldsEnabled()
{
    // Archived payments are read-only.
    setAllFieldsEnabled(currentDatasource() && currentDatasource() == currentDataSource_);
}

void AbstractSC::checkFieldsColor()
{
    if (view_)
        view_->setCorrectColors();
}

void AbstractSC::checkRecurrenceIconHidden()
{
    if (!view_)
        return;
    const std::shared_ptr<Payment> payment = selectedPayment();
    // The icon shows only for a recurring payment; having no selection hides it too.
    view_->setRecurrenceIconHidden(!(payment && payment->isRecurringPayment()));
}

void AbstractSC::dealRecurrenciesInterface()
{
    // Starts hidden because a fresh view shows no payment yet; checkRecurrenceIconHidden decides
    // anew at each refill.
    if (view_)
        view_->setRecurrenceIconHidden(true);
}

void AbstractSC::defineRecurrence()
{
    if (view_)
        view_->beep();
}

int AbstractSC::firstResponderField() const
{
    if (!view_)
        return noTag;
    const int tag = view_->editingFieldTag();
    // The view has its own noTag, translated here into this class's. An edited field that is not
    // among allFields() counts as none.
    return tag != ZVNSlipFormView::noTag && allFields().contains(tag) ? tag : noTag;
}

// Looks first for a text the formatter refused, then puts the field being edited to checkField.
// With no field in editing the answer is true.
bool AbstractSC::isSelectedFieldValid()
{
    // A text that its field's formatter refuses is never written and never dropped: the field keeps it,
    // with the focus and the list's selection, until the user mends or empties it, as a field with a
    // correction sheet does.
    if (view_) {
        if (const int held = view_->holdRefusedField(); held != noTag && allFields().contains(held)) {
            view_->beep();
            return false;
        }
    }
    const int tag = firstResponderField();
    return tag == noTag || checkField(tag);
}

// Brings the user back to the refused field without the beep and without judging the other fields.
void AbstractSC::focusRefusedField()
{
    if (!view_)
        return;
    if (const int held = view_->holdRefusedField(); held != noTag && allFields().contains(held))
        view_->focusField(held);
}

// Commits the field being edited without asking checkField first; a caller that needs the check
// has to call isSelectedFieldValid before.
void AbstractSC::validateSelectedField()
{
    const int tag = firstResponderField();
    if (tag != noTag)
        validateField(tag);
}

// Accepts every field. Its answer is the gate that controlTextShouldEndEditing and
// isSelectedFieldValid rely on, so a false here stops the commit in the former.
bool AbstractSC::checkField(int tag)
{
    Q_UNUSED(tag);
    return true;
}

// Turns what a field shows into what the data source receives. An empty field, or one showing its
// default title, gives an invalid QVariant, so placeholder text is not stored as payment data.
QVariant AbstractSC::valueToCommitForField(int tag, const QString& identifier)
{
    if (!view_)
        return QVariant();
    const QString defaultText = view_->defaultTitle(tag);
    if (identifier == QLatin1String("myAccountName")) {
        // The pop-up's first item is its default title: no account.
        const int index = view_->selectedIndex(tag);
        // Index 0 and a negative index both give no account; index 2 gives the text shown by the
        // field.
        return index > 0 ? QVariant(view_->fieldText(tag)) : QVariant();
    }
    if (identifier == QLatin1String("date")) {
        const QVariant value = view_->fieldValue(tag);
        // Only a real QDateTime or QDate is taken, and text is not parsed. A bare QDate becomes
        // the start of that day, so the source receives a QDateTime in both cases.
        QDateTime date;
        if (value.metaType() == QMetaType::fromType<QDateTime>())
            date = value.toDateTime();
        else if (value.metaType() == QMetaType::fromType<QDate>())
            date = value.toDate().startOfDay();
        if (!date.isValid())
            return QVariant();
        // The host hears of the date before the data source receives it, so it is told even if the
        // source then refuses the value.
        if (host_)
            host_->dateWasCommitted(date);
        return date;
    }
    if (identifier == QLatin1String("amount"))
        return abstractSCAmountValue(view_->fieldValue(tag));
    if (identifier == QLatin1String("benZip")) {
        const QVariant value = view_->fieldValue(tag);
        const QString text = value.toString();
        if (!value.isValid() || text.isEmpty() || text == defaultText)
            return QVariant();
        // The text serves only for the tests above; the value itself is returned, so a number
        // stays a number.
        return value;
    }
    const QString text = view_->fieldText(tag);
    if (text.isEmpty() || text == defaultText)
        return QVariant();
    return text;
}

// False means that there was no row, no identifier or no data source, or that the source refused.
// An invalid value is still sent on, which is how an emptied field reaches the payment.
bool AbstractSC::validateField(int tag)
{
    const int row = getRow();
    if (row < 0)
        return false;
    const QString identifier = identifierForTag(tag);
    ZVNSlipDataSource* dataSource = currentDatasource();
    if (identifier.isEmpty() || !dataSource)
        return false;
    const QVariant value = valueToCommitForField(tag, identifier);
    return dataSource->slipControllerSetObjectValueForIdentifierRow(this, value, identifier, row);
}

// Only checkField can keep the user in the field; the outcome of the commit does not change the
// answer.
bool AbstractSC::controlTextShouldEndEditing(int tag)
{
    if (!checkField(tag))
        return false;
    validateField(tag);
    return true;
}

void AbstractSC::controlDidFailToValidatePartialString(int tag, const QString& partialString,
                                                       const QString& error)
{
    Q_UNUSED(tag);
    // The two-argument form of arg fills both places in one pass, so a typed "%2" is logged as it
    // stands and not replaced by the error.
    qInfo().noquote() << QStringLiteral("didFailToValidatePartialString - AbstractSC: %1, error: %2")
                             .arg(partialString, error.isNull() ? QStringLiteral("?") : error);
    if (view_)
        view_->endEditing();
}

QString AbstractSC::identifierForTag(int tag)
{
    return fieldMaps().identifierForTag(tag);
}

int AbstractSC::tagForIdentifier(const QString& identifier)
{
    return fieldMaps().tagForIdentifier(identifier);
}

// Returns the tag of a field that can really be used: the maps must know the identifier (0 means
// they do not) and the loaded view must have that field. Any other result than noTag therefore
// also proves that view_ is set.
int AbstractSC::objectForIdentifier(const QString& identifier)
{
    const int tag = tagForIdentifier(identifier);
    return tag != 0 && view_ && view_->hasField(tag) ? tag : noTag;
}

// Builds a name for the error report, no call is made through it: "amount" gives
// "pseudoSetAmountField:".
QString AbstractSC::pseudoSetterNameForIdentifier(const QString& identifier)
{
    return QStringLiteral("pseudoSet") + abstractSCCapitalisedIdentifier(identifier) +
           QStringLiteral("Field:");
}

QString AbstractSC::pseudoGetterNameForIdentifier(const QString& identifier)
{
    return QStringLiteral("pseudo") + abstractSCCapitalisedIdentifier(identifier) + QStringLiteral("Field");
}

bool AbstractSC::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    const int tag = objectForIdentifier(identifier);
    if (tag == noTag)
        return false;
    // No test of view_ is needed here, since objectForIdentifier answers noTag without a view.
    view_->setFieldValue(tag, value);
    return true;
}

// An empty optional means there is no such field; an existing field without a value gives an
// optional holding whatever the view returns, so callers can tell the two apart.
std::optional<QVariant> AbstractSC::pseudoFieldForIdentifier(const QString& identifier)
{
    const int tag = objectForIdentifier(identifier);
    if (tag == noTag)
        return std::nullopt;
    return view_->fieldValue(tag);
}

// Writes one value into its field. Because an invalid value leaves the control alone, it cannot be
// used to empty a field; clearFields does that.
void AbstractSC::pseudoSetterWithIdentifierAndValue(const QString& identifier, const QVariant& value)
{
    if (identifier.isEmpty()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("pseudoSetterWithIdentifier:andValue: identifier is nil"),
            "-[AbstractSC pseudoSetterWithIdentifier:andValue:]");
        return;
    }
    if (!value.isValid()) {
        // Nothing to show: the control stays as clearAllFields left it.
        if (identifier == QLatin1String("myAccountName"))
            displayMyAccountSummary();
        return;
    }
    if (!pseudoSetFieldForIdentifier(identifier, value))
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("%1 does not respond to selector %2 as expected")
                .arg(QString::fromLatin1(metaObject()->className()),
                     pseudoSetterNameForIdentifier(identifier)),
            "-[AbstractSC pseudoSetterWithIdentifier:andValue:]");
}

// An invalid result can mean a missing field or a field without a value; only the missing field is
// reported as an error.
QVariant AbstractSC::pseudoGetterWithIdentifier(const QString& identifier)
{
    if (!identifier.isEmpty())
        if (const auto value = pseudoFieldForIdentifier(identifier))
            return *value;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("%1 does not respond to selector %2 as expected")
            .arg(QString::fromLatin1(metaObject()->className()),
                 identifier.isEmpty() ? QStringLiteral("nil") : pseudoGetterNameForIdentifier(identifier)),
        "-[AbstractSC pseudoGetterWithIdentifier:]");
    return QVariant();
}

void AbstractSC::displayMyAccountSummary()
{
    logEmptyImplementation("displayMyAccountSummary", metaObject()->className());
}

// Takes the bank or post choice from the selected payment; without a selection the type is a null
// string.
QString AbstractSC::paymentTypeForPostAccount(const QString& account) const
{
    const std::shared_ptr<Payment> payment = selectedPayment();
    return payment ? paymentTypeForPostAccount(account, payment->isPaymentThroughBank()) : QString();
}

// The checks run in order and the first that accepts the account decides. An account accepted by
// checkPAWithRef gives "PaymentBB" through a bank and "PaymentBP" otherwise, whereas the euro
// reference type ignores throughBank. An account that none accepts gives a null string.
QString AbstractSC::paymentTypeForPostAccount(const QString& account, bool throughBank)
{
    if (account.isEmpty())
        return QString();
    if (CheckSum::checkPAWithoutRef(account))
        return throughBank ? QStringLiteral("PaymentVB") : QStringLiteral("PaymentVP");
    if (CheckSum::checkPAWithRef(account))
        return throughBank ? QStringLiteral("PaymentBB") : QStringLiteral("PaymentBP");
    if (CheckSum::checkPAWithEuroRef(account))
        return QStringLiteral("PaymentEUROREF");
    return QString();
}

void AbstractSC::openClearingWindowWithClearing(const QString& clearing)
{
    Q_UNUSED(clearing);
    logEmptyImplementation("openClearingWindowWithClearing:", metaObject()->className());
}

void AbstractSC::setMainWindowEnabled(bool enabled)
{
    if (host_)
        host_->setMainWindowEnabled(enabled);
}

void AbstractSC::raiseSimpleLocalizedSlipAlertWithTitleAndMessage(const QString& title,
                                                                  const QString& message)
{
    if (host_)
        host_->raiseSimpleAlert(title, message);
}

void AbstractSC::swapPaymentsWithAccount(const QString& account)
{
    const std::shared_ptr<Payment> payment = selectedPayment();
    if (!payment)
        return;
    const std::shared_ptr<Payment> converted = ZVNPaymentsConverter(payment, account).convertedPayment();
    // No result, or the very same object back, means there is nothing to exchange, and the list is
    // left alone.
    if (!converted || converted == payment)
        return;
    swapSelectedPaymentWithPayment(converted);
}

// The host makes the exchange in the list. It is asked only when a selected payment, its row and a
// replacement all exist, so it gets the old payment together with the row it stands in.
void AbstractSC::swapSelectedPaymentWithPayment(const std::shared_ptr<Payment>& payment)
{
    const int row = getRow();
    const std::shared_ptr<Payment> selected = selectedPayment();
    if (!payment || !selected || row < 0 || !host_)
        return;
    host_->replacePaymentWithPaymentAtRow(selected, payment, row);
}

void AbstractSC::reloadDataOfCurrentTableview()
{
    // Reloads just the list of the selected tab; the other one is not touched.
    if (const ZVNSlipListSelection* selection = currentSelection())
        selection->reloadKeepingSelection();
}
