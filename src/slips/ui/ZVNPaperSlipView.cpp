#include "slips/ui/ZVNPaperSlipView.h"

#include "foundation/Localization.h"
#include "rules/AccountRules.h"
#include "rules/FieldFormatter.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNClearingField.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "slips/ui/ZVNMyAccountPopup.h"
#include "slips/ui/ZVNSlipFormKeyboard.h"
#include "slips/ui/ZVNSlipFormParts.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString paperSlipTitle(const QString& identifier)
{
    return SlipGenericController::titleForIdentifier(identifier);
}

// What every payment has, whatever its kind: shown on the right.
bool paperSlipIsSharedTag(int tag)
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

bool paperSlipIsFlag(const QString& identifier)
{
    return identifier.startsWith(QLatin1String("is"));
}

} // namespace

ZVNPaperSlipView::ZVNPaperSlipView(SlipController& controller, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), form_(controller), formAlive_(&controller)
{
    setObjectName(QStringLiteral("paperSlipView"));
    setAutoFillBackground(true);
    QPalette slip = palette();
    slip.setColor(QPalette::Window, colourForBackground(controller.slipBackgroundImageName()));
    setPalette(slip);
    background_ = backgroundResource(controller.slipBackgroundImageName());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);

    // The beneficiary's side in the order the slip is read: the account, the name and address, then the
    // kind's own fields, the message before the currency.
    auto* side = new QWidget(this);
    auto* rows = new QFormLayout(side);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    ownRows_ = rows;
    const ZVNSlipFieldMaps& maps = controller.fieldMaps();
    const QList<int> own = ownFieldOrder();
    QList<int> shown;
    for (int tag : own) {
        const QString identifier = maps.identifierForTag(tag);
        if (QWidget* control = makeControl(tag, identifier, side)) {
            rows->addRow(paperSlipTitle(identifier), control);
            shown.append(tag);
        }
    }
    columns->addWidget(side, 1, Qt::AlignTop);
    columns->addWidget(makeSharedFields(), 1, Qt::AlignTop);
    layout->addLayout(columns);
    layout->addStretch(1);

    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("slipCalendar"));
    calendar_->hide();
    connect(calendar_, &QCalendarWidget::clicked, this, [this] { form_.hideCalendar(); });
    connect(calendar_, &QCalendarWidget::activated, this, [this] { form_.hideCalendar(); });
    connect(this, &ZVNSlipFormWidget::fieldClicked, this, [this] { form_.hideCalendarWithoutValidating(); });

    bindControls();
    if (clearingField_) {
        clearingField_->setDefaultTitle(
            form_.zvnDefaultTextForTag(QString::number(form_.clearingFieldTag())));
        clearingField_->setBenAccountField(qobject_cast<QLineEdit*>(controlForTag(form_.benAccountField())));
        form_.observeClearingField(clearingField_);
    }
    // Formatters after the default titles, which the fields learn from the form when they are bound. A
    // field whose refused text the form answers itself (a sheet, a payment of another kind) takes any text.
    for (int tag : fieldTags()) {
        auto* field = qobject_cast<ZVNTextField*>(controlForTag(tag));
        if (!field)
            continue;
        if (std::shared_ptr<FieldFormatter> formatter = form_.formatterForTag(tag);
            formatter && !form_.answersRefusedText(tag))
            field->setFormatter(formatter);
        connect(field, &QLineEdit::textEdited, this, [this, tag] { showFieldRefusal(tag, QString()); });
        field->installEventFilter(this);
    }
    linkTabOrder(shown);
    ZVNSlipFormKeyboard::nameFields(this, [this](const QWidget* field) {
        const int tag = ZVNSlipTag::tag(field);
        const QString identifier =
            tag == ZVNSlipTag::none ? QString() : form_.fieldMaps().identifierForTag(tag);
        return identifier.isEmpty() ? QString() : paperSlipTitle(identifier);
    });
    form_.setCorrections(this);
}

ZVNPaperSlipView::~ZVNPaperSlipView()
{
    delete clearingSheet_.data();
    // The form may go first (the container deletes its forms before the box's widgets).
    if (formAlive_ && formAlive_->corrections() == this)
        formAlive_->setCorrections(nullptr);
}

QColor ZVNPaperSlipView::colourForBackground(const QString& backgroundName)
{
    if (backgroundName == QLatin1String("FondsBulletinBP"))
        return QColor(0xfb, 0xe3, 0xc4); // orange slips
    if (backgroundName == QLatin1String("FondsBulletinRose5"))
        return QColor(0xf8, 0xdc, 0xdc); // red slips
    if (backgroundName == QLatin1String("FondsBulletinJaune5"))
        return QColor(0xfb, 0xf3, 0xc8); // money order and yellow forms
    if (backgroundName == QLatin1String("FondsBulletinBlanc5"))
        return QColor(0xdd, 0xe8, 0xf6); // foreign transfers
    if (backgroundName == QLatin1String("FondsBulletinBleu5"))
        return QColor(0xdb, 0xe5, 0xfa); // SEPA transfers
    return QColor(0xf4, 0xf4, 0xf4);
}

