#include "slips/ui/ZVNTransferSlipView.h"

#include "foundation/Localization.h"
#include "rules/FieldFormatter.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNClearingFormWidget.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNMyAccountPopup.h"
#include "slips/ui/ZVNSlipFormKeyboard.h"
#include "slips/ui/ZVNSlipFormParts.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QSet<QString> transferSlipViewOwnIdentifiers(const ZVNClearingFormWidget& form)
{
    const QStringList identifiers = form.logic().identifiers();
    return QSet<QString>(identifiers.begin(), identifiers.end());
}

QString transferSlipViewTitle(const QString& key)
{
    return SlipGenericController::titleForIdentifier(key);
}

// The tags the right-hand side shows: what every payment has, whatever its kind.
bool transferSlipViewIsSharedTag(int tag)
{
    switch (tag) {
    case SlipController::TagMyAccountName:
    case SlipController::TagAmount:
    case SlipController::TagDate:
    case SlipController::TagAccAccountNumber:
    case SlipController::TagAccDate:
    case SlipController::TagAccText:
    case SlipController::TagAccAnything:
    case SlipController::TagBeneficiary:
    case SlipController::TagMemo:
        return true;
    default:
        return false;
    }
}

} // namespace

ZVNTransferSlipView::ZVNTransferSlipView(SlipTransferController& controller, QWidget* parent)
    : ZVNTransferSlipView(controller, new ZVNClearingFormWidget(controller.slipKey(), nullptr), parent)
{}

ZVNTransferSlipView::ZVNTransferSlipView(SlipTransferController& controller,
                                         ZVNClearingFormWidget* clearingForm, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), form_(controller), clearingForm_(clearingForm),
      own_(transferSlipViewOwnIdentifiers(*clearingForm))
{
    setObjectName(QStringLiteral("transferSlipView"));
    clearingForm_->setParent(this);
    if (QLayout* own = clearingForm_->layout())
        own->setContentsMargins(0, 8, 0, 0);
    ZVNClearingFormLogic& logic = clearingForm_->logic();
    logic.setHost(&controller);
    logic.setController(&controller);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);
    addBeneficiaryFields();
    columns->addWidget(clearingForm_, 1, Qt::AlignTop);
    columns->addWidget(makeSharedFields(), 1, Qt::AlignTop);
    layout->addLayout(columns);
    layout->addStretch(1);

    // Shown over the form, under the date field, as long as the user chooses.
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("slipCalendar"));
    calendar_->hide();
    connect(calendar_, &QCalendarWidget::clicked, this, [this] { form_.hideCalendar(); });
    connect(calendar_, &QCalendarWidget::activated, this, [this] { form_.hideCalendar(); });
    connect(this, &ZVNSlipFormWidget::fieldClicked, this, [this] { form_.hideCalendarWithoutValidating(); });

    bindControls();
    // The postal code and town share one label: empty, each says which it is (shown only, never a value).
    if (auto* zip = qobject_cast<ZVNTextField*>(controlForTag(SlipController::TagZip));
        zip && zip->defaultTitle().isEmpty())
        zip->setPlaceholderText(transferSlipViewTitle(QStringLiteral("benZip")));
    if (towns_ && towns_->defaultTitle().isEmpty())
        towns_->lineEdit()->setPlaceholderText(transferSlipViewTitle(QStringLiteral("benCity")));
    // Formatters after the default titles, which the fields learn from the form when they are bound.
    for (int tag : fieldTags()) {
        auto* field = qobject_cast<ZVNTextField*>(controlForTag(tag));
        if (!field)
            continue;
        if (std::shared_ptr<FieldFormatter> formatter = form_.formatterForTag(tag))
            field->setFormatter(formatter);
        connect(field, &QLineEdit::textEdited, this, [this, tag] { showFieldRefusal(tag, QString()); });
        field->installEventFilter(this);
    }

    linkTabOrder();
    ZVNSlipFormKeyboard::nameFields(this, [this](const QWidget* field) {
        QString identifier = field->property("zvnIdentifier").toString();
        if (const int tag = ZVNSlipTag::tag(field); identifier.isEmpty() && tag != ZVNSlipTag::none)
            identifier = form_.fieldMaps().identifierForTag(tag);
        return identifier.isEmpty() ? QString() : transferSlipViewTitle(identifier);
    });

    connect(clearingForm_, &ZVNClearingFormWidget::mainWindowEnabledChanged, &controller,
            &AbstractSC::setMainWindowEnabled);
    connect(clearingForm_, &ZVNClearingFormWidget::swapRequested, &controller,
            &SlipTransferController::swapSelectedPaymentToKind);
    connect(clearingForm_, &ZVNClearingFormWidget::reloadRequested, &controller,
            &AbstractSC::reloadDataOfCurrentTableview);
}

