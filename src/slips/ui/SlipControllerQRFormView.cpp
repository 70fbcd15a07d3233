#include "slips/ui/SlipControllerQRFormView.h"

#include "foundation/Localization.h"
#include "interface/QRBillTextStyles.h"
#include "interface/QRBillTextsView.h"
#include "rules/FieldFormatter.h"
#include "slips/SlipControllerQRMANUAL.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNMyAccountPopup.h"
#include "slips/ui/ZVNSlipFormKeyboard.h"
#include "slips/ui/ZVNSlipFormParts.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString slipQRTitle(const char* key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), QString::fromLatin1(key));
}

QLabel* slipQRHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

ZVNTextField* slipQRField(int tag, QWidget* parent, int minimumWidth = 0)
{
    auto* field = new ZVNTextField(tag, parent);
    if (minimumWidth > 0)
        field->setMinimumWidth(minimumWidth);
    return field;
}

} // namespace

SlipControllerQRFormView::SlipControllerQRFormView(SlipControllerQR& controller, bool handEntered,
                                                   QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), form_(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(makePaper(handEntered));
    layout->addWidget(makeBookkeeping());
    layout->addStretch(1);

    // Shown over the form, under the date field, as long as the user chooses.
    calendar_ = new QCalendarWidget(this);
    calendar_->hide();
    connect(calendar_, &QCalendarWidget::clicked, this, [this] { form_.hideCalendar(); });
    connect(calendar_, &QCalendarWidget::activated, this, [this] { form_.hideCalendar(); });

    bindControls();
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
    linkFieldsForTheKeyboard();
}

// The Tab key walks the bill as it is read (account, creditor, reference, message, currency, amount),
// then the bookkeeping band; each field is named by its label or its title.
void SlipControllerQRFormView::linkFieldsForTheKeyboard()
{
    QList<QWidget*> chain;
    for (int tag :
         {int(SlipControllerQRMANUAL::TagBenAccount), int(SlipController::TagName),
          int(SlipControllerQRMANUAL::TagBenStreet), int(SlipControllerQRMANUAL::TagBenStreetNumber),
          int(SlipController::TagZip), int(SlipController::TagCity),
          int(SlipControllerQRMANUAL::TagBenReference), int(SlipControllerQR::TagBenCommunications),
          int(SlipControllerQR::TagCurrency), int(SlipController::TagAmount),
          int(SlipController::TagMyAccountName), int(SlipController::TagDate)})
        chain << controlForTag(tag);
    chain << findChild<QToolButton*>(QStringLiteral("slipCalendarButton"));
    for (int tag :
         {SlipController::TagAccAccountNumber, SlipController::TagAccDate, SlipController::TagAccText,
          SlipController::TagAccAnything, SlipController::TagBeneficiary, SlipController::TagMemo})
        chain << controlForTag(tag);
    ZVNSlipFormKeyboard::chainTabOrder(chain);
    ZVNSlipFormKeyboard::nameFields(this, [this](const QWidget* field) {
        const int tag = ZVNSlipTag::tag(field);
        return tag == ZVNSlipTag::none
                   ? QString()
                   : SlipGenericController::titleForIdentifier(form_.identifierForTag(tag));
    });
}