QString ZVNPaperSlipView::backgroundResource(const QString& backgroundName)
{
    const QString path = QStringLiteral(":/slipbackgrounds/%1.svg").arg(backgroundName);
    return backgroundName.isEmpty() || !QFile::exists(path) ? QString() : path;
}

void ZVNPaperSlipView::paintEvent(QPaintEvent* event)
{
    if (!background_.isEmpty()) {
        // Drawn once per size: a form is repainted far more often than resized.
        if (paper_.size() != size() * devicePixelRatioF()) {
            paper_ = QPixmap(size() * devicePixelRatioF());
            paper_.setDevicePixelRatio(devicePixelRatioF());
            paper_.fill(palette().color(QPalette::Window));
            QPainter drawing(&paper_);
            QSvgRenderer(background_).render(&drawing, QRectF(QPointF(0, 0), QSizeF(size())));
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, paper_);
    }
    ZVNSlipFormWidget::paintEvent(event);
}

QList<int> ZVNPaperSlipView::ownFieldOrder() const
{
    const ZVNSlipFieldMaps& maps = form_.fieldMaps();
    QList<int> own;
    const QList<int> reading = form_.readingOrder();
    for (int tag : reading.isEmpty()
                       ? QList<int>{int(SlipController::TagPostAccount), int(SlipController::TagName), 43, 44,
                                    int(SlipController::TagZip), int(SlipController::TagCity)}
                       : reading)
        if (maps.tags().contains(tag) && !own.contains(tag))
            own.append(tag);
    const qsizetype addressEnd = own.size();
    for (int tag : maps.tags())
        if (!paperSlipIsSharedTag(tag) && !own.contains(tag))
            own.append(tag);
    if (!reading.isEmpty())
        return own;
    // What the beneficiary is told (the message, a reference) comes before the currency.
    for (int told : {40, 46}) {
        const qsizetype message = own.indexOf(told);
        const qsizetype currency = own.indexOf(125);
        if (message >= addressEnd && currency >= addressEnd && currency < message)
            own.move(message, currency);
    }
    return own;
}

QWidget* ZVNPaperSlipView::makeControl(int tag, const QString& identifier, QWidget* parent)
{
    if (identifier == QLatin1String("isHanded"))
        return nullptr; // kept by the payment, shown nowhere
    QWidget* control = nullptr;
    if (tag == form_.clearingFieldTag()) {
        clearingField_ = new ZVNClearingField(parent);
        ZVNSlipTag::setTag(clearingField_, tag);
        control = clearingField_;
    } else if (form_.townTags().contains(tag)) {
        auto* towns = new ZVNComboBox(tag, parent);
        towns_.insert(tag, towns);
        control = towns;
    } else if (form_.popupTags().contains(tag)) {
        control = new QComboBox(parent);
        ZVNSlipTag::setTag(control, tag);
    } else if (paperSlipIsFlag(identifier)) {
        control = new QCheckBox(parent);
        ZVNSlipTag::setTag(control, tag);
    } else {
        auto* field = new ZVNTextField(tag, parent);
        // A value the form shows from others (a country read from the IBAN) is not typed.
        if (form_.isTagReadOnly(tag)) {
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
        }
        if (tag == form_.benAccountField()) {
            // A Swiss IBAN shown in its groups is read whole, without scrolling the field.
            const int text =
                field->fontMetrics().horizontalAdvance(QStringLiteral("CH00 0000 0000 0000 0000 0"));
            field->setMinimumWidth(text + 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12);
        }
        control = field;
    }
    control->setObjectName(identifier + QStringLiteral("Field"));
    return control;
}

