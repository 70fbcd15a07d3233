/*
 * Turns a slip key into a controller ready for use. One static table pairs each key with a
 * function that builds its form, and both public functions search it, so one new line there makes
 * a form known to both. A key missing from the table can still get the generic form over its field
 * map, unless it names a shared map. Either way the controller goes through init() before it is
 * handed over.
 */
#include "slips/SlipControllerFactory.h"

#include "slips/AbstractSC.h"
#include "slips/SlipControllerBP.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipControllerEBCH.h"
#include "slips/SlipControllerEBSWIFT.h"
#include "slips/SlipControllerEPM.h"
#include "slips/SlipControllerEUROVB.h"
#include "slips/SlipControllerISO.h"
#include "slips/SlipControllerOpticalBP.h"
#include "slips/SlipControllerOpticalEBill.h"
#include "slips/SlipControllerOpticalQR.h"
#include "slips/SlipControllerOpticalScanFailed.h"
#include "slips/SlipControllerOpticalVP.h"
#include "slips/SlipControllerQRMANUAL.h"
#include "slips/SlipControllerSEPA.h"
#include "slips/SlipControllerVAbstract.h"
#include "slips/SlipGenericController.h"
#include "slips/SlipMultiSelectionController5.h"
#include "slips/SlipNoSelectionController.h"
#include "slips/ZVNSlipFieldMaps.h"

#include <QSet>

namespace {

using SlipControllerMaker = std::unique_ptr<AbstractSC> (*)();

struct SlipControllerEntry
{
    // Compared exactly, case included: "EPM" finds its form, "epm" does not.
    const char* slipKey;
    // A plain function pointer, so the lambdas in the table can't capture anything and must return
    // exactly a unique_ptr to AbstractSC. One that returned make_unique of the concrete class
    // would have another return type and would not convert.
    SlipControllerMaker make;
};

// One line per form: the slip key and its controller class.
const SlipControllerEntry slipControllerEntries[] = {
    // With nothing selected, as with several, the summary of the current payments per own account.
    {"NOSEL", [] { return std::unique_ptr<AbstractSC>(new SlipMultiSelectionController5); }},
    {"MULTISEL", [] { return std::unique_ptr<AbstractSC>(new SlipMultiSelectionController5); }},
    {"QR", [] { return std::unique_ptr<AbstractSC>(new SlipControllerQR); }},
    {"QRMANUAL", [] { return std::unique_ptr<AbstractSC>(new SlipControllerQRMANUAL); }},
    {"BP", [] { return std::unique_ptr<AbstractSC>(new SlipControllerBP); }},
    {"BB", [] { return std::unique_ptr<AbstractSC>(new SlipControllerBB); }},
    {"EUROREF", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEUROREF); }},
    {"VP", [] { return std::unique_ptr<AbstractSC>(new SlipControllerVP); }},
    {"EURO", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEURO); }},
    {"MP", [] { return std::unique_ptr<AbstractSC>(new SlipControllerMP); }},
    {"EPM", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEPM); }},
    {"EPP", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEPP); }},
    {"EPB", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEPB); }},
    {"GIP", [] { return std::unique_ptr<AbstractSC>(new SlipControllerGIP); }},
    {"EBSWIFT", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEBSWIFT); }},
    {"EB", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEB); }},
    {"EBCH", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEBCH); }},
    {"SEPA", [] { return std::unique_ptr<AbstractSC>(new SlipControllerSEPA); }},
    {"OpticalVP", [] { return std::unique_ptr<AbstractSC>(new SlipControllerOpticalVP); }},
    {"OpticalVB", [] { return std::unique_ptr<AbstractSC>(new SlipControllerOpticalVB); }},
    {"OpticalBP", [] { return std::unique_ptr<AbstractSC>(new SlipControllerOpticalBP); }},
    {"OpticalBB", [] { return std::unique_ptr<AbstractSC>(new SlipControllerOpticalBB); }},
    {"OpticalQR", [] { return std::unique_ptr<AbstractSC>(new SlipControllerOpticalQR); }},
    {"OpticalEBILL", [] { return std::unique_ptr<AbstractSC>(new SlipControllerOpticalEBill); }},
    {"OCRFailed", [] { return std::unique_ptr<AbstractSC>(new SlipControllerOCRFailed6); }},
    {"CC", [] { return std::unique_ptr<AbstractSC>(new SlipControllerCC); }},
    {"VB", [] { return std::unique_ptr<AbstractSC>(new SlipControllerVB); }},
    {"EUROVB", [] { return std::unique_ptr<AbstractSC>(new SlipControllerEUROVB); }},
    {"CH", [] { return std::unique_ptr<AbstractSC>(new SlipControllerCH); }},
    {"IPI", [] { return std::unique_ptr<AbstractSC>(new SlipControllerIPI); }},
    {"ISO", [] { return std::unique_ptr<AbstractSC>(new SlipControllerISO); }},
};

// Map files that several forms extend; no payment kind is named so.
bool slipControllerIsSharedMap(const QString& name)
{
    // Without this exclusion a key such as "Common", once its map is found, would get a generic
    // form over what is only a building block.
    static const QSet<QString> shared = {QStringLiteral("EMPTY"), QStringLiteral("Common"),
                                         QStringLiteral("CommonBen")};
    return shared.contains(name);
}

} // namespace

namespace SlipControllerFactory {

// Looks at the table alone, so it is also true for "NOSEL" and "MULTISEL", and false for a key
// that createControllerForSlip() serves with the generic form.
bool hasDedicatedForm(const QString& slipKey)
{
    for (const SlipControllerEntry& entry : slipControllerEntries)
        if (slipKey == QLatin1String(entry.slipKey))
            return true;
    return false;
}

std::unique_ptr<AbstractSC> createControllerForSlip(const QString& slipKey)
{
    std::unique_ptr<AbstractSC> controller;
    // The loop runs on after a match, so keys must stay unique: with a duplicate, the later line
    // would win and the earlier controller would be built only to be destroyed.
    for (const SlipControllerEntry& entry : slipControllerEntries)
        if (slipKey == QLatin1String(entry.slipKey))
            controller = entry.make();
    // Reached only when the table gave nothing, so a dedicated form takes precedence over a map
    // for the same key.
    if (!controller && !slipControllerIsSharedMap(slipKey) && ZVNSlipFieldMaps::hasMapsForSuffix(slipKey))
        controller = std::make_unique<SlipGenericController>(slipKey);
    // Called once the whole object is built, so virtual calls made from init() reach the concrete
    // form, which they would not do from a base constructor.
    if (controller)
        controller->init();
    return controller;
}

} // namespace SlipControllerFactory
