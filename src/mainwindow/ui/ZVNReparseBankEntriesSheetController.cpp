/*
 * Runs one reading at a time from a window-modal dialog. ok() starts the run and keeps its handle
 * in run_, the run's callbacks move the message and the bar, and finishReloading() drops the
 * handle, brings back the idle look and closes the dialog. The handle decides what the buttons
 * mean: while it is set, OK does nothing and cancel() asks the run to stop instead of closing.
 * Escape and the close box are led into cancel() as well, so each way out follows the same rule.
 */
#include "mainwindow/ui/ZVNReparseBankEntriesSheetController.h"

#include "binder/ZVNData.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/Localization.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ZVNReparseBankEntriesSheetController::ZVNReparseBankEntriesSheetController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WindowReparseBankEntries"));
    setWindowTitle(localizedMiscString(QStringLiteral("menuReparseEntries")));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("messageField"));
    message_->setWordWrap(true);
    message_->setMinimumWidth(420);
    layout->addWidget(message_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    layout->addWidget(progress_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    ok_->setObjectName(QStringLiteral("okButton"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    ok_->setDefault(true);
    layout->addWidget(buttons);
    connect(ok_, &QPushButton::clicked, this, &ZVNReparseBankEntriesSheetController::ok);
    connect(cancel_, &QPushButton::clicked, this, &ZVNReparseBankEntriesSheetController::cancel);
    setup();
}

ZVNReparseBankEntriesSheetController::~ZVNReparseBankEntriesSheetController()
{
    // A run still reading is stopped; its result finds no sheet and changes nothing.
    if (run_)
        run_->cancel();
}

// The constructor calls this last, once the widgets exist, and finishReloading() calls it again
// after a run. It needs run_ to be empty to enable OK.
void ZVNReparseBankEntriesSheetController::setup()
{
    message_->setText(localizedMiscString(QStringLiteral("reparsingInitialMessage")));
    ok_->setEnabled(!run_);
    cancel_->setEnabled(true);
    progress_->setValue(0);
    progress_->setVisible(false);
}

void ZVNReparseBankEntriesSheetController::showSheet()
{
    open();
}

void ZVNReparseBankEntriesSheetController::ok()
{
    // A second start would overwrite the handle of the run in progress, and cancel() could no
    // longer reach that run.
    if (run_)
        return;
    ok_->setEnabled(false);
    progress_->setValue(0);
    progress_->setVisible(true);
    ZVNSharedBankEntries& store = store_ ? *store_ : ZVNSharedBankEntries::sharedBankEntries();
    ZVNReparseBankEntries::Callbacks callbacks;
    callbacks.stage = [this](ZVNReparseBankEntries::Stage stage) { showStage(stage); };
    callbacks.progress = [this](int percent) { progress_->setValue(percent); };
    callbacks.done = [this](const ZVNReparseBankEntries::Outcome& outcome) { finishReloading(outcome); };
    run_ = ZVNReparseBankEntries::start(store, data_.get(), bank_, account_, this, std::move(callbacks));
}

void ZVNReparseBankEntriesSheetController::showStage(ZVNReparseBankEntries::Stage stage)
{
    switch (stage) {
    case ZVNReparseBankEntries::Stage::reading:
        message_->setText(localizedMiscString(QStringLiteral("reparsingInProgressMessage")));
        break;
    case ZVNReparseBankEntries::Stage::adding:
        // From here the store is changed in one step: there is nothing left to cancel.
        cancel_->setEnabled(false);
        progress_->setValue(100);
        message_->setText(localizedMiscString(QStringLiteral("addingEntriesInProgressMessage")));
        break;
    case ZVNReparseBankEntries::Stage::reindexing:
        message_->setText(localizedMiscString(QStringLiteral("reindexingInProgressMessage")));
        break;
    }
}

void ZVNReparseBankEntriesSheetController::cancel()
{
    if (run_) {
        // Cancel is disabled once adding has begun and also after a first cancel. Escape and the
        // close box do not look at the button, so the check is repeated here for them.
        if (!cancel_->isEnabled())
            return;
        // The reading stops between two files; the store was never touched.
        run_->cancel();
        cancel_->setEnabled(false);
        // The sheet stays open until the run reports its outcome; finishReloading() closes it
        // then.
        return;
    }
    // done() is called directly because reject() is overridden to come back here, and calling it
    // would recurse without end.
    done(QDialog::Rejected);
}

void ZVNReparseBankEntriesSheetController::reject()
{
    cancel();
}

void ZVNReparseBankEntriesSheetController::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window by itself: cancel() decides whether it closes now or waits for
    // the run to end.
    event->ignore();
    cancel();
}

void ZVNReparseBankEntriesSheetController::finishReloading(const ZVNReparseBankEntries::Outcome& outcome)
{
    // Dropped before setup(), which enables OK only when there is no run.
    run_.reset();
    outcome_ = outcome;
    setup();
    done(outcome.changed ? QDialog::Accepted : QDialog::Rejected);
    // The entries were swapped in but could not be saved. The sheet is already closed here, so the
    // alert stands over the parent window; a run that changed nothing raises none.
    if (outcome.changed && !outcome.saved && !outcome.error.isEmpty()) {
        const QString text = localizedMiscString(QStringLiteral("reparsingNotSavedMessage")).arg(outcome.error);
        if (alertHandler_) {
            alertHandler_(text);
        } else {
            QApplication::beep();
            auto* box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parentWidget());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->open();
        }
    }
    // Comes last, with the sheet closed and run_ empty, so a listener may start another run. The
    // default alert does not hold it up, since open() returns at once.
    emit reparseFinished(outcome.changed);
}