// The beneficiary's name, postal code and town follow the account among the transfer's own fields, on
// their label edge.
void ZVNTransferSlipView::addBeneficiaryFields()
{
    const ZVNSlipFieldMaps& maps = form_.fieldMaps();
    const auto has = [&maps](int tag) { return !maps.identifierForTag(tag).isEmpty(); };
    if (has(SlipController::TagName))
        clearingForm_->insertLeadingRow(transferSlipViewTitle(QStringLiteral("benName")),
                                        new ZVNTextField(SlipController::TagName, clearingForm_));
    if (has(SlipController::TagZip) || has(SlipController::TagCity)) {
        auto* place = new QWidget(clearingForm_);
        auto* row = new QHBoxLayout(place);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        QStringList titles;
        if (has(SlipController::TagZip)) {
            auto* zip = new ZVNTextField(SlipController::TagZip, place);
            zip->setMaximumWidth(90);
            row->addWidget(zip);
            titles << transferSlipViewTitle(QStringLiteral("benZip"));
        }
        if (has(SlipController::TagCity)) {
            towns_ = new ZVNComboBox(SlipController::TagCity, place);
            row->addWidget(towns_, 1);
            titles << transferSlipViewTitle(QStringLiteral("benCity"));
        }
        // The transfer's logic hides the beneficiary's address by these (an ISO 20022 transfer to an IBAN).
        clearingForm_->insertLeadingRow(
            titles.join(QStringLiteral(" / ")), place,
            {maps.identifierForTag(SlipController::TagZip), maps.identifierForTag(SlipController::TagCity)});
    }
    // A field of the kind's map that neither side names: a plain labelled field, so it stays editable.
    for (int tag : maps.tags()) {
        const QString identifier = maps.identifierForTag(tag);
        if (own_.contains(identifier) || transferSlipViewIsSharedTag(tag) || tag == SlipController::TagName ||
            tag == SlipController::TagZip || tag == SlipController::TagCity)
            continue;
        clearingForm_->insertLeadingRow(transferSlipViewTitle(identifier),
                                        new ZVNTextField(tag, clearingForm_));
    }
}

