/*
 * Builds a modal sheet around one text field and decides when its content is complete. Keys reach
 * eventFilter() before the field does, and both it and the buttons end in validate() or cancel().
 * validate() lets ZVNOpticalPayments classify the text and passes the kind and the text to
 * handler_; cancel() closes without calling it.
 */
#include "bills/ui/ZVNManualOpticalReaderWindowController.h"

#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ZVNManualOpticalReaderWindowController::ZVNManualOpticalReaderWindowController(QWidget* parent)
    : QDialog(parent), input_(new QPlainTextEdit(this)), errorMessage_(new QLabel(this))
{
    setObjectName(QStringLiteral("ZVNManualOpticalReaderSheet"));
    setWindowTitle(localizedMiscString(QStringLiteral("manualOpticalReaderTitle")));
    setWindowModality(Qt::WindowModal);

    auto* prompt = new QLabel(localizedMiscString(QStringLiteral("manualOpticalReaderPrompt")), this);
    prompt->setWordWrap(true);
    input_->setObjectName(QStringLiteral("input"));
    input_->setFont(ZVNFonts::zolVanCodeLineFont());
    input_->setTabChangesFocus(true);
    input_->setLineWrapMode(QPlainTextEdit::NoWrap);
    input_->setMinimumWidth(520);
    // Four lines and 12 pixels of room, measured in the code line font, so the font has to be set
    // before this.
    input_->setFixedHeight(input_->fontMetrics().lineSpacing() * 4 + 12);
    input_->installEventFilter(this);
    errorMessage_->setObjectName(QStringLiteral("errorMessage"));
    errorMessage_->setWordWrap(true);
    errorMessage_->setStyleSheet(QStringLiteral("color: #c00000;"));
    // The refusal comes after the sheet is shown, when its layout no longer grows: room for its two lines.
    errorMessage_->setMinimumHeight(errorMessage_->fontMetrics().lineSpacing() * 2 + 4);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to validate() and not to the dialog's own accept(), which would close the sheet even
    // on a refused text.
    connect(buttons, &QDialogButtonBox::accepted, this, &ZVNManualOpticalReaderWindowController::validate);
    connect(buttons, &QDialogButtonBox::rejected, this, &ZVNManualOpticalReaderWindowController::cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(input_);
    layout->addWidget(errorMessage_);
    layout->addWidget(buttons);
}

void ZVNManualOpticalReaderWindowController::validate()
{
    const QString text = input_->toPlainText();
    const ZVNOpticalPayments::TextKind kind = ZVNOpticalPayments::kindOfText(text);
    if (kind == ZVNOpticalPayments::TextKind::None) {
        QApplication::beep();
        errorMessage_->setText(localizedMiscString(QStringLiteral("badOpticalReading")));
        input_->clear();
        input_->setFocus();
        return;
    }
    input_->clear();
    errorMessage_->clear();
    // The order matters: the text was copied before the field was cleared, and the sheet is closed
    // before the handler runs, so the handler may open a window of its own. Without a handler the
    // accepted text is dropped.
    done(1);
    if (handler_)
        handler_(kind, text);
}

void ZVNManualOpticalReaderWindowController::cancel()
{
    input_->clear();
    errorMessage_->clear();
    done(0);
}

bool ZVNManualOpticalReaderWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A QR text arrives line by line; anything else is one line, which Return ends.
            const bool qrComing = input_->toPlainText().startsWith(QLatin1String("SPC"));
            // The field is read before this key takes effect, so the Return right after "SPC"
            // already counts as part of a QR text and goes on to the field as a line break.
            if (!qrComing || (key->modifiers() & Qt::ControlModifier)) {
                validate();
                // Swallows the key; passed on, it would put a line break into the field that
                // validate() has just cleared.
                return true;
            }
        }
        if (key->key() == Qt::Key_Escape) {
            // The dialog's own answer to Escape would close the sheet but leave the typed text in
            // the field for the next showing.
            cancel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
