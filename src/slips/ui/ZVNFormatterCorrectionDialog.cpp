/*
 * Shows a refused text for correction and reports how the sheet ended. The constructor loads the
 * request into the logic and builds the controls; from then on showState copies the logic's state
 * into the controls, and correct copies the typed texts back before asking for a verdict. The OK,
 * Clear and cancel paths meet in end, which closes the dialog, enables the main window, runs the
 * completion, posts the notification and schedules the deletion, in that order. The flag ended_
 * keeps a sheet from ending twice.
 */
#include "slips/ui/ZVNFormatterCorrectionDialog.h"

#include "foundation/ApplicationIcon.h"
#include "foundation/Localization.h"
#include "platform/NotificationCenter.h"
#include "rules/FormatterValidator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

ZVNFormatterCorrectionDialog* ZVNFormatterCorrectionDialog::raise(QWidget* parent, const Request& request,
                                                                  Completion completion)
{
    // The sheet belongs to the whole window, not to the field's widget, so that window modality
    // blocks the entire form. Without a parent there is no window to block and the constructor
    // makes the sheet application-modal.
    QWidget* window = parent ? parent->window() : nullptr;
    auto* sheet = new ZVNFormatterCorrectionDialog(request, window);
    // Completion and disabling come before open(), so both are in place by the time the user can
    // act.
    sheet->setCompletion(std::move(completion));
    if (request.setMainWindowEnabled)
        request.setMainWindowEnabled(false);
    sheet->open();
    return sheet;
}

QMetaObject::Connection ZVNFormatterCorrectionDialog::raiseOnRefusal(FormatterValidator& validator,
                                                                     QWidget* parent, const Request& request,
                                                                     Completion completion)
{
    // The connection ends with its context object, so the captured parent is not used after its
    // destruction. Without a parent the validator itself serves as context.
    QObject* context = parent ? static_cast<QObject*>(parent) : &validator;
    return connect(&validator, &FormatterValidator::didFailToFormatString, context,
                   [parent, request, completion](const QString& text, const QString&) {
                       // Each refusal works on its own copy of the request; the captured one stays
                       // unchanged for the next refusal.
                       Request refused = request;
                       refused.refusedText = text;
                       raise(parent, refused, completion);
                   });
}

ZVNFormatterCorrectionDialog::ZVNFormatterCorrectionDialog(const Request& request, QWidget* parent)
    : QDialog(parent), request_(request), logic_(request.kind)
{
    setObjectName(QStringLiteral("correctionSheet"));
    setWindowTitle(localizedMiscString(QStringLiteral("corrSheetTitle")));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    // A reference is checked against an account, so this kind hands over both. The logic gets all
    // its state before the controls exist; showState at the end of the constructor brings it into
    // them.
    if (request.kind == ZVNFormatterCorrectionController::Kind::CorrRef)
        logic_.updateSheetPa(request.refusedText, request.postAccount);
    else
        logic_.updateSheet(request.refusedText);
    logic_.setIbanType(request.ibanType);
    if (request.kind == ZVNFormatterCorrectionController::Kind::CorrIBAN)
        logic_.displayMessageForGip(request.gip);
    if (request.kind == ZVNFormatterCorrectionController::Kind::CorrIBANInSEPA)
        logic_.displayMessageForCHLI(request.chli);
    if (logic_.hasIbanField())
        logic_.updateInterfaceWithMessageSelectTag(QString(), 0);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const int iconSize = 64;
    // The image is made in device pixels and then marked with the ratio: at a ratio of 2 it is
    // asked for at 128 pixels and still takes up 64 logical ones. Without the mark it would show
    // at double size.
    QPixmap pixmap = QPixmap::fromImage(applicationIcon(int(iconSize * devicePixelRatioF())));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    icon->setPixmap(pixmap);
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(iconSize + 8);

    explanation_ = new QLabel(this);
    explanation_->setObjectName(QStringLiteral("explanationTextField"));
    explanation_->setWordWrap(true);
    explanation_->setFixedWidth(400);
    explanation_->setTextFormat(Qt::PlainText);

    textField_ = new QLineEdit(this);
    textField_->setObjectName(QStringLiteral("corrTextField"));
    textField_->setMinimumWidth(280);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(8);
    // ibanField_ stays null for the other kinds, so code that uses it has to test it first.
    if (logic_.hasIbanField()) {
        ibanField_ = new QLineEdit(this);
        ibanField_->setObjectName(QStringLiteral("ibanTextField"));
        form->addRow(localizedMiscString(QStringLiteral("corrLabelIban")), ibanField_);
    }
    form->addRow(localizedMiscString(ZVNFormatterCorrectionController::fieldLabelKeyForKind(request.kind)),
                 textField_);

    auto* buttons = new QDialogButtonBox(this);
    clearButton_ = buttons->addButton(localizedMiscString(QStringLiteral("corrButtonClear")),
                                      QDialogButtonBox::ResetRole);
    clearButton_->setObjectName(QStringLiteral("clearButton"));
    // Keeps Clear from taking over the default role from OK when it gets the focus.
    clearButton_->setAutoDefault(false);
    okButton_ =
        buttons->addButton(localizedMiscString(QStringLiteral("corrButtonOK")), QDialogButtonBox::AcceptRole);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &ZVNFormatterCorrectionDialog::correct);
    connect(clearButton_, &QPushButton::clicked, this, &ZVNFormatterCorrectionDialog::clear);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(explanation_);
    right->addLayout(form);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    // Ties the sheet's minimum size to its contents, so that the taller explanation set in
    // showState can push it open.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // The window's controller refuses other commands until the sheet has ended.
    connect(this, &QDialog::finished, this, [this] {
        // Catches a dialog finished by a direct call of done() or accept(), and treats it as
        // cancelled. When end itself closes the dialog, ended_ is already set and nothing happens
        // here.
        if (!ended_)
            end(logic_.cancel());
    });
    showState();
}

