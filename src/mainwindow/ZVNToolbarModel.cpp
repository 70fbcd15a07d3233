#include "mainwindow/ZVNToolbarModel.h"

#include "preferences/PreferenceKeys.h"
#include "preferences/ZVNAppsPreferences.h"

namespace ZVNToolbarModel {

namespace {

// In the catalogue's order: the slip items, then the others.
const CatalogueItem toolbarModelCatalogue[] = {
    {"BP", "IconBP", "tbShortBP", "tbLongBP", "tooltipBP", true, 0},
    {"BB", "IconBB", "tbShortBB", "tbLongBB", "tooltipBB", true, 0},
    {"VP", "IconVP", "tbShortVP", "tbLongVP", "tooltipVP", true, 0},
    {"VB", "IconVB", "tbShortVB", "tbLongVB", "tooltipVB", true, 0},
    {"MP", "IconMP", "tbShortMP", "tbLongMP", "tooltipMP", true, 0},
    {"CC", "IconCC", "tbShortCC", "tbLongCC", "tooltipCC", true, 0},
    {"EURO", "IconEURO", "tbShortEURO", "tbLongEURO", "tooltipEURO", true, 0},
    {"EUROREF", "IconEUROREF", "tbShortEUROREF", "tbLongEUROREF", "tooltipEUROREF", true, 0},
    {"EUROVB", "IconEURO", "tbShortEUROVB", "tbLongEUROVB", "tooltipEUROVB", true, 0},
    {"EB", "IconEB", "tbShortEB", "tbLongEB", "tooltipEB", true, 0},
    {"EBSWIFT", "IconEBSWIFT", "tbShortEBSWIFT", "tbLongEBSWIFT", "tooltipEBSWIFT", true, 0},
    {"IPI", "IconIPI", "tbShortIPI", "tbLongIPI", "tooltipIPI", true, 0},
    {"EBCH", "IconEBCH", "tbShortEBCH", "tbLongEBCH", "tooltipEBCH", true, 0},
    {"SEPA", "IconSEPA", "tbShortSEPA", "tbLongSEPA", "tooltipSEPA", true, 0},
    {"EPB", "IconEPB", "tbShortEPB", "tbLongEPB", "tooltipEPB", true, 0},
    {"EPM", "IconEPM", "tbShortEPM", "tbLongEPM", "tooltipEPM", true, 0},
    {"QRMANUAL", "IconQR", "tbShortQRMANUAL", "tbLongQRMANUAL", "tooltipQRMANUAL", true, 0},
    {"CH", "IconCC", "tbShortCH", "tbLongCH", "tooltipCH", true, 0},
    {"ISO", "IconIPI", "tbShortISO", "tbLongISO", "tooltipISO", true, 0},
    {"Lines", "IconMoreLines", "", "tbLines", "tooltipLines", false, 0},
    {"SearchAbstracts", "IconLoupe", "tbShortSearchAbstracts", "tbSearchAbstracts", "tooltipSearchAbstracts",
     false, 0},
    {"AbstractsExportToExcel", "IconExportToExcel", "tbShortAbstractsToExcel", "tbLongAbstractsToExcel",
     "tooltipAbstractsToExcel", true, 0},
    {"PaymentsExportToExcel", "IconExportToExcel", "tbShortPaymentsToExcel", "tbLongPaymentsToExcel",
     "tooltipPaymentsToExcel", true, 0},
    {"DTAEZAGExport", "IconDTAEZAGExport", "tbShortDTAEZAGExport", "tbLongDTAEZAGExport",
     "tooltipDTAEZAGExport", true, 0},
    {"ValidateDTAEZAGExport", "IconValidateForExport", "tbShortFlagForExport", "tbFlagForExport",
     "tooltipFlagForExport", true, 0},
    {"AccountingExport", "IconAccountingExport", "tbShortAccountingExport", "tbLongAccountingExport",
     "tooltipAccountingExport", true, 0},
    {"OpticalReading", "IconOpticalReading", "tbShortOpticalReading", "tbLongOpticalReading",
     "tooltipOpticalReading", true, 0},
    {"Search", "", "tbShortSearch", "tbLongSearch", "tooltipSearch", false, 0},
    {"PaymentToBen", "IconPaymentToBen", "tbShortPaymentToBen", "tbLongPaymentToBen", "tooltipPaymentToBen",
     true, 0},
    {"DeleteLastOrder", "IconDeleteLastOrder", "tbShortDeleteOrder", "tbLongDeleteOrder",
     "tooltipDeleteOrder", true, 0},
    {"ShowOrder", "IconShowOrder", "tbShortShowOrder", "tbLongShowOrder", "tooltipShowOrder", true, 0},
    {"CorrectPayments", "IconCorrectPayments", "tbShortCorrectPayment", "tbLongCorrectPayment",
     "tooltipCorrectPayment", true, 777},
    {"PreviewPDF", "IconPreviewPDF", "tbShortPreviewPDF", "tbLongPreviewPDF", "tooltipPreviewPDF", true, 0},
    {"ShowHideBillsWindow", "IconPDFBill", "tbShortPDFBillShow", "tbLongPDFBill", "tooltipPDFBill", true, 0},
    {"ToggleBullets", "", "tbShortFlag", "tbLongFlag", "tooltipFlag", false, 0},
    {"NSToolbarCustomizeToolbarItemIdentifier", "IconCustomizeToolbar", "tbShortCustomizeToolbar",
     "tbLongCustomizeToolbar", "tooltipCustomizeToolbar", true, 0},
    {"NSToolbarSeparatorItemIdentifier", "IconSeparator", "", "tbLongSeparator", "tooltipSeparator", false,
     0},
    {"SelectBinder", "", "", "tbLongSelectBinder", "tooltipSelectBinder", false, 0},
    {"pdfPdfToDesktop", "IconPdfToDesktop", "tbShortPdfPdfToDesktop", "", "", true, 777},
    {"Print", "IconPrint", "tbShortPdfPrint", "", "", true, 0},
};

const QStringList& toolbarModelTabs()
{
    static const QStringList tabs{QStringLiteral("currentPayments"), QStringLiteral("donePayments"),
                                  QStringLiteral("accountsAbstracts"), QStringLiteral("eDocuments")};
    return tabs;
}

} // namespace

const CatalogueItem* catalogueItem(const QString& identifier)
{
    for (const CatalogueItem& item : toolbarModelCatalogue)
        if (identifier == QLatin1String(item.identifier))
            return &item;
    return nullptr;
}

int tagForTab(const QString& tabIdentifier)
{
    return int(toolbarModelTabs().indexOf(tabIdentifier)) + 1;
}

bool isSpace(const QString& identifier)
{
    return identifier == QLatin1String(PreferenceKeys::flexibleSpaceItem) ||
           identifier == QLatin1String(PreferenceKeys::spaceItem);
}

int displayModeShown(qint64 stored)
{
    return stored == 3 ? 1 : int(stored);
}

void Configurations::initConfigs()
{
    for (int tag = 1; tag <= 4; ++tag) {
        const QStringList stored = configuration(tag);
        if (!stored.isEmpty())
            continue;
        setConfiguration(tag, ZVNAppsPreferences::tbDefaults(tag));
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
    default:
        return {};
    }
}

void Configurations::setConfiguration(int tag, const QStringList& items)
{
    if (tag >= 1 && tag <= 4)
        preferences_.saveCurrentToolbar(items, toolbarModelTabs().at(tag - 1));
}

QStringList Configurations::itemsToShow(int tag) const
{
    const QStringList stored = configuration(tag);
    if (!stored.isEmpty() && ZVNAppsPreferences::areToolbarItemsAllowedInToolbarTagged(stored, tag))
        return stored;
    return ZVNAppsPreferences::tbDefaults(tag);
}

std::optional<QStringList> Configurations::switchTab(const QString& to, const QString& from,
                                                     const QStringList& present)
{
    const int newTag = tagForTab(to);
    if (newTag == 0)
        return std::nullopt;
    const int leftTag = tagForTab(from);
    if (leftTag != 0 && leftTag != newTag)
        setConfiguration(leftTag, ZVNAppsPreferences::areToolbarItemsAllowedInToolbarTagged(present, leftTag)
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
    if (tag != 0 && ZVNAppsPreferences::areToolbarItemsAllowedInToolbarTagged(present, tag))
        setConfiguration(tag, present);
}

void Configurations::storeToolbarPreferences(const QString& selectedTab, const QStringList& present,
                                             int displayMode, int sizeMode)
{
    if (selectedTab == QLatin1String("empty"))
        return;
    preferences_.setToolbarDisplayMode(displayMode);
    preferences_.setToolbarSizeMode(sizeMode);
    const int tag = tagForTab(selectedTab);
    if (tag != 0 && ZVNAppsPreferences::areToolbarItemsAllowedInToolbarTagged(present, tag))
        setConfiguration(tag, present);
}

} // namespace ZVNToolbarModel
