#include "slips/SlipController.h"

#include "foundation/DateHelpers.h"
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
#include "slips/ZVNSlipDataSource.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

SlipFormView::~SlipFormView() = default;
SlipFormHost::~SlipFormHost() = default;

namespace {

const QString kMyAccountName = QStringLiteral("myAccountName");

QString slipControllerTableName(const QString& key)
{
    return QStringLiteral("LocalizedTFDefaults") + key;
}

} // namespace

SlipController::SlipController(SlipFormHost& host, QObject* parent) : QObject(parent), host_(host)
{
    observeNotifications();
}

SlipController::~SlipController() = default;

void SlipController::observeNotifications()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("ZVNMyAccountsListHasChangedNotification"), nullptr, this,
                       [this](const Notification&) { setupPopup(); });
    center.addObserver(QStringLiteral("ZVNMyDatesHaveChangedNotification"), nullptr, this,
                       [this](const Notification&) { reloadData(); });
    center.addObserver(QStringLiteral("ZVNMyClearingHasChangedNotification"), nullptr, this,
                       [this](const Notification&) { reloadData(); });
    center.addObserver(QStringLiteral("ZVNPaymentIsNotDebitedNotification"), nullptr, this,
                       [this](const Notification&) { resetMyAccountsPopup(); });
    center.addObserver(QStringLiteral("ZVNMyAccountHasChangedNotification"), nullptr, this,
                       [this](const Notification&) { myAccountHasChanged(); });
}

void SlipController::setView(SlipFormView* view)
{
    view_ = view;
    if (view_)
        setupPopup();
}

// --- Field maps -------------------------------------------------------------------------------------------

