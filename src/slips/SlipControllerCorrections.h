// The sheets the slip forms raise: the correction sheets on a refused post account, reference, IBAN or BIC,
// and the bank transfers' clearing search. The view shows them window-modal (ZVNFormatterCorrectionDialog,
// WindowClearingController); tests answer them themselves. A correction sheet calls its completion once: 1
// and the corrected text when the user confirmed, 0 when he cancelled.
#pragma once

#include "slips/ZVNFormatterCorrectionController.h"

#include <QString>
#include <functional>

class ZVNClearingSearch;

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
    // The clearing search sheet over the form's search state, window-modal; `ended` runs with whether the
    // user chose a bank.
    virtual void openClearingSearch(ZVNClearingSearch& search, std::function<void(bool chosen)> ended) = 0;
    // The form whose search state the sheet shows goes: the sheet goes first.
    virtual void closeClearingSearch() {}
};
