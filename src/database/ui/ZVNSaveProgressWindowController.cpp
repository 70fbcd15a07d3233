#include "database/ui/ZVNSaveProgressWindowController.h"

#include "foundation/Localization.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ZVNSaveProgressWindowController::ZVNSaveProgressWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVNSaveProgressWindow"));
    setWindowTitle(localizedMiscString(QStringLiteral("movingDatabaseTitle")));
    auto* label = new QLabel(localizedMiscString(QStringLiteral("movingDatabaseMessage")), this);
    label->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setMinimumWidth(360);
    progress_->setTextVisible(false);
    cancel_ = new QPushButton(localizedMiscString(QStringLiteral("cancel")), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        emit cancelRequested();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(progress_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    initProgress(0);
}

void ZVNSaveProgressWindowController::openWindow()
{
    show();
    raise();
    activateWindow();
}

void ZVNSaveProgressWindowController::closeWindow()
{
    close();
}

void ZVNSaveProgressWindowController::initProgress(double maxValue)
{
    progressMaxValue_ = maxValue;
    buffer_ = 0;
    setCount(0);
}

void ZVNSaveProgressWindowController::setCount(double count)
{
    buffer_ = count;
    if (progressMaxValue_ > buffer_ + 4) {
        progress_->setRange(0, int(progressMaxValue_));
        progress_->setValue(int(buffer_));
    } else {
        progress_->setRange(0, 0);
    }
}

bool ZVNSaveProgressWindowController::isIndeterminate() const
{
    return progress_->maximum() == 0;
}
