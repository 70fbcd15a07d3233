/*
 * Decides which toolbar items the four data tabs may hold, show and store. A tab is handled as a
 * tag from 1 to 4, its identifier's position in a fixed list plus one, and tag 0 means no data
 * tab. The free functions answer from a constant table, while Configurations joins those answers
 * with the lists kept in the preferences. Showing a tab reads its list by tag, checks it against
 * the table and falls back to the tab's defaults. A tab switch stores what the old tab holds
 * before it reads what the new one shows.
 */
#include "mainwindow/ZVNToolbarModel.h"

#include "preferences/PreferenceKeys.h"
#include "preferences/ZVNAppsPreferences.h"

#include <algorithm>

namespace ZVNToolbarModel {

namespace {

// The tabs' bits: the toolbars of the current payments, the archives, the statements, the e-documents.
constexpr int tabCP = 1 << 0;
// The shift is the tab's tag minus one, so tag 2 is tested with 1 << 1. These shifts have to stay
// in step with the order of toolbarModelTabs().
constexpr int tabAR = 1 << 1;
constexpr int tabST = 1 << 2;
constexpr int tabED = 1 << 3;

// In the catalogue's order: the slip items, then the others; the last column says which tabs' toolbars
// may hold the item (what the customisation offers there, and what a stored configuration may contain).
const CatalogueItem toolbarModelCatalogue[] = {
    {"BP", "IconBP", "tbShortBP", "tbLongBP", "tooltipBP", true, 0, 0},
    {"BB", "IconBB", "tbShortBB", "tbLongBB", "tooltipBB", true, 0, 0},
    {"VP", "IconVP", "tbShortVP", "tbLongVP", "tooltipVP", true, 0, 0},
    {"VB", "IconVB", "tbShortVB", "tbLongVB", "tooltipVB", true, 0, 0},
    {"MP", "IconMP", "tbShortMP", "tbLongMP", "tooltipMP", true, 0, 0},
    {"CC", "IconCC", "tbShortCC", "tbLongCC", "tooltipCC", true, 0, 0},
    {"EURO", "IconEURO", "tbShortEURO", "tbLongEURO", "tooltipEURO", true, 0, 0},
    {"EUROREF", "IconEUROREF", "tbShortEUROREF", "tbLongEUROREF", "tooltipEUROREF", true, 0, 0},
    {"EUROVB", "IconEURO", "tbShortEUROVB", "tbLongEUROVB", "tooltipEUROVB", true, 0, 0},
    {"EB", "IconEB", "tbShortEB", "tbLongEB", "tooltipEB", true, 0, 0},
    {"EBSWIFT", "IconEBSWIFT", "tbShortEBSWIFT", "tbLongEBSWIFT", "tooltipEBSWIFT", true, 0, 0},
    {"IPI", "IconIPI", "tbShortIPI", "tbLongIPI", "tooltipIPI", true, 0, 0},
    {"EBCH", "IconEBCH", "tbShortEBCH", "tbLongEBCH", "tooltipEBCH", true, 0, 0},
    {"SEPA", "IconSEPA", "tbShortSEPA", "tbLongSEPA", "tooltipSEPA", true, 0, tabCP},
    {"EPB", "IconEPB", "tbShortEPB", "tbLongEPB", "tooltipEPB", true, 0, 0},
    {"EPM", "IconEPM", "tbShortEPM", "tbLongEPM", "tooltipEPM", true, 0, tabCP},
    {"QRMANUAL", "IconQR", "tbShortQRMANUAL", "tbLongQRMANUAL", "tooltipQRMANUAL", true, 0, tabCP},
    {"CH", "IconCC", "tbShortCH", "tbLongCH", "tooltipCH", true, 0, tabCP},
    {"ISO", "IconIPI", "tbShortISO", "tbLongISO", "tooltipISO", true, 0, tabCP},
    {"Lines", "IconMoreLines", "", "tbLines", "tooltipLines", false, 0, tabST},
    {"SearchAbstracts", "IconSearch", "tbShortSearchAbstracts", "tbSearchAbstracts", "tooltipSearchAbstracts",
     false, 0, tabST},
    {"AbstractsExportToExcel", "IconExportToExcel", "tbShortAbstractsToExcel", "tbLongAbstractsToExcel",
     "tooltipAbstractsToExcel", true, 0, tabST},
    {"PaymentsExportToExcel", "IconExportToExcel", "tbShortPaymentsToExcel", "tbLongPaymentsToExcel",
     "tooltipPaymentsToExcel", true, 0, tabAR},
    {"DTAEZAGExport", "IconDTAEZAGExport", "tbShortDTAEZAGExport", "tbLongDTAEZAGExport",
     "tooltipDTAEZAGExport", true, 0, tabCP},
    {"ValidateDTAEZAGExport", "IconValidateForExport", "tbShortFlagForExport", "tbFlagForExport",
     "tooltipFlagForExport", true, 0, tabCP},
    {"AccountingExport", "IconAccountingExport", "tbShortAccountingExport", "tbLongAccountingExport",
     "tooltipAccountingExport", true, 0, tabAR},
    {"OpticalReading", "IconOptical", "tbShortOpticalReading", "tbLongOpticalReading",
     "tooltipOpticalReading", true, 0, tabCP},
    {"Search", "", "tbShortSearch", "tbLongSearch", "tooltipSearch", false, 0, tabAR},
    {"PaymentToBen", "IconPaymentToBen", "tbShortPaymentToBen", "tbLongPaymentToBen", "tooltipPaymentToBen",
     true, 0, tabCP | tabAR},
    {"DeleteLastOrder", "IconDeleteLastOrder", "tbShortDeleteOrder", "tbLongDeleteOrder",
     "tooltipDeleteOrder", true, 0, tabAR},
    {"ShowOrder", "IconShowOrder", "tbShortShowOrder", "tbLongShowOrder", "tooltipShowOrder", true, 0, tabAR},
    {"CorrectPayments", "IconCorrectPayments", "tbShortCorrectPayment", "tbLongCorrectPayment",
     "tooltipCorrectPayment", true, 777, tabCP | tabAR},
    {"PreviewPDF", "IconPreviewPDF", "tbShortPreviewPDF", "tbLongPreviewPDF", "tooltipPreviewPDF", true, 0,
     tabCP},
    {"ShowHideBillsWindow", "IconPDFBill", "tbShortPDFBillShow", "tbLongPDFBill", "tooltipPDFBill", true, 0,
     tabCP | tabAR | tabST | tabED},
    {"ToggleBullets", "", "tbShortFlag", "tbLongFlag", "tooltipFlag", false, 0, tabST},
    {"NSToolbarCustomizeToolbarItemIdentifier", "IconCustomizeToolbar", "tbShortCustomizeToolbar",
     "tbLongCustomizeToolbar", "tooltipCustomizeToolbar", true, 0, tabCP | tabAR | tabST | tabED},
    {"NSToolbarSeparatorItemIdentifier", "IconSeparator", "", "tbLongSeparator", "tooltipSeparator", false, 0,
     0},
    {"SelectBinder", "", "", "tbLongSelectBinder", "tooltipSelectBinder", false, 0,
     tabCP | tabAR | tabST | tabED},
    {"pdfPdfToDesktop", "IconPdfToDesktop", "tbShortPdfPdfToDesktop", "", "", true, 777, tabED},
    {"Print", "IconPrint", "tbShortPdfPrint", "", "", true, 0, tabCP | tabAR | tabST},
    {"NSToolbarFlexibleSpaceItem", "", "", "", "", false, 0, tabCP | tabAR | tabST | tabED},
    {"NSToolbarSpaceItem", "", "", "", "", false, 0, tabCP | tabAR | tabST},
};

// The order is a rule, not a convenience: tagForTab() turns a position into a tag and
// setConfiguration() turns the tag back into an identifier. Moving an entry would tie a tab to
// another tab's bit and stored list.
const QStringList& toolbarModelTabs()
{
    static const QStringList tabs{QStringLiteral("currentPayments"), QStringLiteral("donePayments"),
                                  QStringLiteral("accountsAbstracts"), QStringLiteral("eDocuments")};
    return tabs;
}

} // namespace

// A linear scan with an exact, case-sensitive comparison. The pointer leads into the constant
// table, so it stays valid for the whole run and the caller must not delete it.
const CatalogueItem* catalogueItem(const QString& identifier)
{
    for (const CatalogueItem& item : toolbarModelCatalogue)
        if (identifier == QLatin1String(item.identifier))
            return &item;
    return nullptr;
}

QStringList allowedItemIdentifiers(int tag)
{
    QStringList allowed;
    // Needed before the shift below: tag 0 would shift by -1, which C++ leaves undefined.
    if (tag < 1 || tag > 4)
        return allowed;
    // PaymentToBen has tabCP | tabAR, that is 3: tag 1 tests 3 & 1 and tag 2 tests 3 & 2, so both
    // take it, while tag 3 tests 3 & 4 and gets 0. An item with 0 in that column, such as BP, is
    // in no tab's answer.
    for (const CatalogueItem& item : toolbarModelCatalogue)
        if (item.tabs & (1 << (tag - 1)))
            allowed << QString::fromLatin1(item.identifier);
    return allowed;
}

bool areItemsAllowedInTab(const QStringList& identifiers, int tag)
{
    // Without this test an empty list would pass for a wrong tag as well, because all_of over
    // nothing is true.
    if (tag < 1 || tag > 4)
        return false;
    // Built once for the whole check. The identifiers are tested one by one, so a repeated one
    // passes as long as it is allowed.
    const QStringList allowed = allowedItemIdentifiers(tag);
    return std::all_of(identifiers.begin(), identifiers.end(),
                       [&allowed](const QString& item) { return allowed.contains(item); });
}

int tagForTab(const QString& tabIdentifier)
{
    // indexOf answers -1 for an unknown identifier, which becomes tag 0; donePayments is at
    // position 1 and becomes tag 2.
    return int(toolbarModelTabs().indexOf(tabIdentifier)) + 1;
}

bool isSpace(const QString& identifier)
{
    return identifier == QLatin1String(PreferenceKeys::flexibleSpaceItem) ||
           identifier == QLatin1String(PreferenceKeys::spaceItem);
}

int displayModeShown(qint64 stored)
{
    // Only 3 is replaced. Other values, such as 0 or 2, pass through without a range check.
    return stored == 3 ? 1 : int(stored);
}

void Configurations::initConfigs()
{
    for (int tag = 1; tag <= 4; ++tag) {
        const QStringList stored = configuration(tag);
        // An empty list counts as missing, so a tab stored with no items gets its defaults here
        // too.
        if (!stored.isEmpty())
            continue;
        setConfiguration(tag, ZVNAppsPreferences::tbDefaults(tag));
        // Reached for each tab that had to be filled: one empty tab out of four is enough to reset
        // the size mode shared by them all.
        preferences_.setToolbarSizeMode(1);
    }
}

QStringList Configurations::configuration(int tag) const
{
    switch (tag) {
    case 1:
        return preferences_.toolbar1();
    case 2:
        return preferences_.toolbar2();
    case 3:
        return preferences_.toolbar3();
    case 4:
        return preferences_.toolbar4();
    // The caller cannot tell a wrong tag from a tab with nothing stored; both give an empty list.
    default:
        return {};
    }
}

void Configurations::setConfiguration(int tag, const QStringList& items)
{
    // Reading goes by number but writing goes by tab identifier: tag 2 is written as donePayments
    // and has to come back from toolbar2(). Another tag is ignored, which also keeps at() within
    // the list.
    if (tag >= 1 && tag <= 4)
        preferences_.saveCurrentToolbar(items, toolbarModelTabs().at(tag - 1));
}

QStringList Configurations::itemsToShow(int tag) const
{
    const QStringList stored = configuration(tag);
    // The empty list needs its own test because areItemsAllowedInTab() accepts it. A single item
    // that is not allowed, such as DeleteLastOrder for tag 1, rejects the whole list; the stored
    // one is not corrected here.
    if (!stored.isEmpty() && areItemsAllowedInTab(stored, tag))
        return stored;
    return ZVNAppsPreferences::tbDefaults(tag);
}

std::optional<QStringList> Configurations::switchTab(const QString& to, const QString& from,
                                                     const QStringList& present)
{
    // The target is checked before anything is written, so a switch to an unknown tab leaves the
    // preferences as they were.
    const int newTag = tagForTab(to);
    if (newTag == 0)
        return std::nullopt;
    const int leftTag = tagForTab(from);
    // Switching to the tab already shown writes nothing and answers its stored items, not the
    // present ones.
    if (leftTag != 0 && leftTag != newTag)
        setConfiguration(leftTag, areItemsAllowedInTab(present, leftTag)
                                      ? present
                                      : ZVNAppsPreferences::tbDefaults(leftTag));
    return itemsToShow(newTag);
}

void Configurations::saveToolbarForIdentifier(const QString& tab, const QStringList& present, bool awaking,
                                              const QString& selectedTab)
{
    if (awaking || selectedTab == QLatin1String("empty"))
        return;
    const int tag = tagForTab(tab);
    // A list that is not allowed leaves the stored configuration alone, whereas switchTab()
    // replaces it with the defaults.
    if (tag != 0 && areItemsAllowedInTab(present, tag))
        setConfiguration(tag, present);
}

void Configurations::storeToolbarPreferences(const QString& selectedTab, const QStringList& present,
                                             int displayMode, int sizeMode)
{
    if (selectedTab == QLatin1String("empty"))
        return;
    // The modes are stored before the items are checked, so they are kept even when the tab is
    // unknown or its items are refused.
    preferences_.setToolbarDisplayMode(displayMode);
    preferences_.setToolbarSizeMode(sizeMode);
    const int tag = tagForTab(selectedTab);
    if (tag != 0 && areItemsAllowedInTab(present, tag))
        setConfiguration(tag, present);
}

} // namespace ZVNToolbarModel
