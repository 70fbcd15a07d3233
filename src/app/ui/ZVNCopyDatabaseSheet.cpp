/*
 * Shows and hides a busy sheet around a copy. Either call, made on another thread, posts itself to
 * the main thread and returns at once, so the sheet may change only after the caller has moved on.
 */
#include "app/ui/ZVNCopyDatabaseSheet.h"

#include "foundation/Localization.h"
#include "platform/MainThread.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

ZVNCopyDatabaseSheet::ZVNCopyDatabaseSheet(QWidget* window) : QDialog(window)
{
    setObjectName(QStringLiteral("waitCopyingDatabaseSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* label = new QLabel(localizedMiscString(QStringLiteral("copyingDatabaseMessage")), this);
    label->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // An empty range makes the bar move without showing an amount.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(progress_);
}

void ZVNCopyDatabaseSheet::raiseCopyDatabaseSheet()
{
    if (!MainThread::isMainThread()) {
        QPointer<ZVNCopyDatabaseSheet> self(this);
        // The QPointer turns null if the sheet is deleted before the posted call runs.
        MainThread::post([self] {
            if (self)
                self->raiseCopyDatabaseSheet();
        });
        return;
    }
    progress_->setRange(0, 0);
    open();
}

void ZVNCopyDatabaseSheet::dismissCopyDatabaseSheet()
{
    if (!MainThread::isMainThread()) {
        QPointer<ZVNCopyDatabaseSheet> self(this);
        MainThread::post([self] {
            if (self)
                self->dismissCopyDatabaseSheet();
        });
        return;
    }
    // A real range ends the busy animation; hide then closes the sheet without going through
    // reject, which does nothing.
    progress_->setRange(0, 1);
    hide();
}