QWidget* SlipControllerQRFormView::makePaper(bool handEntered)
{
    auto* paper = new QFrame(this);
    paper->setObjectName(QStringLiteral("qrBillPaper"));
    // The bill as it is printed: white paper and black text in every desktop theme.
    paper->setStyleSheet(
        QStringLiteral("QFrame#qrBillPaper { background: white; border: 1px dashed black; }"
                       "QFrame#qrBillPaper QLabel { color: black; background: transparent; }"));
    auto* grid = new QGridLayout(paper);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);

    // Left: the code, currency and amount.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(slipQRHeading(slipQRTitle("qrPaymentPart"), paper));
    qrImage_ = new QLabel(paper);
    ZVNSlipTag::setTag(qrImage_, SlipControllerQR::TagQrCode);
    qrImage_->setFixedSize(166, 166);
    qrImage_->setScaledContents(true);
    left->addWidget(qrImage_);
    auto* money = new QGridLayout;
    money->addWidget(slipQRHeading(slipQRTitle("qrCurrency"), paper), 0, 0);
    money->addWidget(slipQRHeading(slipQRTitle("qrAmount"), paper), 0, 1);
    if (handEntered) {
        auto* currency = new QComboBox(paper);
        currency->addItems({QStringLiteral("CHF"), QStringLiteral("EUR")});
        ZVNSlipTag::setTag(currency, SlipControllerQR::TagCurrency);
        money->addWidget(currency, 1, 0);
    } else {
        auto* currency = new QLabel(paper);
        ZVNSlipTag::setTag(currency, SlipControllerQR::TagCurrency);
        money->addWidget(currency, 1, 0);
    }
    money->addWidget(slipQRField(SlipController::TagAmount, paper, 120), 1, 1);
    left->addLayout(money);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);

    // Right: the bill's texts, or its fields typed by hand.
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    if (!handEntered) {
        texts_ = new QRBillTextsView(paper);
        texts_->setMinimumWidth(280);
        right->addWidget(texts_);
    } else {
        right->addWidget(slipQRHeading(slipQRTitle("qrAccountPayableTo"), paper));
        right->addWidget(slipQRField(SlipControllerQRMANUAL::TagBenAccount, paper, 280));
        right->addWidget(slipQRField(SlipController::TagName, paper));
        auto* street = new QHBoxLayout;
        street->addWidget(slipQRField(SlipControllerQRMANUAL::TagBenStreet, paper), 4);
        street->addWidget(slipQRField(SlipControllerQRMANUAL::TagBenStreetNumber, paper), 1);
        right->addLayout(street);
        auto* town = new QHBoxLayout;
        town->addWidget(slipQRField(SlipController::TagZip, paper), 1);
        towns_ = new ZVNComboBox(SlipController::TagCity, paper);
        town->addWidget(towns_, 3);
        right->addLayout(town);
        right->addSpacing(8);
        right->addWidget(slipQRHeading(slipQRTitle("qrReference"), paper));
        right->addWidget(slipQRField(SlipControllerQRMANUAL::TagBenReference, paper));
    }
    right->addSpacing(8);
    right->addWidget(slipQRHeading(slipQRTitle("qrAdditionalInformation"), paper));
    right->addWidget(slipQRField(SlipControllerQR::TagBenCommunications, paper));
    right->addStretch(1);
    grid->addLayout(right, 0, 1);
    grid->setColumnStretch(1, 1);
    return paper;
}

QWidget* SlipControllerQRFormView::makeBookkeeping()
{
    auto* band = new QWidget(this);
    auto* grid = new QGridLayout(band);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);

    const auto label = [band](const char* key) {
        auto* text = new QLabel(slipQRTitle(key), band);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return text;
    };
    myAccounts_ = new ZVNMyAccountPopup(form_, band);
    ZVNSlipTag::setTag(myAccounts_, SlipController::TagMyAccountName);
    myAccountDetails_ = new QLabel(band);
    myAccountDetails_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel* debitAccount = label("qrDebitAccount");
    debitAccount->setBuddy(myAccounts_);
    grid->addWidget(debitAccount, 0, 0);
    grid->addWidget(myAccounts_, 0, 1);
    grid->addWidget(myAccountDetails_, 1, 1, 1, 3);

    auto* date = new QHBoxLayout;
    date->setSpacing(4);
    ZVNTextField* dateField = slipQRField(SlipController::TagDate, band, 110);
    date->addWidget(dateField);
    auto* calendarButton = new QToolButton(band);
    calendarButton->setObjectName(QStringLiteral("slipCalendarButton"));
    calendarButton->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    if (calendarButton->icon().isNull())
        calendarButton->setText(QStringLiteral("…"));
    calendarButton->setToolTip(slipQRTitle("qrCalendar"));
    connect(calendarButton, &QToolButton::clicked, this, [this] { form_.showCalendar(); });
    date->addWidget(calendarButton);
    date->addStretch(1);
    QLabel* executionDate = label("qrExecutionDate");
    executionDate->setBuddy(dateField);
    grid->addWidget(executionDate, 0, 2);
    grid->addLayout(date, 0, 3);

    grid->addWidget(label("qrBookkeeping"), 2, 0);
    auto* accounting = new QHBoxLayout;
    for (int tag : {SlipController::TagAccAccountNumber, SlipController::TagAccDate,
                    SlipController::TagAccText, SlipController::TagAccAnything})
        accounting->addWidget(slipQRField(tag, band));
    grid->addLayout(accounting, 2, 1, 1, 3);
    grid->addWidget(label("qrBeneficiaryAndMemo"), 3, 0);
    auto* memo = new QHBoxLayout;
    memo->addWidget(slipQRField(SlipController::TagBeneficiary, band), 1);
    memo->addWidget(slipQRField(SlipController::TagMemo, band), 2);
    grid->addLayout(memo, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return band;
}