QWidget* ZVNPaperSlipView::makeSharedFields()
{
    auto* side = new QWidget(this);
    auto* rows = new QFormLayout(side);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const ZVNSlipFieldMaps& maps = form_.fieldMaps();
    const auto has = [&maps](int tag) { return !maps.identifierForTag(tag).isEmpty(); };
    if (has(SlipController::TagMyAccountName)) {
        myAccounts_ = new ZVNMyAccountPopup(form_, side);
        myAccounts_->setObjectName(QStringLiteral("myAccountsPopup"));
        ZVNSlipTag::setTag(myAccounts_, SlipController::TagMyAccountName);
        rows->addRow(paperSlipTitle(QStringLiteral("myAccountName")), myAccounts_);
        myAccountDetails_ = new QLabel(side);
        myAccountDetails_->setObjectName(QStringLiteral("myAccountDetails"));
        myAccountDetails_->setWordWrap(true);
        rows->addRow(QString(), myAccountDetails_);
    }
    if (has(SlipController::TagAmount)) {
        auto* amount = new ZVNTextField(SlipController::TagAmount, side);
        amount->setAlignment(Qt::AlignRight);
        amount->setMaximumWidth(160);
        rows->addRow(paperSlipTitle(QStringLiteral("amount")), amount);
    }
    if (has(SlipController::TagDate)) {
        auto* date = new QWidget(side);
        auto* row = new QHBoxLayout(date);
        row->setContentsMargins(0, 0, 0, 0);
        auto* field = new ZVNTextField(SlipController::TagDate, date);
        field->setMaximumWidth(120);
        row->addWidget(field);
        calendarButton_ = new QToolButton(date);
        calendarButton_->setObjectName(QStringLiteral("slipCalendarButton"));
        calendarButton_->setText(QStringLiteral("…"));
        calendarButton_->setToolTip(paperSlipTitle(QStringLiteral("qrCalendar")));
        connect(calendarButton_, &QToolButton::clicked, this, [this] { form_.showCalendar(); });
        row->addWidget(calendarButton_);
        row->addStretch(1);
        rows->addRow(paperSlipTitle(QStringLiteral("date")), date);
    }
    for (int tag :
         {SlipController::TagAccAccountNumber, SlipController::TagAccDate, SlipController::TagAccText,
          SlipController::TagAccAnything, SlipController::TagBeneficiary, SlipController::TagMemo})
        if (has(tag))
            rows->addRow(paperSlipTitle(maps.identifierForTag(tag)), new ZVNTextField(tag, side));
    return side;
}

// The beneficiary's side top to bottom, then the debit account, amount and date, then the bookkeeping.
void ZVNPaperSlipView::linkTabOrder(const QList<int>& ownTags)
{
    QList<QWidget*> chain;
    for (int tag : ownTags)
        chain.append(controlForTag(tag));
    for (int tag : {SlipController::TagMyAccountName, SlipController::TagAmount, SlipController::TagDate})
        chain.append(controlForTag(tag));
    chain.append(calendarButton_);
    for (int tag : fieldTags())
        if (!chain.contains(controlForTag(tag)))
            chain.append(controlForTag(tag));
    ZVNSlipFormKeyboard::chainTabOrder(chain);
}

void ZVNPaperSlipView::clearField(int tag)
{
    ZVNSlipFormWidget::clearField(tag);
    showFieldRefusal(tag, QString());
}

void ZVNPaperSlipView::setTownChoices(const QStringList& towns)
{
    ZVNSlipFormParts::setTownChoices(towns_.value(SlipController::TagCity), towns);
}

void ZVNPaperSlipView::setTownChoicesForTag(int tag, const QStringList& towns)
{
    ZVNComboBox* box = towns_.value(tag);
    if (!box)
        return;
    // The form has put the town it chose into the box already: keep it shown over the new list.
    const QString chosen = box->isDefaultTitleDisplayed() ? QString() : box->currentText();
    box->setItems(towns);
    if (chosen.isEmpty())
        box->displayDefaultTitle();
    else
        box->setStringValue(chosen);
}

void ZVNPaperSlipView::setPopupItems(int tag, const QString& title, const QStringList& titles)
{
    auto* popup = qobject_cast<QComboBox*>(controlForTag(tag));
    if (!popup)
        return;
    const QSignalBlocker blocker(popup);
    const QString selected = popup->currentIndex() > 0 ? popup->currentText() : QString();
    popup->clear();
    // A pop-up without title (the charges) offers its choices alone.
    if (!title.isNull()) {
        popup->addItem(title);
        popup->insertSeparator(1);
    }
    popup->addItems(titles);
    const int index = selected.isEmpty() ? -1 : popup->findText(selected);
    popup->setCurrentIndex(index >= 0 ? index : 0);
}

void ZVNPaperSlipView::setFieldEnabled(int tag, bool enabled)
{
    if (QWidget* control = controlForTag(tag))
        control->setEnabled(enabled);
}

void ZVNPaperSlipView::setFieldHidden(int tag, bool hidden)
{
    QWidget* control = controlForTag(tag);
    if (control && ownRows_ && ownRows_->indexOf(control) >= 0) {
        // The row's label and control hidden: the rows left close up.
        if (QWidget* label = ownRows_->labelForField(control))
            label->setVisible(!hidden);
        control->setVisible(!hidden);
    } else if (control)
        control->setVisible(!hidden);
}

