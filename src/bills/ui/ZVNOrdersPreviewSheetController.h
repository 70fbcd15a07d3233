// The orders preview before an export: the printed orders in a sheet on the main window, with Cancel,
// Print and Export, and a check box to export without the preview from now on (stored at once in
// `dontDisplayOrdersPreviewBeforeExport`, which the preferences window shows too). Export ends the sheet
// with 1 and calls the continuation the main window gave, which opens the export sheet.
//
// Made once by the main window's export command and reused. Main thread.
#pragma once

#include "bills/ui/ZVNPdfPreviewController.h"

#include <functional>

class QCheckBox;

class ZVNOrdersPreviewSheetController : public ZVNPdfPreviewController
{
    Q_OBJECT

public:
    ZVNOrdersPreviewSheetController(ZVNAppsPreferences& preferences, QWidget* mainWindow);
    ~ZVNOrdersPreviewSheetController() override;

    // The width of the export sheet's window, when it has one, for the preview to take the same width.
    void setExportSheetWidth(std::function<int()> width) { exportSheetWidth_ = std::move(width); }

    // Shows the orders in the sheet on `window`; `onExport` runs once the user chose Export.
    void displayWindowForOrdersOnWindow(const QList<OrderPtr>& orders, QWidget* window,
                                        std::function<void()> onExport);
    QWidget* startWindow() const { return startWindow_; }

    QCheckBox& dontDisplayCheckBox() const { return *dontDisplayCheckBox_; }
    QPushButton& exportButton() const { return *exportButton_; }
    QPushButton& cancelButton() const { return *cancelButton_; }

public slots:
    void exportAfterPreview();
    void printPreview();
    void rememberDontShowAgain();

protected:
    void setupDisplaySettings() override;
    void saveDisplaySettingsToPreferences() override {}

private:
    void sheetEnded(int code);

    QCheckBox* dontDisplayCheckBox_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QWidget* startWindow_ = nullptr;
    std::function<int()> exportSheetWidth_;
    std::function<void()> onExport_;
};
