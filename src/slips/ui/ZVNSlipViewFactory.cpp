#include "slips/ui/ZVNSlipViewFactory.h"

#include "foundation/Localization.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/SlipControllerQRFormView.h"
#include "slips/ui/ZVNFailedScanSlipView.h"
#include "slips/ui/ZVNGenericSlipView.h"
#include "slips/ui/ZVNMessageSlipView.h"
#include "slips/ui/ZVNOpticalSlipView.h"
#include "slips/ui/ZVNPaperSlipView.h"

namespace {

using SlipViewMaker = ZVNSlipFormWidget* (*)(AbstractSC& controller, QWidget* parent);

struct SlipViewEntry
{
    const char* viewName;
    SlipViewMaker make;
};

// The older paper slips share one view class over their own form.
ZVNSlipFormWidget* makePaperSlipView(AbstractSC& controller, QWidget* parent)
{
    auto* form = qobject_cast<SlipController*>(&controller);
    return form ? new ZVNPaperSlipView(*form, parent) : nullptr;
}

// The read slips share one view over their own form.
ZVNSlipFormWidget* makeOpticalSlipView(AbstractSC& controller, QWidget* parent)
{
    auto* form = qobject_cast<SlipControllerOptical*>(&controller);
    return form ? new ZVNOpticalSlipView(*form, parent) : nullptr;
}

// One line per form view: the form's nibName and its widget class.
const SlipViewEntry slipViewEntries[] = {
    {"SlipNoSelection",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         return new ZVNMessageSlipView(controller,
                                       localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"),
                                                                QStringLiteral("slipNoSelection")),
                                       parent);
     }},
    {"SlipMultiSelection5",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         return new ZVNMessageSlipView(controller, QString(), parent);
     }},
    {"SlipQR",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         auto* form = qobject_cast<SlipControllerQR*>(&controller);
         return form ? new SlipControllerQRFormView(*form, false, parent) : nullptr;
     }},
    {"SlipQRMANUAL",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         auto* form = qobject_cast<SlipControllerQR*>(&controller);
         return form ? new SlipControllerQRFormView(*form, true, parent) : nullptr;
     }},
    {"SlipBP", makePaperSlipView},
    {"SlipBB", makePaperSlipView},
    {"SlipEUROREF", makePaperSlipView},
    {"SlipVP", makePaperSlipView},
    {"SlipEURO", makePaperSlipView},
    {"SlipMP", makePaperSlipView},
    {"SlipEPM", makePaperSlipView},
    {"SlipEPP", makePaperSlipView},
    {"SlipEPB", makePaperSlipView},
    {"SlipGIP", makePaperSlipView},
    {"SlipEBSWIFT", makePaperSlipView},
    {"SlipEB", makePaperSlipView},
    {"SlipEBCH", makePaperSlipView},
    {"SlipSEPA", makePaperSlipView},
    {"SlipOpticalVP", makeOpticalSlipView},
    {"SlipOpticalVB", makeOpticalSlipView},
    {"SlipOpticalBP", makeOpticalSlipView},
    {"SlipOpticalBB", makeOpticalSlipView},
    {"SlipOpticalQR", makeOpticalSlipView},
    {"SlipEBill", makeOpticalSlipView},
    {"SlipOCRFailed6",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         auto* form = qobject_cast<SlipControllerOCRFailed6*>(&controller);
         return form ? new ZVNFailedScanSlipView(*form, parent) : nullptr;
     }},
    {"SlipCC", makePaperSlipView},
    {"SlipVB", makePaperSlipView},
    {"SlipEUROVB", makePaperSlipView},
    {"SlipCH", makePaperSlipView},
    {"SlipIPI", makePaperSlipView},
    {"SlipISO", makePaperSlipView},
    {"SlipGeneric",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         return new ZVNGenericSlipView(controller, parent);
     }},
};

} // namespace

namespace ZVNSlipViewFactory {

ZVNSlipFormWidget* makeView(const QString& viewName, AbstractSC& controller, QWidget* parent)
{
    for (const SlipViewEntry& entry : slipViewEntries)
        if (viewName == QLatin1String(entry.viewName))
            return entry.make(controller, parent);
    return nullptr;
}

} // namespace ZVNSlipViewFactory
