// The view of a slip without fields (no payment selected, several selected): one centred, muted line.
#pragma once

#include "slips/ui/ZVNSlipFormWidget.h"

class QLabel;

class ZVNMessageSlipView : public ZVNSlipFormWidget
{
    Q_OBJECT

public:
    ZVNMessageSlipView(AbstractSC& controller, const QString& message, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

private:
    QLabel* label_;
};