void SlipController::loadFieldMaps()
{
    allIdentifiers_.clear();
    allTags_.clear();
    if (formKey().isEmpty())
        return;
    QFile file(QStringLiteral(":/slips/IdsForTags%1.json").arg(formKey()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject map = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        bool ok = false;
        const int tag = it.key().toInt(&ok);
        const QString identifier = it.value().toString();
        if (!ok || identifier.isEmpty())
            continue;
        allIdentifiers_.insert(tag, identifier);
        allTags_.insert(identifier, tag);
    }
    setupFormatters();
}

QStringList SlipController::identifiersInTagOrder() const
{
    QList<int> tags = allIdentifiers_.keys();
    std::sort(tags.begin(), tags.end());
    QStringList identifiers;
    for (int tag : tags)
        identifiers << allIdentifiers_.value(tag);
    return identifiers;
}

QString SlipController::zvnDefaultTextForTag(int tag) const
{
    if (formKey().isEmpty())
        return QString();
    const QString key = QString::number(tag);
    const QString text = localizedStringFromTable(slipControllerTableName(formKey()), key);
    return text == key ? QStringLiteral("") : text;
}

std::shared_ptr<FieldFormatter> SlipController::formatterForIdentifier(const QString& identifier) const
{
    return formatters_.value(identifier);
}

void SlipController::setFormatter(int tag, std::shared_ptr<FieldFormatter> formatter)
{
    const QString identifier = identifierForTag(tag);
    if (identifier.isEmpty())
        return;
    if (formatter)
        formatter->setDefaultTitle(zvnDefaultTextForTag(tag));
    formatters_.insert(identifier, std::move(formatter));
}

void SlipController::setupFormatters()
{
    auto name = std::make_shared<TextLengthFormatter>();
    name->setTextLength(70);
    setFormatter(TagName, name);
    setFormatter(TagAmount, std::make_shared<ZVNNumberFormatter>());
    auto date = std::make_shared<ZVNDateFormatter>();
    date->setDateFormat(QStringLiteral("dd'.'MM'.'yyyy"));
    setFormatter(TagDate, date);
    for (int tag : {TagZip, TagCity, TagAccAccountNumber, TagAccDate, TagAccText, TagAccAnything, TagBeneficiary,
                    TagMemo})
        setFormatter(tag, std::make_shared<ZVNForOpticalReadingFormatter>());
}

// --- Reading and writing ------------------------------------------------------------------------------------

QVariant SlipController::objectValueForIdentifier(const QString& identifier) const
{
    ZVNSlipDataSource* source = host_.currentDatasource();
    const int row = getRow();
    if (!source || row < 0)
        return QVariant();
    return source->slipControllerObjectValueForIdentifierRow(host_.slipControllerForDataSource(), identifier, row);
}

bool SlipController::setObjectValueForIdentifier(const QVariant& value, const QString& identifier)
{
    // Showing a payment must never change it, whatever a widget reports while it is being filled.
    if (isFilling() || identifier.isEmpty())
        return false;
    ZVNSlipDataSource* source = host_.currentDatasource();
    const int row = getRow();
    if (!source || row < 0)
        return false;
    return source->slipControllerSetObjectValueForIdentifierRow(host_.slipControllerForDataSource(), value,
                                                                identifier, row);
}

QString SlipController::text(int tag) const
{
    return view_ ? view_->fieldText(identifierForTag(tag)) : QString();
}

bool SlipController::isEmptyField(int tag) const
{
    return text(tag).trimmed().isEmpty();
}

QString SlipController::displayText(const QString& identifier, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    if (const std::shared_ptr<FieldFormatter> formatter = formatterForIdentifier(identifier)) {
        const QString shown = formatter->stringForObjectValue(value);
        // The default title is the view's placeholder, never a text.
        return shown == formatter->defaultTitle() ? QStringLiteral("") : shown;
    }
    if (value.metaType().id() == QMetaType::QDateTime)
        return dottedDateString(value.toDateTime());
    return value.toString();
}

// --- Showing a payment --------------------------------------------------------------------------------------

void SlipController::pseudoSetterWithIdentifier(const QString& identifier, const QVariant& value)
{
    if (!view_ || identifier.isEmpty())
        return;
    if (identifier == kMyAccountName) {
        const QString name = value.toString();
        const QString summary = objectValueForIdentifier(QStringLiteral("summaryForMyAccount")).toString();
        if (!name.isEmpty() && name != defaultMyAccountsPopupTitle()) {
            view_->setMyAccountDetails(summary);
            const int index = int(myAccountNames_.indexOf(name));
            view_->selectMyAccountIndex(index < 0 ? -1 : index + 2);
        } else {
            view_->setMyAccountDetails(value.isValid() ? QStringLiteral("") : summary);
            view_->selectMyAccountIndex(0);
        }
        return;
    }
    view_->setFieldText(identifier, displayText(identifier, value));
}

void SlipController::updateFields()
{
    const int row = getRow();
    if (!view_ || row < 0)
        return;
    FillGuard guard(*this);
    view_->clearAllFields();
    for (const QString& identifier : identifiersInTagOrder())
        pseudoSetterWithIdentifier(identifier, objectValueForIdentifier(identifier));
    fillTownChoices();
    checkFieldsEnabled();
}

QStringList SlipController::townsForPostalCode(const QString& zip)
{
    const PostalCodeDirectory& directory = PostalCodeDirectory::sharedPostalCodeDirectory();
    QStringList towns = directory.townsForPostalCode(zip, QStringLiteral("CH"));
    return towns.isEmpty() ? directory.townsForPostalCode(zip, QStringLiteral("LI")) : towns;
}

void SlipController::fillTownChoices()
{
    if (!view_)
        return;
    const QString zip = text(TagZip).trimmed();
    cityDataSource_ = zip.isEmpty() ? QStringList() : townsForPostalCode(zip);
    view_->setTownChoices(cityDataSource_);
}

void SlipController::reloadData()
{
    updateFields();
    displayMyAccountSummary();
}

void SlipController::checkFieldsEnabled()
{
    if (view_)
        view_->setFieldsEnabled(host_.isShowingCurrentPayments());
}

void SlipController::displayMyAccountSummary()
{
    if (!view_ || getRow() < 0)
        return;
    const QString summary = objectValueForIdentifier(QStringLiteral("summaryForMyAccount")).toString();
    if (!summary.isEmpty())
        view_->setMyAccountDetails(summary);
}

QString SlipController::defaultMyAccountsPopupTitle() const
{
    return localizedMiscString(QStringLiteral("myAccountsPopupDefaultTitle"));
}

void SlipController::setupPopup()
{
    myAccountNames_ = host_.activeMyAccountNames();
    if (!view_)
        return;
    FillGuard guard(*this);
    view_->setMyAccountItems(defaultMyAccountsPopupTitle(), myAccountNames_);
}

// --- Own account --------------------------------------------------------------------------------------------

void SlipController::setMyAccount(int index)
{
    if (isFilling())
        return;
    if (view_ && view_->selectedMyAccountIndex() != index)
        view_->selectMyAccountIndex(index);
    validateField(TagMyAccountName);
    reloadData();
}

void SlipController::myAccountHasChanged()
{
    if (!view_ || getRow() < 0)
        return;
    const QString name = objectValueForIdentifier(kMyAccountName).toString();
    const QString summary = objectValueForIdentifier(QStringLiteral("summaryForMyAccount")).toString();
    FillGuard guard(*this);
    if (name.isEmpty())
        view_->selectMyAccountIndex(0);
    else {
        const int index = int(myAccountNames_.indexOf(name));
        view_->selectMyAccountIndex(index < 0 ? -1 : index + 2);
    }
    view_->setMyAccountDetails(summary);
}

void SlipController::resetMyAccountsPopup()
{
    if (!view_)
        return;
    FillGuard guard(*this);
    view_->selectMyAccountIndex(0);
}

bool SlipController::popupWasClicked()
{
    if (!myAccountNames_.isEmpty())
        return false;
    host_.openMyAccountsWindow();
    return true;
}

// --- Editing ------------------------------------------------------------------------------------------------

bool SlipController::isTagReadOnly(int tag) const
{
    Q_UNUSED(tag);
    return false;
}

void SlipController::refuse(int tag, const QString& reasonKey)
{
    if (!view_)
        return;
    view_->beep();
    view_->showFieldRefusal(identifierForTag(tag), localizedMiscString(reasonKey));
}

bool SlipController::fieldDidEndEditing(int tag, const QString& typed)
{
    const QString identifier = identifierForTag(tag);
    if (!view_ || identifier.isEmpty() || isFilling())
        return true;
    if (const std::shared_ptr<FieldFormatter> formatter = formatterForIdentifier(identifier)) {
        QVariant object;
        QString description;
        if (!formatter->getObjectValueForStringErrorDescription(&object, typed, &description)) {
            view_->beep();
            view_->showFieldRefusal(identifier, description);
            return false;
        }
        view_->showFieldRefusal(identifier, QString());
        const QString shown = displayText(identifier, object);
        if (shown != typed)
            view_->setFieldText(identifier, shown);
    } else {
        view_->showFieldRefusal(identifier, QString());
    }
    const bool mayLeave = controlTextShouldEndEditing(tag);
    controlTextDidEndEditing(tag);
    return mayLeave;
}

bool SlipController::controlTextShouldEndEditing(int tag)
{
    slipControllerControlTextShouldEndEditing(tag);
    return true;
}

void SlipController::slipControllerControlTextShouldEndEditing(int tag)
{
    switch (tag) {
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
        validateField(tag);
        break;
    }
}

void SlipController::endEditingName()
{
    const QString typed = text(TagName);
    if (!identifierForTag(TagBeneficiary).isEmpty() && isEmptyField(TagBeneficiary) && !typed.isEmpty())
        view_->setFieldText(identifierForTag(TagBeneficiary), typed);
    validateField(TagBeneficiary);
    validateField(TagName);
}

void SlipController::endEditingZip()
{
    const QStringList towns = townsForPostalCode(text(TagZip).trimmed());
    cityDataSource_.clear();
    const QString cityIdentifier = identifierForTag(TagCity);
    if (towns.isEmpty()) {
        view_->setFieldText(cityIdentifier, QStringLiteral(""));
    } else {
        const QString town = text(TagCity);
        if (town.isEmpty() || !towns.contains(town))
            view_->setFieldText(cityIdentifier, towns.first());
        cityDataSource_ = towns;
    }
    view_->setTownChoices(cityDataSource_);
    validateField(TagCity);
    validateField(TagZip);
}

void SlipController::endEditingDate()
{
    const QString typed = text(TagDate);
    const QString dateIdentifier = identifierForTag(TagDate);
    if (typed.isEmpty() && objectValueForIdentifier(QStringLiteral("recurrenceType")).toLongLong() != 0) {
        view_->setFieldText(dateIdentifier, todayDottedString());
        host_.updateRecurrenceDateForRow(getRow());
    }
    if (!identifierForTag(TagAccDate).isEmpty() && isEmptyField(TagAccDate) && !typed.isEmpty())
        view_->setFieldText(identifierForTag(TagAccDate), typed);
    validateField(TagAccDate);
    validateField(TagDate);
}

void SlipController::controlTextDidEndEditing(int tag)
{
    if ((tag == TagPostAccount || tag == TagPostAccountAlternate) && isSwapping_) {
        const QString account = refusedPostAccount_;
        isSwapping_ = false;
        host_.swapPaymentsWithAccount(account);
        refusedPostAccount_.clear();
    }
}

bool SlipController::postAccountWasRefused(const QString& account)
{
    if (getRow() < 0 || host_.paymentTypeForPostAccount(account).isEmpty())
        return false;
    refusedPostAccount_ = account;
    isSwapping_ = true;
    return true;
}

QVariant SlipController::committedValue(int tag) const
{
    const QString identifier = identifierForTag(tag);
    const QString typed = text(tag);
    if (typed.isEmpty())
        return QVariant();
    const std::shared_ptr<FieldFormatter> formatter = formatterForIdentifier(identifier);
    if (tag == TagAmount) {
        const std::optional<Decimal> amount = ZVNNumberFormatter::amountFromTypedString(typed);
        return amount ? QVariant::fromValue(*amount) : QVariant();
    }
    if (tag == TagDate) {
        QVariant object;
        if (!formatter || !formatter->getObjectValueForStringErrorDescription(&object, typed, nullptr))
            return QVariant();
        return object.metaType().id() == QMetaType::QDateTime ? object : QVariant();
    }
    return typed;
}

void SlipController::validateField(int tag)
{
    const QString identifier = identifierForTag(tag);
    if (!view_ || identifier.isEmpty() || getRow() < 0 || isTagReadOnly(tag) || isFilling())
        return;
    QVariant value;
    if (tag == TagMyAccountName) {
        const int index = view_->selectedMyAccountIndex();
        if (index >= 2 && index - 2 < myAccountNames_.size())
            value = myAccountNames_.at(index - 2);
    } else {
        value = committedValue(tag);
    }
    if (tag == TagDate && value.isValid() && host_.usesLastDateUsed())
        host_.setLastDateUsed(value.toDateTime());
    setObjectValueForIdentifier(value, identifier);
}

bool SlipController::checkField(int tag)
{
    Q_UNUSED(tag);
    return true;
}

bool SlipController::isSelectedFieldValid()
{
    if (!view_)
        return true;
    const QString editing = view_->editingField();
    return editing.isEmpty() ? true : checkField(tagForIdentifier(editing));
}

void SlipController::validateSelectedField()
{
    if (!view_)
        return;
    const QString editing = view_->editingField();
    if (!editing.isEmpty())
        validateField(tagForIdentifier(editing));
}

// --- Field checks -------------------------------------------------------------------------------------------

bool SlipController::checkAmountField(int tag)
{
    if (isEmptyField(tag))
        return true;
    // The same reading as the field's formatter, so that a text the field shows is never refused here.
    const std::shared_ptr<FieldFormatter> formatter = formatterForIdentifier(identifierForTag(tag));
    const std::shared_ptr<FieldFormatter> reader = formatter ? formatter : std::make_shared<ZVNNumberFormatter>();
    QVariant object;
    QString description;
    if (reader->getObjectValueForStringErrorDescription(&object, text(tag), &description))
        return true;
    if (view_) {
        view_->beep();
        view_->showFieldRefusal(identifierForTag(tag), description);
    }
    return false;
}

bool SlipController::checkSwissIbanField(int tag)
{
    if (isEmptyField(tag) || isSwissNonQRIBAN(text(tag).toUpper()))
        return true;
    refuse(tag, QStringLiteral("slipSwissIbanRefusedMessage"));
    return false;
}

bool SlipController::checkSwissIbanOrQrIbanField(int tag)
{
    if (isEmptyField(tag))
        return true;
    const QString account = text(tag).toUpper();
    if (!CheckSum::checkIbanCH(account)) {
        refuse(tag, QStringLiteral("slipSwissIbanOrQrIbanRefusedMessage"));
        return false;
    }
    const QString formatted = ibanFormattedString(account);
    view_->setFieldText(identifierForTag(tag), formatted);
    const int referenceTag = benReferenceTag();
    if (referenceTag == 0 || isEmptyField(referenceTag))
        return true;
    const QString reference = text(referenceTag);
    const bool isQrIban = CheckSum::checkQrIbanCH(formatted);
    if (isQrIban ? CheckSum::checkRef(reference) : CheckSum::checkRefScor(reference))
        return true;
    refuse(tag, isQrIban ? QStringLiteral("slipQrIbanNeedsQrReferenceMessage")
                         : QStringLiteral("slipIbanNeedsCreditorReferenceMessage"));
    return false;
}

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
    const int accountTag = benAccountTag();
    const QString account = text(accountTag).toUpper();
    if (accountTag == 0 || isEmptyField(accountTag) || !CheckSum::checkIbanCH(account))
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

// --- Calendar -----------------------------------------------------------------------------------------------

void SlipController::showCalendar()
{
    if (!view_)
        return;
    QVariant object;
    const auto formatter = formatterForIdentifier(identifierForTag(TagDate));
    QDate date = QDate::currentDate();
    if (formatter && formatter->getObjectValueForStringErrorDescription(&object, text(TagDate), nullptr) &&
        object.metaType().id() == QMetaType::QDateTime)
        date = object.toDateTime().date();
    view_->showCalendar(date);
}

void SlipController::hideCalendar()
{
    if (!view_ || view_->calendarIsHidden())
        return;
    const QDate date = view_->calendarDate();
    view_->hideCalendar();
    if (date.isValid())
        view_->setFieldText(identifierForTag(TagDate), dottedDateString(QDateTime(date, QTime(0, 0))));
    validateField(TagDate);
    view_->focusField(identifierForTag(TagDate));
}

void SlipController::hideCalendarWithoutValidating()
{
    if (view_)
        view_->hideCalendar();
}

bool SlipController::calendarIsHidden() const
{
    return !view_ || view_->calendarIsHidden();
}