ZVNFormatterCorrectionDialog::~ZVNFormatterCorrectionDialog() = default;

void ZVNFormatterCorrectionDialog::showState()
{
    // Writing only a differing text avoids needless change signals and leaves the cursor alone.
    if (textField_->text() != logic_.text())
        textField_->setText(logic_.text());
    if (ibanField_ && ibanField_->text() != logic_.iban())
        ibanField_->setText(logic_.iban());
    const QString explanation = logic_.explanation();
    if (explanation_->text() != explanation) {
        explanation_->setText(explanation);
        // Another explanation may need more lines: the sheet grows to show it whole.
        explanation_->setMinimumHeight(explanation_->heightForWidth(explanation_->width()));
        if (isVisible())
            adjustSize();
    }
    QLineEdit* focus = ibanField_ && logic_.focusField() == ZVNFormatterCorrectionController::IbanField
                           ? ibanField_
                           : textField_;
    // Selecting the whole text lets the user's next keystroke replace it.
    focus->setFocus(Qt::OtherFocusReason);
    focus->selectAll();
}

void ZVNFormatterCorrectionDialog::correct()
{
    if (ended_)
        return;
    // The logic knows nothing of what was typed until now, so the fields are copied in before it
    // judges them.
    logic_.setText(textField_->text());
    if (ibanField_)
        logic_.setIban(ibanField_->text());
    const std::optional<ZVNFormatterCorrectionController::Result> result = logic_.correct();
    // Runs for a refusal too: the logic may have changed the explanation or the field to focus.
    showState();
    if (!result) {
        QApplication::beep();
        return;
    }
    end(*result);
}

void ZVNFormatterCorrectionDialog::clear()
{
    if (ended_)
        return;
    // Unlike correct, this has no refusal path: the sheet ends whatever the fields hold.
    const ZVNFormatterCorrectionController::Result result = logic_.clear();
    showState();
    end(result);
}

void ZVNFormatterCorrectionDialog::reject()
{
    // Escape and the window's close button arrive here. Going through end instead of
    // QDialog::reject makes a cancelled sheet enable the main window and run the completion as
    // well.
    if (!ended_)
        end(logic_.cancel());
}

void ZVNFormatterCorrectionDialog::end(const ZVNFormatterCorrectionController::Result& result)
{
    // Must come before done(), which emits finished: the handler connected in the constructor
    // would otherwise end the sheet a second time, as cancelled.
    ended_ = true;
    QDialog::done(result.returnCode);
    // The main window is enabled before the completion runs, so the completion finds it ready for
    // commands, even for raising another sheet.
    if (request_.setMainWindowEnabled)
        request_.setMainWindowEnabled(true);
    if (completion_)
        completion_(result);
    const QString name = ZVNFormatterCorrectionController::notificationNameForKind(request_.kind);
    // A result without a corrected value, or a kind without a notification name, posts nothing; an
    // empty corrected value is still posted.
    if (result.correctedValue && !name.isEmpty()) {
        const QString value = *result.correctedValue;
        // The same value goes out under "correctedValue" and "pa", and the tag travels as text: 7
        // becomes "7".
        NotificationCenter::defaultCenter().post(name, request_.form,
                                                 {{QStringLiteral("correctedValue"), value},
                                                  {QStringLiteral("returnCode"), result.returnCode},
                                                  {QStringLiteral("pa"), value},
                                                  {QStringLiteral("tag"), QString::number(request_.fieldTag)},
                                                  {QStringLiteral("iban"), result.iban}});
    }
    // Deletion waits for the event loop, because this runs inside a signal of the dialog or of one
    // of its buttons.
    deleteLater();
}
