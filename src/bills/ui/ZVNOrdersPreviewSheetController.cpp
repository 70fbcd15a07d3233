/*
 * Shows orders in a window-modal preview and runs a stored callback if the user chooses to export.
 * displayWindowForOrdersOnWindow() keeps the callback, places the sheet over the window and
 * returns while it is still open. However it then ends, the finished signal brings the result code
 * to sheetEnded(), where 1 means export and other codes drop the callback.
 */
#include "bills/ui/ZVNOrdersPreviewSheetController.h"

#include "foundation/Localization.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>

namespace {

QString ordersPreviewSheetText(const char* key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedPrinting"), QString::fromLatin1(key));
}

// Without an export sheet to match, the pages are shown at a width where an A4 page reads well.
constexpr int ordersPreviewSheetWidth = 720;

} // namespace

ZVNOrdersPreviewSheetController::ZVNOrdersPreviewSheetController(ZVNAppsPreferences& preferences,
                                                                 QWidget* mainWindow)
    : ZVNPdfPreviewController(preferences, mainWindow, true)
{
    setWindowModality(Qt::WindowModal);
    dontDisplayCheckBox_ = new QCheckBox(ordersPreviewSheetText("previewDontShowAgain"), this);
    dontDisplayCheckBox_->setObjectName(QStringLiteral("dontDisplayCheckBox"));
    connect(dontDisplayCheckBox_, &QCheckBox::toggled, this,
            &ZVNOrdersPreviewSheetController::rememberDontShowAgain);
    cancelButton_ = new QPushButton(ordersPreviewSheetText("previewCancel"), this);
    exportButton_ = new QPushButton(ordersPreviewSheetText("previewExport"), this);
    exportButton_->setDefault(true);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportButton_, &QPushButton::clicked, this, &ZVNOrdersPreviewSheetController::exportAfterPreview);
    // Removes whatever the base class connected from the print button to this object, so that a
    // click runs printPreview() alone. It has to come before the next line, or it would remove
    // that connection as well.
    disconnect(&printButton(), nullptr, this, nullptr);
    connect(&printButton(), &QPushButton::clicked, this, &ZVNOrdersPreviewSheetController::printPreview);
    buttonRow().addWidget(dontDisplayCheckBox_);
    buttonRow().addStretch(1);
    buttonRow().addWidget(cancelButton_);
    buttonRow().addWidget(&printButton());
    buttonRow().addWidget(exportButton_);
    connect(this, &QDialog::finished, this, &ZVNOrdersPreviewSheetController::sheetEnded);
}

ZVNOrdersPreviewSheetController::~ZVNOrdersPreviewSheetController() = default;

void ZVNOrdersPreviewSheetController::displayWindowForOrdersOnWindow(const QList<OrderPtr>& orders,
                                                                     QWidget* window,
                                                                     std::function<void()> onExport)
{
    startWindow_ = window;
    onExport_ = std::move(onExport);
    // Signals are blocked so that loading the stored choice does not fire toggled() and write the
    // same value back to the preferences.
    dontDisplayCheckBox_->blockSignals(true);
    dontDisplayCheckBox_->setChecked(preferences().dontDisplayOrdersPreviewBeforeExport());
    dontDisplayCheckBox_->blockSignals(false);
    showOrders(orders);
    // The window may have changed size since the last showing.
    setupDisplaySettings();
    refresh();
    open();
}

void ZVNOrdersPreviewSheetController::setupDisplaySettings()
{
    QWidget* main = startWindow_ ? startWindow_ : mainWindow();
    if (!main)
        return;
    const auto* mainWindow = qobject_cast<QMainWindow*>(main);
    // Centres on the central widget where there is one, which leaves the main window's menu and
    // tool bars uncovered.
    const QWidget* content = mainWindow && mainWindow->centralWidget() ? mainWindow->centralWidget() : main;
    const QRect inside(content->mapToGlobal(QPoint(0, 0)), content->size());
    const int exportWidth = exportSheetWidth_ ? exportSheetWidth_() : 0;
    // A sheet of no width cannot be used: without an export sheet it takes a width of its own.
    const int width =
        exportWidth > 0 ? exportWidth : qMin(ordersPreviewSheetWidth, qMax(inside.width(), 480));
    const int height = qMax(inside.height() - 30, 300);
    setGeometry(QRect(inside.x() + (inside.width() - width) / 2, inside.y(), width, height));
}

void ZVNOrdersPreviewSheetController::exportAfterPreview()
{
    done(1);
}

void ZVNOrdersPreviewSheetController::printPreview()
{
    print();
}

// Saved at each toggle and not at the end, so the choice holds even when the sheet is then
// cancelled.
void ZVNOrdersPreviewSheetController::rememberDontShowAgain()
{
    preferences().setDontDisplayOrdersPreviewBeforeExport(dontDisplayCheckBox_->isChecked());
}

void ZVNOrdersPreviewSheetController::sheetEnded(int code)
{
    // The callback is taken out of the member before it runs, so it can show this sheet again with
    // a new one that is not overwritten here. Clearing it also keeps a cancelled export from
    // running after a later showing.
    std::function<void()> next = std::move(onExport_);
    onExport_ = nullptr;
    if (code == 1 && next)
        next();
}