QWidget* ZVNTransferSlipView::makeSharedFields()
{
    auto* side = new QWidget(this);
    auto* form = new QFormLayout(side);
    form->setContentsMargins(0, 8, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const ZVNSlipFieldMaps& maps = form_.fieldMaps();
    const auto has = [&maps](int tag) { return !maps.identifierForTag(tag).isEmpty(); };
    const auto title = [](const char* key) { return transferSlipViewTitle(QString::fromLatin1(key)); };

    if (has(SlipController::TagMyAccountName)) {
        myAccounts_ = new ZVNMyAccountPopup(form_, side);
        myAccounts_->setObjectName(QStringLiteral("myAccountsPopup"));
        myAccounts_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        ZVNSlipTag::setTag(myAccounts_, SlipController::TagMyAccountName);
        form->addRow(title("myAccountName"), myAccounts_);
        myAccountDetails_ = new QLabel(side);
        myAccountDetails_->setObjectName(QStringLiteral("myAccountDetails"));
        myAccountDetails_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        myAccountDetails_->setWordWrap(true);
        form->addRow(QString(), myAccountDetails_);
    }
    if (has(SlipController::TagAmount)) {
        auto* amount = new ZVNTextField(SlipController::TagAmount, side);
        amount->setAlignment(Qt::AlignRight);
        amount->setMaximumWidth(160);
        form->addRow(title("amount"), amount);
    }
    if (has(SlipController::TagDate)) {
        auto* date = new QWidget(side);
        auto* row = new QHBoxLayout(date);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* field = new ZVNTextField(SlipController::TagDate, date);
        field->setMaximumWidth(120);
        row->addWidget(field);
        auto* calendarButton = new QToolButton(date);
        calendarButton_ = calendarButton;
        calendarButton->setObjectName(QStringLiteral("slipCalendarButton"));
        calendarButton->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
        if (calendarButton->icon().isNull())
            calendarButton->setText(QStringLiteral("…"));
        calendarButton->setToolTip(title("qrCalendar"));
        connect(calendarButton, &QToolButton::clicked, this, [this] { form_.showCalendar(); });
        row->addWidget(calendarButton);
        row->addStretch(1);
        form->addRow(title("date"), date);
    }
    for (int tag :
         {SlipController::TagAccAccountNumber, SlipController::TagAccDate, SlipController::TagAccText,
          SlipController::TagAccAnything, SlipController::TagBeneficiary, SlipController::TagMemo})
        if (has(tag))
            form->addRow(transferSlipViewTitle(maps.identifierForTag(tag)), new ZVNTextField(tag, side));
    return side;
}

QString ZVNTransferSlipView::refusalText() const
{
    return fieldRefusal();
}

// --- SlipTransferControllerView
// -----------------------------------------------------------------------------

ZVNClearingFormLogic* ZVNTransferSlipView::clearingLogic() const
{
    return &clearingForm_->logic();
}

void ZVNTransferSlipView::showClearingRow(int row)
{
    clearingForm_->showRow(row);
    // The transfer's logic may have ordered its own fields anew for this payment.
    linkTabOrder();
}

void ZVNTransferSlipView::linkTabOrder()
{
    QList<QWidget*> chain;
    const auto add = [&chain](QWidget* widget) {
        if (widget && !chain.contains(widget))
            chain.append(widget);
    };
    const QList<int> tags = fieldTags();
    // The beneficiary's fields this view put among the own ones (an own field may carry a tag too).
    const auto onBeneficiarySide = [this](int tag) {
        QWidget* control = controlForTag(tag);
        return control && clearingForm_->isAncestorOf(control) &&
               !control->property("zvnIdentifier").isValid();
    };
    // The kind's logic may give its own order (of own and common fields alike); the slip's order then
    // follows for the fields it leaves out: the account, the beneficiary's name and address, the kind's
    // other fields (reference, bank, currency), the debit account, amount and date, the bookkeeping.
    for (const QString& identifier : clearingForm_->tabOrder()) {
        QWidget* own = clearingForm_->control(identifier);
        const int tag = own ? 0 : form_.tagForIdentifier(identifier);
        add(own ? own : (tag > 0 ? controlForTag(tag) : nullptr));
    }
    const QStringList own = clearingForm_->fieldOrder();
    add(clearingForm_->control(own.value(0)));
    for (int tag : tags)
        if (onBeneficiarySide(tag))
            add(controlForTag(tag));
    for (const QString& identifier : own)
        add(clearingForm_->control(identifier));
    for (int tag : {SlipController::TagMyAccountName, SlipController::TagAmount, SlipController::TagDate})
        add(controlForTag(tag));
    add(calendarButton_);
    for (int tag : tags)
        add(controlForTag(tag));
    ZVNSlipFormKeyboard::chainTabOrder(chain);
}

QString ZVNTransferSlipView::editingOwnIdentifier() const
{
    for (QWidget* focused = QApplication::focusWidget(); focused && focused != clearingForm_;
         focused = focused->parentWidget()) {
        const QVariant identifier = focused->property("zvnIdentifier");
        if (identifier.isValid() && clearingForm_->isAncestorOf(focused))
            return identifier.toString();
    }
    return QString();
}

QString ZVNTransferSlipView::fieldText(int tag) const
{
    AbstractSC* shown = controller();
    const QString identifier = shown ? shown->identifierForTag(tag) : QString();
    if (own_.contains(identifier))
        return clearingForm_->fieldText(identifier);
    return ZVNSlipFormWidget::fieldText(tag);
}

void ZVNTransferSlipView::clearField(int tag)
{
    ZVNSlipFormWidget::clearField(tag);
    showFieldRefusal(tag, QString());
}

// --- SlipControllerView
// -------------------------------------------------------------------------------------

void ZVNTransferSlipView::setTownChoices(const QStringList& towns)
{
    ZVNSlipFormParts::setTownChoices(towns_, towns);
}

void ZVNTransferSlipView::setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames)
{
    ZVNSlipFormParts::setMyAccountItems(myAccounts_, defaultTitle, accountNames);
}

void ZVNTransferSlipView::selectMyAccountIndex(int index)
{
    ZVNSlipFormParts::selectMyAccountIndex(myAccounts_, index);
}

void ZVNTransferSlipView::setMyAccountDetails(const QString& summary)
{
    if (!myAccountDetails_)
        return;
    myAccountDetails_->setText(summary);
    // No empty row under the pop-up while no account is chosen.
    myAccountDetails_->setVisible(!summary.trimmed().isEmpty());
}

void ZVNTransferSlipView::showFieldRefusal(int tag, const QString& reason)
{
    ZVNSlipFormParts::showFieldRefusal(controlForTag(tag), *this, reason);
}

void ZVNTransferSlipView::showCalendar(const QDate& date)
{
    ZVNSlipFormParts::showCalendar(calendar_, this, controlForTag(SlipController::TagDate), date);
}

void ZVNTransferSlipView::hideCalendar()
{
    calendar_->hide();
}

bool ZVNTransferSlipView::calendarIsHidden() const
{
    return calendar_->isHidden();
}

QDate ZVNTransferSlipView::calendarDate() const
{
    return calendar_->selectedDate();
}

// A text the field's formatter cannot take never ends the editing: say why.
void ZVNTransferSlipView::showFormatterRefusal(int tag)
{
    const QString reason =
        ZVNSlipFormParts::formatterRefusal(qobject_cast<ZVNTextField*>(controlForTag(tag)),
                                           transferSlipViewTitle(QStringLiteral("qrRefusedText")));
    if (!reason.isEmpty()) {
        beep();
        showFieldRefusal(tag, reason);
    }
}

bool ZVNTransferSlipView::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<ZVNTextField*>(watched);
    if (field && ZVNSlipFormParts::isLeavingField(event) && !field->hasAcceptableInput())
        showFormatterRefusal(field->tag());
    return ZVNSlipFormWidget::eventFilter(watched, event);
}
