// The common forms' own-account pop-up: with no account to choose from, the own-accounts editor opens
// instead of an empty menu (the form decides).
#pragma once

#include "slips/SlipController.h"

#include <QComboBox>

class ZVNMyAccountPopup : public QComboBox
{
public:
    ZVNMyAccountPopup(SlipController& form, QWidget* parent) : QComboBox(parent), form_(form) {}
    void showPopup() override
    {
        if (!form_.popupWasClicked())
            QComboBox::showPopup();
    }

private:
    SlipController& form_;
};