void ZVNPaperSlipView::setTabOrder(const QList<int>& tags)
{
    QList<QWidget*> chain;
    for (int tag : tags) {
        if (QWidget* control = controlForTag(tag); control && !chain.contains(control))
            chain.append(control);
        if (tag == SlipController::TagDate)
            chain.append(calendarButton_);
    }
    for (int tag : fieldTags())
        if (QWidget* control = controlForTag(tag); control && !chain.contains(control)) {
            chain.append(control);
            if (tag == SlipController::TagDate)
                chain.append(calendarButton_);
        }
    ZVNSlipFormKeyboard::chainTabOrder(chain);
}

void ZVNPaperSlipView::setClearingPreviousValue(const QString& text)
{
    if (clearingField_)
        clearingField_->logic().setPreviousStringValue(text);
}

void ZVNPaperSlipView::openClearingSearch(ZVNClearingSearch& search, std::function<void(bool)> ended)
{
    if (!clearingSheet_ || clearingSheetSearch_ != &search) {
        delete clearingSheet_.data();
        clearingSheet_ = new WindowClearingController(search, window());
        clearingSheetSearch_ = &search;
    }
    clearingSheet_->refreshFromSearch();
    clearingSheet_->disconnect(this);
    connect(clearingSheet_, &QDialog::finished, this, [ended = std::move(ended)](int code) {
        if (ended)
            ended(code == 1);
    });
    clearingSheet_->open();
}

void ZVNPaperSlipView::closeClearingSearch()
{
    delete clearingSheet_.data();
    clearingSheetSearch_ = nullptr;
}

void ZVNPaperSlipView::setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames)
{
    ZVNSlipFormParts::setMyAccountItems(myAccounts_, defaultTitle, accountNames);
}

void ZVNPaperSlipView::selectMyAccountIndex(int index)
{
    ZVNSlipFormParts::selectMyAccountIndex(myAccounts_, index);
}

void ZVNPaperSlipView::setMyAccountDetails(const QString& summary)
{
    if (!myAccountDetails_)
        return;
    myAccountDetails_->setText(summary);
    myAccountDetails_->setVisible(!summary.trimmed().isEmpty());
}

void ZVNPaperSlipView::showFieldRefusal(int tag, const QString& reason)
{
    ZVNSlipFormParts::showFieldRefusal(controlForTag(tag), *this, reason);
}

void ZVNPaperSlipView::showCalendar(const QDate& date)
{
    ZVNSlipFormParts::showCalendar(calendar_, this, controlForTag(SlipController::TagDate), date);
}

void ZVNPaperSlipView::hideCalendar()
{
    calendar_->hide();
}

bool ZVNPaperSlipView::calendarIsHidden() const
{
    return calendar_->isHidden();
}

QDate ZVNPaperSlipView::calendarDate() const
{
    return calendar_->selectedDate();
}

void ZVNPaperSlipView::raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind kind, const QString& text,
                                            const QString& postAccount, bool gip, Completion completion)
{
    ZVNFormatterCorrectionDialog::Request request;
    request.kind = kind;
    request.refusedText = text;
    request.postAccount = postAccount;
    request.gip = gip;
    // A valid Swiss or Liechtenstein IBAN refused on a SEPA form: the sheet says it belongs on a domestic
    // one.
    const QString compact = text.toUpper().remove(u' ');
    request.chli = kind == ZVNFormatterCorrectionController::Kind::CorrIBANInSEPA && isValidIBAN(compact) &&
                   (compact.startsWith(QLatin1String("CH")) || compact.startsWith(QLatin1String("LI")));
    request.form = &form_;
    // The form enables the window again itself when the answer comes.
    request.setMainWindowEnabled = [this](bool enabled) {
        if (!enabled)
            form_.setMainWindowEnabled(false);
    };
    ZVNFormatterCorrectionDialog::raise(this, request,
                                        [completion](const ZVNFormatterCorrectionController::Result& result) {
                                            if (result.correctedValue.has_value())
                                                completion(1, *result.correctedValue);
                                            else
                                                completion(0, QString());
                                        });
}

void ZVNPaperSlipView::raiseAlert(const QString& key, std::function<void()> ended)
{
    ZVNSlipFormParts::raiseAlert(this, key, std::move(ended));
}

bool ZVNPaperSlipView::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = formAlive_ ? qobject_cast<ZVNTextField*>(watched) : nullptr;
    if (field && event->type() == QEvent::FocusIn && !form_.controlTextShouldBeginEditing(field->tag())) {
        // The form asked for something else first (its sheet has the focus now).
        QTimer::singleShot(0, field, [field] { field->clearFocus(); });
        return false;
    }
    if (field && ZVNSlipFormParts::isLeavingField(event) && !field->hasAcceptableInput()) {
        const QString reason =
            ZVNSlipFormParts::formatterRefusal(field, paperSlipTitle(QStringLiteral("qrRefusedText")));
        if (!reason.isEmpty()) {
            beep();
            showFieldRefusal(field->tag(), reason);
        }
    }
    return ZVNSlipFormWidget::eventFilter(watched, event);
}
