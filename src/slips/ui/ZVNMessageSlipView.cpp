#include "slips/ui/ZVNMessageSlipView.h"

#include <QLabel>
#include <QVBoxLayout>

ZVNMessageSlipView::ZVNMessageSlipView(AbstractSC& controller, const QString& message, QWidget* parent)
    : ZVNSlipFormWidget(controller, parent), label_(new QLabel(message, this))
{
    label_->setObjectName(QStringLiteral("slipMessage"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
}

void ZVNMessageSlipView::setMessage(const QString& message)
{
    label_->setText(message);
}

QString ZVNMessageSlipView::message() const
{
    return label_->text();
}
