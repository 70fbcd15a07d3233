#include "binder/ui/ZVNWindowWaitController.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ZVNWindowWaitController::ZVNWindowWaitController(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("waitPanel"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(8);
    label_->setAlignment(Qt::AlignCenter);
    label_->setObjectName(QStringLiteral("waitMessage"));
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // busy: the length of a save is not known beforehand
    bar->setTextVisible(false);
    bar->setMinimumWidth(280);
    layout->addWidget(label_);
    layout->addWidget(bar);
}

void ZVNWindowWaitController::startWithMessage(const QString& message)
{
    label_->setText(message);
    show();
    raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ZVNWindowWaitController::closePanel()
{
    hide();
}

QString ZVNWindowWaitController::message() const
{
    return label_->text();
}
