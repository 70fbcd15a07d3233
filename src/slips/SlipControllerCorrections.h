// The correction sheets the older slip forms raise on a refused post account, reference, IBAN or BIC. The
// view shows them window-modal (ZVNFormatterCorrectionDialog); tests answer them themselves. A sheet calls
// its completion once: 1 and the corrected text when the user confirmed, 0 when he cancelled.
#pragma once

#include "slips/ZVNFormatterCorrectionController.h"

#include <QString>
#include <functional>

class SlipControllerCorrections
{
public:
    using Completion = std::function<void(int returnCode, const QString& corrected)>;

    virtual ~SlipControllerCorrections();
    // `postAccount`: the account a reference must fit (the reference sheet); `gip`: the IBAN sheet explains
    // giro payments.
    virtual void raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind kind, const QString& text,
                                      const QString& postAccount, bool gip, Completion completion) = 0;
    // An alert of the alert table (its "a" title and "b" message), window-modal; `ended` runs when it ends.
    virtual void raiseAlert(const QString& key, std::function<void()> ended) = 0;
};
