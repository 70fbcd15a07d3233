#include "database/ui/ZVNMergeBindersWaitPanelController.h"

#include "foundation/Localization.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ZVNMergeBindersWaitPanelController::ZVNMergeBindersWaitPanelController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVNMergeBindersWaitPanel"));
    setWindowModality(Qt::WindowModal);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    label_->setMinimumWidth(360);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    okButton_ = new QPushButton(this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(okButton_);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(progress_);
    layout->addLayout(row);
    connect(okButton_, &QPushButton::clicked, this, &ZVNMergeBindersWaitPanelController::closePanel);
    setMessage(QString(), Working);
}

void ZVNMergeBindersWaitPanelController::setMessage(const QString& text, int type)
{
    label_->setText(text);
    const bool done = type == Done;
    okButton_->setText(localizedMiscString(done ? QStringLiteral("mergeBindersButtonTitleRestart")
                                                : QStringLiteral("mergeBindersButtonTitleOK")));
    okButton_->setMinimumWidth(done ? 200 : 60);
    okButton_->setEnabled(type != Working);
    progress_->setVisible(type == Working);
    if (done)
        shouldRestart_ = true;
}

void ZVNMergeBindersWaitPanelController::closePanel()
{
    accept();
    if (shouldRestart_) {
        QApplication::beep();
        emit restartRequested();
    }
}

void ZVNMergeBindersWaitPanelController::reject()
{
    // While the merge runs the panel stays; afterwards Escape is its button.
    if (okButton_->isEnabled())
        closePanel();
}