// --- SlipControllerView
// -------------------------------------------------------------------------------------

void SlipControllerQRFormView::setTownChoices(const QStringList& towns)
{
    ZVNSlipFormParts::setTownChoices(towns_, towns);
}

void SlipControllerQRFormView::setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames)
{
    ZVNSlipFormParts::setMyAccountItems(myAccounts_, defaultTitle, accountNames);
}

void SlipControllerQRFormView::selectMyAccountIndex(int index)
{
    ZVNSlipFormParts::selectMyAccountIndex(myAccounts_, index);
}

void SlipControllerQRFormView::setMyAccountDetails(const QString& summary)
{
    myAccountDetails_->setText(summary);
}

void SlipControllerQRFormView::showFieldRefusal(int tag, const QString& reason)
{
    ZVNSlipFormParts::showFieldRefusal(controlForTag(tag), *this, reason);
}

QString SlipControllerQRFormView::refusalText() const
{
    return fieldRefusal();
}

// A text the field's formatter cannot take never ends the editing: say why beside the field.
void SlipControllerQRFormView::showFormatterRefusal(int tag)
{
    const QString reason = ZVNSlipFormParts::formatterRefusal(qobject_cast<ZVNTextField*>(controlForTag(tag)),
                                                              slipQRTitle("qrRefusedText"));
    if (!reason.isEmpty()) {
        beep();
        showFieldRefusal(tag, reason);
    }
}

bool SlipControllerQRFormView::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<ZVNTextField*>(watched);
    if (field && ZVNSlipFormParts::isLeavingField(event) && !field->hasAcceptableInput())
        showFormatterRefusal(field->tag());
    return ZVNSlipFormWidget::eventFilter(watched, event);
}

void SlipControllerQRFormView::showCalendar(const QDate& date)
{
    ZVNSlipFormParts::showCalendar(calendar_, this, controlForTag(SlipController::TagDate), date);
}

void SlipControllerQRFormView::hideCalendar()
{
    calendar_->hide();
}

bool SlipControllerQRFormView::calendarIsHidden() const
{
    return calendar_->isHidden();
}

QDate SlipControllerQRFormView::calendarDate() const
{
    return calendar_->selectedDate();
}

// --- SlipControllerQRView
// -----------------------------------------------------------------------------------

void SlipControllerQRFormView::setQrBillTexts(const QRBillText& beneficiaryIbanRefAndFinalBeneficiary,
                                              const QRBillText& debtorAndInfos, const QRBillText& dateDue)
{
    if (texts_)
        texts_->setTexts({attributedQRBillText(beneficiaryIbanRefAndFinalBeneficiary),
                          attributedQRBillText(debtorAndInfos), attributedQRBillText(dateDue)});
}

void SlipControllerQRFormView::setQrImage(const QImage& image)
{
    qrImage_->setPixmap(QPixmap::fromImage(image));
}

void SlipControllerQRFormView::clearField(int tag)
{
    ZVNSlipFormWidget::clearField(tag);
    showFieldRefusal(tag, QString());
}
