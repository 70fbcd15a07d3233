#pragma once

#include "mainwindow/ui/ZVNOpticalSlipServices.h"
#include "slips/SlipController.h"
#include "slips/SlipControllerQRMANUAL.h"

class ZVNWindowController;

// What the forms of the main window ask of the binder shown (its own accounts) and of the window (the
// correction sheets, opened on it); the forms of read and unread bills get the window's optical services.
class ZVNSlipFormServices : public SlipControllerServices, public SlipControllerQRMANUALCorrections
{
public:
    explicit ZVNSlipFormServices(ZVNWindowController& controller) : controller_(controller) {}

    // Hands these services to a form that takes them.
    void serve(AbstractSC& form);

    QStringList activeMyAccountNames() const override;
    void openMyAccountsWindow() override;

    void raiseInvalidIbanCHSheet(const QString& account, TextCompletion completion) override;
    void raiseInvalidQRReferenceSheet(int ibanType, const QString& reference, TextCompletion completion) override;
    void raiseQRReferenceAndIbanSheet(const QString& reference, IbanAndReferenceCompletion completion) override;

private:
    ZVNWindowController& controller_;
    ZVNOpticalSlipServices optical_{controller_};
};
